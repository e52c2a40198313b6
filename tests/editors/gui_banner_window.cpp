// The power-on banner window as the user meets it: opened by the Configuration tab's button
// against the simulated radio on both firmware paths, its field's entry rules, saving, an
// unreadable banner and a write the radio does not confirm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <functional>

#include "EditorTestSupport.h"
#include "editors/banner/BannerWindow.h"

using editortest::CountOf;
using editortest::Script;

namespace {

// Drives the banner window with a Script, whose steps run from the event loop because the button's
// handler may block until the window closes. A step waits on a state of the window (shown, ready,
// gone), then works its controls. The results are judged from three places: the controls, the
// recorded message boxes, and the simulated radio's banner and command log. The firmware revision
// has to be set before the window opens, since opening starts the read and the revision decides
// between byte and block commands. Faults meant for a save are added after that read.
class BannerTest : public editortest::EditorSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        EditorSimTest::SetUp();
        main = Window1::Instance();
        main->TabPanel1->SetEnabled(true);
        // The button starts disabled so that finding it enabled later proves the window's run
        // turned it on. Drive() calls the handler directly, so the disabled state does not stop a
        // test.
        main->EditBannerButton->SetEnabled(false);
    }
    void TearDown() override {
        // A case that failed halfway can leave its window open. It is closed and the pending
        // events are run before the base class tears down, so the next case gets a window of its
        // own.
        if (BannerWindow::HasInstance()) BannerWindow::Instance()->Close();
        testutil::DrainEvents();
        EditorSimTest::TearDown();
    }
    // Instance() creates the window when there is none, as Design relies on. Asking HasInstance()
    // first keeps a polled condition from opening one.
    static BannerWindow* Win() { return BannerWindow::HasInstance() ? BannerWindow::Instance() : nullptr; }
    static bool Shown() { return Win() && Win()->Visible() && !Win()->IsClosed(); }
    // The read has ended and the field is shown.
    static bool Ready() { return Shown() && Win()->EditField1->Visible() && !Win()->TransferRunning(); }
    // Waits for the instance itself to be gone, which is stricter than IsClosed(): the next
    // Drive() then builds a new window and reads the radio again.
    static bool Closed() { return !BannerWindow::HasInstance(); }

    // Returns "" when the whole script has acted, else the name of the step that did not come, for
    // example "closed" when the window stayed open.
    std::string Drive(Script& script) {
        return script.Run([this] { main->EditBannerButton_Action(); });
    }

    Window1* main = nullptr;
    // Collects message box texts for the whole test. A test that loops over cases compares with a
    // count taken before the case.
    radiotest::MsgBoxRecorder boxes;
};

class BannerPaths : public BannerTest, public ::testing::WithParamInterface<double> {
protected:
    // The revision is set on the simulated radio, so the base set-up has to come first.
    void SetUp() override {
        BannerTest::SetUp();
        UseFirmware(GetParam());
    }
};

// Runs the suite twice: 382 is below 383 and is named ByteCommands, 452 is named BlockCommands.
// The tests split on the same 383.
INSTANTIATE_TEST_SUITE_P(Paths, BannerPaths,
                         ::testing::Values(editortest::kByteFirmware, editortest::kBlockFirmware),
                         editortest::PathName);

}  // namespace

// The window is built but not shown, so this is its state before a read: the text field hidden and
// the progress wheel visible.
TEST_F(BannerTest, Design) {
    UseFirmware(editortest::kBlockFirmware);
    BannerWindow* w = BannerWindow::Instance();
    EXPECT_EQ(w->Title(), "Q7 Power On Banner");
    EXPECT_EQ(w->Width(), 333);
    EXPECT_EQ(w->Height(), 144);
    EXPECT_EQ(w->Frame(), platform::FrameKind::Sheet);
    // The rows stand in the order the controls are created, because they are matched by position.
    // A null text means the control's text is not compared.
    struct Row {
        const char* name;
        int left, top, width, height;
        const char* text;
        bool visible;
        int size;
    } rows[] = {
        {"StaticText1", 46, 22, 241, 24, "Enter Power On Banner Text", true, 0},
        {"EditField1", 65, 61, 203, 22, "", false, 0},
        {"GroupBox1", 13, 14, 307, 85, "", true, 0},
        {"StaticText2", 86, 40, 160, 20, "Maximum of 22 characters", true, 10},
        {"ProgressWheel1", 158, 67, 16, 16, nullptr, true, 0},
        {"PushButton1", 148, 111, 80, 20, "Save", true, 0},
        {"PushButton2", 240, 111, 80, 20, "Cancel", true, 0},
    };
    // Must stop the test on a mismatch, since the loop below indexes the controls by row number
    // and would run past the end of a shorter list.
    ASSERT_EQ(w->Controls().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        platform::Control* c = w->Controls()[i].get();
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c->Name(), r.name);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        EXPECT_TRUE(c->Enabled());
        EXPECT_EQ(c->Visible(), r.visible);
        EXPECT_EQ(c->TextSize(), r.size);
        if (r.text) {
            EXPECT_EQ(testutil::ShownText(c), r.text);
        }
        if (auto* b = dynamic_cast<platform::PushButton*>(c)) {
            EXPECT_FALSE(b->Default() || b->Cancel());  // neither Return nor Escape presses one
        }
    }
    EXPECT_EQ(editortest::LineEdit(w->EditField1)->maxLength(), 22);
    EXPECT_EQ(editortest::NextTabStop(w->EditField1), w->PushButton1->widget());
    EXPECT_EQ(editortest::NextTabStop(w->PushButton1), w->PushButton2->widget());
    w->Close();
}

TEST_P(BannerPaths, ReadEditSaveAndReadAgain) {
    q7sim::SetBanner(sim, "NORVAIL Q7");
    Script save;
    save.Then(
            "read", [&] { return Ready(); },
            [&] {
                BannerWindow* w = Win();
                EXPECT_EQ(w->EditField1->Text(), "NORVAIL Q7");
                EXPECT_EQ(w->EditField1->SelText(), "NORVAIL Q7");  // all selected
                EXPECT_FALSE(w->ProgressWheel1->Visible());
                // The main window's tabs are locked while the banner window is open; the check
                // after Drive() shows them unlocked again.
                EXPECT_FALSE(main->TabPanel1->Enabled());
                // The first key typed replaces the whole banner.
                editortest::TypeText(w->EditField1, "k5abc");
                EXPECT_EQ(w->EditField1->Text(), "K5ABC");
                w->PushButton1->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(save), "");
    EXPECT_TRUE(boxes.Texts().empty());
    // The new banner is shorter than the old one, so this also proves the terminator was written.
    // Without it the radio would hold "K5ABC" followed by the old "IL Q7".
    EXPECT_EQ(q7sim::Banner(sim), "K5ABC");
    EXPECT_TRUE(main->TabPanel1->Enabled());
    EXPECT_TRUE(main->EditBannerButton->Enabled());

    // A new window reads the radio again; Cancel writes nothing, also after a change.
    sim.ClearLogs();
    // The log was cleared after the save, so the write count below covers this second window
    // alone.
    Script cancel;
    cancel
        .Then(
            "read", [&] { return Ready(); },
            [&] {
                EXPECT_EQ(Win()->EditField1->Text(), "K5ABC");
                editortest::TypeText(Win()->EditField1, "X");
                Win()->PushButton2->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(cancel), "");
    EXPECT_EQ(q7sim::Banner(sim), "K5ABC");
    // A block write starts with EW and a byte write with LDPW, so the prefix looked for has to
    // follow the firmware path.
    EXPECT_EQ(CountOf(Commands(), GetParam() >= 383 ? "EW" : "LDPW"), 0);
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_P(BannerPaths, AnUnreadableBannerIsToldAndNeverWritten) {
    // The byte path fails at address 226, the third character, when "NO" has already arrived. The
    // empty field expected below shows that such a partial banner is not displayed.
    if (GetParam() >= 383)
        q7sim::RefuseBlockRead(sim, 131, 224);
    else
        q7sim::RefuseByteRead(sim, 131, 226);
    Script script;
    script
        .Then(
            "read", [&] { return Ready(); },
            [&] {
                EXPECT_EQ(Win()->EditField1->Text(), "");
                EXPECT_FALSE(Win()->EditField1->Enabled());
                EXPECT_FALSE(Win()->PushButton1->Enabled());
                Win()->PushButton1->Push();  // does nothing
                Win()->PushButton2->Push();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    // Stops here if no box came, because the next check indexes the first text.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(
        boxes.Texts()[0],
        "The power-on banner could not be read from the Q7.\n\nThe Q7's reply was not valid.\n\nClose this "
        "window and open it again to try once more.");
    EXPECT_EQ(q7sim::Banner(sim), "NORVAIL Q7");
    // Save was pushed above while disabled, so this count also proves that the push sent no write.
    EXPECT_EQ(CountOf(Commands(), GetParam() >= 383 ? "EW" : "LDPW"), 0);
}

TEST_P(BannerPaths, AWriteTheRadioDoesNotConfirmKeepsTheWindowOpen) {
    const bool blocks = GetParam() >= 383;
    const std::string unconfirmed =
        "Unable to write to Q7\n\nThe Q7 did not confirm the new banner, so its banner may now be the old "
        "one, "
        "the new one or a mix of both.\n\nPress Save to try again.";
    // "NEW" over "NORVAIL Q7": the terminator goes to address 227 first, then the characters.
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string told;
    } cases[] = {
        // The radio's banner is now "NOR" or "NER".
        {"a character refused",
         [&] { blocks ? q7sim::RefuseBlockWrite(sim, 131, 224) : q7sim::RefuseByteWrite(sim, 131, 225); },
         unconfirmed},
        // The radio may well hold "NEW".
        {"a confirmation garbled",
         [&] { sim.AddFault(q7sim::Fault::Corrupt(blocks ? "EW83E003" : "LDPR131.226", -1, 7)); },
         unconfirmed},
    };
    // The faults are added inside the step, after the opening read. On the byte path "LDPR131.226"
    // is a command of that read too, and a fault set earlier would spoil the read instead of the
    // save.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBanner();
        const int boxesBefore = boxes.Count();
        Script script;
        script
            .Then(
                "read", [&] { return Ready(); },
                [&] {
                    c.fault();
                    Win()->EditField1->SetText("NEW");
                    Win()->PushButton1->Push();
                    // Push() returns once the write has ended and its box is recorded, so the
                    // results can be checked in the same step.
                    ASSERT_TRUE(Shown());
                    EXPECT_EQ(boxes.Count(), boxesBefore + 1);
                    EXPECT_EQ(boxes.Texts().back(), c.told);
                    EXPECT_EQ(Win()->EditField1->Text(), "NEW");
                    Win()->PushButton2->Push();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(Drive(script), "");
    }
    // The terminator at 227 is the first thing written, so refusing that block leaves the old
    // banner whole and the message need not warn of a mix. ResetBanner() has already lifted the
    // refusal at 224, which leaves just the garbled reply to clear.
    if (blocks) {
        // The first block refused outright changed nothing, and the message says no more.
        sim.ClearFaults();
        q7sim::SetBanner(sim, "NORVAIL Q7");
        q7sim::RefuseBlockWrite(sim, 131, 227);
        Script script;
        script
            .Then(
                "read", [&] { return Ready(); },
                [&] {
                    Win()->EditField1->SetText("NEW");
                    Win()->PushButton1->Push();
                    EXPECT_EQ(boxes.Texts().back(), "Unable to write to Q7");
                    Win()->PushButton2->Push();
                })
            .Then("closed", [&] { return Closed(); });
        EXPECT_EQ(Drive(script), "");
        EXPECT_EQ(q7sim::Banner(sim), "NORVAIL Q7");
    }
}

TEST_P(BannerPaths, CancelDuringTheReadClosesTheWindowWhenTheReadReturns) {
    // The first question is held: the window is on screen, reading.
    sim.AddFault(q7sim::Fault::Hold(GetParam() >= 383 ? "ER" : "AI", 1));
    Script script;
    script
        .Then(
            "reading", [&] { return Shown() && sim.HoldsReplies(); },
            [&] {
                EXPECT_TRUE(Win()->ProgressWheel1->Visible());
                EXPECT_FALSE(Win()->EditField1->Visible());
                Win()->PushButton2->Push();
                // The push asks for the close, but the window has to outlive the read that still
                // uses it. Releasing the held reply lets the read return and the window go.
                EXPECT_TRUE(Shown());  // not before the read has returned
                sim.ReleaseHeld();
            })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_TRUE(boxes.Texts().empty());
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
    EXPECT_TRUE(main->EditBannerButton->Enabled());
}

TEST_F(BannerTest, OutsideMainFirmwareItSaysSoAndSendsNothing) {
    UseFirmware(editortest::kBlockFirmware);
    // Set after UseFirmware(), which puts the radio in main firmware and would undo it.
    Globals::m_FirmwareStatus = "Unknown";
    sim.ClearLogs();
    Script script;
    script
        .Then(
            "read", [&] { return Ready(); }, [&] { Win()->PushButton2->Push(); })
        .Then("closed", [&] { return Closed(); });
    EXPECT_EQ(Drive(script), "");
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"The power-on banner could not be read from the Q7.\n\nThe Q7 "
                                       "is not running its main firmware."});
    // Stronger than counting write commands: not even a question went to the radio.
    EXPECT_TRUE(Written().empty());
}

TEST_F(BannerTest, FieldEntryRules) {
    UseFirmware(editortest::kBlockFirmware);
    q7sim::SetBanner(sim, "Q7 norvail");  // characters the field would not take
    BannerWindow::Instance()->Show();
    Script open;
    open.Then("read", [&] { return Ready(); });
    // The window was shown without its modal loop, so the script has nothing to start and just
    // runs events until the read is over. The window then stays open for the checks below.
    ASSERT_EQ(open.Run({}), "");
    platform::TextField* f = Win()->EditField1;
    EXPECT_EQ(f->Text(), "Q7 NORVAIL");  // its letters in capitals, its blank kept
    struct Case {
        const char* name;
        std::string before;
        std::string typed;
        std::string after;
    } cases[] = {
        {"letters become capitals", "", "k", "K"},
        {"digits", "", "0123456789", "0123456789"},
        {"no blank", "AB", " ", "AB"},
        {"no hyphen or other sign", "AB", "-.;!~", "AB"},
        {"no letter beyond A to Z", "AB", "é", "AB"},
        {"22 at most", std::string(22, 'A'), "B", std::string(22, 'A')},
        {"the radio's blank stays", "Q7 NORVAIL", "X", "Q7 NORVAILX"},
    };
    // SetText() is not held to the typing rules, which is how a blank gets into the field. The
    // caret goes to the end, so the typed text is appended: "Q7 NORVAIL" and "X" give "Q7
    // NORVAILX".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->SetText(c.before);
        f->SetSelStart(int(c.before.size()));
        editortest::TypeText(f, c.typed);
        EXPECT_EQ(f->Text(), c.after);
    }
    // A paste may not bring in what typing may not.
    f->SetText("AB");
    // One bad character rejects the whole paste. Were it merely dropped, the field would read
    // "ABCD".
    QApplication::clipboard()->setText("c-d");
    editortest::LineEdit(f)->paste();
    EXPECT_EQ(f->Text(), "AB");
    QApplication::clipboard()->setText("cd");
    editortest::LineEdit(f)->paste();
    EXPECT_EQ(f->Text(), "ABCD");
    // Return and Escape press no button.
    editortest::Type(f, Qt::Key_Return, "\r");
    editortest::Type(f, Qt::Key_Escape, "\x1b");
    EXPECT_TRUE(Shown());
    // The capitals seen in the field were a matter of display; the radio keeps its small letters
    // until a save.
    EXPECT_EQ(q7sim::Banner(sim), "Q7 norvail");  // nothing was written
}
