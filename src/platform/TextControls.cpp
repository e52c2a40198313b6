// One-line text fields and multi-line text areas.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/Control.h"
#include "platform/Internal.h"

namespace platform {

using detail::guarded;
using detail::qs;
using detail::ss;

namespace {

// Both casts give null when the control has no widget, since qobject_cast passes null through. The
// methods below test for that and then do nothing or return an empty value.
QLineEdit* le(const Control* c) { return qobject_cast<QLineEdit*>(c->widget()); }
QTextEdit* te(const Control* c) { return qobject_cast<QTextEdit*>(c->widget()); }

// Text given by the program may end its lines with CR (the radio's habit) or CR LF.
QString normalizedLines(const std::string& t) {
    // CR LF has to be replaced first. The other way round, "a\r\nb" would become "a\n\nb", with an
    // empty line between.
    QString s = qs(t);
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

// Qt's selectedText separates paragraphs with U+2029, and a line break inside a paragraph is
// U+2028; callers get '\n' for both.
std::string plainOf(QString s) {
    s.replace(QChar::ParagraphSeparator, '\n');
    s.replace(QChar::LineSeparator, '\n');
    return ss(s);
}

// A paragraph that continues the line of the one before it (TextArea::BreakLines), and the
// area's mark that it holds any.
constexpr int kContinuesLine = 0x51C0;
// Kept as a dynamic property on the widget. Nothing here clears it once set, which does no harm:
// with no marked paragraph left, textBetween simply puts a '\n' between all paragraphs.
constexpr const char* kHasBrokenLines = "q7brokenLines";

bool hasBrokenLines(const QTextEdit* e) { return e->property(kHasBrokenLines).toBool(); }

// The text from `from` to `to` as Text gives it, without the breaks BreakLines made.
std::string textBetween(const QTextDocument* d, int from, int to) {
    // Walks the paragraphs that touch the range. With "ab" at 0 and a continuing "cd" at 3, the
    // range 1 to 5 gives "b", then "cd" without a newline: "bcd". Were the second paragraph
    // unmarked, the result would be "b\ncd".
    QString out;
    for (QTextBlock b = d->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        if (b.position() > from && b.userState() != kContinuesLine) out += '\n';
        const int start = std::max(from, b.position()) - b.position();
        // A block's length counts its closing separator, so the 1 taken off keeps that out of the
        // text.
        const int end = std::min(to, b.position() + b.length() - 1) - b.position();
        if (end > start) out += b.text().mid(start, end - start);
    }
    return plainOf(out);
}

// The text area's widget: what it copies and drags leaves out the breaks BreakLines made.
class AreaEdit : public QTextEdit {
protected:
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor c = textCursor();
        // Without made breaks Qt's own data is used, which also carries the formatting. With them
        // only plain text is offered, since the formatted forms would contain the extra
        // paragraphs. The caller takes ownership of the returned object.
        if (!hasBrokenLines(this) || !c.hasSelection()) return QTextEdit::createMimeDataFromSelection();
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(textBetween(document(), c.selectionStart(), c.selectionEnd())));
        return data;
    }
};

Qt::Alignment hAlign(Label::Align a) {
    return a == Label::Align::Center  ? Qt::AlignHCenter
           : a == Label::Align::Right ? Qt::AlignRight
                                      : Qt::AlignLeft;
}

// Lays the whole document out so line numbers and positions are known.
void ensureLayout(QTextDocument* d) {
    // Qt lays out a document lazily. Asking for the last block's rectangle makes it finish
    // everything up to the end, so the line counts and heights read afterwards are complete.
    if (auto* l = d->documentLayout()) l->blockBoundingRect(d->lastBlock());
}

// A block without laid-out lines counts as one line. The methods that number lines must agree on
// this, or a line number from one would mean another line in the next.
int linesOf(const QTextBlock& b) {
    const QTextLayout* l = b.layout();
    const int n = l ? l->lineCount() : 0;
    return n > 0 ? n : 1;
}

}  // namespace

// ---- TextField ----

TextField::TextField(Window* w, const std::string& name) : Control(w, new QLineEdit(), name) {
    auto* e = le(this);
    // textChanged is raised by changes from code as well as by typing, so SetText also leads to
    // TextChange. With the line edit as context object, the connection ends when that widget is
    // destroyed.
    QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString&) {
        if (TextChange) guarded("TextField.TextChange", [&] { TextChange(); });
    });
}
std::string TextField::Text() const {
    auto* e = le(this);
    return e ? ss(e->text()) : std::string();
}
void TextField::SetText(const std::string& t) {
    if (auto* e = le(this)) e->setText(qs(t));
}
bool TextField::ReadOnly() const {
    auto* e = le(this);
    return e && e->isReadOnly();
}
void TextField::SetReadOnly(bool on) {
    if (auto* e = le(this)) e->setReadOnly(on);
}
void TextField::SetLimitText(int n) {
    // 32767 is QLineEdit's own default maximum, so zero or a negative number restores it. Text
    // already longer than a new limit is cut to it.
    if (auto* e = le(this)) e->setMaxLength(n > 0 ? n : 32767);
}
void TextField::SetPassword(bool on) {
    if (auto* e = le(this)) e->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
void TextField::SetBorder(bool on) {
    if (auto* e = le(this)) e->setFrame(on);
}
void TextField::SetTextAlign(Label::Align a) {
    // setAlignment replaces both directions at once, so the vertical centring has to be given
    // again.
    if (auto* e = le(this)) e->setAlignment(hAlign(a) | Qt::AlignVCenter);
}
int TextField::SelStart() const {
    auto* e = le(this);
    if (!e) return 0;
    // The cursor can be at either end of a selection, depending on the direction it was made in,
    // so the start is asked for separately.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
int TextField::SelLength() const {
    auto* e = le(this);
    return e && e->hasSelectedText() ? e->selectionLength() : 0;
}
std::string TextField::SelText() const {
    auto* e = le(this);
    return e ? ss(e->selectedText()) : std::string();
}
void TextField::SetSelStart(int pos) {
    auto* e = le(this);
    if (!e) return;
    // Moving the cursor drops the selection, so a caller sets the start first and the length after
    // it.
    e->setCursorPosition(std::clamp(pos, 0, int(e->text().size())));
}
void TextField::SetSelLength(int len) {
    auto* e = le(this);
    if (!e) return;
    const int start = SelStart();
    // Limited to what follows the start: with 10 characters and a start of 7, a length of 5
    // selects 3.
    const int n = std::clamp(len, 0, int(e->text().size()) - start);
    if (n > 0)
        e->setSelection(start, n);
    else
        e->setCursorPosition(start);
}
void TextField::SetSelText(const std::string& t) {
    auto* e = le(this);
    if (!e) return;
    const QString ins = qs(t);
    if (!e->isReadOnly()) {
        e->insert(ins);
        return;
    }
    // insert() does nothing on a read-only field; edits from code still apply.
    const int start = SelStart();
    // With "log one", a start of 4, a length of 3 and "two" to insert, the text becomes "log two"
    // with the cursor at 7. Start and length must be read before setText, which drops the
    // selection.
    QString s = e->text();
    s.replace(start, SelLength(), ins);
    e->setText(s);
    e->setCursorPosition(start + int(ins.size()));
}
void TextField::SelectAll() {
    if (auto* e = le(this)) e->selectAll();
}
void TextField::Copy() {
    if (auto* e = le(this)) e->copy();
}
void TextField::Cut() {
    auto* e = le(this);
    if (!e || !e->hasSelectedText()) return;
    if (!e->isReadOnly()) {
        e->cut();
        return;
    }
    // The copy comes first because the replacement removes the selection. SetSelText then takes
    // its read-only branch and replaces the selected text with nothing.
    e->copy();
    SetSelText({});
}
void TextField::Paste() {
    // Unlike SetSelText, this leaves a read-only field unchanged, as QLineEdit's paste does.
    if (auto* e = le(this)) e->paste();
}

// ---- TextArea ----

TextArea::TextArea(Window* w, const std::string& name) : Control(w, new AreaEdit(), name) {
    auto* e = te(this);
    e->setAcceptRichText(false);
    e->setTabChangesFocus(true);
    e->document()->setDefaultFont(e->font());
    QObject::connect(e, &QTextEdit::textChanged, e, [this] {
        auto* ed = te(this);
        const int limit = ed ? ed->property("q7limit").toInt() : 0;
        // characterCount includes the final paragraph separator, hence the 1 taken off. With a
        // limit of 5 and "abcdefg", 7 exceeds 5 and the last two characters go; the nested signal
        // then finds 5 and calls TextChange, so it runs once for the trimmed text.
        if (limit > 0 && ed->document()->characterCount() - 1 > limit) {
            // Keep the first `limit` characters.
            QTextCursor c(ed->document());
            c.setPosition(limit);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            return;  // the removal raises textChanged again
        }
        if (TextChange) guarded("TextArea.TextChange", [&] { TextChange(); });
    });
}
std::string TextArea::Text() const {
    auto* e = te(this);
    if (!e) return {};
    return hasBrokenLines(e) ? textBetween(e->document(), 0, Length()) : plainOf(e->toPlainText());
}
void TextArea::SetText(const std::string& t) {
    if (auto* e = te(this)) e->setPlainText(normalizedLines(t));
}
void TextArea::AppendText(const std::string& t) {
    auto* e = te(this);
    if (!e) return;
    // A cursor of its own leaves a selection earlier in the text alone, and it also works on a
    // read-only area, where only the user's editing is barred.
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    c.insertText(normalizedLines(t));
}
bool TextArea::ReadOnly() const {
    auto* e = te(this);
    return e && e->isReadOnly();
}
void TextArea::SetReadOnly(bool on) {
    if (auto* e = te(this)) e->setReadOnly(on);
}
void TextArea::SetStyled(bool on) {
    if (auto* e = te(this)) e->setAcceptRichText(on);
}
void TextArea::SetScrollBars(bool vertical, bool horizontal) {
    auto* e = te(this);
    if (!e) return;
    e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without a horizontal scroll bar long lines wrap.
    e->setLineWrapMode(horizontal ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}
void TextArea::SetAcceptTabs(bool on) {
    if (auto* e = te(this)) e->setTabChangesFocus(!on);
}
void TextArea::SetBorder(bool on) {
    if (auto* e = te(this)) e->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}
void TextArea::SetLimitText(int n) {
    // Only stores the number; the textChanged handler in the constructor applies it at the next
    // change. Zero means no limit.
    if (auto* e = te(this)) e->setProperty("q7limit", n > 0 ? n : 0);
}
void TextArea::SetStyledText(const QTextDocument& doc) {
    auto* e = te(this);
    if (!e) return;
    e->clear();
    QTextCursor c(e->document());
    // The content is copied into the area's existing document instead of swapping the document, so
    // `doc` stays the caller's and pointers from Document() stay valid.
    c.insertFragment(QTextDocumentFragment(&doc));
    // The fragment adds the first block's format to the existing empty block; keep it.
    c.movePosition(QTextCursor::Start);
    e->setTextCursor(c);
    e->verticalScrollBar()->setValue(0);
}
QTextDocument* TextArea::Document() const {
    auto* e = te(this);
    return e ? e->document() : nullptr;
}
int TextArea::SelStart() const {
    auto* e = te(this);
    return e ? e->textCursor().selectionStart() : 0;
}
int TextArea::SelLength() const {
    auto* e = te(this);
    if (!e) return 0;
    const QTextCursor c = e->textCursor();
    return c.selectionEnd() - c.selectionStart();
}
std::string TextArea::SelText() const {
    auto* e = te(this);
    if (!e) return {};
    const QTextCursor c = e->textCursor();
    return hasBrokenLines(e) ? textBetween(e->document(), c.selectionStart(), c.selectionEnd())
                             : plainOf(c.selectedText());
}
void TextArea::BreakLines(const std::vector<int>& positions) {
    auto* e = te(this);
    if (!e || positions.empty()) return;
    if (!hasBrokenLines(e)) e->setProperty(kHasBrokenLines, true);
    // One edit: the area lays the new paragraphs out once.
    QTextCursor c(e->document());
    c.beginEditBlock();
    for (int pos : positions) {
        // Each position refers to the document as it is by then, with the earlier breaks in it.
        // Breaking "abcdefgh" at 3 and then 6 puts the second break before "f", not "g", as the
        // first one takes a position. Positions given from last to first don't shift each other.
        c.setPosition(std::clamp(pos, 0, Length()));
        c.insertBlock();
        // After insertBlock the cursor is in the new paragraph, so the mark goes to the part after
        // the break. That is what makes textBetween leave out the newline before it.
        c.block().setUserState(kContinuesLine);
    }
    c.endEditBlock();
}
void TextArea::SetSelStart(int pos) {
    auto* e = te(this);
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.setPosition(std::clamp(pos, 0, e->document()->characterCount() - 1));
    e->setTextCursor(c);
}
void TextArea::SetSelLength(int len) {
    auto* e = te(this);
    if (!e) return;
    QTextCursor c = e->textCursor();
    const int start = c.selectionStart();
    const int end = std::clamp(start + std::max(len, 0), start, e->document()->characterCount() - 1);
    c.setPosition(start);
    // The first setPosition moves the anchor to the start as well; KeepAnchor then extends the
    // selection from there to the end.
    c.setPosition(end, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}
void TextArea::SetSelText(const std::string& t) {
    auto* e = te(this);
    if (!e) return;
    // Through the cursor, so it works on read-only areas too (logs are read-only to the user).
    QTextCursor c = e->textCursor();
    c.insertText(normalizedLines(t));
    e->setTextCursor(c);
}
void TextArea::SelectAll() {
    if (auto* e = te(this)) e->selectAll();
}
void TextArea::Copy() {
    if (auto* e = te(this)) e->copy();
}
void TextArea::Cut() {
    auto* e = te(this);
    if (!e) return;
    QTextCursor c = e->textCursor();
    if (!c.hasSelection()) return;
    // SelText has to be read before the removal. It leaves out the breaks BreakLines made, and
    // working through the cursor lets this cut from a read-only area too.
    QApplication::clipboard()->setText(QString::fromStdString(SelText()));
    c.removeSelectedText();
    e->setTextCursor(c);
}
void TextArea::Paste() {
    if (auto* e = te(this)) e->paste();
}

int TextArea::LineNumAtCharPos(int pos) const {
    auto* e = te(this);
    if (!e) return 0;
    QTextDocument* d = e->document();
    ensureLayout(d);
    pos = std::clamp(pos, 0, std::max(d->characterCount() - 1, 0));
    const QTextBlock target = d->findBlock(pos);
    int line = 0;
    // Adds up the wrapped lines of the blocks before the target, then the line within it. After a
    // first block of 3 lines, a position in the second line of the next block gives 3 + 1 = 4,
    // counting from 0.
    for (QTextBlock b = d->begin(); b.isValid() && b != target; b = b.next()) line += linesOf(b);
    if (const QTextLayout* l = target.layout(); l && l->lineCount() > 0) {
        const QTextLine tl = l->lineForTextPosition(pos - target.position());
        if (tl.isValid()) line += tl.lineNumber();
    }
    return line;
}

// Counts document positions, in which every paragraph break takes one, including those from
// BreakLines. After BreakLines it can therefore exceed the number of characters in Text; SelStart
// and SelLength count the same way.
int TextArea::Length() const {
    auto* e = te(this);
    return e ? std::max(e->document()->characterCount() - 1, 0) : 0;
}
void TextArea::ScrollToEnd() {
    auto* e = te(this);
    if (!e) return;
    ensureLayout(e->document());  // lays out only what was added since the last time
    // The maximum is read after the layout, since it grows as added text is laid out.
    auto* bar = e->verticalScrollBar();
    bar->setValue(bar->maximum());
}
void TextArea::ScrollToLinesAboveEnd(int above) {
    auto* e = te(this);
    if (!e) return;
    QTextDocument* d = e->document();
    ensureLayout(d);  // lays out only what was added since the last time
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    // What SetScrollPosition(LineNumAtCharPos(Length()) - above) does, found by stepping back
    // from the end instead of counting every line from the start.
    QTextBlock block = d->lastBlock();
    const QTextLayout* lines = block.layout();
    int line = 0;  // within the block
    if (lines && lines->lineCount() > 0) {
        const QTextLine end = lines->lineForTextPosition(block.length() - 1);
        if (end.isValid()) line = end.lineNumber();
    }
    while (above > line) {
        above -= line + 1;
        block = block.previous();
        if (!block.isValid()) break;
        lines = block.layout();
        line = linesOf(block) - 1;
    }
    QScrollBar* bar = e->verticalScrollBar();
    if (!block.isValid() || (line - above <= 0 && block == d->firstBlock())) {
        bar->setValue(0);  // the first line, or above it
        return;
    }
    line -= above;
    qreal top = layout->blockBoundingRect(block).top();
    if (lines && lines->lineCount() > 0) top += lines->lineAt(line).y();
    // Rounded up so that the line above is fully out of view. For a top of 30.4, a value of 30
    // would make ScrollPosition still report the line before.
    bar->setValue(int(std::ceil(top)));
}
int TextArea::LineCount() const {
    auto* e = te(this);
    if (!e) return 0;
    QTextDocument* d = e->document();
    ensureLayout(d);
    int n = 0;
    // Counts lines as wrapped, so the result can change with the area's width; an empty area has
    // one line.
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) n += linesOf(b);
    return n;
}

int TextArea::ScrollPosition() const {
    auto* e = te(this);
    if (!e) return 0;
    QTextDocument* d = e->document();
    ensureLayout(d);
    const int y = e->verticalScrollBar()->value();
    auto* layout = d->documentLayout();
    int index = 0;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        const int n = tl ? tl->lineCount() : 0;
        if (n == 0) {
            if (r.bottom() > y) return index;
            ++index;
            continue;
        }
        for (int i = 0; i < n; ++i, ++index) {
            const QTextLine line = tl->lineAt(i);
            // The first line whose bottom edge lies below the top of the view is the answer, so a
            // partly visible line counts.
            if (r.top() + line.y() + line.height() > y) return index;
        }
    }
    return std::max(index - 1, 0);
}

void TextArea::SetScrollPosition(int line) {
    auto* e = te(this);
    if (!e) return;
    QTextDocument* d = e->document();
    ensureLayout(d);
    if (line <= 0) {
        e->verticalScrollBar()->setValue(0);
        return;
    }
    auto* layout = d->documentLayout();
    int index = 0;
    qreal top = 0;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        const int n = std::max(tl ? tl->lineCount() : 0, 1);
        if (line < index + n) {
            top = r.top() + ((tl && tl->lineCount() > 0) ? tl->lineAt(line - index).y() : 0);
            e->verticalScrollBar()->setValue(int(std::ceil(top)));
            return;
        }
        index += n;
    }
    // A line number past the end scrolls to the bottom.
    e->verticalScrollBar()->setValue(e->verticalScrollBar()->maximum());
}

}  // namespace platform
