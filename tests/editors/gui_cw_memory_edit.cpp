// The CW memory editor as the user meets it: opened by the Configuration tab's button against
// the simulated radio on both firmware paths, reading, editing, saving, cancelling (with the
// unsaved-changes question), the close box during a transfer, refused and missing replies, and
// the text entry rules of its eight fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <functional>

#include "EditorTestSupport.h"
#include "app/UniHelpGlobals.h"
#include "editors/cw-memories/CWMemoryEdit.h"
#include "platform/HelpViewer.h"
#include "ui/dialogs/MessageChoice.h"

using editortest::CountOf;
using editortest::Script;

namespace {

// Runs the CW memory editor through scripted steps and compares what its fields show, what the
// message boxes say and what the simulated radio ends up holding. Opening the editor starts a
// read, so the firmware and the radio's memories are set first and faults for a save are added
// once the editor is ready. Block transfers are caught midway by holding a reply; byte transfers
// are caught by watching the command log. Memories 0 to 3 are M1 to M4 of Bank 1 and 4 to 7 those
// of Bank 2, which is how the messages name them. The main window outlives a test, so its state is
// reset in set-up.
const std::vector<std::string> kTexts = {"CQ CQ DE Q7", "", "5NN TU", "~|_+%=(*!", "ABC", "73", "=", "QRL?"};

// Opens the editor and gives the conditions that script steps wait on. It leaves the firmware
// revision to the test or the derived fixture, which has to choose it before the editor opens.
class CWEditor : public editortest::EditorSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        EditorSimTest::SetUp();
        main = Window1::Instance();
        // The answer to the last question is kept in the shared main window, so one left by an
        // earlier test is cleared.
        main->m_ChoicePressed = 0;
        main->TabPanel1->SetEnabled(true);
    }
    void TearDown() override {
        // Closes an editor left by a failed case and runs the pending events before the base class
        // tears down.
        if (CWMemoryEdit::HasInstance()) CWMemoryEdit::Instance()->Close();
        testutil::DrainEvents();
        EditorSimTest::TearDown();
    }

    // Gives null rather than creating an editor, so it can be polled after the window has gone.
    static CWMemoryEdit* Editor() { return CWMemoryEdit::HasInstance() ? CWMemoryEdit::Instance() : nullptr; }
    static bool Open() { return Editor() && Editor()->Visible() && !Editor()->IsClosed(); }
    // Both parts are needed: the status text tells that the transfer went well, the flag that it
    // has returned. After a failed or stopped save the status is "Not saved", so steps that follow
    // one test Open() and the flag instead.
    static bool Ready() {
        return Open() && Editor()->DisplayStatus->Text() == "Ready" && !Editor()->TransferRunning();
    }
    // True once the instance is gone, not merely hidden, so that the next opening makes a new
    // editor with a new read.
    static bool Closed() { return !CWMemoryEdit::HasInstance(); }

    // Runs the script with the editor opened by its button.
    std::string Drive(Script& script) {
        // The handler may block in the editor's modal loop. The script's timer keeps running
        // inside that loop and works the controls from there.
        return script.Run([this] { main->EditCWMemoriesButton_Action(); });
    }

    // Sets the text from the program, so it also works on a disabled field and is not held to the
    // typing limit. Saving writes what was set here, because the change reaches the working copy
    // m_CWmemField.
    void SetField(int i, const std::string& text) { Editor()->CWmemfield[size_t(i)]->SetText(text); }

    Window1* main = nullptr;
    radiotest::MsgBoxRecorder boxes;
};

class CWEditorPaths : public CWEditor, public ::testing::WithParamInterface<double> {
protected:
    // The revision goes onto the simulated radio after the base set-up and before a test opens the
    // editor.
    void SetUp() override {
        CWEditor::SetUp();
        UseFirmware(GetParam());
    }
    // The start of this path's read command, for counting in the log: ER reads a block, LDPR a
    // byte.
    std::string Read() const { return GetParam() >= 383 ? "ER" : "LDPR"; }
    // The opening read has begun. On the block path its first reply is held (the block's ten
    // second deadline leaves the test all the time it needs); the byte path's one second
    // deadline does not, so there the read runs on and is caught under way.
    void HoldTheRead() {
        if (GetParam() >= 383) sim.AddFault(q7sim::Fault::Hold("ER", 1));
    }
    // On the block path the held reply marks the moment. On the byte path the first LDPR in the
    // log does, and the transfer keeps running while the step acts.
    bool ReadUnderWay() {
        return GetParam() >= 383 ? sim.HoldsReplies() : CountOf(sim.Commands(), "LDPR") >= 1;
    }
    // The start of this path's write command, the counterpart of Read().
    std::string WriteLetters() const { return GetParam() >= 383 ? "EW" : "LDPW"; }
};

INSTANTIATE_TEST_SUITE_P(Paths, CWEditorPaths,
                         ::testing::Values(editortest::kByteFirmware, editortest::kBlockFirmware),
                         editortest::PathName);

}  // namespace

// Looks at an editor that has been built but not shown: fields, Help and Save are disabled, while
// Cancel already works.
TEST_F(CWEditor, Design) {
    UseFirmware(editortest::kBlockFirmware);
    CWMemoryEdit* w = CWMemoryEdit::Instance();
    EXPECT_EQ(w->Title(), "Edit CW Memories");
    EXPECT_EQ(w->Width(), 560);
    EXPECT_EQ(w->Height(), 456);
    // An index of -1 marks a control outside an array; the eight fields share one name and carry 0
    // to 7. The order is that of creation, not of position on screen: the help texts and buttons
    // come before Bank 2. A null text is not compared.
    struct Row {
        const char* name;
        int index;
        int left, top, width, height;
        const char* text;
        bool enabled, visible;
        int size;
    } rows[] = {
        {"GroupBox1", -1, 20, 18, 520, 169, "Bank 1", true, true, 12},
        {"StaticText1", -1, 31, 48, 28, 22, "M1", true, true, 12},
        {"CWmemfield", 0, 61, 48, 471, 22, "", false, true, 12},
        {"StaticText2", -1, 31, 82, 28, 22, "M2", true, true, 12},
        {"CWmemfield", 1, 61, 82, 471, 22, "", false, true, 12},
        {"StaticText3", -1, 31, 116, 28, 22, "M3", true, true, 12},
        {"CWmemfield", 2, 61, 116, 471, 22, "", false, true, 12},
        {"StaticText4", -1, 31, 150, 28, 22, "M4", true, true, 12},
        {"CWmemfield", 3, 61, 150, 471, 22, "", false, true, 12},
        {"GroupBox3", -1, 20, 376, 520, 60, "", true, true, 12},
        {"StaticText9", -1, 25, 383, 492, 20,
         "CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE", true, true, 12},
        {"StaticText10", -1, 25, 408, 205, 20, "\"~\" is half space, \"|\" is IM (..--)", true, true, 12},
        {"HelpButton", -1, 242, 408, 80, 20, "Help", false, true, 0},
        {"SaveButton", -1, 348, 408, 80, 20, "Save", false, true, 0},
        {"CancelButton", -1, 452, 407, 80, 20, "Cancel", true, true, 0},
        {"GroupBox2", -1, 20, 195, 520, 169, "Bank 2", true, true, 12},
        {"StaticText5", -1, 31, 225, 28, 22, "M1", true, true, 12},
        {"CWmemfield", 4, 61, 225, 471, 22, "", false, true, 12},
        {"StaticText6", -1, 31, 259, 28, 22, "M2", true, true, 12},
        {"CWmemfield", 5, 61, 259, 471, 22, "", false, true, 12},
        {"StaticText7", -1, 31, 293, 28, 22, "M3", true, true, 12},
        {"CWmemfield", 6, 61, 293, 471, 22, "", false, true, 12},
        {"StaticText8", -1, 31, 327, 28, 22, "M4", true, true, 12},
        {"CWmemfield", 7, 61, 327, 471, 22, "", false, true, 12},
        {"ProgressWheel1", -1, 149, 437, 16, 16, nullptr, true, true, 0},
        {"DisplayStatus", -1, 22, 436, 123, 18, "Reading CW memories", true, true, 11},
        {"ProgressBar1", -1, 149, 434, 100, 15, nullptr, true, false, 0},
        {"Label1", -1, 377, 10, 163, 20, "Edit CW Memories", true, false, 16},
    };
    size_t at = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.index));
        // The controls are created in this order.
        ASSERT_LT(at, w->Controls().size());
        // The index is checked just above, so a missing control ends the test instead of reading
        // past the list. The count after the loop catches a control that has no row.
        platform::Control* c = w->Controls()[at++].get();
        EXPECT_EQ(c->Name(), r.name);
        EXPECT_EQ(c->Index(), r.index);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        EXPECT_EQ(c->Enabled(), r.enabled);
        EXPECT_EQ(c->Visible(), r.visible);
        EXPECT_EQ(c->TextSize(), r.size);
        if (r.text) {
            EXPECT_EQ(testutil::ShownText(c), r.text);
        }
    }
    EXPECT_EQ(at, w->Controls().size());
    // Escape presses Cancel, but no button answers Return, so a Return typed in a field cannot
    // start a save.
    EXPECT_TRUE(w->CancelButton->Cancel());
    EXPECT_FALSE(w->SaveButton->Default() || w->HelpButton->Default() || w->CancelButton->Default());
    EXPECT_EQ(w->AsyncTimer.Period(), 50);
    EXPECT_EQ(w->AsyncTimer.Mode(), platform::Timer::ModeOff);
    // Tab goes through the fields in memory order, then Help, Save and Cancel.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(editortest::NextTabStop(w->CWmemfield[size_t(i)]), w->CWmemfield[size_t(i + 1)]->widget());
    // NextTabStop() looks at the focus policy and not at the enabled state, so the order can be
    // checked while these controls are still disabled.
    EXPECT_EQ(editortest::NextTabStop(w->CWmemfield[7]), w->HelpButton->widget());
    EXPECT_EQ(editortest::NextTabStop(w->HelpButton), w->SaveButton->widget());
    EXPECT_EQ(editortest::NextTabStop(w->SaveButton), w->CancelButton->widget());
    w->Close();
}

TEST_P(CWEditorPaths, OpensReadingThenShowsTheMemoriesAndCancelLeavesTheRadioAsItWas) {
    for (int m = 0; m < 8; ++m) q7sim::SetCWMemory(sim, m, kTexts[size_t(m)]);
    // Both settings are put to 1, unlike the 0 the editor sets for auto information while it
    // works, so that restoring them can be seen in the log and in the radio.
    sim.SetAutoInfo(1);
    sim.SetQ7Mode(1);
    // Its first question ("AI;") is held: the window is on screen, reading.
    sim.AddFault(q7sim::Fault::Hold("AI", 1));
    sim.ClearLogs();
    Script script;
    script
        .Then(
            "reading on screen", [&] { return Open() && sim.HoldsReplies(); },
            [&] {
                CWMemoryEdit* w = Editor();
                EXPECT_EQ(w->DisplayStatus->Text(), "Reading CW memories");
                EXPECT_TRUE(w->ProgressWheel1->Visible());
                EXPECT_FALSE(w->SaveButton->Enabled());
                EXPECT_FALSE(w->HelpButton->Enabled());
                EXPECT_TRUE(w->CancelButton->Enabled());
                // Typing during the read would be overwritten by it or mixed with it, so the
                // fields stay locked until the memories are in.
                for (auto* f : w->CWmemfield) EXPECT_FALSE(f->Enabled());
                EXPECT_FALSE(main->TabPanel1->Enabled());
                EXPECT_TRUE(Globals::m_CWmemEditActive);
                sim.ReleaseHeld();
            })
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                CWMemoryEdit* w = Editor();
                for (int m = 0; m < 8; ++m) {
                    EXPECT_EQ(w->CWmemfield[size_t(m)]->Text(), kTexts[size_t(m)]) << m;
                    // The field and the working copy have to agree after the read, since the save
                    // takes its texts from the copy.
                    EXPECT_EQ(w->m_CWmemField[size_t(m)], kTexts[size_t(m)]);
                    EXPECT_TRUE(w->CWmemfield[size_t(m)]->Enabled());
                }
                EXPECT_FALSE(w->ProgressWheel1->Visible());
                EXPECT_TRUE(w->SaveButton->Enabled());
                EXPECT_TRUE(w->HelpButton->Enabled());
                w->CancelButton->Push();  // nothing changed: no question
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_FALSE(MessageChoice::HasInstance());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(main->TabPanel1->Enabled());
    EXPECT_FALSE(Globals::m_CWmemEditActive);
    const auto cmds = Commands();
    // The slices below take five commands from the front and three from the back, and would run
    // outside a shorter log.
    ASSERT_GE(cmds.size(), 6u);
    // The two settings are asked for before anything is changed, so that they can be put back.
    // Auto information is then silenced before the radio goes into hidden command mode.
    EXPECT_EQ(std::vector<std::string>(cmds.begin(), cmds.begin() + 5),
              (std::vector<std::string>{"AI;", "Q7;", "TT0;", "AI0;", "Q7H;"}));
    // Leaving goes the other way round: first out of hidden mode, then the two settings with the
    // value 1 they had. Capital Q7H enters and small q7h leaves, so the case of the letters
    // matters here.
    EXPECT_EQ(std::vector<std::string>(cmds.end() - 3, cmds.end()),
              (std::vector<std::string>{"q7h;", "Q71;", "AI1;"}));
    EXPECT_EQ(CountOf(cmds, WriteLetters()), 0);
    // Out of hidden command mode, with the settings it had.
    EXPECT_FALSE(sim.HiddenMode());
    EXPECT_EQ(sim.AutoInfo(), 1);
    EXPECT_EQ(sim.Q7Mode(), 1);
}

TEST_P(CWEditorPaths, SavedMemoriesReadBackTheSameInAFreshWindow) {
    // A mix of small letters, an empty memory, prosign characters, the half space and a longer
    // run, so that one save covers the different kinds of text.
    const std::vector<std::string> typed = {"cq test", "",     "A|B",    "~=+", std::string(40, 'e'),
                                            "73 tu",   "qrz?", "de q7 k"};
    Script save;
    save.Then(
            "ready", [&] { return Ready(); },
            [&] {
                for (int m = 0; m < 8; ++m) SetField(m, typed[size_t(m)]);
                Editor()->SaveButton->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(save), "");
    EXPECT_EQ(main->DisplayStatus->Text(), "Ready");
    EXPECT_TRUE(boxes.Texts().empty());
    // What the radio holds differs from what was typed: small letters become capitals, and "A|B"
    // comes back as "A|". Both the radio and the second window are compared with this list.
    const std::vector<std::string> shown = {"CQ TEST", "",     "A|",     "~=+", std::string(40, 'E'),
                                            "73 TU",   "QRZ?", "DE Q7 K"};
    for (int m = 0; m < 8; ++m) EXPECT_EQ(q7sim::CWMemory(sim, m), shown[size_t(m)]) << m;

    // The first editor is gone by now, so this one has to fetch the texts from the radio.
    Script reread;
    reread
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                for (int m = 0; m < 8; ++m)
                    EXPECT_EQ(Editor()->CWmemfield[size_t(m)]->Text(), shown[size_t(m)]);
                Editor()->CancelButton->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(reread), "");
    EXPECT_FALSE(MessageChoice::HasInstance());
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_P(CWEditorPaths, CancelDuringTheReadStopsItAndTheWindowClosesByItself) {
    // Full memories make the read long enough to be interrupted.
    for (int m = 0; m < 8; ++m) q7sim::SetCWMemory(sim, m, std::string(250, 'T'));
    HoldTheRead();
    sim.ClearLogs();
    Script script;
    script
        .Then(
            "reading", [&] { return Open() && ReadUnderWay(); },
            [&] {
                Editor()->CancelButton->Push();
                EXPECT_EQ(Editor()->DisplayStatus->Text(), "Cancelling...");
                // Just the block path has a reply held; releasing it lets the read reach its next
                // check and stop.
                sim.ReleaseHeld();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_TRUE(boxes.Texts().empty());
    const auto cmds = Commands();
    // The read stopped at its next check: no further than the block in hand, or well short of
    // the 4016 byte reads of the whole.
    if (GetParam() >= 383)
        EXPECT_EQ(CountOf(cmds, Read()), 1);
    else
        EXPECT_LT(CountOf(cmds, Read()), 2000);
    // The last command puts auto information back to the 0 it had, so the stopped read still went
    // through its normal ending.
    EXPECT_EQ(cmds.back(), "AI0;");
    EXPECT_FALSE(sim.HiddenMode());
    EXPECT_TRUE(main->TabPanel1->Enabled());
}

// Runs twice, closing once during the opening read and once during a save. The close has to wait
// for the transfer in both, but only the save leaves something to tell the user.
TEST_P(CWEditorPaths, TheCloseBoxDuringATransferStopsItFirst) {
    const bool blocks = GetParam() >= 383;
    for (const bool duringWrite : {false, true}) {
        SCOPED_TRACE(duringWrite ? "write" : "read");
        const int boxesBefore = boxes.Count();
        for (int m = 0; m < 8; ++m) q7sim::SetCWMemory(sim, m, std::string(250, 'T'));
        // Removes the hold of the first pass, which would otherwise still be listed in the second.
        sim.ClearFaults();
        sim.ClearLogs();
        if (!duringWrite) HoldTheRead();
        Script script;
        if (duringWrite) {
            script.Then(
                "ready", [&] { return Ready(); },
                [&] {
                    // Added after the read and before the save, so it catches the first block
                    // write. The log is cleared for the same reason: the count of writes then
                    // starts with this save.
                    if (blocks) sim.AddFault(q7sim::Fault::Hold("EW", 1));
                    sim.ClearLogs();
                    for (int m = 0; m < 8; ++m) SetField(m, std::string(250, 'E'));
                    Editor()->SaveButton->Push();
                });
        }
        const std::string transfer = duringWrite ? WriteLetters() : Read();
        script
            .Then(
                "transfer under way",
                [&] {
                    // On the byte path one logged command is enough to know that the transfer
                    // runs; the block path waits until the radio is really holding a reply.
                    return Open() && (blocks ? sim.HoldsReplies() : CountOf(sim.Commands(), transfer) >= 1);
                },
                [&] {
                    Editor()->Close();    // as the close box does
                    EXPECT_TRUE(Open());  // not while the transfer runs
                    sim.ReleaseHeld();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(Drive(script), "");
        const auto cmds = Commands();
        EXPECT_EQ(cmds.back(), "AI0;");
        EXPECT_FALSE(sim.HiddenMode());
        if (duringWrite) {
            // Memory 0 was written whole before the stop; nothing of the others was sent, and
            // the user was told so before the window went.
            EXPECT_EQ(CountOf(cmds, WriteLetters()), 251);
            EXPECT_EQ(q7sim::CWMemory(sim, 0), std::string(250, 'E'));
            EXPECT_EQ(q7sim::CWMemory(sim, 1), std::string(250, 'T'));
            // Stops the test if no box was added, because the text of the last one is read next.
            ASSERT_EQ(boxes.Count(), boxesBefore + 1);
            const std::string& text = boxes.Texts().back();
            EXPECT_NE(
                text.find("keep their earlier text in the Q7: Bank 1 M2, Bank 1 M3, Bank 1 M4, Bank 2 M1"),
                std::string::npos)
                << text;
            EXPECT_EQ(text.find("Bank 1 M1"), std::string::npos) << text;
            EXPECT_EQ(text.find("press Save"), std::string::npos) << text;  // the editor has gone
        } else {
            // A stopped read has changed nothing in the radio, so closing then says nothing.
            EXPECT_EQ(boxes.Count(), boxesBefore);
        }
        EXPECT_FALSE(Globals::m_CWmemEditActive);
    }
}

TEST_P(CWEditorPaths, CancelDuringASaveFinishesTheMemoryInHandAndNamesWhatItLeft) {
    const bool blocks = GetParam() >= 383;
    // The old text has seven characters, so its terminator is the eighth byte. The longer text
    // overwrites it with a blank, and a save stopped right after that would leave the memory
    // without an end; hence the memory in hand is finished first.
    q7sim::SetCWMemory(sim, 0, "CQ TEST");
    q7sim::SetCWMemory(sim, 5, "OLD");
    const std::string longer = "CQ TEST DE N0RV QRZ QRZ DE N0RV K";
    // A step counts as passed before its action has finished, so an event loop inside the push
    // could already test the next condition. The flag holds the "stopped" checks back until Yes
    // has been pressed.
    bool answered = false;
    Script script;
    script
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                SetField(0, longer);
                SetField(2, "NEW THREE");
                SetField(5, "NEW SIX");
                // Memory 0's eleventh character: its old terminator, under the eighth, is gone.
                if (blocks) sim.AddFault(q7sim::Fault::Hold("EW04F0", 1));
                sim.ClearLogs();
                Editor()->SaveButton->Push();
            })
        .Then(
            "writing memory 0",
            [&] { return blocks ? sim.HoldsReplies() : CountOf(sim.Commands(), "LDPW004") >= 1; },
            [&] { Editor()->CancelButton->Push(); })
        .Then(
            "question", [&] { return MessageChoice::HasInstance() && MessageChoice::Instance()->Visible(); },
            [&] {
                // Cancel is waiting in the question's own modal loop, and this step runs inside
                // it. The held reply is released after the answer, so the save learns of the stop
                // while memory 0 is still in hand.
                MessageChoice::Instance()->YesButton->Push();
                answered = true;
                sim.ReleaseHeld();
            })
        .Then(
            "stopped", [&] { return answered && Open() && !Editor()->TransferRunning(); },
            [&] {
                // Memory 0 was finished, with its terminator; the others were not begun.
                EXPECT_EQ(q7sim::CWMemory(sim, 0), longer);
                EXPECT_EQ(q7sim::CWMemory(sim, 2), "");
                EXPECT_EQ(q7sim::CWMemory(sim, 5), "OLD");
                // With no box, or more than one, this gives an empty text. The comparison then
                // fails without reading a missing entry, and the step still goes on to the second
                // Save.
                const std::string text = boxes.Count() == 1 ? boxes.Texts()[0] : std::string();
                // Names the changed memories that were not begun: 2 is Bank 1 M3, and 5 is Bank 2
                // M2, because 5 - 4 = 1 is the second of that bank. Memory 0 is finished and so
                // not listed.
                EXPECT_EQ(
                    text,
                    "The save was stopped.\n\nThese CW memories were not written and keep their earlier "
                    "text in the Q7: Bank 1 M3, Bank 2 M2.\n\nYour texts are still in the editor; press "
                    "Save to write them.");
                EXPECT_EQ(Editor()->DisplayStatus->Text(), "Not saved");
                EXPECT_NE(main->DisplayStatus->Text(), "Ready");
                EXPECT_EQ(Editor()->CWmemfield[2]->Text(), "NEW THREE");
                EXPECT_TRUE(Editor()->CWmemfield[2]->Enabled());
                EXPECT_TRUE(Editor()->SaveButton->Enabled());
                // The texts were kept, so the second save can write what is left; it closes the
                // editor without another box.
                Editor()->SaveButton->Push();  // finishes the job
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(q7sim::CWMemory(sim, 0), longer);
    EXPECT_EQ(q7sim::CWMemory(sim, 2), "NEW THREE");
    EXPECT_EQ(q7sim::CWMemory(sim, 5), "NEW SIX");
    EXPECT_EQ(main->DisplayStatus->Text(), "Ready");
}

TEST_F(CWEditor, CancelAsksOnlyWhenAMemoryWouldChange) {
    UseFirmware(editortest::kBlockFirmware);
    q7sim::SetCWMemory(sim, 0, "ABCDE");
    // The comparison is with the text as the radio would store it, so "abcde" over "ABCDE" is no
    // change. A replaced character, a longer, a shorter and an empty text each count as one.
    struct Case {
        const char* name;
        std::string text;  // memory 1 of bank 1
        bool asks;
        bool answerYes;
    } cases[] = {
        {"unchanged", "ABCDE", false, false},
        {"other case only", "abcde", false, false},
        {"replaced, then kept", "ABQDE", true, false},
        {"replaced, then left", "ABQDE", true, true},
        {"added at the end", "ABCDEF", true, true},
        {"shortened", "ABC", true, true},
        {"emptied", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearLogs();
        bool asked = false;
        Script script;
        script.Then(
            "ready", [&] { return Ready(); },
            [&] {
                SetField(0, c.text);
                Editor()->CancelButton->Push();
            });
        // The question step is added just for the cases that ask. A script waits for its steps in
        // order, so one that does not come would hold it until the time limit.
        if (c.asks) {
            script.Then(
                "question",
                [&] { return MessageChoice::HasInstance() && MessageChoice::Instance()->Visible(); },
                [&] {
                    // Records that the question came, for the comparison with c.asks after the
                    // run.
                    asked = true;
                    auto* q = MessageChoice::Instance();
                    EXPECT_EQ(q->StaticText1->Text(),
                              "You have unsaved changes. Do you really want to leave?");
                    (c.answerYes ? q->YesButton : q->CancelButton)->Push();
                });
            // After the answer "stay" the editor must still hold the edited text and the stored
            // answer must be back at 0. The close box then ends the case, as it drops the changes
            // without asking.
            if (!c.answerYes) {
                script.Then(
                    "still open", [&] { return !MessageChoice::HasInstance() && Open(); },
                    [&] {
                        EXPECT_EQ(main->m_ChoicePressed, 0);
                        EXPECT_EQ(Editor()->CWmemfield[0]->Text(), c.text);
                        Editor()->Close();  // the close box asks nothing
                    });
            }
        }
        script.Then("closed", [&] { return Closed(); });
        EXPECT_EQ(Drive(script), "");
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(CountOf(Commands(), "EW"), 0);  // nothing written
        EXPECT_EQ(q7sim::CWMemory(sim, 0), "ABCDE");
        // A Yes may have left its value in the shared main window; the next case has to start
        // without an answer.
        main->m_ChoicePressed = 0;
    }
}

TEST_P(CWEditorPaths, MemoriesThatCouldNotBeReadAreNeitherShownNorWritten) {
    // Memory 3 of bank 1 fails, then every memory from M1 of bank 2 on is cut off by silence.
    q7sim::SetCWMemory(sim, 2, "PARTLY READ");
    if (GetParam() >= 383) {
        // The top block of M3 (its text) never passes; silence after M4.
        q7sim::RefuseBlockRead(sim, 6, 0xC0);
        // Counts the replies to let through before the silence: 2 for the settings, 4 for each
        // readable memory, and 14 for M3 with its repeated tries. The sum is 2 + 4 + 4 + 14 + 4 =
        // 28, so the next question, the first for Bank 2, gets no answer.
        const int settings = 2, m1 = 4, m2 = 4, m3 = 3 + 11, m4 = 4;
        // Placed by counting replies, so a change in how often the editor asks or tries again
        // moves the silence to another memory.
        q7sim::SilentAfterReplies(sim, settings + m1 + m2 + m3 + m4);
    } else {
        q7sim::RefuseByteRead(sim, 6, 245);  // "PARTLY" has come, "READ" has not
    }
    Script script;
    script
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                CWMemoryEdit* w = Editor();
                EXPECT_EQ(w->CWmemfield[2]->Text(), "");
                EXPECT_FALSE(w->CWmemfield[2]->Enabled());
                EXPECT_TRUE(w->CWmemfield[0]->Enabled());
                // Fills in the disabled fields too, so that the save has a changed text for a
                // memory it must leave alone.
                for (int m = 0; m < 8; ++m) SetField(m, "X");
                // With the faults gone the radio answers the save. What remains unwritten is then
                // the editor's own decision and not the result of a failed write.
                sim.ClearFaults();
                sim.ClearLogs();
                w->SaveButton->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    // The failures of the read are gathered into one box, even on the block path, where M3 and the
    // whole of Bank 2 fail for different reasons.
    ASSERT_EQ(boxes.Count(), 1);
    const std::string& text = boxes.Texts()[0];
    EXPECT_NE(text.find("could not be read from the Q7: Bank 1 M3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bank 1 M1"), std::string::npos) << text;
    // The silence is set up on the block path alone, so the byte path is checked just for M3.
    if (GetParam() >= 383) {
        EXPECT_NE(text.find("The Q7 stopped answering."), std::string::npos) << text;
        EXPECT_NE(text.find("Bank 2 M1, Bank 2 M2, Bank 2 M3, Bank 2 M4"), std::string::npos) << text;
    }
    // The unread memory is as it was in the radio.
    EXPECT_EQ(q7sim::CWMemory(sim, 2), "PARTLY READ");
    // A memory that was read is saved in the same run; the unreadable one does not hold the others
    // back.
    EXPECT_EQ(q7sim::CWMemory(sim, 0), "X");
}

TEST_P(CWEditorPaths, AWriteTheRadioDoesNotConfirmKeepsTheEditorOpen) {
    // The two paths confirm a write differently, so the fault has to hit a different command on
    // each. EW08F9 is the block write to 8 and 249, F9 being 249.
    const bool blocks = GetParam() >= 383;
    // The second character of Bank 2 M1 (address 249) is refused, or its confirmation (the
    // block write's reply, the byte's read-back) comes garbled: the radio may have stored it.
    struct Case {
        const char* name;
        std::function<void()> fault;
    } cases[] = {
        {"refused",
         [&] {
             if (blocks)
                 q7sim::RefuseBlockWrite(sim, 8, 249);
             else
                 q7sim::RefuseByteWrite(sim, 8, 249);
         }},
        {"garbled", [&] { sim.AddFault(q7sim::Fault::Corrupt(blocks ? "EW08F9" : "LDPR008.249", -1, 7)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the old text back, since the case before ended with "NEW" in the radio and a save
        // would then have nothing to change.
        q7sim::SetCWMemory(sim, 4, "OLD");
        const int boxesBefore = boxes.Count();
        Script script;
        script
            .Then(
                "ready", [&] { return Ready(); },
                [&] {
                    // Comes after the read, because on the byte path the opening read sends
                    // "LDPR008.249" as well and would meet the garbled reply.
                    c.fault();
                    SetField(4, "NEW");
                    Editor()->SaveButton->Push();
                })
            .Then(
                "failure told",
                [&] { return boxes.Count() == boxesBefore + 1 && Open() && !Editor()->TransferRunning(); },
                [&] {
                    EXPECT_EQ(main->DisplayStatus->Text(), "CW Memory write failed");
                    const std::string& text = boxes.Texts().back();
                    EXPECT_EQ(
                        text,
                        "CW Memory write failed\n\nThe Q7 did not confirm these CW memories, which may now "
                        "hold part of their new text: Bank 2 M1.\n\nYour texts are still in the editor; "
                        "press Save to try again.");
                    // The texts are still there for another try.
                    EXPECT_EQ(Editor()->CWmemfield[4]->Text(), "NEW");
                    EXPECT_TRUE(Editor()->SaveButton->Enabled());
                    EXPECT_EQ(Editor()->DisplayStatus->Text(), "Not saved");
                    sim.ClearFaults();
                    // A last argument of 0 makes the address writable again. Both kinds are reset,
                    // so the step need not know which path or fault was in use.
                    q7sim::RefuseBlockWrite(sim, 8, 249, 0);
                    q7sim::RefuseByteWrite(sim, 8, 249, 0);
                    // The radio may hold part of the new text by now, so the second save has to
                    // bring the memory to the full "NEW" from whatever state it is in.
                    Editor()->SaveButton->Push();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(Drive(script), "");
        EXPECT_EQ(q7sim::CWMemory(sim, 4), "NEW");
        EXPECT_EQ(main->DisplayStatus->Text(), "Ready");
    }
}

TEST_F(CWEditor, AnOverLongMemoryIsRefusedWithNothingSent) {
    UseFirmware(editortest::kBlockFirmware);
    Script script;
    script
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                // A marker text: finding it unchanged below shows that the refused save did not
                // touch the main window's status.
                main->DisplayStatus->SetText("before");
                sim.ClearLogs();
                // The field stops at 250; a longer text can only be in the working copy.
                Editor()->m_CWmemField[6] = std::string(251, 'E');
                Editor()->SaveButton->Push();
                // The length check ends the save inside the push, so the results can be read at
                // once. The editor stays usable, and its progress bar has not appeared.
                EXPECT_TRUE(Open());
                EXPECT_EQ(boxes.Texts(),
                          std::vector<std::string>{
                              "CW memories cannot exceed 250\ncharacters.  Please correct and try again."});
                EXPECT_NE(Editor()->DisplayStatus->Text(), "Ready");
                EXPECT_EQ(main->DisplayStatus->Text(), "before");
                EXPECT_TRUE(Editor()->SaveButton->Enabled());
                EXPECT_TRUE(Editor()->CWmemfield[0]->Enabled());
                EXPECT_FALSE(Editor()->ProgressBar1->Visible());
                // The close box leaves without the question, even with the over-long text still in
                // place.
                Editor()->Close();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_EQ(CountOf(Commands(), "EW"), 0);
}

TEST_F(CWEditor, TheRadioNotInItsMainFirmwareIsToldAndNothingIsSent) {
    UseFirmware(editortest::kBlockFirmware);
    // Set after UseFirmware(), which would put the status back to main firmware.
    Globals::m_FirmwareStatus = "BootLoader";
    sim.ClearLogs();
    // The ending shared by the read's message and the save's.
    const std::string whatToDo =
        "Start the Q7 in its main firmware, press \"Check Revisions Now\" on the Firmware tab, and open this "
        "editor again.";
    Script script;
    script
        .Then(
            "ready", [&] { return Ready(); },
            [&] {
                // Nothing was read, so no field may be edited. The status still comes to "Ready",
                // which is what this step waits for.
                for (auto* f : Editor()->CWmemfield) EXPECT_FALSE(f->Enabled());
                // Save cannot succeed here: it says what the user can do, and the editor goes.
                Editor()->SaveButton->Push();
                // Reports an editor that stayed open at once and closes it, so that the "closed"
                // step does not wait for the time limit.
                if (Open()) {
                    ADD_FAILURE() << "the editor stayed open";
                    Editor()->Close();
                }
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    // Two boxes in this order: one from the read at opening, one from the save.
    EXPECT_EQ(
        boxes.Texts(),
        (std::vector<std::string>{
            "The Q7 is not running its main firmware, so its CW memories cannot be read.\n\n" + whatToDo,
            "CW Memory write failed\n\nThe Q7 is not running its main firmware, so nothing was written.\n\n" +
                whatToDo}));
    EXPECT_EQ(main->DisplayStatus->Text(), "CW Memory write failed");
    EXPECT_TRUE(Written().empty());
}

TEST_F(CWEditor, ABusyLinkOpensNothing) {
    UseFirmware(editortest::kBlockFirmware);
    sim.ClearLogs();
    {
        // Keeps the radio link taken for the length of this block. It is given back at the closing
        // brace, before the checks and the tear-down.
        RadioLink::Hold other;
        // Called without a script, because the handler is expected to return at once and not to
        // enter a modal loop.
        main->EditCWMemoriesButton_Action();
    }
    EXPECT_FALSE(CWMemoryEdit::HasInstance());
    // The refusal goes to the reporter's notices rather than to a message box.
    EXPECT_EQ(report.notices, std::vector<std::string>{RadioLink::kBusyMessage});
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(main->TabPanel1->Enabled());
}

// ---- Text entry -------------------------------------------------------------------------------------

class CWTextEntry : public CWEditor {
protected:
    // Starts from an empty memory 0 on the block path; text entry is then tested on that field
    // without the radio taking part.
    void SetUp() override {
        CWEditor::SetUp();
        UseFirmware(editortest::kBlockFirmware);
        q7sim::SetCWMemory(sim, 0, "");
        // An open, read editor (shown without its modal loop, so the test's own steps run).
        CWMemoryEdit::Instance()->Show();
        Script open;
        open.Then("ready", [&] { return Ready(); });
        // With nothing to start, the script just runs events until the read is over. A failure
        // ends the set-up before the field is fetched from an editor that may not be ready.
        ASSERT_EQ(open.Run({}), "");
        field = Editor()->CWmemfield[0];
        field->SetFocus();
    }
    void TearDown() override {
        // Closed here, before the base classes take the simulated radio down.
        if (Editor()) Editor()->Close();
        testutil::DrainEvents();
        CWEditor::TearDown();
    }
    // Belongs to the editor and is valid while that is open.
    platform::TextField* field = nullptr;
};

TEST_F(CWTextEntry, TypedKeys) {
    // Small letters stay small while typing and become capitals on saving. A sign outside the
    // permitted set leaves the field as it was.
    struct Case {
        QString typed;
        std::string shown;
    } cases[] = {
        {"a", "a"}, {"A", "A"}, {"7", "7"}, {" ", " "}, {"~", "~"}, {"|", "|"},
        {"?", "?"}, {"=", "="}, {"_", "_"}, {"#", ""},  {";", ""},  {"\"", ""},
        {"[", ""},  {"`", ""},  {"{", ""},  {"é", ""},  {":", ""},
    };
    for (const Case& c : cases) {
        field->SetText("");
        editortest::Type(field, 0, c.typed);
        EXPECT_EQ(field->Text(), c.shown) << c.typed.toStdString();
        // The working copy follows each key, so a save right after typing has the current text.
        EXPECT_EQ(Editor()->m_CWmemField[0], c.shown);
    }
    // Typing stops at 250 characters; a longer memory from the radio is shown whole.
    EXPECT_EQ(editortest::TypingLimit(field), 250);
    field->SetText(std::string(251, 'E'));
    EXPECT_EQ(field->Text().size(), 251u);
    // Editing and moving keys work as usual.
    field->SetText("ABC");
    // From "ABC" with the caret at the end, Backspace leaves "AB", Left puts the caret between the
    // two letters, and Delete removes the B.
    editortest::LineEdit(field)->setCursorPosition(3);
    editortest::Type(field, Qt::Key_Backspace, "\b");
    editortest::Type(field, Qt::Key_Left, "");
    editortest::Type(field, Qt::Key_Delete, "");
    EXPECT_EQ(field->Text(), "A");
}

TEST_F(CWTextEntry, CommandKeys) {
    QClipboard* clipboard = QApplication::clipboard();
    // Start and length give the selection before the key: 3 and 2 select "DE", and a length of 0
    // selects nothing. Cut and copy without a selection must leave the clipboard alone.
    struct Case {
        const char* name;
        int key;
        int selStart, selLength;
        std::string text, clipboardAfter;
    } cases[] = {
        {"select all", Qt::Key_A, 1, 0, "CQ DE", "before"},
        {"copy nothing", Qt::Key_C, 1, 0, "CQ DE", "before"},
        {"cut nothing", Qt::Key_X, 1, 0, "CQ DE", "before"},
        {"copy", Qt::Key_C, 3, 2, "CQ DE", "DE"},
        {"cut", Qt::Key_X, 3, 2, "CQ ", "DE"},
        {"paste cleansed", Qt::Key_V, 2, 1, "CQABC7DE", "ab#c;7é"},
        {"undo does nothing", Qt::Key_Z, 1, 0, "CQ DE", "before"},
        {"bold does nothing", Qt::Key_B, 1, 0, "CQ DE", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->SetText("CQ DE");
        // Pasting over the blank of "CQ DE" drops the three signs the field does not take and puts
        // the letters in capitals, giving "CQ" + "ABC7" + "DE". The clipboard itself keeps its
        // text.
        clipboard->setText(std::string(c.name) == "paste cleansed" ? "ab#c;7é" : "before");
        field->SetSelStart(c.selStart);
        field->SetSelLength(c.selLength);
        editortest::Type(field, c.key, "", true);
        EXPECT_EQ(field->Text(), c.text);
        EXPECT_EQ(Editor()->m_CWmemField[0], c.text);
        EXPECT_EQ(clipboard->text().toStdString(), c.clipboardAfter);
    }
    // The loop compares texts and not selections, so the effect of select all is checked
    // separately here.
    field->SetText("CQ DE");
    editortest::Type(field, Qt::Key_A, "", true);
    EXPECT_EQ(field->SelText(), "CQ DE");
}

TEST_F(CWTextEntry, ContextualMenu) {
    QClipboard* clipboard = QApplication::clipboard();
    // The separator takes a place in the list, so Select All is choice 5 and not 4.
    const std::vector<std::string> items = {"Cut", "Copy", "Paste", "Delete", "-", "Select All"};
    struct Case {
        const char* name;
        int choice;
        bool selection;
        QString clipboardBefore;
        // One entry for each item, separator included. Cut, Copy and Delete need a selection and
        // Paste a filled clipboard, so the last case leaves just Select All enabled.
        std::vector<bool> enabled;
        std::string text, selected, clipboardAfter;
    } cases[] = {
        {"dismissed", -1, true, "x", {true, true, true, true, false, true}, "CQ DE", "DE", "x"},
        {"cut", 0, true, "x", {true, true, true, true, false, true}, "CQ ", "", "DE"},
        {"copy", 1, true, "x", {true, true, true, true, false, true}, "CQ DE", "DE", "DE"},
        {"paste", 2, true, "é5nn", {true, true, true, true, false, true}, "CQ 5NN", "", "é5nn"},
        {"delete", 3, true, "x", {true, true, true, true, false, true}, "CQ ", "", "x"},
        {"select all", 5, false, "", {false, false, false, false, false, true}, "CQ DE", "CQ DE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The click comes while another field has the focus.
        Editor()->CWmemfield[1]->SetFocus();
        field->SetText("CQ DE");
        clipboard->setText(c.clipboardBefore);
        // With a selection, 3 and 2 mark "DE"; without one, the caret stands before the D.
        field->SetSelStart(3);
        field->SetSelLength(c.selection ? 2 : 0);
        const editortest::MenuSeen seen = editortest::ContextClick(field, c.choice);
        // Without a menu the recorded items would mean nothing, so the test ends here.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(field->widget()->window()->focusWidget(), field->widget());  // the field took the focus
        EXPECT_EQ(seen.items, items);
        EXPECT_EQ(seen.enabled, c.enabled);
        EXPECT_EQ(field->Text(), c.text);
        // Cut, paste and delete leave no selection behind, while copying or dismissing the menu
        // keeps "DE" selected.
        EXPECT_EQ(field->SelText(), c.selected);
        EXPECT_EQ(clipboard->text().toStdString(), c.clipboardAfter);
    }
}

TEST_F(CWTextEntry, HelpShowsItsPage) {
    Editor()->HelpButton->Push();
    platform::HelpViewer* viewer = UniHelpGlobals::Engine()->Viewer();
    // The viewer is used on the next line, so a null pointer has to end the test first.
    ASSERT_NE(viewer, nullptr);
    // Looks for the page name inside the current page, so the folder in front of it does not
    // matter.
    EXPECT_NE(viewer->CurrentPage().find("EditCWMemories.htm"), std::string::npos);
    // The help engine is shared and not part of the editor, so its viewer is closed here and not
    // left to the tear-down.
    UniHelpGlobals::Engine()->CloseViewer();
}
