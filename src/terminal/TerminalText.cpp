#include "terminal/TerminalText.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Control.h"

namespace TerminalText {

namespace {

QTextEdit* edit(const platform::TextArea* area) {
    return area ? qobject_cast<QTextEdit*>(area->widget()) : nullptr;
}

QTextCharFormat colourFormat(uint32_t rgb) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF)));
    return f;
}

// Breaks the last `count` paragraphs into one paragraph per line as the area lays them out, or
// into pieces of kLongestLine characters where it does not wrap them.
void breakLongLines(platform::TextArea* area, QTextEdit* e, int count) {
    QTextDocument* d = e->document();
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    // An area never shown has no width of its own yet: its lines would be cut at that width.
    const bool wraps = e->isVisible() && e->lineWrapMode() != QTextEdit::NoWrap && d->textWidth() > 0;
    std::vector<int> breaks;  // document positions, the last first
    QTextBlock b = d->lastBlock();
    for (int n = 0; n < count && b.isValid(); ++n, b = b.previous()) {
        const int length = b.length() - 1;  // without its paragraph separator
        if (wraps) {
            layout->blockBoundingRect(b);  // lays it out if it is not yet
            const QTextLayout* lines = b.layout();
            for (int i = lines ? lines->lineCount() - 1 : 0; i > 0; --i) {
                const int start = lines->lineAt(i).textStart();
                if (start > 0 && start < length) breaks.push_back(b.position() + start);
            }
        } else {
            for (int start = (length - 1) / kLongestLine * kLongestLine; start > 0; start -= kLongestLine)
                breaks.push_back(b.position() + start);
        }
    }
    area->BreakLines(breaks);
}

constexpr const char* kKeptLines = "q7keptLines";

// Drops the oldest lines beyond those the area keeps, an eighth of them at a time: each drop
// lays out and draws the whole area again, which costs as much as the lines kept. Gives the
// height the kept text moved up by.
int dropOldestLines(QTextEdit* e) {
    const int keep = e->property(kKeptLines).toInt();
    QTextDocument* d = e->document();
    if (keep <= 0 || d->blockCount() <= keep + keep / 8) return 0;
    const QTextBlock first = d->findBlockByNumber(d->blockCount() - keep);
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    const qreal moved =
        layout->blockBoundingRect(first).top() - layout->blockBoundingRect(d->firstBlock()).top();
    QTextCursor oldest(d);
    oldest.setPosition(first.position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    return static_cast<int>(std::lround(moved));
}

bool isLineBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r';
}

}  // namespace

QString FromRadio(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToRadio(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (isLineBreak(c))
            out += '\r';
        else if (c.unicode() < 256)
            out += static_cast<char>(c.unicode());
        else
            out += '?';
    }
    return out;
}

int Length(const platform::TextArea* area) {
    QTextEdit* e = edit(area);
    return e ? std::max(e->document()->characterCount() - 1, 0) : 0;
}

void AppendRun(platform::TextArea* area, const QString& text, uint32_t rgb) {
    QTextEdit* e = edit(area);
    if (!e || text.isEmpty()) return;
    // A CR LF the radio splits over two appends is still one line break.
    const bool wasAfterCR = e->property("q7afterCR").toBool();
    bool afterCR = wasAfterCR;
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n' && afterCR) {
            afterCR = false;
            continue;
        }
        afterCR = c == u'\r';
        shown += (c == u'\r' || c == u'\n') ? QChar(QChar::ParagraphSeparator) : c;
    }
    if (afterCR != wasAfterCR) e->setProperty("q7afterCR", afterCR);
    if (shown.isEmpty()) return;
    // The view stays where the user left it; the caller brings the end into view when it wants.
    QScrollBar* bar = e->verticalScrollBar();
    const int top = bar->value();
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    // In an edit block the cursor does not work out where its caret would be drawn, which costs
    // a second shaping of the line.
    c.beginEditBlock();
    c.insertText(shown, colourFormat(rgb));
    c.endEditBlock();
    breakLongLines(area, e, 1 + static_cast<int>(shown.count(QChar::ParagraphSeparator)));
    bar->setValue(top - dropOldestLines(e));
}

void UseForEndlessText(platform::TextArea* area, int keptLines) {
    QTextEdit* e = edit(area);
    if (!e) return;
    if (e->document()->isUndoRedoEnabled()) e->document()->setUndoRedoEnabled(false);
    if (e->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Set only when it changes: each setting is an event to the area.
    if (e->property(kKeptLines).toInt() != keptLines) e->setProperty(kKeptLines, keptLines);
}

void InsertAtEnd(platform::TextArea* area, const QString& text, uint32_t rgb) {
    QTextEdit* e = edit(area);
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.movePosition(QTextCursor::End);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    shown.replace(u'\r', QChar::ParagraphSeparator);
    shown.replace(u'\n', QChar::ParagraphSeparator);
    c.insertText(shown, colourFormat(rgb));
    e->setTextCursor(c);
    e->setTextColor(QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF)));
}

QString TakeRange(platform::TextArea* area, int start, int count, uint32_t rgb) {
    QTextEdit* e = edit(area);
    if (!e || count <= 0) return {};
    QTextCursor c = e->textCursor();
    const int end = std::min(start + count, Length(area));
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(end, QTextCursor::KeepAnchor);
    const QString taken = c.selectedText();
    c.mergeCharFormat(colourFormat(rgb));
    e->setTextCursor(c);
    return taken;
}

void ColourRange(platform::TextArea* area, int start, int count, uint32_t rgb) {
    QTextEdit* e = edit(area);
    if (!e || count <= 0) return;
    QTextCursor c(e->document());
    const int length = Length(area);
    c.setPosition(std::clamp(start, 0, length));
    c.setPosition(std::clamp(start + count, 0, length), QTextCursor::KeepAnchor);
    c.mergeCharFormat(colourFormat(rgb));
}

void SetTypingColour(platform::TextArea* area, uint32_t rgb) {
    if (QTextEdit* e = edit(area)) e->setTextColor(QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF)));
}

void CaretToEnd(platform::TextArea* area) {
    QTextEdit* e = edit(area);
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.movePosition(QTextCursor::End);
    e->setTextCursor(c);
}

void ScrollToEnd(platform::TextArea* area) {
    if (area) area->ScrollToEnd();
}

uint32_t ColourAt(const platform::TextArea* area, int pos) {
    QTextEdit* e = edit(area);
    if (!e) return 0;
    QTextCursor c(e->document());
    c.setPosition(std::clamp(pos + 1, 0, Length(area)));
    return static_cast<uint32_t>(c.charFormat().foreground().color().rgb()) & 0xFFFFFF;
}

}  // namespace TerminalText
