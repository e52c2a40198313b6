// The application object: opening from the event loop, quitting through the windows'
// CancelClose, quitting after the last window, version and folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "platform/Application.h"
#include "platform/MenuBar.h"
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
}

// The menu's Quit while an operation refuses it leaves every window open; once the operation
// is over, the same Quit closes every window and ends the run (not only the first window asked,
// which left the others open and the process running).
TEST(App, MenuQuitIsRefusedWholeOrClosesEveryWindowAndEndsTheRun) {
    Application app;
    app.SetAutoQuit(true);
    bool busy = true;
    app.CancelQuit = [&] { return busy; };
    MenuBar bar;
    auto file = std::make_unique<MenuItem>("FileMenu", "File");
    auto quitItem = std::make_unique<MenuItem>("FileQuit", "Quit", MenuItem::Kind::Quit);
    MenuItem* quit = quitItem.get();
    file->Append(std::move(quitItem));
    bar.Append(std::move(file));

    std::vector<std::string> closed;
    int windowsAfterRefusal = -1;
    // Only a safety net, so a run that never ends fails instead of hanging.
    QTimer never;
    never.setSingleShot(true);
    QObject::connect(&never, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    never.start(30000);
    app.Open = [&] {
        for (const char* name : {"main", "notice", "progress"}) {
            auto* w = new Window();
            w->CloseEvent = [&closed, name] { closed.push_back(name); };
            w->Show();
        }
        quit->Trigger();
        QTimer::singleShot(20, [&] {
            windowsAfterRefusal = int(Window::AllWindows().size());
            busy = false;
            quit->Trigger();
        });
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(windowsAfterRefusal, 3);
    EXPECT_EQ(closed, (std::vector<std::string>{"progress", "notice", "main"}));
    EXPECT_TRUE(Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A quit request of Qt's own (the session's end sends one; so does a quit asked through Qt alone)
// is the program's Quit. While CancelQuit refuses, no window is closed nor even asked; once it
// no longer refuses, every window closes and the run ends. Left to Qt, each request closed the
// first window it found shown, through that window's close box, whatever CancelQuit would say.
TEST(App, AQuitRequestOfQtsOwnIsRefusedWholeOrClosesEveryWindow) {
    Application app;
    app.SetAutoQuit(true);
    bool busy = true;
    int quitAsked = 0, closeAsked = 0;
    app.CancelQuit = [&] {
        ++quitAsked;
        return busy;
    };
    std::vector<std::string> closed;
    int windowsAfterRefusal = -1, quitAskedAfterRefusal = -1, closeAskedAfterRefusal = -1;
    bool quittingAfterRefusal = true;
    // Only a safety net, so a run that never ends fails instead of hanging.
    QTimer never;
    never.setSingleShot(true);
    QObject::connect(&never, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    never.start(30000);
    app.Open = [&] {
        for (const char* name : {"main", "notice"}) {
            auto* w = new Window();
            w->CancelClose = [&closeAsked] {
                ++closeAsked;
                return false;
            };
            w->CloseEvent = [&closed, name] { closed.push_back(name); };
            w->Show();
        }
        QEvent request(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
        // After whatever the request left for the next turn of the loop.
        QTimer::singleShot(0, [&] {
            windowsAfterRefusal = int(Window::AllWindows().size());
            quitAskedAfterRefusal = quitAsked;
            closeAskedAfterRefusal = closeAsked;
            quittingAfterRefusal = app.Quitting();
            busy = false;
            QEvent again(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &again);
        });
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(quitAskedAfterRefusal, 1);
    EXPECT_EQ(closeAskedAfterRefusal, 0);
    EXPECT_EQ(windowsAfterRefusal, 2);
    EXPECT_FALSE(quittingAfterRefusal);
    EXPECT_EQ(closed, (std::vector<std::string>{"notice", "main"}));
    EXPECT_TRUE(Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing one window while another of ours is still being prepared (not shown yet, as the main
// window during start-up) does not end the run.
TEST(App, AutoQuitWaitsForAWindowNotShownYet) {
    Application app;
    app.SetAutoQuit(true);
    bool stillRunning = false;
    app.Open = [&] {
        auto* preparing = new Window();
        auto* notice = new Window();
        notice->Show();
        notice->Close();
        QTimer::singleShot(20, [&, preparing] {
            stillRunning = true;
            preparing->Close();  // the last one: the run ends
        });
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(stillRunning);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(App, VersionAndFolders) {
    Application app;
    QCoreApplication::setApplicationVersion("1.2.3");
    EXPECT_EQ(app.ShortVersion(), "1.2.3");
    EXPECT_EQ(app.ExecutableFolder(), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_EQ(app.ResourcesFolder(), app.ExecutableFolder());
}

}  // namespace
