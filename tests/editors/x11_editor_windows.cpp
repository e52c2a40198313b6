// The editors on a real X server: each window comes on screen when its button opens it, and the
// messages the editors give from inside a running transfer reach the screen and wait there, the
// editor waiting too, until the user answers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QTest>
#include <QWindow>
#include <functional>

#include "EditorTestSupport.h"
#include "app/AppReporter.h"
#include "editors/banner/BannerWindow.h"
#include "editors/cw-memories/CWMemoryEdit.h"
#include "editors/macros/CommandMacroWin1.h"
#include "support/ScreenBoxes.h"
#include "ui/dialogs/MessageChoice.h"

using editortest::Script;

namespace {

// A widget has no window handle until its native window exists, so each link is tested before the
// next is used. Exposure is reported by the window system, which makes this stricter than asking
// whether the widget was told to show itself.
bool Exposed(platform::Window* w) {
    return w && w->widget()->windowHandle() && w->widget()->windowHandle()->isExposed();
}

// The banner window is on the X server's screen with its field shown.
bool BannerOnScreen() {
    // HasInstance comes first, so that Instance is asked only for a window that exists.
    return BannerWindow::HasInstance() && Exposed(BannerWindow::Instance()) &&
           BannerWindow::Instance()->EditField1->Visible();
}

// Pictures are taken only when the environment names a folder. The result of the save is ignored,
// so a folder that cannot be written to does not fail a test.
void Screenshot(platform::Window* w, const std::string& name) {
    const QString folder = QProcessEnvironment::systemEnvironment().value("Q7_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    w->widget()->grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

// Every test starts with the main window shown and the radio on the block path; a test of the byte
// path has to call UseFirmware again before it opens its editor.
class EditorsOnScreen : public editortest::EditorSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        EditorSimTest::SetUp();
        AppReporter::Install();  // messages go to the real message box
        UseFirmware(editortest::kBlockFirmware);
        main = Window1::Instance();
        main->Show();
    }
    void TearDown() override {
        // A script that broke off can leave an editor open. Each is closed if present, and the
        // pending events are handled before the base class takes its own part down, so that no
        // window is carried into the next test.
        if (CWMemoryEdit::HasInstance()) CWMemoryEdit::Instance()->Close();
        if (BannerWindow::HasInstance()) BannerWindow::Instance()->Close();
        if (CommandMacroWin1::HasInstance()) CommandMacroWin1::Instance()->Close();
        testutil::DrainEvents();
        EditorSimTest::TearDown();
    }
    Window1* main = nullptr;
};

}  // namespace

// The radio answers ten times: two replies ahead of the memories, then four blocks each for
// memories 0 and 1. Memory 2, which the message calls Bank 1 M3, is therefore the first that
// cannot be read.
TEST_F(EditorsOnScreen, TheCWEditorShowsWhileItReadsAndTellsWhatItCouldNotRead) {
    // The radio falls silent after the first two memories.
    q7sim::SilentAfterReplies(sim, 2 + 2 * 4);
    sim.AddFault(q7sim::Fault::Hold("AI", 1));  // until the window is on screen
    // Starts false and is checked after the run, so a step that was not reached fails the test
    // too.
    bool exposedWhileReading = false;
    size_t heardAtBox = 0;
    bool boxUp = false;
    // The first call with the box up notes how many commands the radio has heard. Later calls
    // require the same number, so an editor that went on sending behind its message would be
    // caught.
    testsupport::BoxWatcher box([&] {
        if (!boxUp) {
            boxUp = true;
            heardAtBox = sim.Commands().size();
        }
        return CWMemoryEdit::HasInstance() && sim.Commands().size() == heardAtBox;
    });
    Script script;
    script
        .Then(
            "reading on screen",
            [&] {
                // Waiting for a held reply as well pins the transfer in place, so the status text
                // cannot move on before it is looked at.
                return CWMemoryEdit::HasInstance() && Exposed(CWMemoryEdit::Instance()) && sim.HoldsReplies();
            },
            [&] {
                exposedWhileReading =
                    CWMemoryEdit::Instance()->DisplayStatus->Text() == "Reading CW memories";
                sim.ReleaseHeld();
            })
        .Then(
            "answered",
            [&] { return box.pressed && CWMemoryEdit::Instance()->DisplayStatus->Text() == "Ready"; },
            [&] {
                // The field of an unread memory stays locked; otherwise the user could type over a
                // text the editor has not seen.
                EXPECT_FALSE(CWMemoryEdit::Instance()->CWmemfield[2]->Enabled());
                CWMemoryEdit::Instance()->CancelButton->Push();
            })
        .Then("closed", [&] { return !CWMemoryEdit::HasInstance(); });
    // Run starts the action and works through the steps while the editor is open; an empty result
    // means that the script came to its end.
    EXPECT_EQ(script.Run([&] { main->EditCWMemoriesButton_Action(); }), "");
    EXPECT_TRUE(exposedWhileReading);
    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    EXPECT_NE(box.text.find("These CW memories could not be read from the Q7: Bank 1 M3"), std::string::npos)
        << box.text;
}

// The save is held at its first character, the user cancels and says yes, and only then does the
// radio answer. The stop takes effect between memories: memory 0 is finished, memory 6 is left
// alone and is named in the message as Bank 2 M3.
TEST_F(EditorsOnScreen, TheCWEditorTellsWhatAStoppedSaveLeftAndStaysOpen) {
    // Null until the "ready" step sets it, which is why the watcher tests it before use.
    CWMemoryEdit* w = nullptr;
    bool answered = false;
    // The editor waits under the box, its save not yet over.
    testsupport::BoxWatcher box([&] { return CWMemoryEdit::HasInstance() && w && w->TransferRunning(); });
    Script script;
    script
        .Then(
            "ready",
            [&] {
                return CWMemoryEdit::HasInstance() && Exposed(CWMemoryEdit::Instance()) &&
                       CWMemoryEdit::Instance()->DisplayStatus->Text() == "Ready";
            },
            [&] {
                w = CWMemoryEdit::Instance();
                w->CWmemfield[0]->SetText("CQ CQ CQ DE N0RV N0RV K");
                w->CWmemfield[6]->SetText("QRL?");
                sim.AddFault(q7sim::Fault::Hold("EW", 1));  // memory 0's first character
                w->SaveButton->Push();
            })
        .Then(
            "writing", [&] { return sim.HoldsReplies(); }, [&] { w->CancelButton->Push(); })
        .Then(
            "question on screen",
            [&] { return MessageChoice::HasInstance() && Exposed(MessageChoice::Instance()); },
            [&] {
                // The answer is given before the held reply is released. The other way round, the
                // save could go on to memory 6 before the stop was requested.
                MessageChoice::Instance()->YesButton->Push();
                answered = true;
                sim.ReleaseHeld();
            })
        .Then(
            "stopped", [&] { return answered && !w->TransferRunning(); },
            [&] {
                Screenshot(w, "cw-stopped-save");
                EXPECT_EQ(w->DisplayStatus->Text(), "Not saved");
                // The unwritten text can still be edited, which the message's advice to press Save
                // relies on.
                EXPECT_TRUE(w->CWmemfield[6]->Enabled());
                w->Close();
            })
        .Then("closed", [&] { return !CWMemoryEdit::HasInstance(); });
    EXPECT_EQ(script.Run([&] { main->EditCWMemoriesButton_Action(); }), "");
    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    EXPECT_EQ(
        box.text,
        "The save was stopped.\n\nThese CW memories were not written and keep their earlier text in the "
        "Q7: Bank 2 M3.\n\nYour texts are still in the editor; press Save to write them.");
    // Memory 0 holds the whole new text although the stop came at its first character; a text cut
    // off halfway would show here.
    EXPECT_EQ(q7sim::CWMemory(sim, 0), "CQ CQ CQ DE N0RV N0RV K");
    EXPECT_EQ(q7sim::CWMemory(sim, 6), "");
}

TEST_F(EditorsOnScreen, TheBannerWindowTellsAWriteTheRadioDidNotConfirm) {
    // Writes to address 224 of bank 131 are refused, so the save begins but cannot be completed.
    q7sim::RefuseBlockWrite(sim, 131, 224);
    testsupport::BoxWatcher box([&] { return BannerWindow::HasInstance(); });
    Script script;
    script
        .Then(
            "on screen", BannerOnScreen,
            [&] {
                BannerWindow::Instance()->EditField1->SetText("NEW");
                BannerWindow::Instance()->PushButton1->Push();
            })
        .Then(
            "answered", [&] { return box.pressed; }, [&] { BannerWindow::Instance()->PushButton2->Push(); })
        .Then("closed", [&] { return !BannerWindow::HasInstance(); });
    EXPECT_EQ(script.Run([&] { main->EditBannerButton_Action(); }), "");
    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    // The terminator went in before the refused characters: the radio's banner has changed.
    EXPECT_EQ(
        box.text,
        "Unable to write to Q7\n\nThe Q7 did not confirm the new banner, so its banner may now be the old "
        "one, the new one or a mix of both.\n\nPress Save to try again.");
}

// The field's rule applies to what the user enters, not to what the radio held. Input it refuses
// must leave the text whole, including the part that was selected.
TEST_F(EditorsOnScreen, TheBannerFieldTakesOnlyCapitalsAndDigitsWhateverTheRadioHeld) {
    q7sim::SetBanner(sim, "Q7 NORVAIL");  // a blank the field would not take
    BannerWindow* w = nullptr;
    QLineEdit* edit = nullptr;
    Script script;
    script
        .Then(
            "on screen", BannerOnScreen,
            [&] {
                w = BannerWindow::Instance();
                // Selections and key events need the Qt line edit behind the field.
                edit = editortest::LineEdit(w->EditField1);
                EXPECT_EQ(w->EditField1->Text(), "Q7 NORVAIL");
                // Each case tries to replace the selected blank. If the selection were deleted
                // before the input was refused, the field would read "Q7NORVAIL". In the last case
                // the letter alone would be welcome, but the full stop makes the whole paste fail.
                struct Case {
                    const char* name;
                    std::function<void()> act;
                } cases[] = {
                    {"typed over the blank", [&] { QTest::keyClick(edit, Qt::Key_Minus, Qt::NoModifier); }},
                    {"pasted over the blank",
                     [&] {
                         QApplication::clipboard()->setText("-");
                         QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                     }},
                    {"pasted with a letter",
                     [&] {
                         QApplication::clipboard()->setText("a.");
                         QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                     }},
                };
                for (const Case& c : cases) {
                    SCOPED_TRACE(c.name);
                    w->EditField1->SetFocus();
                    edit->setSelection(2, 1);  // the blank
                    c.act();
                    Screenshot(w, std::string("banner-") + c.name);
                    EXPECT_EQ(w->EditField1->Text(), "Q7 NORVAIL");
                }
                // Letters and digits still go in, the radio's blank stays.
                edit->setSelection(3, 7);
                // The selection covers positions 3 to 9, "NORVAIL". The first key replaces it and
                // the small k goes in as a capital, giving "Q7 K5".
                QTest::keyClicks(edit, "k5");
                EXPECT_EQ(w->EditField1->Text(), "Q7 K5");
                w->PushButton1->Push();
            })
        .Then("closed", [&] { return !BannerWindow::HasInstance(); });
    EXPECT_EQ(script.Run([&] { main->EditBannerButton_Action(); }), "");
    // The blank has to survive the save as well as the editing.
    EXPECT_EQ(q7sim::Banner(sim), "Q7 K5");
}

TEST_F(EditorsOnScreen, TheMacroEditorShowsBesideTheMainWindowAndNamesWhatItDidNotWrite) {
    CommandMacroWin1* w = nullptr;
    main->EditMacrosButton_Action();  // returns at once: the editor is not modal
    w = CommandMacroWin1::Instance();
    Script shown;
    shown.Then("on screen", [&] { return Exposed(w); });
    // Nothing has to be started here: the editor is already open, and the script just waits for it
    // to appear.
    EXPECT_EQ(shown.Run({}), "");
    EXPECT_FALSE(w->IsModal());
    for (int i = 0; i < 16; ++i) {
        w->MacroField[size_t(i)]->SetText("M" + std::to_string(i + 1));
        w->MacroCommand[size_t(i)]->SetText("FA;");
    }
    // Bank 118, address 0 is the record of index 2, since 117 + 2 / 2 = 118 and even indexes start
    // at 0. The message counts from one and calls it macro 3.
    q7sim::RefuseBlockWrite(sim, 118, 0);
    // Here the transfer must be over while the box is up, with the editor still open behind it;
    // the CW editor's stopped save is instead still running under its message.
    testsupport::BoxWatcher box(
        [&] { return w->TransferRunning() == false && CommandMacroWin1::HasInstance(); });
    Script write;
    write.Then("answered", [&] { return box.pressed; });
    EXPECT_EQ(write.Run([&] { w->StoreMacrosButton->Push(); }), "");
    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    // Searching backwards from position 0 matches only at the start, so this checks the beginning
    // of the message and leaves the rest open.
    EXPECT_EQ(box.text.rfind("The Q7 did not confirm all of these macros: 3.", 0), 0u) << box.text;
}

TEST_F(EditorsOnScreen, AMacroWriteStoppedByCancelIsToldOnceTheEditorHasClosed) {
    // Replaces the block firmware set by the fixture before the editor opens, so that the macros
    // go out byte by byte.
    UseFirmware(editortest::kByteFirmware);
    main->EditMacrosButton_Action();
    CommandMacroWin1* w = CommandMacroWin1::Instance();
    for (int i = 0; i < 8; ++i) w->MacroField[size_t(i)]->SetText("M" + std::to_string(i + 1));
    // Stopped while macro 3's caption goes out.
    sim.AddFault(q7sim::Fault::Hold("LDPR118.001", 1));
    // The opposite of the other watchers: the editor must be gone for as long as the message
    // stands.
    testsupport::BoxWatcher box([&] { return !CommandMacroWin1::HasInstance(); });
    Script script;
    script
        .Then(
            "under way", [&] { return sim.HoldsReplies(); },
            [&] {
                // Cancel is pushed while the reply is still held, so the stop request is already
                // there when the transfer resumes.
                w->CancelButton->Push();
                sim.ReleaseHeld();
            })
        .Then("answered", [&] { return box.pressed; });
    EXPECT_EQ(script.Run([&] { w->StoreMacrosButton->Push(); }), "");
    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    // Macros 1 and 2 count as written in part too, although the stop came during the caption of
    // macro 3.
    EXPECT_EQ(box.text.rfind(
                  "Writing to the Q7 was stopped.\n\nThese macros were written only in part: 1 to 3.", 0),
              0u)
        << box.text;
}
