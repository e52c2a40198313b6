// On a system with no program to open documents (no desktop, no xdg-open on the path), the three
// ways the user asks the desktop for a file each bring a box on a real X server that says no
// program was found and names the file with its path, so it can be opened by hand: Help > Q7
// Firmware Release Notes, the new-firmware notice's "View Release Notes" and Help > Open Help In
// Browser.
//
// With Q7_SCREENSHOT_DIR set, the screen with each box is saved there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/Globals.h"
#include "platform/Services.h"
#include "support/MainWindowSetup.h"
#include "support/ScreenBoxes.h"
#include "support/WindowSystem.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

using testsupport::ClickIn;
using testsupport::Exposed;
using testsupport::WaitFor;

// Chooses `item` in the menu `menu` of the window's own menu bar with the mouse.
void ChooseFromMenu(platform::Window& w, const char* menu, const char* item) {
    QMenuBar* bar = w.MenuBar();
    ASSERT_TRUE(bar && bar->isVisible());
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menu) title = a;
    ASSERT_TRUE(title && title->menu()) << menu;
    ClickIn(bar, bar->actionGeometry(title).center());
    QMenu* popup = title->menu();
    ASSERT_TRUE(WaitFor([popup] { return Exposed(popup); }));
    QAction* chosen = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == item) chosen = a;
    ASSERT_NE(chosen, nullptr) << item;
    ClickIn(popup, popup->actionGeometry(chosen).center());
}

// Saves the screen once the message box is on it.
class ScreenOfTheBox {
public:
    explicit ScreenOfTheBox(std::string name) : name_(std::move(name)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QMessageBox* box = testsupport::ShownMessageBox();
            if (!box || !Exposed(box)) return;
            timer_.stop();
            testsupport::SaveScreen(name_);
        });
        timer_.start();
    }

private:
    std::string name_;
    QTimer timer_;
};

class DocumentsWithoutAProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(emptyPath.isValid());
        // Nothing the desktop services could hand a file to: no desktop, no browser named, and a
        // path on which no launcher is found.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", emptyPath.path().toLocal8Bit().constData(), 1);
        for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            ::unsetenv(name);
        testsupport::EnsureMainWindow();
        platform::SetMsgBoxHook({});
        main = Window1::Instance();
        main->SetBounds(300, 200, 600, 540);
        main->Show();
        ASSERT_TRUE(WaitFor([this] { return Exposed(main->widget()); }));
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        for (platform::Window* w : platform::Window::AllWindows())
            if (w != main) w->Close();
        WaitFor([] { return platform::Window::AllWindows().size() <= 1; }, 10000);
        Globals::m_FolderPath.clear();
    }

    QTemporaryDir dir, emptyPath;
    std::string savedPath;
    Window1* main = nullptr;
};

TEST_F(DocumentsWithoutAProgram, EachWayOfOpeningAFileSaysNoProgramWasFoundAndWhereTheFileIs) {
    // A folder name with a blank, as the user's own folders have.
    const QString folder = dir.path() + "/Q7 Firmware";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile notes(folder + "/hfwnotes.rtf");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("{\\rtf1 notes}");
    notes.close();
    Globals::m_FolderPath = folder.toStdString() + "/";
    const std::string notesPath = folder.toStdString() + "/hfwnotes.rtf";
    const std::string helpPage =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/Help/Q7Zovu.htm").toStdString();

    struct Case {
        const char* name;
        std::function<void()> ask;  // as the user asks; returns once the box has been answered
        std::string file;           // the file's name, in quotes in the box
        std::string path;           // where it is
    } cases[] = {
        {"release notes from the Help menu",
         [this] { ChooseFromMenu(*main, "Help", "Q7 Firmware Release Notes"); }, "hfwnotes.rtf", notesPath},
        {"release notes from the new-firmware notice",
         [] {
             bool pressed = false;
             QTimer poll;
             poll.setInterval(10);
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 MessageWindow* notice = MessageWindow::Instance();
                 if (pressed || !Exposed(notice->widget())) return;
                 pressed = true;
                 poll.stop();
                 ClickIn(notice->PushButton1->widget());
                 // The notice stays up after the box; the user closes it.
                 EXPECT_FALSE(notice->IsClosed());
                 notice->CloseButton->Push();
             });
             poll.start();
             MessageWindow::Instance()->ShowModal();
             EXPECT_TRUE(pressed);
         },
         "hfwnotes.rtf", notesPath},
        {"help in the browser", [this] { ChooseFromMenu(*main, "Help", "Open Help In Browser"); },
         "Q7Zovu.htm", helpPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        testsupport::BoxWatcher watcher([&] { return !asked; }, 10);
        ScreenOfTheBox screen(std::string("no-program-") + c.name);
        c.ask();
        ASSERT_TRUE(WaitFor([&] { return watcher.pressed || watcher.vanished; }));
        asked = true;
        EXPECT_TRUE(watcher.exposed);
        EXPECT_TRUE(watcher.pressed);
        EXPECT_NE(watcher.text.find("No program was found to open the file \"" + c.file + "\""),
                  std::string::npos)
            << watcher.text;
        EXPECT_NE(watcher.text.find(c.path), std::string::npos) << watcher.text;
    }
}

}  // namespace
