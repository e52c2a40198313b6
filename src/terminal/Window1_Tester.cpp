// The Command Tester tab: a command typed into the entry field goes to the radio with the ";",
// Return or Enter that sends it, a macro button sends its stored command string, and each is
// echoed in green into the reply area, where the radio's replies come in black (the serial data
// routing shows them). The tester writes and never waits for a reply. It writes only while no
// other operation holds the radio (the macro editor's transfer, a save, ...); otherwise the key
// or button is refused with the busy notice and nothing is sent or echoed.
#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "radio/RadioLink.h"
#include "ui/dialogs/EditKeys.h"
#include "ui/mainwindow/Window1.h"

namespace {

const QColor kTypedEcho(0, 136, 0);
const QColor kMacroEcho(0, 153, 0);

// Replaces the reply area's selection (or inserts at its insertion point) with `text` in `colour`,
// and leaves the insertion point after it.
void InsertColoured(platform::TextArea* area, const std::string& text, const QColor& colour) {
    auto* edit = area ? qobject_cast<QTextEdit*>(area->widget()) : nullptr;
    if (!edit) return;
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    QTextCharFormat format;
    format.setForeground(colour);
    edit->setTextColor(colour);
    QTextCursor c = edit->textCursor();
    c.insertText(s, format);
    edit->setTextCursor(c);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && IsSpace(s[first])) ++first;
    while (last > first && IsSpace(s[last - 1])) --last;
    return s.substr(first, last - first);
}

}  // namespace

bool Window1::TesterField_KeyDown(const std::string& key, int) {
    // ";", Return (and Enter, which comes as Return here) or the Enter key's own character.
    const bool send = key == ";" || key == "\r" || key == "\x03";
    if (!send) return false;
    RadioLink::Hold link;
    if (!link.Held()) return true;  // refused with the busy notice; the typed command stays
    const std::string typed = TesterField->Text();
    InsertColoured(TesterTermField, "\n" + typed + key, kTypedEcho);
    Serial1.Write(Trimmed(typed + key));
    const int length = TesterTermField->Length();
    TesterTermField->SetScrollPosition(TesterTermField->LineNumAtCharPos(length > 0 ? length - 1 : 0));
    TesterField->SetText("");
    return true;
}

void Window1::CommandMacroButton_Action(int index) { ProcessCommandMacro(index); }

void Window1::ProcessCommandMacro(int index) {
    if (index < 0 || size_t(index) >= mCommandMacroCommandText.size()) return;
    RadioLink::Hold link;
    if (!link.Held()) return;
    const std::string command = mCommandMacroCommandText[size_t(index)];
    InsertColoured(TesterTermField, command, kMacroEcho);
    Serial1.Write(command);
}

bool Window1::TesterTermField_KeyDown(const std::string& key, int qtKey) {
    switch (dialogs::CommandEditLetter(key, qtKey)) {
        case 'a':
            TesterTermField->SelectAll();
            break;
        case 'c':
            if (TesterTermField->SelLength() > 0) TesterTermField->Copy();
            break;
        case 'x':
            if (TesterTermField->SelLength() > 0) {
                TesterTermField->Copy();
                TesterTermField->SetSelText("");
            }
            break;
        default:
            break;
    }
    // The main window's own key handling sees the key too.
    return false;
}

bool Window1::TesterTermField_MouseDown(int, int, bool contextual) {
    return dialogs::ReadOnlyLogMouseDown(*TesterTermField, contextual,
                                         [this] { TesterTermField->SetSelText(""); });
}

void Window1::ClearTextButton_Action() { TesterTermField->SetText(""); }
