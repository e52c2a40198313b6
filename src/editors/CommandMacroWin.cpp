/*
 * Presents sixteen rows of label and text as working copies of the memory lists that Window1 holds
 * for one mode. Construction builds the window and installs the Open handler; opening positions
 * the sheet by the main window, fixes `mode_` and copies the lists into the fields. Save copies
 * the fields back through the same `mode_` and, where the terminal shows that mode, recaptions the
 * main window's buttons. Both columns send their keys and clicks through per-field lambdas to the
 * shared helpers `commandKey` and `contextMenu`.
 */
#include "editors/CommandMacroWin.h"

#include <QString>
#include <Qt>
#include <algorithm>
#include <cctype>

#include "platform/ContextMenu.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The step is 28 except from 291 to 318, where it is 27, so a formula would not give the same
// tops. The last row, 22 high, ends at 480, clear of the buttons at 492.
constexpr int kRowTops[16] = {39, 67, 95, 123, 151, 179, 207, 235, 263, 291, 318, 346, 374, 402, 430, 458};

// The label and text arrays of a mode of the editor (1 CW, 2 RTTY, 3 PSK31).
struct Memories {
    // Both point into Window1 itself, so they are valid only while it exists; each handler fetches
    // them anew after checking HasInstance.
    std::vector<std::string>* labels;
    std::vector<std::string>* texts;
};

// Any mode other than 1 and 2 falls through to the PSK31 lists, in step with `terminalModeOf`,
// which gives 2 for the same values.
Memories memoriesOf(Window1& w, int64_t mode) {
    if (mode == 1) return {&w.mCWmemoriesButtonText, &w.mCWmemoriesCommandText};
    if (mode == 2) return {&w.mRTTYmemoriesButtonText, &w.mRTTYmemoriesCommandText};
    return {&w.mPSKmemoriesButtonText, &w.mPSKmemoriesCommandText};
}

// The terminal mode (m_DataMode) whose memory buttons an editor mode labels.
int64_t terminalModeOf(int64_t editMode) { return editMode == 1 ? 0 : editMode == 2 ? 1 : 2; }

// A list may hold fewer than sixteen entries; the rows beyond its end open empty.
std::string entry(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }

// Ctrl (the Command key) with A, C, X or V; every other key typed with Ctrl does nothing.
bool commandKey(platform::TextField& field, const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return false;
    char c = 0;
    // The key code is tried first because with Ctrl held the key's text can be a control character
    // instead of the letter. Qt numbers A to Z consecutively, so Key_C is Key_A + 2 and gives 'c'.
    // The text serves only for codes outside that range.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        c = static_cast<char>('a' + (qtKey - Qt::Key_A));
    else if (key.size() == 1)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    switch (c) {
        case 'a':
            field.SetSelStart(0);
            // The length is counted in UTF-16 units, not in the bytes of the UTF-8 string: "é"
            // counts 1 here, while its std::string size is 2.
            field.SetSelLength(static_cast<int>(QString::fromStdString(field.Text()).size()));
            break;
        case 'c':
            // Without a selection the clipboard keeps what it holds instead of being overwritten
            // with nothing.
            if (field.SelLength() > 0) platform::SetClipboardText(field.SelText());
            break;
        case 'x':
            if (field.SelLength() > 0) {
                // The copy must come first, as replacing the selection with "" removes the text to
                // be copied.
                platform::SetClipboardText(field.SelText());
                field.SetSelText("");
            }
            break;
        case 'v':
            field.SetSelText(platform::ClipboardText());
            break;
        default:
            break;
    }
    // True even when nothing was done, so an unhandled Ctrl combination is consumed too.
    return true;
}

bool contextMenu(platform::TextField& field, bool contextual, bool selectAllNeedsText) {
    if (!contextual) return false;
    // The focus is taken before the selection is read, so the enabled items describe the field as
    // it stands once focused.
    field.SetFocus();
    const bool selection = field.SelLength() > 0;
    const bool clipboard = !platform::ClipboardText().empty();
    const bool selectAll = !selectAllNeedsText || !field.Text().empty();
    // The cases below are positions in this list, and the separator counts as 4, which makes
    // "Select All" 5. Inserting or moving an item means renumbering them.
    switch (platform::ShowContextMenu({{"Cut", selection},
                                       {"Copy", selection},
                                       {"Paste", clipboard},
                                       {"Delete", selection},
                                       {"-", false},
                                       {"Select All", selectAll}})) {
        case 0:
            // Asked again because `selection` dates from before the menu was shown.
            if (field.SelLength() > 0) {
                platform::SetClipboardText(field.SelText());
                field.SetSelText("");
            }
            break;
        case 1:
            if (field.SelLength() > 0) platform::SetClipboardText(field.SelText());
            break;
        case 2:
            field.SetSelText(platform::ClipboardText());
            break;
        case 3:
            field.SetSelText("");
            break;
        case 5:
            field.SetSelStart(0);
            field.SetSelLength(static_cast<int>(QString::fromStdString(field.Text()).size()));
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

// The handler comes last: Event_Open indexes both field vectors without checking them, so
// CreateControls must have filled them.
CommandMacroWin::CommandMacroWin() {
    Layout();
    CreateControls();
    platform::Window::Open = [this] { Event_Open(); };
}

void CommandMacroWin::Layout() {
    TakeMenuBar1(*this);
    SetTitle("");
    SetFrame(platform::FrameKind::Sheet);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 594, 527);
}

void CommandMacroWin::CreateControls() {
    StaticText1 = Add(std::make_unique<platform::Label>(this, "StaticText1", "Button Label"));
    StaticText1->SetBounds(20, 14, 89, 20);
    StaticText2 = Add(std::make_unique<platform::Label>(this, "StaticText2", "Text to Send"));
    StaticText2->SetBounds(129, 14, 124, 20);

    // Row by row, so Tab goes from a row's label to its text and on to the next row.
    MacroField.assign(16, nullptr);
    MacroCommand.assign(16, nullptr);
    for (int i = 0; i < 16; ++i) {
        // Builds one field of row `i`. All rows of a column share a name and differ by their
        // index.
        const auto field = [this, i](const std::string& name, int left, int width) {
            auto* f = Add(std::make_unique<platform::TextField>(this, name));
            f->SetIndex(i);
            f->SetBounds(left, kRowTops[i], width, 22);
            f->SetBorder(true);
            f->SetLimitText(0);
            return f;
        };
        platform::TextField* label = field("MacroField", 20, 80);
        // Add takes ownership and returns a plain pointer, which the lambda copies. Capturing
        // `label` by reference would leave it dangling once this pass of the loop ends.
        label->KeyDown = [this, label](const std::string& key, int qtKey) {
            return MacroField_KeyDown(*label, key, qtKey);
        };
        label->MouseDown = [this, label](int x, int y, bool contextual) {
            return MacroField_MouseDown(*label, x, y, contextual);
        };
        MacroField[static_cast<size_t>(i)] = label;
        platform::TextField* text = field("MacroCommand", 129, 445);
        text->MouseDown = [this, text](int x, int y, bool contextual) {
            return MacroCommand_MouseDown(*text, x, y, contextual);
        };
        text->KeyDown = [this, text](const std::string& key, int qtKey) {
            return MacroCommand_KeyDown(*text, key, qtKey);
        };
        MacroCommand[static_cast<size_t>(i)] = text;
    }

    PushButton1 = Add(std::make_unique<platform::PushButton>(this, "PushButton1", "Save"));
    PushButton1->SetBounds(382, 492, 90, 20);
    PushButton1->Action = [this] { PushButton1_Action(); };
    PushButton2 = Add(std::make_unique<platform::PushButton>(this, "PushButton2", "Cancel"));
    PushButton2->SetBounds(484, 492, 90, 20);
    PushButton2->SetCancel(true);
    PushButton2->Action = [this] { PushButton2_Action(); };

    Label1 = Add(std::make_unique<platform::Label>(this, "Label1"));
    Label1->SetBounds(382, 13, 192, 20);
    Label1->SetTextFont("System");
    Label1->SetTextSize(16);
    Label1->SetTextAlign(platform::Label::Align::Center);
}

void CommandMacroWin::Event_Open() {
    // Without a main window there is no position, mode or memory to take, so the fields stay as
    // they were built.
    if (!Window1::HasInstance()) return;
    Window1* main = Window1::Instance();
    SetTop(main->Top() + 80);
    SetLeft(main->Left() + 3);
    // The rows belong to this mode until the window closes, whatever the terminal's mode becomes.
    mode_ = main->m_editmode;
    const Memories m = memoriesOf(*main, mode_);
    for (size_t i = 0; i < 16; ++i) {
        MacroField[i]->SetText(entry(*m.labels, i));
        MacroCommand[i]->SetText(entry(*m.texts, i));
    }
    MacroField[0]->SelectAll();
    MacroField[0]->SetFocus();
}

void CommandMacroWin::PushButton1_Action() {
    // The memories are the main window's: once it has gone there is nothing to store them in.
    if (!Window1::HasInstance()) {
        Close();
        return;
    }
    Window1* main = Window1::Instance();
    const Memories m = memoriesOf(*main, mode_);
    // Grows a short list so that the assignments below stay in range, and never cuts a longer one:
    // 10 entries become 16, while 20 stay 20 with the last four untouched.
    m.labels->resize(std::max<size_t>(m.labels->size(), 16));
    m.texts->resize(std::max<size_t>(m.texts->size(), 16));
    for (size_t i = 0; i < 16; ++i) {
        (*m.labels)[i] = MacroField[i]->Text();
        (*m.texts)[i] = MacroCommand[i]->Text();
    }
    // The buttons show the memories of the terminal's mode: they take the new labels only when
    // that is the mode edited.
    if (main->m_DataMode == terminalModeOf(mode_) ||
        (mode_ == 3 && main->m_DataMode != 0 && main->m_DataMode != 1)) {
        // Editing RTTY (2) gets here only with m_DataMode 1; in any other terminal mode the
        // memories are stored but the captions stay. For PSK31 (3), every m_DataMode except 0 and
        // 1 counts as a match. The button list may be short or hold null entries, and both are
        // skipped.
        for (size_t i = 0; i < 16 && i < main->MemButton.size(); ++i)
            if (main->MemButton[i]) main->MemButton[i]->SetCaption(MacroField[i]->Text());
    }
    Close();
}

// There is nothing to undo, as edits live only in the fields until Save.
void CommandMacroWin::PushButton2_Action() { Close(); }

bool CommandMacroWin::MacroField_KeyDown(platform::TextField& field, const std::string& key, int qtKey) {
    return commandKey(field, key, qtKey);
}

bool CommandMacroWin::MacroCommand_KeyDown(platform::TextField& field, const std::string& key, int qtKey) {
    return commandKey(field, key, qtKey);
}

// An empty label disables "Select All"; the text column passes false and offers it regardless.
bool CommandMacroWin::MacroField_MouseDown(platform::TextField& field, int, int, bool contextual) {
    return contextMenu(field, contextual, true);
}

bool CommandMacroWin::MacroCommand_MouseDown(platform::TextField& field, int, int, bool contextual) {
    return contextMenu(field, contextual, false);
}
