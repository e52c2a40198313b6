// The busy notice, the program's non-modal message window, and how the boxes close from the
// keyboard.
#include <gtest/gtest.h>

#include "app/Globals.h"
#include "platform/Services.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/RTFDocumentWindow.h"
#include "ui/dialogs/initWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Opens the notice, the message window, the new-firmware notice and the about box, and checks what
// they show and how they go away. Each is a single instance: Instance() creates or returns it, and
// HasInstance() tells whether one is open without creating it. Closing ends the instance at once,
// while the window itself waits for the event loop, so the tests drain events before they go on.
TEST(BusyNotice, ShownWithoutWaitingAndClosedByTheCaller) {
    Window1* main = testutil::MainWindow();
    initWin* w = initWin::Instance();
    EXPECT_EQ(w->Width(), 249);
    EXPECT_EQ(w->Height(), 64);
    EXPECT_EQ(w->Title(), "Q7 Zadovuv");
    w->SetLeft(main->Left() + 200);
    w->StaticText1->SetText("Initializing...");
    w->Show();  // returns at once
    // Show must have made the notice visible by itself, without a turn of the event loop in
    // between.
    EXPECT_TRUE(w->Visible());
    w->StaticText1->Refresh();
    EXPECT_EQ(w->StaticText1->Text(), "Initializing...");
    w->Close();
    EXPECT_FALSE(initWin::HasInstance());
    testutil::DrainEvents();
}

TEST(BusyNotice, ClosingANoticeThatIsNotShownDoesNothingVisible) {
    testutil::MainWindow();
    // Instance() builds the notice but does not show it, so Close is called here on a window that
    // was never visible.
    initWin* w = initWin::Instance();
    EXPECT_FALSE(w->Visible());
    w->Close();
    testutil::DrainEvents();
    EXPECT_FALSE(initWin::HasInstance());
}

TEST(MessageBoxWindow, TwoMessagesLeaveOneWindowWithTheSecondText) {
    testutil::MainWindow()->MyMsgBox("Q7 is not responding.");
    ASSERT_TRUE(MyMsgBoxWin::HasInstance());
    MyMsgBoxWin* first = MyMsgBoxWin::Instance();
    EXPECT_TRUE(first->Visible());
    EXPECT_FALSE(first->IsModal());
    testutil::MainWindow()->MyMsgBox("Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
    // The same pointer shows that the second message went into the open window and did not stack
    // another on top.
    EXPECT_EQ(MyMsgBoxWin::Instance(), first);
    // The blank before the line break is part of the text and must survive.
    EXPECT_EQ(first->MyMsgBoxText->Text(), "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
    EXPECT_EQ(first->OKButton->Caption(), "OK");
    EXPECT_EQ(first->Canvas1->Width(), 48);

    first->OKButton->Push();
    EXPECT_FALSE(MyMsgBoxWin::HasInstance());
    testutil::DrainEvents();
    // After a close, the next message has to build a new window and must not touch the deleted
    // one.
    testutil::MainWindow()->MyMsgBox("again");
    EXPECT_EQ(MyMsgBoxWin::Instance()->MyMsgBoxText->Text(), "again");
    MyMsgBoxWin::Instance()->Close();
    testutil::DrainEvents();
}

// Its one button closes it from the keyboard too, as a desktop's OK box does: Return and Escape.
TEST(MessageBoxWindow, ReturnAndEscapeCloseIt) {
    // The text is passed along with the key because a real key press carries both, Return as a
    // carriage return and Escape as its control character.
    for (const auto& [key, text] : {std::pair{Qt::Key_Return, "\r"}, std::pair{Qt::Key_Escape, "\x1b"}}) {
        SCOPED_TRACE(text);
        testutil::MainWindow()->MyMsgBox("Q7 is not responding.");
        ASSERT_TRUE(MyMsgBoxWin::HasInstance());
        testutil::PlainKey(MyMsgBoxWin::Instance()->OKButton->widget(), key, text);
        EXPECT_FALSE(MyMsgBoxWin::HasInstance());
        // If the key failed, the box is closed here so that the second key starts without a window
        // from the first.
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        testutil::DrainEvents();
    }
}

// The new-firmware notice and the about box close from the keyboard as the message window does:
// Return takes the default button (Close, OK) wherever the focus is, also on the other button,
// and Escape closes them; neither key presses the other button (the release notes, the licence).
TEST(BoxesFromTheKeyboard, TheNewFirmwareNoticeAndTheAboutBoxCloseWithReturnAndEscape) {
    testutil::MainWindow();
    std::vector<std::string> boxes;
    platform::SetMsgBoxHook([&](const std::string& text) { boxes.push_back(text); });
    // Return is the key of the main block and Enter that of the number pad; Qt gives them
    // different codes, so both are tried.
    const struct {
        const char* name;
        int key;
        const char* text;
    } keys[] = {
        {"Return", Qt::Key_Return, "\r"}, {"Enter", Qt::Key_Enter, "\r"}, {"Escape", Qt::Key_Escape, "\x1b"}};
    for (const auto& k : keys) {
        // Three keys on two buttons make six rounds, and each round tries both boxes.
        for (const bool onOther : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (onOther ? " on the other button" : " on the default button"));
            {
                SCOPED_TRACE("Q7 New Firmware");
                MessageWindow* w = MessageWindow::Instance();
                bool closedByKey = false;
                // The lambda may hold references to the locals, as it runs while ShowModal is
                // still blocking in this scope.
                testutil::WhenModal([&] {
                    testutil::PlainKey((onOther ? w->PushButton1 : w->CloseButton)->widget(), k.key, k.text);
                    // The result is noted before the fallback close below. Without that close, a
                    // key that did nothing would leave ShowModal waiting forever.
                    closedByKey = !MessageWindow::HasInstance();
                    if (MessageWindow::HasInstance()) MessageWindow::Instance()->Close();
                });
                w->ShowModal();
                EXPECT_TRUE(closedByKey);
                // Escape must leave the same answer as Return, the one the Close button gives.
                EXPECT_EQ(Globals::m_MessageWindowResponse, "Ok");
                testutil::DrainEvents();
            }
            {
                SCOPED_TRACE("About Q7 Zadovuv");
                AboutWindow* about = AboutWindow::Instance();
                about->Show();
                testutil::PlainKey((onOther ? about->LicenseButton : about->OKButton)->widget(), k.key,
                                   k.text);
                EXPECT_FALSE(AboutWindow::HasInstance());
                if (AboutWindow::HasInstance()) AboutWindow::Instance()->Close();
                testutil::DrainEvents();
            }
            // A pressed licence button would show up here as an open viewer, or below as a message
            // if the document could not be found.
            EXPECT_FALSE(RTFDocumentWindow::HasInstance());
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            boxes.clear();
        }
    }
    // The hook refers to the local boxes and must be removed before that vector is destroyed.
    platform::SetMsgBoxHook(nullptr);
}

}  // namespace
