// The main window's port guard and the end of the main window: a status line written after the
// window has closed is dropped (it must not make a new main window and run the start-up again),
// and a second holder of the port is refused.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/Globals.h"
#include "radio/RadioLink.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

void Drain() {
    for (int i = 0; i < 5; ++i) platform::DoEvents(0);
}

using radiotest::MessageWindowText;

void CloseMessageWindow() {
    if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
    Drain();
}

TEST(MainWindowEnd, AStatusLineAfterTheMainWindowClosedIsDroppedAndStillGivesEventsATurn) {
    radiotest::EnsureMainWindow();
    Drain();
    Window1::Instance()->Close();
    ASSERT_FALSE(Window1::HasInstance());
    ASSERT_TRUE(Window1::HasClosed());

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    Globals::SetStatusText("Closing", false);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Window1::HasInstance());
    Globals::SetStatusText("verbose line", true);
    EXPECT_FALSE(Window1::HasInstance());
    Drain();
    EXPECT_FALSE(Window1::HasInstance());

    // A new main window may still be made on purpose, and then takes status lines again.
    radiotest::EnsureMainWindow();
    EXPECT_FALSE(Window1::HasClosed());
    Window1::Instance()->StatusField->SetText("");
    Globals::SetStatusText("again", false);
    EXPECT_NE(Window1::Instance()->StatusField->Text().find("again"), std::string::npos);
}

TEST(PortGuard, OneHolderAtATimeASecondIsToldOrSkipsSilently) {
    radiotest::EnsureMainWindow();
    CloseMessageWindow();
    EXPECT_FALSE(RadioLink::Busy());
    {
        RadioLink::Hold first;
        ASSERT_TRUE(first.Held());
        EXPECT_TRUE(RadioLink::Busy());
        {
            RadioLink::Hold timer(RadioLink::WhenBusy::Skip);
            EXPECT_FALSE(timer.Held());
            EXPECT_EQ(MessageWindowText(), "");
        }
        {
            RadioLink::Hold button;
            EXPECT_FALSE(button.Held());
            EXPECT_EQ(MessageWindowText(), RadioLink::kBusyMessage);
        }
        // A refused holder going away leaves the port with the first.
        EXPECT_TRUE(RadioLink::Busy());
    }
    EXPECT_FALSE(RadioLink::Busy());
    RadioLink::Hold next;
    EXPECT_TRUE(next.Held());
    CloseMessageWindow();
}

TEST(PortGuard, TheMainWindowClosesOnceThePortIsFree) {
    radiotest::EnsureMainWindow();
    Window1* w = Window1::Instance();
    {
        RadioLink::Hold operation;
        w->Close();
        EXPECT_FALSE(w->IsClosed());
    }
    w->Close();
    EXPECT_TRUE(w->IsClosed());
    Drain();
    CloseMessageWindow();
}

}  // namespace
