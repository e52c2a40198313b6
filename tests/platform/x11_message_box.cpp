// The platform's real message box on a real X server, called from inside the running event
// loop: it comes on screen with its text and waits for OK, and nothing but the user's answer
// takes it away, not even the program's last window closing under it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Services.h"
#include "platform/Window.h"
#include "support/ScreenBoxes.h"

namespace {

using namespace platform;

TEST(MessageBoxX11, WaitsOnScreenForOKThenTheCallerGoesOn) {
    bool returned = false;
    testsupport::BoxWatcher watcher([&] { return !returned; });
    QTimer::singleShot(0, [&] {
        MsgBox("The Q7 is not responding.");
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(watcher.seen);
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "The Q7 is not responding.");
    EXPECT_FALSE(watcher.vanished);
    EXPECT_TRUE(watcher.waited);
    EXPECT_TRUE(watcher.pressed);
    EXPECT_TRUE(returned);
}

// The windows of the program close while the box is up (the last one too, with the run set to
// end after its last window): the box stays until OK, and only then does the run end.
TEST(MessageBoxX11, TheLastWindowClosingUnderTheBoxLeavesItUntilOK) {
    Application app;
    app.SetAutoQuit(true);
    bool returned = false;
    testsupport::BoxWatcher watcher([&] { return !returned; });
    app.Open = [&] {
        auto* main = new Window();
        main->Show();
        auto* progress = new Window();
        progress->Show();
        QTimer::singleShot(50, [=] {
            progress->Close();
            main->Close();
        });
        MsgBox("The configuration was not completely restored.");
        returned = true;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(watcher.seen);
    EXPECT_FALSE(watcher.vanished);
    EXPECT_TRUE(watcher.waited);
    EXPECT_TRUE(watcher.pressed);
    EXPECT_TRUE(Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.SetAutoQuit(false);
}

}  // namespace
