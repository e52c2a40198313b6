#include "terminal/TerminalText.h"

#include <QColor>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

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
    bool afterCR = e->property("q7afterCR").toBool();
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
    e->setProperty("q7afterCR", afterCR);
    if (shown.isEmpty()) return;
    // The view stays where the user left it; the caller brings the end into view when it wants.
    QScrollBar* bar = e->verticalScrollBar();
    const int top = bar->value();
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    c.insertText(shown, colourFormat(rgb));
    bar->setValue(top);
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
