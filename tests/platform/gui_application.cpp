// The application object: opening from the event loop, quitting through the windows'
// CancelClose, quitting after the last window, version and folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace {

using namespace platform;

TEST(App, OpenRunsFromTheEventLoopAndQuitEndsRun) {
    Application app;
    EXPECT_EQ(Application::Instance(), &app);
    bool opened = false;
    bool inLoop = false;
    app.Open = [&] {
        opened = true;
        inLoop = QCoreApplication::instance()->thread()->loopLevel() > 0;
        app.Quit();
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(inLoop);
    EXPECT_TRUE(app.Quitting());
}

TEST(App, QuitClosesTheWindowsAndARefusalStopsIt) {
    Application app;
    app.SetAutoQuit(false);
    std::vector<std::string> closed;
    bool refuse = true;
    app.Open = [&] {
        auto* first = new Window();
        first->CloseEvent = [&] { closed.push_back("first"); };
        first->Show();
        auto* second = new Window();
        second->CancelClose = [&] { return refuse; };
        second->CloseEvent = [&] { closed.push_back("second"); };
        second->Show();
        app.Quit();  // refused by the second window: nothing closes, the loop goes on
        EXPECT_FALSE(app.Quitting());
        EXPECT_TRUE(closed.empty());
        QTimer::singleShot(5, [&] {
            refuse = false;
            app.Quit();
        });
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window::AllWindows().empty());
}

TEST(App, AutoQuitEndsTheLoopWhenTheLastWindowCloses) {
    Application app;
    app.SetAutoQuit(true);
    EXPECT_TRUE(app.AutoQuit());
    app.Open = [&] {
        auto* w = new Window();
        w->Show();
        QTimer::singleShot(5, [w] { w->Close(); });
    };
    EXPECT_EQ(app.Run(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.SetAutoQuit(false);
}

TEST(App, VersionAndFolders) {
    Application app;
    QCoreApplication::setApplicationVersion("1.2.3");
    EXPECT_EQ(app.ShortVersion(), "1.2.3");
    EXPECT_EQ(app.ExecutableFolder(), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_EQ(app.ResourcesFolder(), app.ExecutableFolder());
}

}  // namespace
