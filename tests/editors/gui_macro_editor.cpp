// The command macro editor as the user meets it: its two pages of rows, the copy of the main
// window's macros, the checks before a write, and "Write to Q7" / "Read from Q7" against the
// simulated radio on both firmware paths, with refused, garbled and missing replies, Cancel and
// the close box during a transfer, and the editing keys and contextual menu of its fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMainWindow>

#include "EditorTestSupport.h"
#include "app/UniHelpGlobals.h"
#include "editors/macros/CommandMacroWin1.h"
#include "platform/HelpViewer.h"
#include "radio/RadioText.h"

using editortest::CountOf;
using editortest::Script;
using Texts = std::vector<std::string>;

namespace {

// Shared fixture. It opens the editor through the main window, so each test starts from that
// window's macros as SetUp left them, unless it changes them before opening. The editor is a
// singleton, so a test that closes it must fetch a fresh pointer afterwards.
class MacroEditor : public editortest::EditorSimTest {
protected:
    // The advanced mode flag is global, so its old value is saved before it is overwritten and put
    // back in TearDown.
    void SetUp() override {
        radiotest::EnsureMainWindow();
        EditorSimTest::SetUp();
        main = Window1::Instance();
        advancedBefore = Globals::m_AdvancedMode;
        Globals::m_AdvancedMode = false;
        ResetMainMacros();
    }
    // Gives each of the 32 rows its own texts, "M1" and "FA1;" up to "M32" and "FA32;", so a row
    // copied to the wrong place shows up. Tests that write in a loop call it again, because a
    // write also copies the editor's rows into the main window.
    void ResetMainMacros() {
        main->mCommandMacroButtonText.assign(32, "");
        main->mCommandMacroCommandText.assign(32, "");
        for (int i = 0; i < 32; ++i) {
            main->mCommandMacroButtonText[size_t(i)] = "M" + std::to_string(i + 1);
            main->mCommandMacroCommandText[size_t(i)] = "FA" + std::to_string(i + 1) + ";";
        }
    }
    // A test may end with the editor still open. HasInstance is asked first because Instance()
    // makes the window when there is none, as Design relies on. The events are drained before the
    // base class tears down, since the window is gone only once they have run.
    void TearDown() override {
        if (CommandMacroWin1::HasInstance()) CommandMacroWin1::Instance()->Close();
        testutil::DrainEvents();
        Globals::m_AdvancedMode = advancedBefore;
        EditorSimTest::TearDown();
    }

    // Null once the window has closed. The row helpers below use the result unchecked, so they
    // need an open editor.
    static CommandMacroWin1* Win() {
        return CommandMacroWin1::HasInstance() ? CommandMacroWin1::Instance() : nullptr;
    }
    static bool Closed() { return !CommandMacroWin1::HasInstance(); }
    // Goes through the main window's button handler, which fills the rows. If the editor is
    // already open, the same window comes back with its edits.
    CommandMacroWin1* OpenEditor() {
        main->EditMacrosButton_Action();
        return Win();
    }
    // The range is zero-based and excludes its end: Captions(0, 3) gives rows 1 to 3.
    Texts Captions(int from = 0, int to = 16) {
        Texts t;
        for (int i = from; i < to; ++i) t.push_back(Win()->MacroField[size_t(i)]->Text());
        return t;
    }
    // The command fields over the same kind of range as Captions. Commands(), by contrast, is what
    // was sent to the radio.
    Texts Commands16(int from = 0, int to = 16) {
        Texts t;
        for (int i = from; i < to; ++i) t.push_back(Win()->MacroCommand[size_t(i)]->Text());
        return t;
    }
    // The index is zero-based, so SetRow(2, ...) changes the row that the messages call macro 3.
    void SetRow(int i, const std::string& caption, const std::string& command) {
        Win()->MacroField[size_t(i)]->SetText(caption);
        Win()->MacroCommand[size_t(i)]->SetText(command);
    }

    // The message boxes since the last ForgetBoxes.
    Texts Boxes() const { return Texts(boxes.Texts().begin() + long(seen), boxes.Texts().end()); }
    // Moves the mark to the end of the recorder's list without emptying it, so Boxes() is empty
    // until the next message box appears.
    void ForgetBoxes() { seen = boxes.Texts().size(); }

    Window1* main = nullptr;
    bool advancedBefore = false;
    radiotest::MsgBoxRecorder boxes;
    size_t seen = 0;
};

// Runs each of its tests once for each firmware in the suite below: one moves macros byte by byte
// with LDPR and LDPW, the other in blocks with ER and EW.
class MacroPaths : public MacroEditor, public ::testing::WithParamInterface<double> {
protected:
    // The firmware is chosen after the base SetUp and before the test body opens the editor.
    void SetUp() override {
        MacroEditor::SetUp();
        UseFirmware(GetParam());
    }
    // Firmware numbers are the version times 100, so 383 is 3.83, the first to take block
    // transfers and to keep 16 macros instead of 8.
    bool Blocks() const { return GetParam() >= 383; }
};

INSTANTIATE_TEST_SUITE_P(Paths, MacroPaths,
                         ::testing::Values(editortest::kByteFirmware, editortest::kBlockFirmware),
                         editortest::PathName);

// Tells whether a byte command touched one of the banks, both ends included. Each bank holds two
// macros and macro 1 starts bank 117, so macros 9 to 16 lie in banks 121 to 124: 117 + 8 / 2 = 121
// for macro 9.
bool HasBankCommand(const std::vector<std::string>& cmds, int fromBank, int toBank) {
    for (int bank = fromBank; bank <= toBank; ++bank) {
        const std::string b = std::to_string(bank);
        if (CountOf(cmds, "LDPR" + b) || CountOf(cmds, "LDPW" + b)) return true;
    }
    return false;
}

}  // namespace

TEST_F(MacroEditor, Design) {
    // Taken without the main window's button, so this checks the layout and the state that
    // creating the window leaves behind.
    CommandMacroWin1* w = CommandMacroWin1::Instance();
    EXPECT_EQ(w->Title(), "Edit Command Tester/Q7 Macros");
    EXPECT_EQ(w->Width(), 606);
    EXPECT_EQ(w->Height(), 616);
    EXPECT_EQ(w->Frame(), platform::FrameKind::Sheet);
    EXPECT_EQ(w->TabPanel1->Left(), 12);
    EXPECT_EQ(w->TabPanel1->Top(), 14);
    EXPECT_EQ(w->TabPanel1->Width(), 584);
    EXPECT_EQ(w->TabPanel1->Height(), 558);
    EXPECT_EQ(w->TabPanel1->Caption(0), "Macros Assignable to Q7");
    EXPECT_EQ(w->TabPanel1->Caption(1), "Additional Macros");
    // Every row: its number label, its two fields and their limits.
    const int element[16] = {0, 1, 2, 3, 5, 4, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6};
    const char* firstPage[16] = {"StaticText3",  "StaticText4",  "StaticText5",  "StaticText6",
                                 "StaticText7",  "StaticText8",  "StaticText9",  "StaticText10",
                                 "StaticText31", "StaticText41", "StaticText51", "StaticText61",
                                 "StaticText71", "StaticText81", "StaticText91", "StaticText101"};
    for (int row = 1; row <= 32; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // i indexes the field arrays and r is the place within the page. Row 18 has i = 17 and r =
        // 1, and so the same height as row 2.
        const int i = row - 1, r = (row - 1) % 16;
        const int page = row <= 16 ? 0 : 1;
        // Rows are 28 apart: r = 1 gives 97, and r = 15 gives 489.
        const int top = 69 + 28 * r;
        platform::Label* number = nullptr;
        if (row <= 16) {
            number = dynamic_cast<platform::Label*>(w->FindControl(firstPage[i]));
        } else {
            // The number labels are not stored in row order, so the element table maps them: row
            // 21 uses element[4], which is label 5.
            number = w->MacroNumbers[size_t(element[row - 17])];
            EXPECT_EQ(number->Index(), element[row - 17]);
        }
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->Text(), std::to_string(row));
        EXPECT_EQ(number->Left(), row >= 25 ? 20 : 21);
        // The second and tenth labels of each page, rows 2, 10, 18 and 26, sit one pixel lower
        // than their fields.
        EXPECT_EQ(number->Top(), top + ((r == 1 || r == 9) ? 1 : 0));
        EXPECT_EQ(number->TextSize(), 10);
        EXPECT_EQ(number->PanelIndex(), page);
        auto* f = w->MacroField[size_t(i)];
        auto* c = w->MacroCommand[size_t(i)];
        EXPECT_EQ(f->Index(), i);
        EXPECT_EQ(c->Index(), i);
        EXPECT_EQ(f->Left(), 37);
        EXPECT_EQ(f->Top(), top);
        EXPECT_EQ(f->Width(), 80);
        EXPECT_EQ(c->Left(), 131);
        // The command field of row 16 is one pixel above its caption field, at 488 instead of 489.
        // Row 32 has no such offset.
        EXPECT_EQ(c->Top(), row == 16 ? 488 : top);
        EXPECT_EQ(c->Width(), 445);
        EXPECT_EQ(f->PanelIndex(), page);
        EXPECT_EQ(c->PanelIndex(), page);
        // The short caption limit applies just to the rows that can go to the radio. Captions of
        // rows 17 to 32 stay in the program and may be far longer.
        EXPECT_EQ(editortest::TypingLimit(f), row <= 16 ? 7 : 600);
        EXPECT_EQ(editortest::TypingLimit(c), (row <= 16 || row >= 25) ? 120 : 600);
        // Tab goes from the label field to the command field, and on to the next row.
        EXPECT_EQ(editortest::NextTabStop(f), c->widget());
        // Rows 16 and 32 end their pages, so there is no next row to go to. Row 16's way on to the
        // buttons is checked after the loop.
        if (row != 16 && row != 32) {
            EXPECT_EQ(editortest::NextTabStop(c), w->MacroField[size_t(i + 1)]->widget());
        }
    }
    EXPECT_EQ(editortest::NextTabStop(w->MacroCommand[15]), w->LoadMacrosButton->widget());
    EXPECT_EQ(editortest::NextTabStop(w->LoadMacrosButton), w->StoreMacrosButton->widget());
    // Page -1 marks a control outside the tab panel, and a null text means that there is no text
    // to compare.
    struct Other {
        const char* name;
        int page, left, top, width, height;
        const char* text;
        bool visible;
    } others[] = {
        {"StaticText1", 0, 36, 47, 83, 20, "Macro Label", true},
        {"StaticText2", 0, 131, 47, 184, 20, "Macro Commands", true},
        {"LoadMacrosButton", 0, 36, 533, 100, 20, "Read from Q7", true},
        {"StoreMacrosButton", 0, 148, 533, 100, 20, "Write to Q7", true},
        {"ProgressWheel1", 0, 519, 527, 32, 32, nullptr, false},
        // Outside advanced mode the opening hid the second page's captions and shows its note.
        {"MacroLabelText", 1, 36, 47, 83, 20, "Macro Label", false},
        {"MacroCommandsText", 1, 131, 47, 184, 20, "Macro Commands", false},
        // Two lines' room (the design's one line is too narrow for this system's bold font).
        {"AdditionalMacrosText", 1, 54, 256, 500, 40,
         "Select \"Advanced Mode\" from the \"View\" menu to enable additional macros", true},
        {"SaveButton", -1, 364, 584, 70, 20, "Save", true},
        {"CancelButton", -1, 446, 584, 70, 20, "Cancel", true},
        {"HelpButton", -1, 526, 584, 70, 20, "Help", true},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        platform::Control* c = w->FindControl(o.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->PanelIndex(), o.page);
        EXPECT_EQ(c->Left(), o.left);
        EXPECT_EQ(c->Top(), o.top);
        EXPECT_EQ(c->Width(), o.width);
        EXPECT_EQ(c->Height(), o.height);
        EXPECT_EQ(c->Visible(), o.visible);
        if (o.text) {
            EXPECT_EQ(testutil::ShownText(c), o.text);
        }
        // None of the listed buttons may be the default one.
        if (auto* b = dynamic_cast<platform::PushButton*>(c)) {
            EXPECT_FALSE(b->Default());
        }
    }
    EXPECT_TRUE(w->LoadMacrosButton->Cancel());
    EXPECT_TRUE(w->CancelButton->Cancel());
    EXPECT_TRUE(w->HelpButton->Cancel());
    EXPECT_EQ(w->m_finalstate, 999);
    EXPECT_EQ(w->m_pCurrentState, 999);  // set by the opening
    EXPECT_EQ(w->m_rgbText.size(), 121u);
    EXPECT_EQ(w->m_rgbCaption.size(), 16u);
}

TEST_F(MacroEditor, OpeningCopiesTheMainWindowsMacros) {
    // Longer than the field takes in typing: shown whole all the same.
    main->mCommandMacroButtonText[9] = "Macro 10";
    // Each round ends by closing the window, so the second opening builds a new one that must
    // follow the changed mode.
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced" : "normal");
        // Set before opening, because the opening decides which controls of the second page are
        // shown.
        Globals::m_AdvancedMode = advanced;
        CommandMacroWin1* w = OpenEditor();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Visible());
        EXPECT_FALSE(w->IsModal());
        EXPECT_TRUE(main->mEditingMacros);
        EXPECT_EQ(w->Top(), main->Top() + 80);
        EXPECT_EQ(w->Left(), main->Left() - 3);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(w->MacroField[size_t(i)]->Text(), main->mCommandMacroButtonText[size_t(i)]);
            EXPECT_EQ(w->MacroCommand[size_t(i)]->Text(), main->mCommandMacroCommandText[size_t(i)]);
            // The second page's fields are checked in the upper half of the loop. Its 16 number
            // labels are indexed from 0, so the lower half checks those.
            if (i >= 16) {
                EXPECT_EQ(w->MacroField[size_t(i)]->Visible(), advanced);
                EXPECT_EQ(w->MacroCommand[size_t(i)]->Visible(), advanced);
            } else {
                EXPECT_EQ(w->MacroNumbers[size_t(i)]->Visible(), advanced);
            }
        }
        EXPECT_EQ(w->MacroLabelText->Visible(), advanced);
        EXPECT_EQ(w->AdditionalMacrosText->Visible(), !advanced);
        // The first caption is selected on opening, so typing replaces it at once.
        EXPECT_EQ(w->MacroField[0]->SelText(), "M1");
        // The button again brings the same window, edits and all.
        w->MacroField[3]->SetText("EDIT");
        // The pointer must be the same and the edit must survive: a second press must not copy the
        // main window's macros over unsaved work.
        EXPECT_EQ(OpenEditor(), w);
        EXPECT_EQ(w->MacroField[3]->Text(), "EDIT");
        // Cancel with no transfer running closes it and copies nothing back.
        w->CancelButton->Push();
        // The window goes away through the event queue, so Closed() is asked only after the events
        // have run.
        testutil::DrainEvents();
        EXPECT_TRUE(Closed());
        EXPECT_FALSE(main->mEditingMacros);
        EXPECT_EQ(main->mCommandMacroButtonText[3], "M4");
    }
}

TEST_F(MacroEditor, SaveCopiesEveryRowBackAsItStands) {
    CommandMacroWin1* w = OpenEditor();
    // The outer blanks and small letters must survive a save. Trimming, capitals and default
    // captions belong to the write to the radio alone.
    SetRow(0, "ab ", " fa;");
    SetRow(1, "", "");
    w->SaveButton->Push();
    testutil::DrainEvents();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(main->mCommandMacroButtonText[0], "ab ");
    EXPECT_EQ(main->mCommandMacroCommandText[0], " fa;");
    EXPECT_EQ(main->mCommandMacroButtonText[1], "");
    EXPECT_EQ(main->CommandMacroButton[0]->Caption(), "ab ");
    EXPECT_EQ(main->CommandMacroButton[1]->Caption(), "");
    // The hidden rows 17 to 32 go back unchanged.
    EXPECT_EQ(main->mCommandMacroButtonText[20], "M21");
    EXPECT_EQ(main->CommandMacroButton[20]->Caption(), "M21");
    // Save works between the two windows only and sends nothing to the radio.
    EXPECT_TRUE(Written().empty());
}

TEST_F(MacroEditor, TheChecksBeforeAWrite) {
    UseFirmware(editortest::kBlockFirmware);
    struct Case {
        const char* name;
        // Zero-based row, then caption and command. The messages count from 1, so row 9 here is
        // "Caption 10". In "caption first" row 2's text and row 5's caption are both too long, yet
        // just the caption is reported: captions are checked before texts. The seven accented
        // letters take 14 bytes in UTF-8 and still pass, so the limit counts characters, not
        // bytes.
        std::vector<std::pair<int, std::pair<std::string, std::string>>> rows;
        std::string message;  // empty: the write goes ahead
    } cases[] = {
        {"caption of 8",
         {{9, {"MACRO 10", "X"}}},
         "Macro Caption Length Error!\n\nCaption 10 is too long, must be no longer than 7 characters"},
        {"caption of 7", {{9, {"MACRO10", "X"}}}, ""},
        {"text of 120",
         {{1, {"A", std::string(120, 'x')}}},
         "Macro Text Length Error!\n\nMacro Text 2 is too long, must be no longer than 119 characters"},
        {"text of 119", {{1, {"A", std::string(119, 'x')}}}, ""},
        {"caption first",
         {{1, {"A", std::string(120, 'x')}}, {4, {"ABCDEFGH", "X"}}},
         "Macro Caption Length Error!\n\nCaption 5 is too long, must be no longer than 7 characters"},
        {"seven accented letters", {{2, {"ééééééé", "X"}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case's write has copied its rows into the main window, and the next opening
        // would show them again.
        ResetMainMacros();
        CommandMacroWin1* w = OpenEditor();
        for (const auto& [row, texts] : c.rows) {
            // The limit is raised before the row is set, because a QLineEdit cuts text beyond its
            // maximum length and the check would then never see the long text.
            auto* field = editortest::LineEdit(w->MacroField[size_t(row)]);
            field->setMaxLength(32767);  // as a paste beyond the limit might leave it
            auto* command = editortest::LineEdit(w->MacroCommand[size_t(row)]);
            command->setMaxLength(32767);
            SetRow(row, texts.first, texts.second);
        }
        // Cleared after the opening and just before the press, so what follows is judged on this
        // write's traffic and boxes alone.
        sim.ClearLogs();
        ForgetBoxes();
        w->StoreMacrosButton->Push();
        if (c.message.empty()) {
            EXPECT_EQ(Boxes(), Texts{});
            EXPECT_GT(CountOf(Commands(), "EW"), 0);
        } else {
            // A refused write stops before the first write command, so the radio never holds half
            // a set of macros because of a row that is too long.
            EXPECT_EQ(Boxes(), Texts{c.message});
            EXPECT_TRUE(Written().empty());
        }
        w->Close();
        testutil::DrainEvents();
    }
}

TEST_F(MacroEditor, AWriteFillsAndCapitalisesTheCaptionsFirst) {
    UseFirmware(editortest::kBlockFirmware);
    CommandMacroWin1* w = OpenEditor();
    // Three captions that take different ways: an empty one is filled from its row number, one
    // with outer blanks is trimmed at the right only and capitalised, and one of blanks alone ends
    // up empty.
    SetRow(2, "", "md;");
    SetRow(3, "  ab  ", "x");
    SetRow(4, "  ", "y");
    w->StoreMacrosButton->Push();
    // The main window got the rows as they were before the press.
    EXPECT_EQ(main->mCommandMacroButtonText[2], "");
    EXPECT_EQ(main->mCommandMacroButtonText[3], "  ab  ");
    EXPECT_EQ(w->MacroField[2]->Text(), "MACRO3");
    EXPECT_EQ(w->MacroField[3]->Text(), "  AB");
    EXPECT_EQ(w->MacroField[4]->Text(), "");  // blanks only: not empty, so not filled, then trimmed
    // The block record pads the caption with blanks to seven characters, so "MACRO3" gains one and
    // the empty caption becomes seven.
    EXPECT_EQ(q7sim::MacroCaption(sim, 2), "MACRO3 ");
    EXPECT_EQ(q7sim::MacroText(sim, 2), "MD;");
    EXPECT_EQ(q7sim::MacroCaption(sim, 4), "       ");
}

TEST_F(MacroEditor, BelowThreeEightyThreeOnlyTheRowsTheRadioKeepsAreCheckedAndChanged) {
    UseFirmware(editortest::kByteFirmware);
    // The main window's default captions, which go to the radio as "Macro" and the row number;
    // rows 9 to 16 are left as they are.
    for (int i = 0; i < 16; ++i) main->mCommandMacroButtonText[size_t(i)] = "Macro " + std::to_string(i + 1);
    main->mCommandMacroButtonText[2] = "";
    main->mCommandMacroButtonText[11] = "";
    main->mCommandMacroButtonText[13] = "ab  ";
    // Too long for a write, as are the eight characters of "Macro 10". Both lie in rows that this
    // firmware does not keep, so neither may raise a length error.
    main->mCommandMacroCommandText[12] = std::string(120, 'x');
    CommandMacroWin1* w = OpenEditor();
    sim.ClearLogs();
    w->StoreMacrosButton->Push();
    EXPECT_EQ(Boxes(),
              Texts{"These macros were not written to the Q7: 9 to 16.\n\nBefore firmware 3.83 the Q7 "
                    "keeps only macros 1 to 8."});
    // Rows 1 to 8 lose the blank and gain capitals. Row 12 is not filled and row 14 keeps its
    // trailing blanks, because they are not sent.
    EXPECT_EQ(Captions(),
              (Texts{"MACRO1", "MACRO2", "MACRO3", "MACRO4", "MACRO5", "MACRO6", "MACRO7", "MACRO8",
                     "Macro 9", "Macro 10", "Macro 11", "", "Macro 13", "ab  ", "Macro 15", "Macro 16"}));
    EXPECT_EQ(q7sim::MacroCaption(sim, 2), "MACRO3");
    EXPECT_EQ(q7sim::MacroCaption(sim, 7), "MACRO8");
    EXPECT_EQ(q7sim::MacroText(sim, 7), "FA8;");
    // None of the commands may address the banks of macros 9 to 16.
    EXPECT_FALSE(HasBankCommand(Commands(), 121, 124));
}

TEST_P(MacroPaths, WrittenMacrosReadBackTheSame) {
    CommandMacroWin1* w = OpenEditor();
    // The command grows by seven characters a row, from 6 in row 1 to 104 in row 15, so the
    // transfer is tried with many lengths.
    for (int i = 0; i < 16; ++i)
        SetRow(i, "cap" + std::to_string(i + 1), "fa" + std::string(size_t(i * 7), 'x') + ";md;");
    // Replaces the loop's row 16 with the longest text that a write accepts.
    SetRow(15, "cap16", std::string(119, 'q'));
    // A setting other than 0, so the closing "Q71;" further down proves that the radio's own
    // setting was put back and not a fixed one.
    sim.SetQ7Mode(1);
    sim.ClearLogs();
    w->StoreMacrosButton->Push();
    // The press returns only when the transfer has ended, so the checks can follow at once without
    // waiting.
    EXPECT_FALSE(w->TransferRunning());
    const auto written = Commands();
    EXPECT_EQ(CountOf(written, "Q7;"), 1);
    // Every row is usable again.
    EXPECT_TRUE(w->SaveButton->Enabled());
    EXPECT_TRUE(w->MacroField[0]->Enabled());
    EXPECT_FALSE(w->ProgressWheel1->Visible());
    // The number of macros that the radio keeps on this firmware. The read below uses it too, to
    // tell replaced rows from untouched ones.
    const int kept = Blocks() ? 16 : 8;
    for (int i = 0; i < kept; ++i) {
        SCOPED_TRACE(i);
        // A block caption is padded to seven: "CAP1" gets three blanks and "CAP10" gets two. The
        // byte path ends the caption after its last letter.
        EXPECT_EQ(q7sim::MacroCaption(sim, i),
                  Blocks() ? ("CAP" + std::to_string(i + 1) + std::string(i < 9 ? 3 : 2, ' '))
                           : "CAP" + std::to_string(i + 1));
        const std::string text =
            i == 15 ? std::string(119, 'q') : "fa" + std::string(size_t(i * 7), 'x') + ";md;";
        // The block write stores capitals, the byte write the text as typed.
        std::string expected = text;
        if (Blocks())
            for (char& ch : expected) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(q7sim::MacroText(sim, i), expected);
    }
    if (Blocks()) {
        EXPECT_TRUE(Boxes().empty());
    } else {
        // Macros 9 to 16 are not in the radio's map on this firmware: none of their bytes is asked for.
        EXPECT_FALSE(HasBankCommand(written, 121, 124));
        EXPECT_EQ(q7sim::MacroCaption(sim, 8), "");
        EXPECT_EQ(Boxes(),
                  Texts{"These macros were not written to the Q7: 9 to 16.\n\nBefore firmware 3.83 the "
                        "Q7 keeps only macros 1 to 8."});
        // Hidden command mode came and went with the kept setting.
        EXPECT_EQ(written[1], "Q7H;");
        EXPECT_EQ(written.back(), "Q71;");
        EXPECT_FALSE(sim.HiddenMode());
    }
    w->CancelButton->Push();
    testutil::DrainEvents();

    // A fresh window reads the radio's macros into rows 1 to 16.
    for (int i = 0; i < 16; ++i) main->mCommandMacroButtonText[size_t(i)] = "OLD";
    ForgetBoxes();
    sim.ClearLogs();
    // The earlier pointer belongs to a window that has closed, so it must be replaced here.
    w = OpenEditor();
    w->LoadMacrosButton->Push();
    const auto read = Commands();
    EXPECT_EQ(CountOf(read, "Q7;"), 1);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        if (i < kept) {
            // The padding of the block caption is gone again after the read. Commands are compared
            // in capitals, because the two paths store them with different case.
            EXPECT_EQ(w->MacroField[size_t(i)]->Text(), "CAP" + std::to_string(i + 1));
            EXPECT_EQ(RadioText::upper(w->MacroCommand[size_t(i)]->Text()),
                      RadioText::upper(i == 15 ? std::string(119, 'q')
                                               : "fa" + std::string(size_t(i * 7), 'x') + ";md;"));
        } else {
            EXPECT_EQ(w->MacroField[size_t(i)]->Text(), "OLD");  // not in the radio: kept
        }
    }
    if (!Blocks()) {
        EXPECT_FALSE(HasBankCommand(read, 121, 124));
        EXPECT_EQ(Boxes(),
                  Texts{"These macros were not read from the Q7: 9 to 16.\n\nBefore firmware 3.83 the Q7 "
                        "keeps only macros 1 to 8.\n\nTheir rows keep the text they had."});
    }
    // A second transfer in the same window asks no "Q7;".
    sim.ClearLogs();
    w->LoadMacrosButton->Push();
    EXPECT_EQ(CountOf(Commands(), "Q7;"), 0);
    // The main window holds nothing of the read until Save.
    EXPECT_EQ(main->mCommandMacroButtonText[0], "OLD");
}

TEST_P(MacroPaths, AMacroNotReadWholeKeepsItsRow) {
    for (int i = 0; i < 4; ++i)
        q7sim::SetMacro(sim, i, "R" + std::to_string(i + 1), "CMD" + std::to_string(i + 1));
    // Macro 2's text cannot be read, its replies refused or garbled; macros 1 and 3 can.
    for (const bool garbled : {false, true}) {
        SCOPED_TRACE(garbled ? "garbled" : "refused");
        CommandMacroWin1* w = OpenEditor();
        ForgetBoxes();
        // Both faults hit the second part of bank 117, where macro 2 starts at 128. The block path
        // loses the record's second block, at 128 + 64 = 192, which is C0 in the command. The byte
        // path loses byte 138, the third of the text, which follows eight caption bytes.
        sim.ClearFaults();
        if (garbled)
            sim.AddFault(q7sim::Fault::Corrupt(Blocks() ? "ER75C0" : "LDPR117.138"));
        else if (Blocks())
            q7sim::RefuseBlockRead(sim, 117, 128 + 64);
        else
            q7sim::RefuseByteRead(sim, 117, 128 + 8 + 2);
        w->LoadMacrosButton->Push();
        // Macro 2's caption comes before the part that fails, yet its row keeps both "M2" and
        // "FA2;". A row must never pair a new caption with an old command.
        EXPECT_EQ(Captions(0, 3), (Texts{"R1", "M2", "R3"}));
        EXPECT_EQ(Commands16(0, 3), (Texts{"CMD1", "FA2;", "CMD3"}));
        ASSERT_EQ(int(Boxes().size()), 1);
        // rfind with position 0 matches only at the start of the string, so this is a test for how
        // the message begins.
        EXPECT_EQ(Boxes()[0].rfind("These macros were not read from the Q7: 2", 0), 0u) << Boxes()[0];
        EXPECT_NE(Boxes()[0].find("The Q7's replies were not valid."), std::string::npos) << Boxes()[0];
        w->CancelButton->Push();
        testutil::DrainEvents();
        // The refusals are lifted on both paths, so the garbled round meets only its own fault.
        q7sim::RefuseBlockRead(sim, 117, 128 + 64, 0);
        q7sim::RefuseByteRead(sim, 117, 128 + 8 + 2, 0);
    }
}

TEST_F(MacroEditor, HelpShowsTheCommandTesterPage) {
    CommandMacroWin1* w = OpenEditor();
    w->HelpButton->Push();
    platform::HelpViewer* viewer = UniHelpGlobals::Engine()->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(viewer->CurrentPage().find("CommandTester.htm"), std::string::npos);
    // The viewer is a separate window, so it is closed here instead of being left open for the
    // next test.
    UniHelpGlobals::Engine()->CloseViewer();
}

TEST_P(MacroPaths, ASilentRadioEndsTheReadInBoundedTime) {
    CommandMacroWin1* w = OpenEditor();
    for (int i = 0; i < 8; ++i) q7sim::SetMacro(sim, i, "R" + std::to_string(i + 1), "C");
    // The radio answers "Q7;" and then the first two banks' blocks, or six captions and two
    // bytes of the seventh (three bytes each), and then nothing.
    const int replies = Blocks() ? 1 + 2 * 4 : 1 + 6 * 3 + 2;
    q7sim::SilentAfterReplies(sim, replies);
    sim.ClearLogs();
    w->LoadMacrosButton->Push();
    const auto cmds = Commands();
    if (Blocks()) {
        EXPECT_EQ(CountOf(cmds, "ER"), 2 * 4 + 1);  // the unanswered block is the last
        // Two complete banks hold macros 1 to 4, so those rows are filled and row 5 keeps its own
        // caption. The unanswered block is not asked for again.
        EXPECT_EQ(Captions(0, 5), (Texts{"R1", "R2", "R3", "R4", "M5"}));
    } else {
        // The unanswered byte with its ten repeats is the last; no macro got its text.
        EXPECT_EQ(CountOf(cmds, "LDPR"), 6 * 3 + 2 + 11);
        // The byte path reads the captions before the texts. Six captions had arrived when the
        // radio fell silent, but without their commands they are not shown.
        EXPECT_EQ(Captions(0, 5), (Texts{"M1", "M2", "M3", "M4", "M5"}));
        // Leaving hidden command mode is tried even though the radio no longer answers.
        EXPECT_EQ(cmds.back(), "Q70;");
    }
    ASSERT_EQ(int(Boxes().size()), 1);
    EXPECT_NE(Boxes()[0].find("The Q7 stopped answering."), std::string::npos) << Boxes()[0];
}

TEST_P(MacroPaths, AWriteTheRadioDoesNotConfirmIsNamedAndTheRestGoesOn) {
    // Macro 3's record (or its caption's second byte) is refused, or stored with a garbled answer.
    for (const bool garbled : {false, true}) {
        SCOPED_TRACE(garbled ? "garbled" : "refused");
        sim.ClearFaults();
        for (int i = 0; i < 8; ++i) q7sim::SetMacro(sim, i, "O", "OLD");
        CommandMacroWin1* w = OpenEditor();
        // Each row gets its own caption and text, so a macro that was written after the fault can
        // be told from one that was left as "OLD".
        for (int i = 0; i < 16; ++i) SetRow(i, "C" + std::to_string(i + 1), "T" + std::to_string(i + 1));
        // The byte path reads each byte back with LDPR after writing it, so garbling that reply
        // leaves the byte stored but unconfirmed.
        if (garbled)
            sim.AddFault(q7sim::Fault::Corrupt(Blocks() ? "EW7600" : "LDPR118.001"));
        else if (Blocks())
            q7sim::RefuseBlockWrite(sim, 118, 0);
        else
            q7sim::RefuseByteWrite(sim, 118, 1);
        sim.ClearLogs();
        ForgetBoxes();
        w->StoreMacrosButton->Push();
        const std::string unconfirmed =
            "The Q7 did not confirm all of these macros: 3. Each may now hold part of its new contents and "
            "part of its old.";
        EXPECT_EQ(
            Boxes(),
            Texts{Blocks() ? unconfirmed
                           : unconfirmed + "\n\nThese macros were not written to the Q7: 9 to 16.\n\nBefore "
                                           "firmware 3.83 the Q7 keeps only macros 1 to 8."});
        // The radio may well hold what it did not confirm.
        if (garbled) {
            EXPECT_EQ(q7sim::MacroCaption(sim, 2), Blocks() ? "C3     " : "C3");
        }
        // The write goes on: the rest of macro 3 (byte by byte) and the macros after it.
        if (!Blocks()) {
            // The byte is written once and repeated ten times before the write gives up on it.
            EXPECT_EQ(CountOf(Commands(), "LDPW118.001"), 11);
            // The zero after "C3" ends the caption. It goes out once, which shows that the write
            // carried on within the same macro.
            EXPECT_EQ(CountOf(Commands(), "LDPW118.002.000"), 1);
            EXPECT_EQ(q7sim::MacroText(sim, 2), "T3");
        }
        // Macro 4 follows the failing one and must be complete. Its caption "C4" is padded with
        // five blanks on the block path.
        EXPECT_EQ(q7sim::MacroCaption(sim, 3), "C4" + std::string(Blocks() ? 5 : 0, ' '));
        EXPECT_EQ(q7sim::MacroText(sim, 3), "T4");
        w->CancelButton->Push();
        testutil::DrainEvents();
        q7sim::RefuseBlockWrite(sim, 118, 0, 0);
        q7sim::RefuseByteWrite(sim, 118, 1, 0);
    }
}

TEST_P(MacroPaths, ARadioThatFallsSilentDuringAWriteIsNamed) {
    for (int i = 0; i < 8; ++i) q7sim::SetMacro(sim, i, "O", "OLD");
    CommandMacroWin1* w = OpenEditor();
    for (int i = 0; i < 16; ++i) SetRow(i, "C" + std::to_string(i + 1), "T");
    // The radio answers "Q7;" and then two records, or four captions (three bytes each) and the
    // first byte of the fifth, and then nothing: below 3.83 no text has gone out yet.
    q7sim::SilentAfterReplies(sim, Blocks() ? 1 + 2 : 1 + 4 * 3 + 1);
    w->StoreMacrosButton->Push();
    EXPECT_EQ(
        Boxes(),
        Texts{Blocks() ? "The Q7 did not confirm all of these macros: 3. Each may now hold part of its new "
                         "contents and part of its old.\n\nThese macros were not written to the Q7: 4 to "
                         "16.\n\nThe Q7 stopped answering."
                       : "The Q7 did not confirm all of these macros: 1 to 5. Each may now hold part of its "
                         "new contents and part of its old.\n\nThese macros were not written to the Q7: 6 "
                         "to 16.\n\nThe Q7 stopped answering.\n\nBefore firmware 3.83 the Q7 keeps only "
                         "macros 1 to 8."});
    if (!Blocks()) {
        // Why macro 2 is named: a new caption over its old command.
        EXPECT_EQ(q7sim::MacroCaption(sim, 1), "C2");
        EXPECT_EQ(q7sim::MacroText(sim, 1), "OLD");
    }
}

TEST_P(MacroPaths, AWriteStoppedByTheUserNamesTheMacrosLeftPartWrittenOrOld) {
    struct Case {
        const char* name;
        bool blocks;
        const char* held;  // the reply that is under way when the user stops the write
        bool closeBox;
        // Bank 119 starts with macro 5, and offset 8 is its first text byte. Stopped there, macros
        // 1 to 4 are complete while 5 to 8 have only their new captions. At 118.001, inside
        // caption 3, no text has gone out, so 1 to 3 are partial. A block record carries caption
        // and text together, so the third case leaves none partial.
        std::string message;
    } cases[] = {
        {"texts under way", false, "LDPR119.008", false,
         "Writing to the Q7 was stopped.\n\nThese macros were written only in part: 5 to 8. Each may now "
         "hold "
         "part of its new contents and part of its old.\n\nThese macros were not written to the Q7: 9 to "
         "16.\n\nBefore firmware 3.83 the Q7 keeps only macros 1 to 8."},
        {"captions under way", false, "LDPR118.001", true,
         "Writing to the Q7 was stopped.\n\nThese macros were written only in part: 1 to 3. Each may now "
         "hold "
         "part of its new contents and part of its old.\n\nThese macros were not written to the Q7: 4 to "
         "16.\n\nBefore firmware 3.83 the Q7 keeps only macros 1 to 8."},
        // Macro 5's record is finished first.
        {"records under way", true, "EW7700", false,
         "Writing to the Q7 was stopped.\n\nThese macros were not written to the Q7: 6 to 16."},
    };
    for (const Case& c : cases) {
        // Each case names a command of one path only, so the other path's cases are passed over.
        if (c.blocks != Blocks()) continue;
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        for (int i = 0; i < 8; ++i) q7sim::SetMacro(sim, i, "O", "OLD");
        CommandMacroWin1* w = OpenEditor();
        for (int i = 0; i < 16; ++i) SetRow(i, "C" + std::to_string(i + 1), "T" + std::to_string(i + 1));
        ForgetBoxes();
        // Holding one reply freezes the write at a known point, so the stop always arrives during
        // the same byte or record.
        sim.AddFault(q7sim::Fault::Hold(c.held, 1));
        Script script;
        // The steps run while the press below is still busy with its transfer, which is the only
        // time when Cancel means stop.
        script
            .Then(
                "under way", [&] { return sim.HoldsReplies(); },
                [&] {
                    if (c.closeBox)
                        w->Close();
                    else
                        w->CancelButton->Push();
                    // Released after the stop has been asked for, so the write finds the request
                    // as soon as it goes on and sends no further macros.
                    sim.ReleaseHeld();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(script.Run([&] { w->StoreMacrosButton->Push(); }), "");
        EXPECT_EQ(Boxes(), Texts{c.message});
        Settle();
        EXPECT_FALSE(sim.HiddenMode());
        // Only the byte path can leave this mixture, since it sends the captions ahead of the
        // texts.
        if (!Blocks()) {
            // A new caption over an old command.
            EXPECT_EQ(q7sim::MacroCaption(sim, 1), "C2");
            EXPECT_EQ(q7sim::MacroText(sim, 1), std::string(c.held) == "LDPR119.008" ? "T2" : "OLD");
        }
        // Macro 6 comes after each stopping point except the first, where the captions had already
        // gone out.
        EXPECT_EQ(q7sim::MacroCaption(sim, 5), std::string(c.held) == "LDPR119.008" ? "C6" : "O");
    }
}

TEST_P(MacroPaths, CancelAndTheCloseBoxStopATransferAndThenClose) {
    // Long texts keep the byte path busy: a caption takes 2 bytes with its end and a text 101, so
    // a full read needs 8 * 2 + 8 * 101 = 824 reads.
    for (int i = 0; i < 8; ++i) q7sim::SetMacro(sim, i, "R", std::string(100, 'T'));
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        sim.ClearFaults();
        sim.SetQ7Mode(1);
        CommandMacroWin1* w = OpenEditor();
        if (Blocks()) sim.AddFault(q7sim::Fault::Hold("ER76", 1));  // the second bank's first block
        sim.ClearLogs();
        Script script;
        script
            .Then(
                "under way",
                [&] { return Blocks() ? sim.HoldsReplies() : CountOf(sim.Commands(), "LDPR") >= 20; },
                [&] {
                    if (closeBox)
                        w->Close();
                    else
                        w->CancelButton->Push();
                    // Neither way of closing may destroy the window under a running transfer. It
                    // just sets the flag, and the window closes after the transfer has ended.
                    EXPECT_FALSE(Closed());  // not while the transfer runs
                    EXPECT_TRUE(w->m_fCancelled);
                    sim.ReleaseHeld();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(script.Run([&] { w->LoadMacrosButton->Push(); }), "");
        EXPECT_FALSE(main->mEditingMacros);
        const auto cmds = Commands();
        if (Blocks()) {
            // The bank under way is 118, or 76 in the block command. Bank 77 would be the next
            // one.
            EXPECT_EQ(CountOf(cmds, "ER77"), 0);  // stopped before the next bank
        } else {
            EXPECT_EQ(cmds.back(), "Q71;");  // out of hidden command mode first
            EXPECT_LT(CountOf(cmds, "LDPR"), 8 * 2 + 8 * 101);
        }
        Settle();
        EXPECT_FALSE(sim.HiddenMode());
        // A stopped read says nothing, unlike a stopped write, because the radio's macros have not
        // been changed.
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(MacroEditor, BelowThreeEightyThreeOnlyASettingReplyIsSentBack) {
    UseFirmware(editortest::kByteFirmware);
    // This handler takes over "Q7", so it must also switch hidden command mode itself: on at
    // "Q7H;", off at a four-character command with a digit third, such as "Q70;". Otherwise the
    // last check of the test would prove nothing.
    sim.AddHandler("Q7", [](q7sim::Simulator& s, const std::string& cmd) -> std::string {
        if (q7sim::Simulator::Upper(cmd) == "Q7;") return "Q71;AI1;";  // more than the setting
        if (q7sim::Simulator::Upper(cmd) == "Q7H;") s.SetHiddenMode(true);
        if (cmd.size() == 4 && std::isdigit(static_cast<unsigned char>(cmd[2]))) s.SetHiddenMode(false);
        return "";
    });
    CommandMacroWin1* w = OpenEditor();
    sim.ClearLogs();
    w->LoadMacrosButton->Push();
    const auto cmds = Commands();
    // The reply "Q71;AI1;" is not a plain setting, so it is dropped and 0 is sent in its place.
    // Sent back as it came, it would also have given the radio the command "AI1;".
    EXPECT_EQ(cmds.back(), "Q70;");
    EXPECT_EQ(CountOf(cmds, "AI1"), 0);
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(MacroEditor, ABusyLinkOrAnotherFirmwareSendsNothing) {
    UseFirmware(editortest::kBlockFirmware);
    CommandMacroWin1* w = OpenEditor();
    sim.ClearLogs();
    {
        // The link is held only within these braces. It must be free again before the second
        // press, which is to be refused for the firmware and not for the link.
        RadioLink::Hold other;
        w->LoadMacrosButton->Push();
    }
    // A busy link is reported as a notice and not in a message box, so Boxes() below holds the
    // firmware message alone.
    EXPECT_EQ(report.notices, Texts{RadioLink::kBusyMessage});
    // A transfer that never started must leave the buttons usable.
    EXPECT_TRUE(w->SaveButton->Enabled());
    Globals::m_FirmwareStatus = "BootLoader";
    w->LoadMacrosButton->Push();
    EXPECT_EQ(Boxes(),
              Texts{"The Q7 is not running its main firmware, so its macros cannot be transferred."});
    EXPECT_TRUE(Written().empty());
}

TEST_F(MacroEditor, FieldKeysAndContextualMenu) {
    // Needed before opening, as row 21 is shown only in advanced mode.
    Globals::m_AdvancedMode = true;
    CommandMacroWin1* w = OpenEditor();
    QClipboard* clipboard = QApplication::clipboard();
    // A caption from the second page and a command from the first, so both kinds of field and both
    // pages are covered.
    for (platform::TextField* field : {static_cast<platform::TextField*>(w->MacroField[20]),
                                       static_cast<platform::TextField*>(w->MacroCommand[2])}) {
        SCOPED_TRACE(field->Name());
        // The field's page is brought to the front first, so that it can take keys and clicks.
        w->TabPanel1->SetValue(field->PanelIndex());
        // Keys with Ctrl held.
        struct Key {
            const char* name;
            int key;
            // The clipboard holds "before" ahead of each key, so that word in the last column
            // means that it was not touched. In "cut", start 3 and length 3 select "md;" out of
            // "fa;md;".
            std::string before;
            int selStart, selLength;
            std::string after, clipboardAfter;
        } keys[] = {
            {"select all in an empty field", Qt::Key_A, "", 0, 0, "", "before"},
            {"copy nothing", Qt::Key_C, "fa;", 1, 0, "fa;", "before"},
            {"cut nothing", Qt::Key_X, "fa;", 1, 0, "fa;", "before"},
            {"cut", Qt::Key_X, "fa;md;", 3, 3, "fa;", "md;"},
            {"paste as it is", Qt::Key_V, "fa;", 3, 0, "fa;before", "before"},
            {"anything else", Qt::Key_Z, "fa;", 3, 0, "fa;", "before"},
        };
        for (const Key& k : keys) {
            SCOPED_TRACE(k.name);
            field->SetText(k.before);
            // Set again for each key, because the cut case leaves its own text on the clipboard.
            clipboard->setText("before");
            field->SetSelStart(k.selStart);
            field->SetSelLength(k.selLength);
            editortest::Type(field, k.key, "", true);
            EXPECT_EQ(field->Text(), k.after);
            EXPECT_EQ(clipboard->text().toStdString(), k.clipboardAfter);
        }
        field->SetText("fa;");
        editortest::Type(field, Qt::Key_A, "", true);
        EXPECT_EQ(field->SelText(), "fa;");
        // Without Ctrl the letters are typed.
        field->SetText("");
        editortest::TypeText(field, "acxv");
        EXPECT_EQ(field->Text(), "acxv");

        // The contextual menu.
        const std::vector<std::string> items = {"Cut", "Copy", "Paste", "Delete", "-", "Select All"};
        field->SetText("");
        clipboard->clear();
        // Opens the menu without choosing an entry. Other calls pass the entry's index from 0 with
        // the separator counted, so Delete is 3 and Select All is 5.
        editortest::MenuSeen seen = editortest::ContextClick(field, -1);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.items, items);
        // With no text, no selection and an empty clipboard there is nothing for an entry to act
        // on.
        EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false, false, false, false}));
        field->SetText("fa;md;");
        clipboard->setText("if;");
        field->SetSelStart(3);
        field->SetSelLength(3);
        seen = editortest::ContextClick(field, 3);  // Delete
        // The separator counts as disabled. The list shows the menu as it opened, with "md;" still
        // selected.
        EXPECT_EQ(seen.enabled, (std::vector<bool>{true, true, true, true, false, true}));
        EXPECT_EQ(field->Text(), "fa;");
        // Delete removes the selection without putting it on the clipboard, unlike Cut, so the
        // paste that follows still gives "if;".
        EXPECT_EQ(clipboard->text().toStdString(), "if;");
        editortest::ContextClick(field, 2);  // Paste, unfiltered
        EXPECT_EQ(field->Text(), "fa;if;");
        editortest::ContextClick(field, 5);  // Select All
        EXPECT_EQ(field->SelText(), "fa;if;");
    }
}
