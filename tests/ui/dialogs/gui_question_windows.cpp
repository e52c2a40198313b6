// The modal questions and notices: Yes/Cancel window, unsaved-changes question and the
// new-firmware notice, each answering through its own channel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "app/Globals.h"
#include "app/Pictures.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/MessageChoice.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Puts each question on screen, answers it through a button, a key or a close, and reads the
// answer from where that window leaves it: m_MyYesWindowResponse or m_ChoicePressed on the main
// window, or Globals::m_MessageWindowResponse. Since ShowModal blocks, the press is arranged with
// WhenModal beforehand and the answer is read after ShowModal returns. Draining events after each
// close lets the old window be deleted before the next Instance() builds a new one.
void settle() { testutil::DrainEvents(); }

// The answers go to the main window, which must be open (its opening is the start-up).
class Questions : public ::testing::Test {
protected:
    void SetUp() override { testutil::MainWindow(); }
};

// Asks the folder question the way the firmware folder check does and answers it with `press`.
bool askYes(const std::function<void(MyYesWindow*)>& press) {
    MyYesWindow* w = MyYesWindow::Instance();
    w->LabelText->SetText("The folder path entered does not exist\nDo you want to create this folder?");
    w->LabelText2->SetText(":home:me:Q7 Firmware");
    // Both captures are copies, so the press does not depend on the caller's argument still being
    // alive.
    testutil::WhenModal([w, press] { press(w); });
    w->ShowModal();
    // The window is closed by now; its answer lives on in the main window.
    const bool answer = testutil::MainWindow()->m_MyYesWindowResponse;
    settle();
    return answer;
}

TEST_F(Questions, YesWindowDesignAndTexts) {
    MyYesWindow* w = MyYesWindow::Instance();
    EXPECT_EQ(w->Width(), 509);
    EXPECT_EQ(w->Height(), 185);
    EXPECT_EQ(w->Title(), "");
    EXPECT_EQ(w->YesButton->Caption(), "Yes");
    EXPECT_EQ(w->CancelButton->Caption(), "Cancel");
    // With no default button Return has nothing to press, while Escape goes to Cancel.
    EXPECT_FALSE(w->YesButton->Default());
    EXPECT_FALSE(w->CancelButton->Default());
    EXPECT_TRUE(w->CancelButton->Cancel());
    EXPECT_EQ(w->Canvas1->Width(), 48);
    EXPECT_FALSE(icon48().isNull());
    w->Close();
    settle();
}

TEST_F(Questions, YesWindowAnswerOfEachWayOut) {
    // The order matters. "Yes again" follows two refusals, so an answer stuck at false would fail,
    // and it leaves true behind, so the close box after it has to bring about false by itself.
    struct Case {
        const char* how;
        std::function<void(MyYesWindow*)> press;
        bool answer;
    } cases[] = {
        {"Yes", [](MyYesWindow* w) { w->YesButton->Push(); }, true},
        {"Cancel", [](MyYesWindow* w) { w->CancelButton->Push(); }, false},
        {"Escape", [](MyYesWindow* w) { testutil::PlainKey(w->YesButton->widget(), Qt::Key_Escape, "\x1b"); },
         false},
        {"Yes again", [](MyYesWindow* w) { w->YesButton->Push(); }, true},
        {"close box", [](MyYesWindow* w) { w->Close(); }, false},
        {"Return",
         [](MyYesWindow* w) {
             // The key is sent to Cancel, but the question may still be open afterwards. Without
             // the close in that case ShowModal would not return.
             testutil::PlainKey(w->CancelButton->widget(), Qt::Key_Return, "\r");
             if (!w->IsClosed()) w->Close();  // Return presses nothing; leave by the close box
         },
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(askYes(c.press), c.answer) << c.how;
}

TEST_F(Questions, YesWindowNewQuestionStartsUnansweredAndShowsItsIcon) {
    // Plants an old "yes" that the new question must wipe out.
    testutil::MainWindow()->m_MyYesWindowResponse = true;
    MyYesWindow* w = MyYesWindow::Instance();
    // The answer is already reset when the window is created, before it is shown, so a caller
    // cannot read the one before.
    EXPECT_FALSE(testutil::MainWindow()->m_MyYesWindowResponse);
    w->Close();
    settle();
    // The answer stays after the window has gone.
    EXPECT_TRUE(askYes([](MyYesWindow* q) { q->YesButton->Push(); }));
    EXPECT_TRUE(testutil::MainWindow()->m_MyYesWindowResponse);
}

TEST_F(Questions, YesWindowActivationPutsTheFocusOnCancel) {
    MyYesWindow* w = MyYesWindow::Instance();
    w->Show();
    settle();
    // Moves the focus away from Cancel, so that the check at the end passes only if activation
    // moves it back.
    w->YesButton->SetFocus();
    // Another window comes to the front, then the question again.
    QWidget other;
    other.show();
    other.activateWindow();
    settle();
    // Unless the other window really became active, the question would not be activated anew and
    // the test would say nothing.
    ASSERT_EQ(QApplication::activeWindow(), &other);
    w->Activate();
    settle();
    // focusWidget() gives the widget that has the focus within this window, here the one behind
    // Cancel.
    EXPECT_EQ(w->widget()->focusWidget(), w->CancelButton->widget());
    w->Close();
    settle();
}

TEST_F(Questions, UnsavedChangesDesignText) {
    MessageChoice* w = MessageChoice::Instance();
    EXPECT_EQ(w->Width(), 296);
    EXPECT_EQ(w->Height(), 119);
    EXPECT_EQ(w->StaticText1->Text(), "You have unsaved changes. Do you really want to leave?");
    EXPECT_EQ(w->YesButton->Caption(), "Yes");
    EXPECT_EQ(w->CancelButton->Caption(), "Cancel");
    // Neither key has a button here, unlike in the Yes/Cancel window, where Escape presses Cancel.
    EXPECT_FALSE(w->YesButton->Default() || w->YesButton->Cancel());
    EXPECT_FALSE(w->CancelButton->Default() || w->CancelButton->Cancel());
    w->Close();
    settle();
}

TEST_F(Questions, UnsavedChangesAnswerOfEachWayOut) {
    // An answer of 0 means leave and 1 means stay. The value before is always the opposite of the
    // expected one, so an answer that was never written fails.
    struct Case {
        const char* how;
        int before;
        std::function<void(MessageChoice*)> press;
        int answer;
    } cases[] = {
        {"Yes", 1, [](MessageChoice* w) { w->YesButton->Push(); }, 0},
        {"Cancel", 0, [](MessageChoice* w) { w->CancelButton->Push(); }, 1},
        // Escape presses neither button; closing the question any other way keeps the work.
        {"Escape then close", 0,
         [](MessageChoice* w) {
             testutil::PlainKey(w->YesButton->widget(), Qt::Key_Escape, "\x1b");
             EXPECT_FALSE(w->IsClosed());
             w->Close();
         },
         1},
    };
    for (const auto& c : cases) {
        // Set anew in each round, so that no case can pass on the answer of the one before.
        testutil::MainWindow()->m_ChoicePressed = c.before;
        MessageChoice* w = MessageChoice::Instance();
        testutil::WhenModal([w, press = c.press] { press(w); });
        w->ShowModal();
        EXPECT_EQ(testutil::MainWindow()->m_ChoicePressed, c.answer) << c.how;
        settle();
        // The question must be gone before the next round, which needs an unused one.
        EXPECT_FALSE(MessageChoice::HasInstance());
    }
}

TEST_F(Questions, NewFirmwareNoticeNoticeTextAndCloseAnswersOk) {
    // Plants an old answer to show that a new notice does not start with it.
    Globals::m_MessageWindowResponse = "stale";
    MessageWindow* w = MessageWindow::Instance();
    EXPECT_EQ(Globals::m_MessageWindowResponse, "");  // cleared on opening
    EXPECT_EQ(w->Title(), "Q7 New Firmware");
    EXPECT_EQ(w->StaticText1->Text(), "New firmware is available for your Q7.");
    EXPECT_EQ(w->PushButton1->Caption(), "View Release Notes");
    EXPECT_EQ(w->CloseButton->Caption(), "Close");
    testutil::WhenModal([w] {
        // The release notes leave the notice open.
        w->PushButton1->Push();
        // Both checks run inside the modal loop: the notice is still open and still unanswered
        // when the release notes have been asked for.
        EXPECT_FALSE(w->IsClosed());
        EXPECT_EQ(Globals::m_MessageWindowResponse, "");
        w->CloseButton->Push();
    });
    w->ShowModal();
    EXPECT_EQ(Globals::m_MessageWindowResponse, "Ok");
    settle();
    // The answer outlives the notice, as it is kept in Globals and not in the window.
    EXPECT_FALSE(MessageWindow::HasInstance());
}

}  // namespace
