// The progress window: its design, SetActivityLog's lines, the log's Ctrl keys and
// contextual menu, and a fresh window after each close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/ProgressWin.h"

namespace {

// Writes lines to the progress log and checks text, caret, scrolling and painting, then works on
// the log with keys and the contextual menu. Callers go through ProgressWin::Instance(), and the
// first SetActivityLog also shows the window. The log is read-only to typing, yet Cut and Delete
// may remove selected text. The last tests check that a closed window passes nothing on to its
// successor and that opening does not shift the layout. TearDown closes the instance a test leaves
// and drains events, so every test begins without one.
class Progress : public ::testing::Test {
protected:
    void TearDown() override {
        if (ProgressWin::HasInstance()) ProgressWin::Instance()->Close();
        testutil::DrainEvents();
    }
};

TEST_F(Progress, FirstLineOpensAWindowOfTheDesign) {
    // The window must come from the call below, so none may be left from before.
    ASSERT_FALSE(ProgressWin::HasInstance());
    ProgressWin::Instance()->SetActivityLog("Starting MCU firmware load");
    ASSERT_TRUE(ProgressWin::HasInstance());
    ProgressWin* w = ProgressWin::Instance();
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->Title(), "Loading Q7 Firmware");
    EXPECT_EQ(w->Width(), 500);
    EXPECT_EQ(w->Height(), 317);
    // SetActivityLog adds the line break itself; callers pass the bare line.
    EXPECT_EQ(w->ActivityLog->Text(), "Starting MCU firmware load\n");
    EXPECT_TRUE(w->ActivityLog->ReadOnly());
    EXPECT_EQ(w->ProgressBar1->Value(), 0);
    EXPECT_EQ(w->ProgressBar1->Maximum(), 100);
    EXPECT_EQ(w->CloseIt->Caption(), "Close");
    // The button starts disabled, and it is up to the caller to enable it.
    EXPECT_FALSE(w->CloseIt->Enabled());
    // Left, top, width and height within the content. The group box and the Close button end at
    // the same right edge: 12 + 476 and 408 + 80 both give 488.
    struct Place {
        platform::Control* c;
        int l, t, wd, h;
    } places[] = {
        {w->GroupBox1, 12, 19, 476, 242},
        {w->ActivityLog, 20, 28, 460, 225},
        {w->ProgressBar1, 12, 280, 360, 20},
        {w->CloseIt, 408, 277, 80, 20},
    };
    for (const auto& p : places) {
        EXPECT_EQ(p.c->Left(), p.l) << p.c->Name();
        EXPECT_EQ(p.c->Top(), p.t) << p.c->Name();
        EXPECT_EQ(p.c->Width(), p.wd) << p.c->Name();
        EXPECT_EQ(p.c->Height(), p.h) << p.c->Name();
    }
}

TEST_F(Progress, LinesAreAppendedUnchanged) {
    ProgressWin* w = ProgressWin::Instance();
    w->SetActivityLog("one");
    w->SetActivityLog("");
    w->SetActivityLog("two\nthree");
    // An empty line still adds its line break, and a break inside a line is kept, so three calls
    // give four lines of text.
    EXPECT_EQ(w->ActivityLog->Text(), "one\n\ntwo\nthree\n");
}

TEST_F(Progress, LineLandsAtTheEndAndClearsTheSelection) {
    ProgressWin* w = ProgressWin::Instance();
    w->SetActivityLog("one");
    w->SetActivityLog("two");
    // Selects "ne" in the first line, so that an insertion at the selection would overwrite it.
    w->ActivityLog->SetSelStart(1);
    w->ActivityLog->SetSelLength(2);
    w->SetActivityLog("three");
    EXPECT_EQ(w->ActivityLog->Text(), "one\ntwo\nthree\n");
    EXPECT_EQ(w->ActivityLog->SelLength(), 0);
    // The caret stands behind the last break: 4 characters for "one", 4 for "two" and 6 for
    // "three", each with its line break, make 14.
    EXPECT_EQ(w->ActivityLog->SelStart(), 14);
}

TEST_F(Progress, NewestLineIsInView) {
    ProgressWin* w = ProgressWin::Instance();
    for (int i = 0; i < 100; ++i) w->SetActivityLog("Send block " + std::to_string(i));
    auto* edit = qobject_cast<QTextEdit*>(w->ActivityLog->widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_GT(w->ActivityLog->ScrollPosition(), 80);
    // The bar must stand exactly at its end, so the newest line is not merely near the view but in
    // it.
    EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
}

TEST_F(Progress, LinesLetPendingEventsRun) {
    bool ran = false;
    // A timer of 0 fires only when the event loop runs, so the flag shows whether SetActivityLog
    // processed events before returning.
    QTimer::singleShot(0, [&] { ran = true; });
    ProgressWin::Instance()->SetActivityLog("x");
    EXPECT_TRUE(ran);
}

// Every line is on screen when SetActivityLog returns: the log's text has been painted, also after
// hundreds of lines, so a caller that then blocks (a restart pause) leaves its last line shown.
TEST_F(Progress, EachLineIsDrawnBeforeItReturns) {
    // Counts paint events without taking them: returning false lets each go on to the widget,
    // which still draws itself.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    ProgressWin* w = ProgressWin::Instance();
    // The first line and the drain get the painting caused by opening the window out of the way
    // before counting starts.
    w->SetActivityLog("first");
    testutil::DrainEvents();
    auto* edit = qobject_cast<QTextEdit*>(w->ActivityLog->widget());
    ASSERT_NE(edit, nullptr);
    // QTextEdit draws its text on the viewport, so the filter has to sit there and not on the edit
    // itself.
    edit->viewport()->installEventFilter(&counter);
    for (int i = 0; i < 300; ++i) {
        const int before = counter.paints;
        w->SetActivityLog("Send block " + std::to_string(i));
        // More than before is enough, since one line may cause several paints. The assert stops at
        // the first line that was not drawn.
        ASSERT_GT(counter.paints, before) << "line " << i << " was not drawn";
    }
    edit->viewport()->removeEventFilter(&counter);
}

TEST_F(Progress, CtrlKeysNeedASelection) {
    ProgressWin* w = ProgressWin::Instance();
    w->SetActivityLog("alpha");
    w->SetActivityLog("beta");
    QWidget* edit = w->ActivityLog->widget();
    QApplication::clipboard()->setText("before");
    // Sets a bare caret. Without a selection even Ctrl-A must do nothing in this log.
    w->ActivityLog->SetSelStart(0);
    for (int key : {Qt::Key_A, Qt::Key_C, Qt::Key_X}) testutil::CtrlKey(edit, key);
    EXPECT_EQ(w->ActivityLog->SelLength(), 0);
    EXPECT_EQ(w->ActivityLog->Text(), "alpha\nbeta\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // One selected character is enough for Ctrl-A to extend the selection to all 11 characters,
    // also with Shift held.
    w->ActivityLog->SetSelStart(1);
    w->ActivityLog->SetSelLength(1);
    testutil::CtrlKey(edit, Qt::Key_A, true);
    EXPECT_EQ(w->ActivityLog->SelText(), "alpha\nbeta\n");

    // Position 6 is the first character after "alpha" and its line break, so 4 characters cover
    // "beta".
    w->ActivityLog->SetSelStart(6);
    w->ActivityLog->SetSelLength(4);
    testutil::CtrlKey(edit, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "beta");
    testutil::CtrlKey(edit, Qt::Key_X);
    // The cut takes "beta" but not its line break, which leaves an empty second line and 7
    // characters.
    EXPECT_EQ(w->ActivityLog->Text(), "alpha\n\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "beta");
    // After a cut the insertion point is at the end of the log.
    EXPECT_EQ(w->ActivityLog->SelStart(), 7);
}

TEST_F(Progress, ContextMenu) {
    ProgressWin* w = ProgressWin::Instance();
    w->SetActivityLog("alpha");
    QApplication::clipboard()->setText("before");
    w->ActivityLog->SetSelStart(2);
    // An index of -1 chooses no item, so the menu is only looked at.
    auto seen = testutil::ContextClick(w->ActivityLog, -1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Copy", "Cut", "Delete"}));
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(w->ActivityLog->SelStart(), 2);  // the click moved nothing

    w->ActivityLog->SetSelStart(0);
    w->ActivityLog->SetSelLength(2);
    seen = testutil::ContextClick(w->ActivityLog, 2);  // Delete
    // The items were recorded before Delete was carried out, when two characters were still
    // selected.
    EXPECT_EQ(seen.enabled, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(w->ActivityLog->Text(), "pha\n");
    // Delete, unlike Cut, leaves the clipboard as it was.
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // After the deletion the caret goes to the end of the log, which is now 4 characters long.
    EXPECT_EQ(w->ActivityLog->SelStart(), 4);

    // Selects "pha" without the line break, so the break is all that remains after the cut.
    w->ActivityLog->SetSelStart(0);
    w->ActivityLog->SetSelLength(3);
    testutil::ContextClick(w->ActivityLog, 1);  // Cut
    EXPECT_EQ(w->ActivityLog->Text(), "\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "pha");
}

TEST_F(Progress, ReturnAndEscapeDoNotPressClose) {
    ProgressWin* w = ProgressWin::Instance();
    w->SetActivityLog("x");
    // With the button left disabled the keys could not press it anyway, and the test would prove
    // nothing.
    w->CloseIt->SetEnabled(true);
    testutil::PlainKey(w->ActivityLog->widget(), Qt::Key_Return, "\r");
    testutil::PlainKey(w->ActivityLog->widget(), Qt::Key_Escape, "\x1b");
    testutil::DrainEvents();
    ASSERT_TRUE(ProgressWin::HasInstance());
    EXPECT_FALSE(ProgressWin::Instance()->IsClosed());
    // Return must not be typed into the log either.
    EXPECT_EQ(w->ActivityLog->Text(), "x\n");
}

TEST_F(Progress, ClosedWindowIsGoneAndTheNextOneStartsFresh) {
    ProgressWin* w = ProgressWin::Instance();
    // Title, log, bar value and button are all moved away from their starting state, so that
    // anything carried over would show in the fresh window.
    w->SetTitle("Saving Q7 Configuration");
    w->SetActivityLog("Click \"Close\" to close this window");
    w->ProgressBar1->SetMaximum(100);
    w->ProgressBar1->SetValue(100);
    w->CloseIt->SetEnabled(true);
    w->CloseIt->Push();
    EXPECT_FALSE(ProgressWin::HasInstance());
    testutil::DrainEvents();

    ProgressWin* fresh = ProgressWin::Instance();
    EXPECT_EQ(fresh->Title(), "Loading Q7 Firmware");
    EXPECT_EQ(fresh->ActivityLog->Text(), "");
    EXPECT_EQ(fresh->ProgressBar1->Value(), 0);
    EXPECT_EQ(fresh->ProgressBar1->Maximum(), 100);
    EXPECT_FALSE(fresh->CloseIt->Enabled());
}

// On Linux the progress window has no menu bar of its own; its opening, which switches the
// design's bar on, shows none and moves nothing. Its accessors still reach the shared items.
TEST_F(Progress, OpeningShowsNoMenuBarAndMovesNoContent) {
    // Built the way the single instance builds it, stopped before its opening.
    auto* w = new ProgressWin();
    EXPECT_EQ(w->MenuBar(), nullptr);
    EXPECT_EQ(w->Height(), 317);
    // Taken before the opening, to be compared with the position after it.
    const int top = w->Top();
    w->RunOpen();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->MenuBar(), nullptr);
    EXPECT_EQ(w->widget()->menuWidget(), nullptr);
    // The item is reachable although this window has no bar to show it in.
    ASSERT_NE(w->FileQuit(), nullptr);
    EXPECT_EQ(w->FileQuit()->Text(), "Quit");
    EXPECT_EQ(w->Height(), 317);
    EXPECT_EQ(w->Top(), top);
    EXPECT_EQ(w->content()->height(), 317);
    // The control's own position and that of its Qt widget are both checked, since a bar could
    // push the widget down while the control still reports 277.
    EXPECT_EQ(w->CloseIt->Top(), 277);
    EXPECT_EQ(w->CloseIt->widget()->y(), 277);
    // The window was made with new but is not deleted here: once closed, it is deleted by the
    // event loop.
    w->Close();
    testutil::DrainEvents();
}

}  // namespace
