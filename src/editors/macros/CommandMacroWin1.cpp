// The command macro editor's window: its design, opening and closing, its buttons, the checks
// before a write and the copy back into the main window. The transfers are in
// CommandMacroWin1_Transfer.cpp.
#include "editors/macros/CommandMacroWin1.h"

#include <QString>
#include <QWidget>

#include "app/Globals.h"
#include "app/PrefKeys.h"
#include "app/UniHelpGlobals.h"
#include "editors/EditorFields.h"
#include "editors/EditorLink.h"
#include "editors/macros/MacroRecord.h"
#include "platform/Serial.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"
#include "ui/mainwindow/Window1.h"

namespace commandmacrowin1 {

// The elements of this control array share one control name, so the index is what tells them
// apart. It is the zero-based row, the same number the handlers receive.
MacroField::MacroField(platform::Window* window, int index) : platform::TextField(window, "MacroField") {
    SetIndex(index);
}
MacroCommand::MacroCommand(platform::Window* window, int index)
    : platform::TextField(window, "MacroCommand") {
    SetIndex(index);
}
// Unlike the two field classes, the index here is not the row order. CreateControls takes it from
// kNumberElement.
MacroNumbers::MacroNumbers(platform::Window* window, int index) : platform::Label(window, "MacroNumbers") {
    SetIndex(index);
}

}  // namespace commandmacrowin1

namespace {

// Page numbers follow the order of the captions given to TabPanel1, so reordering the tabs means
// changing these too.
constexpr int kPage1 = 0;
constexpr int kPage2 = 1;
constexpr uint32_t kNumberBlue = 0x0080FF;

// The element of MacroNumbers on rows 17 to 32, in row order.
constexpr int kNumberElement[16] = {0, 1, 2, 3, 5, 4, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6};

// Both pages use the same sixteen positions, 28 points apart. Row 1 gives 69, row 16 gives 69 + 28
// * 15 = 489, and row 17 wraps round to 69 on the second page.
int RowTop(int row) { return 69 + 28 * ((row - 1) % 16); }

// The number labels of rows 2, 10, 18 and 26 stand one point lower.
int NumberTop(int row) {
    // Brings a row of either page to 1 to 16. Row 18 gives 17 % 16 + 1 = 2, so its number stands
    // at 97 + 1 = 98 beside a field at 97.
    const int r = (row - 1) % 16 + 1;
    return RowTop(row) + ((r == 2 || r == 10) ? 1 : 0);
}

// Hands out the main window's own vector, so an assignment through the result changes the main
// window at once. The vector is grown to kMacros first and never shortened, which makes each row
// index valid for the callers.
std::vector<std::string>& MainCaptions() {
    std::vector<std::string>& v = Window1::Instance()->mCommandMacroButtonText;
    if (v.size() < size_t(CommandMacroWin1::kMacros)) v.resize(CommandMacroWin1::kMacros);
    return v;
}

// The command texts' counterpart of MainCaptions, with the same growth rule. Both must cover
// kMacros rows, because Event_Open and SaveMacros index them in step.
std::vector<std::string>& MainCommands() {
    std::vector<std::string>& v = Window1::Instance()->mCommandMacroCommandText;
    if (v.size() < size_t(CommandMacroWin1::kMacros)) v.resize(CommandMacroWin1::kMacros);
    return v;
}

}  // namespace

// SetTabOrder dereferences the controls, so it has to come after CreateControls. The window events
// are attached last, when the members they use exist.
CommandMacroWin1::CommandMacroWin1() {
    Layout();
    CreateControls();
    SetTabOrder();
    Open = [this] { Event_Open(); };
    CancelClose = [this] { return CancelCloseRequest(); };
    CloseEvent = [this] { Event_Close(); };
}

// ---- Design ------------------------------------------------------------------------------------

void CommandMacroWin1::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Sheet);
    SetTitle("Edit Command Tester/Q7 Macros");
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    // The height leaves room below the tab panel, which ends at 14 + 558 = 572, for the button row
    // from 584 to 604.
    SetBounds(Left(), Top(), 606, 616);
}

void CommandMacroWin1::CreateControls() {
    TabPanel1 = Add(std::make_unique<platform::TabPanel>(
        this, "TabPanel1", std::vector<std::string>{"Macros Assignable to Q7", "Additional Macros"}));
    TabPanel1->SetBounds(12, 14, 584, 558);

    // The window's buttons come first, so Escape presses Cancel rather than the read button.
    const auto windowButton = [&](const std::string& name, const std::string& caption, int left) {
        // Ownership goes to the window through Add. The pointer that comes back, and the members
        // set from it, only refer to the control and must not be deleted.
        auto* b = Add(std::make_unique<platform::PushButton>(this, name, caption));
        b->SetBounds(left, 584, 70, 20);
        return b;
    };
    SaveButton = windowButton("SaveButton", "Save", 364);
    SaveButton->Action = [this] { SaveButton_Action(); };
    CancelButton = windowButton("CancelButton", "Cancel", 446);
    CancelButton->SetCancel(true);
    CancelButton->Action = [this] { CancelButton_Action(); };
    HelpButton = windowButton("HelpButton", "Help", 526);
    HelpButton->SetCancel(true);
    HelpButton->Action = [this] { HelpButton_Action(); };

    const auto onPage = [&](platform::Control* c, int page, int left, int top, int width, int height) {
        c->SetPanel(TabPanel1, page);
        c->SetBounds(left, top, width, height);
    };
    const auto label = [&](const std::string& name, const std::string& text, int page, int left, int top,
                           int width, int height) {
        auto* l = Add(std::make_unique<platform::Label>(this, name, text));
        onPage(l, page, left, top, width, height);
        return l;
    };
    const auto numberStyle = [](platform::Label* l) {
        l->SetTextSize(10);
        l->SetTextColor(kNumberBlue);
    };

    StaticText1 = label("StaticText1", "Macro Label", kPage1, 36, 47, 83, 20);
    StaticText2 = label("StaticText2", "Macro Commands", kPage1, 131, 47, 184, 20);
    MacroLabelText = label("MacroLabelText", "Macro Label", kPage2, 36, 47, 83, 20);
    MacroCommandsText = label("MacroCommandsText", "Macro Commands", kPage2, 131, 47, 184, 20);

    // Lists the addresses of the first page's label members in row order, so the loop below can
    // fill them by row although their names do not run on: row 9, at position 8, is StaticText31.
    // The name table that follows must keep the same order.
    platform::Label** numberLabels[16] = {&StaticText3,  &StaticText4,  &StaticText5,  &StaticText6,
                                          &StaticText7,  &StaticText8,  &StaticText9,  &StaticText10,
                                          &StaticText31, &StaticText41, &StaticText51, &StaticText61,
                                          &StaticText71, &StaticText81, &StaticText91, &StaticText101};
    const char* numberNames[16] = {"StaticText3",  "StaticText4",  "StaticText5",  "StaticText6",
                                   "StaticText7",  "StaticText8",  "StaticText9",  "StaticText10",
                                   "StaticText31", "StaticText41", "StaticText51", "StaticText61",
                                   "StaticText71", "StaticText81", "StaticText91", "StaticText101"};
    // The vectors get their full size before the loop because elements are stored by index, and
    // MacroNumbers is not filled from front to back.
    MacroField.assign(kMacros, nullptr);
    MacroCommand.assign(kMacros, nullptr);
    MacroNumbers.assign(16, nullptr);
    for (int row = 1; row <= kMacros; ++row) {
        const int i = row - 1;
        const bool first = row <= 16;
        const int page = first ? kPage1 : kPage2;
        if (first) {
            *numberLabels[i] = label(numberNames[i], std::to_string(row), page, 21, NumberTop(row), 15, 22);
            numberStyle(*numberLabels[i]);
        } else {
            // Row 21 looks up position 4 and becomes element 5, while row 22 becomes element 4.
            // The table has sixteen entries, so more than 32 rows would read past its end.
            const int element = kNumberElement[row - 17];
            auto* n = Add(std::make_unique<commandmacrowin1::MacroNumbers>(this, element));
            n->SetText(std::to_string(row));
            onPage(n, page, row >= 25 ? 20 : 21, NumberTop(row), 15, 22);
            numberStyle(n);
            MacroNumbers[size_t(element)] = n;
        }
        // Inside this class the plain name MacroField means the member vector, so the control type
        // needs its namespace. The same holds for MacroCommand and MacroNumbers.
        auto* field = Add(std::make_unique<commandmacrowin1::MacroField>(this, i));
        onPage(field, page, 37, RowTop(row), 80, 22);
        if (first) EditorFields::LimitTyping(*field, MacroRecord::kMaxCaption);
        // The row index is captured by value. A reference to it would dangle once this pass of the
        // loop ends, long before a key is pressed.
        field->KeyDown = [this, i](const std::string& key, int) { return MacroField_KeyDown(i, key); };
        field->MouseDown = [this, i](int x, int y, bool contextual) {
            return MacroField_MouseDown(i, x, y, contextual);
        };
        MacroField[size_t(i)] = field;

        auto* command = Add(std::make_unique<commandmacrowin1::MacroCommand>(this, i));
        // Row 16 stands one point higher than its caption field, at 488 where RowTop gives 489.
        onPage(command, page, 131, row == 16 ? 488 : RowTop(row), 445, 22);
        // Rows 17 to 24 get no typing limit. For rows that go to the radio, VerifyTextLengths
        // makes its own check against kMaxText before a write.
        if (row <= 16 || row >= 25) EditorFields::LimitTyping(*command, MacroRecord::kTextSlot);
        command->KeyDown = [this, i](const std::string& key, int) { return MacroCommand_KeyDown(i, key); };
        command->MouseDown = [this, i](int x, int y, bool contextual) {
            return MacroCommand_MouseDown(i, x, y, contextual);
        };
        MacroCommand[size_t(i)] = command;
    }

    LoadMacrosButton = Add(std::make_unique<platform::PushButton>(this, "LoadMacrosButton", "Read from Q7"));
    onPage(LoadMacrosButton, kPage1, 36, 533, 100, 20);
    LoadMacrosButton->SetCancel(true);
    LoadMacrosButton->Action = [this] { LoadMacrosButton_Action(); };
    StoreMacrosButton = Add(std::make_unique<platform::PushButton>(this, "StoreMacrosButton", "Write to Q7"));
    onPage(StoreMacrosButton, kPage1, 148, 533, 100, 20);
    StoreMacrosButton->Action = [this] { StoreMacrosButton_Action(); };
    ProgressWheel1 = Add(std::make_unique<platform::ProgressWheel>(this, "ProgressWheel1"));
    onPage(ProgressWheel1, kPage1, 519, 527, 32, 32);
    ProgressWheel1->SetVisible(false);

    AdditionalMacrosText = label(
        "AdditionalMacrosText", "Select \"Advanced Mode\" from the \"View\" menu to enable additional macros",
        kPage2, 54, 266, 500, 20);
    AdditionalMacrosText->SetTextSize(13);
    AdditionalMacrosText->SetBold(true);
    AdditionalMacrosText->SetTextAlign(platform::Label::Align::Center);
    // Wider than its place in this system's bold font: it may take a second line, centred on
    // the same middle, over the hidden rows.
    AdditionalMacrosText->SetMultiline(true);
    // The middle stays at 276: the first bounds give 266 + 10, these give 256 + 20.
    AdditionalMacrosText->SetBounds(54, 256, 500, 40);
    TabPanel1->SetValue(kPage1);
}

// Tab order has to be set explicitly because the window's buttons are created before the fields.
// The chain runs through page one row by row, caption then command, then its two radio buttons,
// page two's rows and finally the window's buttons.
void CommandMacroWin1::SetTabOrder() {
    std::vector<QWidget*> chain{TabPanel1->widget()};
    for (int i = 0; i < 16; ++i) {
        chain.push_back(MacroField[size_t(i)]->widget());
        chain.push_back(MacroCommand[size_t(i)]->widget());
    }
    chain.push_back(LoadMacrosButton->widget());
    chain.push_back(StoreMacrosButton->widget());
    for (int i = 16; i < kMacros; ++i) {
        chain.push_back(MacroField[size_t(i)]->widget());
        chain.push_back(MacroCommand[size_t(i)]->widget());
    }
    chain.push_back(SaveButton->widget());
    chain.push_back(CancelButton->widget());
    chain.push_back(HelpButton->widget());
    // Links neighbours from front to back, each call placing one widget right after the one before
    // it. Testing i + 1 keeps the last pair inside the vector.
    for (size_t i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// ---- Opening and closing -----------------------------------------------------------------------

void CommandMacroWin1::Event_Open() {
    Window1* main = Window1::Instance();
    SetTop(main->Top() + 80);
    SetLeft(main->Left() - 3);
    const bool advanced = Globals::m_AdvancedMode;
    for (int i = 0; i < kMacros; ++i) {
        MacroField[size_t(i)]->SetText(MainCaptions()[size_t(i)]);
        MacroCommand[size_t(i)]->SetText(MainCommands()[size_t(i)]);
        // Rows from 17 on are filled even when hidden, because SaveMacros later copies every row
        // back. Left empty, they would wipe the main window's texts.
        if (i >= 16) {
            MacroField[size_t(i)]->SetVisible(advanced);
            MacroCommand[size_t(i)]->SetVisible(advanced);
        } else {
            // Here i serves as an element number, not a row: the sixteen MacroNumbers label page
            // two, and passes 0 to 15 reach each of them once. Their shuffled order does not
            // matter, as they all get the same visibility.
            MacroNumbers[size_t(i)]->SetVisible(advanced);
        }
    }
    MacroLabelText->SetVisible(advanced);
    MacroCommandsText->SetVisible(advanced);
    AdditionalMacrosText->SetVisible(!advanced);
    // Stays set while the editor is open; Event_Close clears it.
    main->mEditingMacros = true;
    m_pCurrentState = m_finalstate;
    // With the first caption selected, typing replaces it at once.
    MacroField[0]->SetFocus();
    MacroField[0]->SelectAll();
}

// Returns true to hold the close back and false to let it go on. An idle window closes straight
// away; during a transfer the request only raises m_fCancelled, and the window stays until the
// transfer has stopped.
bool CommandMacroWin1::CancelCloseRequest() {
    if (!transferRunning_) return false;
    // As Cancel: the transfer stops at its next check and then closes the window.
    m_fCancelled = true;
    return true;
}

void CommandMacroWin1::Event_Close() {
    // If the main window is already gone there is no flag to clear, and the flush below is skipped
    // as well.
    if (!Window1::HasInstance()) return;
    Window1::Instance()->mEditingMacros = false;
    // Another user's replies are not ours to drop.
    if (request_.Active() || !RadioLink::Busy()) RadioLink::Port().Flush();
}

// ---- Buttons -----------------------------------------------------------------------------------

void CommandMacroWin1::LoadMacrosButton_Action() { LoadQ7Macros(); }
void CommandMacroWin1::StoreMacrosButton_Action() { StoreQ7Macros(); }

// Copies the texts to the main window only. Nothing is sent to the radio, so neither the length
// checks nor the caption changes of StoreQ7Macros apply.
void CommandMacroWin1::SaveButton_Action() {
    SaveMacros();
    Close();
}

// Does not call SaveMacros, so the field texts are not copied back here. What an earlier "Write to
// Q7" already copied stays in the main window.
void CommandMacroWin1::CancelButton_Action() {
    if (!transferRunning_) {
        Close();
        return;
    }
    m_fCancelled = true;
}

void CommandMacroWin1::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("CommandTester.htm"));
}

// The argument picks the direction: false reads from the radio, true writes to it.
void CommandMacroWin1::LoadQ7Macros() { StartRequest(false); }

// The order matters. SaveMacros runs first, so the main window keeps the captions as typed, even
// if a check then fails. Filling comes before upcasing, so a filled-in "Macro3" goes out as
// "MACRO3". The checks come last because both steps can change a caption's length, and a failed
// caption check skips the text check, so only one message appears.
void CommandMacroWin1::StoreQ7Macros() {
    SaveMacros();
    FillEmptyCaptions();
    UpcaseCaptions();
    if (VerifyCaptionLengths() && VerifyTextLengths()) StartRequest(true);
}

// Stops at the first caption that is too long and reports its row counted from 1, so i = 4 is
// named as caption 5. Returning false keeps StoreQ7Macros from starting the request.
bool CommandMacroWin1::VerifyCaptionLengths() {
    for (int i = 0; i < RadioRows(); ++i) {
        if (EditorLink::CharCount(MacroField[size_t(i)]->Text()) > MacroRecord::kMaxCaption) {
            Report::Message("Macro Caption Length Error!\n\nCaption " + std::to_string(i + 1) +
                            " is too long, must be no longer than " +
                            std::to_string(MacroRecord::kMaxCaption) + " characters");
            return false;
        }
    }
    return true;
}

// Works like VerifyCaptionLengths for the command texts. Only the rows the radio takes are tested,
// so a long text further down does not block a write.
bool CommandMacroWin1::VerifyTextLengths() {
    for (int i = 0; i < RadioRows(); ++i) {
        if (EditorLink::CharCount(MacroCommand[size_t(i)]->Text()) > MacroRecord::kMaxText) {
            Report::Message("Macro Text Length Error!\n\nMacro Text " + std::to_string(i + 1) +
                            " is too long, must be no longer than " + std::to_string(MacroRecord::kMaxText) +
                            " characters");
            return false;
        }
    }
    return true;
}

void CommandMacroWin1::FillEmptyCaptions() {
    // The program's own default label of a row is no label the user gave ("Macro 10" is even one
    // character too long for the radio): it goes to the radio as an empty caption does.
    for (int i = 0; i < RadioRows(); ++i) {
        // The comparison is exact, so a label the user changed in any way is kept. In row 10,
        // "Macro 10" becomes "Macro10", one character shorter.
        const std::string caption = MacroField[size_t(i)]->Text();
        if (caption.empty() || caption == PrefKeys::DefaultLabel(i + 1))
            MacroField[size_t(i)]->SetText("Macro" + std::to_string(i + 1));
    }
}

void CommandMacroWin1::UpcaseCaptions() {
    for (int i = 0; i < RadioRows(); ++i) {
        // Only spaces at the end are removed; leading and inner ones stay. "cq dx " becomes "CQ
        // DX".
        QString caption = QString::fromStdString(MacroField[size_t(i)]->Text());
        while (caption.endsWith(' ')) caption.chop(1);
        MacroField[size_t(i)]->SetText(caption.toUpper().toStdString());
    }
}

// Before 3.83 the radio keeps macros 1 to 8 only: rows 9 to 16 are neither written nor checked,
// and keep their text as typed.
int CommandMacroWin1::RadioRows() const {
    // The four loops that prepare and check a write take their limit from here, so they agree on
    // which rows count.
    return SaveRestoreQ7Config::UsesBlockCommands() ? MacroRecord::kRadioMacros
                                                    : MacroRecord::kByteCommandMacros;
}

// Copies all rows without checking them, including those hidden outside advanced mode, which still
// hold what Event_Open put there.
void CommandMacroWin1::SaveMacros() {
    Window1* main = Window1::Instance();
    for (int i = 0; i < kMacros; ++i) {
        MainCaptions()[size_t(i)] = MacroField[size_t(i)]->Text();
        MainCommands()[size_t(i)] = MacroCommand[size_t(i)]->Text();
        // A row may have no button in the main window, because the list is shorter or the entry is
        // null. Its texts are stored all the same.
        if (size_t(i) < main->CommandMacroButton.size() && main->CommandMacroButton[size_t(i)])
            main->CommandMacroButton[size_t(i)]->SetCaption(MacroField[size_t(i)]->Text());
    }
}

// ---- Fields ------------------------------------------------------------------------------------

bool CommandMacroWin1::MacroField_KeyDown(int index, const std::string& key) {
    // The result goes back to the text field as the answer of its KeyDown handler.
    return EditorFields::CommandKey(*MacroField[size_t(index)], key);
}

// The click position is not needed, so x and y stay unnamed; only the contextual flag is passed
// on.
bool CommandMacroWin1::MacroField_MouseDown(int index, int, int, bool contextual) {
    return EditorFields::ContextMenu(*MacroField[size_t(index)], contextual, {}, true);
}

bool CommandMacroWin1::MacroCommand_MouseDown(int index, int, int, bool contextual) {
    return EditorFields::ContextMenu(*MacroCommand[size_t(index)], contextual, {}, true);
}

bool CommandMacroWin1::MacroCommand_KeyDown(int index, const std::string& key) {
    return EditorFields::CommandKey(*MacroCommand[size_t(index)], key);
}
