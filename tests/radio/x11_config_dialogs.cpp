// The configuration's own dialogs on a real X server: the warning of a restore file made for
// another radio comes on screen with No as its default and gives back the user's answer, and
// nothing but that answer takes it away, not even the program's last window closing under it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Window.h"
#include "radio/ConfigDialogs.h"
#include "support/ScreenBoxes.h"

namespace cfg = SaveRestoreQ7Config;

namespace {

TEST(SerialNumberWarningX11, ComesOnScreenWithNoAsDefaultAndGivesBackTheAnswer) {
    const struct {
        const char* press;
        bool restore;
    } cases[] = {{"No", false}, {"Yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        bool returned = false, answer = !c.restore;
        testsupport::BoxWatcher watcher([&] { return !returned; }, 10, c.press);
        QTimer::singleShot(0, [&] {
            answer = cfg::AskRestoreDespiteSerialNumber();
            returned = true;
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
        EXPECT_TRUE(watcher.exposed);
        EXPECT_NE(watcher.text.find("does not match the Serial Number of your Q7"), std::string::npos);
        EXPECT_EQ(watcher.defaultButton, "No");
        EXPECT_EQ(answer, c.restore);
    }
}

// With the run set to end after its last window, the windows close while the warning is up:
// the warning stays until it is answered, and only then does the run end.
TEST(SerialNumberWarningX11, TheLastWindowClosingUnderItLeavesItUntilAnswered) {
    platform::Application app;
    app.SetAutoQuit(true);
    bool returned = false, answer = true;
    testsupport::BoxWatcher watcher([&] { return !returned; }, 50, "No");
    app.Open = [&] {
        auto* main = new platform::Window();
        main->Show();
        QTimer::singleShot(50, [=] { main->Close(); });
        answer = cfg::AskRestoreDespiteSerialNumber();
        returned = true;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(platform::Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
