// The text file viewer: title and text from the caller, modal show, Ctrl-A/C/X on its area
// whichever control has the focus, and a new empty viewer after each close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/TextFileDisplayWindow.h"

namespace {

// Exercises the viewer's text area with keys, selections and edits, with each test starting from
// the same title, two lines of text and the word "before" on the clipboard. SetUp fills the single
// instance that Instance() creates, and w points to it for as long as it is open. A shortcut is
// judged by three things together: the text, the selection and the clipboard. TearDown closes
// whichever viewer is open by then and drains events, so edits do not reach the next test.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        w = TextFileDisplayWindow::Instance();
        w->SetTitle("Tx Gain Calibration Summary");
        w->EditField1->SetText("line one\nline two\n");
        QApplication::clipboard()->setText("before");
    }
    void TearDown() override {
        // Asks for the instance again and does not use w, which may point to a viewer already
        // deleted by the test.
        if (TextFileDisplayWindow::HasInstance()) TextFileDisplayWindow::Instance()->Close();
        testutil::DrainEvents();
    }
    TextFileDisplayWindow* w = nullptr;
};

TEST_F(Viewer, Design) {
    EXPECT_EQ(w->Width(), 468);
    EXPECT_EQ(w->Height(), 458);
    // The area takes typing, but what is typed lasts only as long as the window.
    EXPECT_FALSE(w->EditField1->ReadOnly());
    EXPECT_EQ(w->EditField1->Left(), 20);
    EXPECT_EQ(w->EditField1->Top(), 14);
    EXPECT_EQ(w->EditField1->Width(), 428);
    EXPECT_EQ(w->EditField1->Height(), 409);
    EXPECT_EQ(w->PushButton1->Caption(), "Close");
    EXPECT_EQ(w->PushButton1->Left(), 388);
    EXPECT_EQ(w->PushButton1->Top(), 429);
    EXPECT_FALSE(w->PushButton1->Default());
    EXPECT_FALSE(w->PushButton1->Cancel());
}

TEST_F(Viewer, CtrlKeys) {
    // Start and length give the selection before the key; the last three fields are the text,
    // selection and clipboard expected after it. Cutting 5 characters from 0 takes "line " with
    // its blank. Position 9 is the start of the second line, so cutting 4 there leaves " two".
    struct Case {
        const char* what;
        int selStart, selLength;
        int key;
        bool shift;
        bool onButton;  // the key goes to the Close button, which has the focus
        const char* text;
        const char* selected;
        const char* clipboard;
    } cases[] = {
        {"C without selection", 3, 0, Qt::Key_C, false, false, "line one\nline two\n", "", "before"},
        {"X without selection", 3, 0, Qt::Key_X, false, false, "line one\nline two\n", "", "before"},
        {"A selects all", 3, 0, Qt::Key_A, false, false, "line one\nline two\n", "line one\nline two\n",
         "before"},
        {"C copies", 0, 4, Qt::Key_C, false, false, "line one\nline two\n", "line", "line"},
        {"X cuts", 0, 5, Qt::Key_X, false, false, "one\nline two\n", "", "line "},
        {"Shift-C copies", 5, 3, Qt::Key_C, true, false, "line one\nline two\n", "one", "one"},
        {"X from the button", 9, 4, Qt::Key_X, false, true, "line one\n two\n", "", "line"},
        {"B does nothing", 0, 4, Qt::Key_B, false, false, "line one\nline two\n", "line", "before"},
    };
    for (const auto& c : cases) {
        // Text and clipboard are put back in each round, since a cut changes both and the next
        // case counts its positions from the full text.
        w->EditField1->SetText("line one\nline two\n");
        QApplication::clipboard()->setText("before");
        w->EditField1->SetSelStart(c.selStart);
        w->EditField1->SetSelLength(c.selLength);
        // A key sent to the Close button must still act on the text area.
        QWidget* target = c.onButton ? w->PushButton1->widget() : w->EditField1->widget();
        testutil::CtrlKey(target, c.key, c.shift);
        EXPECT_EQ(w->EditField1->Text(), c.text) << c.what;
        EXPECT_EQ(w->EditField1->SelText(), c.selected) << c.what;
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboard) << c.what;
    }
}

TEST_F(Viewer, CtrlAOnAnEmptyAreaSelectsNothing) {
    // Nothing is left to select, so Ctrl-A leaves the selection empty and the Ctrl-C after it must
    // not overwrite the clipboard with an empty text.
    w->EditField1->SetText("");
    testutil::CtrlKey(w->EditField1->widget(), Qt::Key_A);
    testutil::CtrlKey(w->EditField1->widget(), Qt::Key_C);
    EXPECT_EQ(w->EditField1->SelLength(), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(Viewer, KeysWithoutCtrlAreTyped) {
    // With the caret at the start, the typed letter goes in front of the text and replaces
    // nothing.
    w->EditField1->SetSelStart(0);
    w->EditField1->widget()->setFocus();
    testutil::PlainKey(w->EditField1->widget(), Qt::Key_A, "a");
    EXPECT_EQ(w->EditField1->Text(), "aline one\nline two\n");
}

TEST_F(Viewer, ModalShowReturnsOnCloseAndTheNextViewerIsEmpty) {
    // Runs while ShowModal blocks below; the push on Close at its end is what lets ShowModal
    // return.
    testutil::WhenModal([this] {
        w->EditField1->SetSelStart(0);
        w->EditField1->SetSelLength(5);
        // Replacing the five selected characters with nothing removes "line " from the first line.
        w->EditField1->SetSelText("");  // the user's edit, never saved
        w->PushButton1->Push();
    });
    w->ShowModal();
    EXPECT_FALSE(TextFileDisplayWindow::HasInstance());
    testutil::DrainEvents();
    // From here on w must not be used, as its viewer was closed and then deleted by the drain.
    // TearDown will close this new one.
    TextFileDisplayWindow* next = TextFileDisplayWindow::Instance();
    // Title and text were set by SetUp on the old viewer, and neither may show up in the new one.
    EXPECT_EQ(next->Title(), "");
    EXPECT_EQ(next->EditField1->Text(), "");
}

}  // namespace
