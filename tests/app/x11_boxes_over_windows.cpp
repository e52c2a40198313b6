// The program's own boxes on a real X server, with the main window away from the screen's corner:
// the question about a typed firmware folder that does not exist, the notice window, the new
// firmware message, the unsaved-changes question, the text file viewer, the about box and the
// licence it opens each come centred over the main window and owned by it. From inside a modal
// tool window, the question and the notice come over that window.
#include <gtest/gtest.h>

#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

#include "app/AppReporter.h"
#include "calibration/TCXO.h"
#include "platform/Services.h"
#include "radio/Report.h"
#include "support/MainWindowSetup.h"
#include "support/WindowSystem.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/MessageChoice.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/dialogs/RTFDocumentWindow.h"
#include "ui/dialogs/TextFileDisplayWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

using testsupport::Exposed;
using testsupport::WaitFor;

// A box as the X server showed it.
struct Seen {
    bool seen = false;
    QRect frame;
    QWindow* owner = nullptr;
};

// Runs `show` (which may wait in the box's modal loop); once `box` gives a window the X server
// shows, notes where it is (and, with Q7_SCREENSHOT_DIR set, saves the screen as `name`), then
// `answer` closes it.
Seen Watch(const std::string& name, const std::function<platform::Window*()>& box,
           const std::function<void()>& show, const std::function<void(platform::Window&)>& answer) {
    Seen s;
    auto look = [&] {
        platform::Window* w = box();
        if (s.seen || !w || !Exposed(w->widget())) return;
        s.seen = true;
        s.frame = w->widget()->frameGeometry();
        s.owner = w->widget()->windowHandle()->transientParent();
        testsupport::SaveScreen("box-" + name);
        answer(*w);
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, look);
    poll.start();
    show();
    WaitFor([&] { return s.seen; });  // a box that does not wait for its answer
    poll.stop();
    return s;
}

// Centred on `over` and wholly on the screen, and owned by it.
::testing::AssertionResult Over(const Seen& s, platform::Window& over) {
    if (!s.seen) return ::testing::AssertionFailure() << "no box came on screen";
    const QRect window = over.widget()->frameGeometry();
    const QPoint d = s.frame.center() - window.center();
    if (std::abs(d.x()) > 1 || std::abs(d.y()) > 1)
        return ::testing::AssertionFailure()
               << "box centred at " << s.frame.center().x() << "," << s.frame.center().y()
               << ", the window at " << window.center().x() << "," << window.center().y();
    if (!QGuiApplication::primaryScreen()->availableGeometry().contains(s.frame))
        return ::testing::AssertionFailure() << "not all of the box is on the screen";
    if (s.owner != over.widget()->windowHandle())
        return ::testing::AssertionFailure() << "the box stands above another window";
    return ::testing::AssertionSuccess();
}

template <class T>
std::function<platform::Window*()> Open() {
    return [] { return T::HasInstance() && !T::Instance()->IsClosed() ? T::Instance() : nullptr; };
}

class BoxesOverWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testsupport::EnsureMainWindow();
        AppReporter::Install();
        platform::SetMsgBoxHook({});
        main = Window1::Instance();
        main->SetBounds(380, 260, 600, 540);
        main->Show();
        ASSERT_TRUE(WaitFor([this] { return Exposed(main->widget()); }));
    }
    void TearDown() override {
        for (platform::Window* w : platform::Window::AllWindows())
            if (w != main) w->Close();
        WaitFor([] { return platform::Window::AllWindows().size() <= 1; }, 10000);
    }

    QTemporaryDir dir;
    Window1* main = nullptr;
};

TEST_F(BoxesOverWindows, TheFolderQuestionComesOverTheMainWindow) {
    const std::string missing = QDir(dir.path()).filePath("No Such Folder").toStdString();
    const std::string before = Globals::m_FolderPath;
    main->TabPanel1->SetValue(Globals::kTabFirmware);
    main->FolderPath->SetFocus();
    main->FolderPath->SetText(missing);
    const Seen s = Watch(
        "folder question", Open<MyYesWindow>(),
        [&] { QTest::keyClick(main->widget()->windowHandle(), Qt::Key_Return); },
        [](platform::Window& w) { static_cast<MyYesWindow&>(w).CancelButton->Push(); });
    EXPECT_TRUE(Over(s, *main));
    EXPECT_EQ(main->FolderPath->Text(), before);  // Cancel: the folder is not made
    EXPECT_FALSE(QDir(QString::fromStdString(missing)).exists());
}

TEST_F(BoxesOverWindows, TheProgramsOtherBoxesComeOverTheMainWindow) {
    auto closeIt = [](platform::Window& w) { w.Close(); };
    struct Case {
        const char* name;
        std::function<platform::Window*()> box;
        std::function<void()> show;
    } cases[] = {
        {"notice", Open<MyMsgBoxWin>(), [this] { main->MyMsgBox("Cannot create folder!\nInvalid Path!"); }},
        {"new firmware", Open<MessageWindow>(), [] { MessageWindow::Instance()->ShowModal(); }},
        {"unsaved changes", Open<MessageChoice>(), [] { MessageChoice::Instance()->ShowModal(); }},
        {"text file", Open<TextFileDisplayWindow>(), [] { TextFileDisplayWindow::Instance()->ShowModal(); }},
        {"about", Open<AboutWindow>(), [this] { main->_HelpAboutQ7Zovu_Action(); }},
        {"licence", Open<RTFDocumentWindow>(),
         [] {
             Globals::fileToDisplay = "License.rtf";
             RTFDocumentWindow::Instance()->Show();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Over(Watch(c.name, c.box, c.show, closeIt), *main));
    }
}

TEST_F(BoxesOverWindows, FromInsideAModalToolWindowTheBoxesComeOverIt) {
    bool ran = false;
    Seen question, notice;
    QTimer::singleShot(0, [&] {
        TCXO* tool = TCXO::Instance();
        ran = WaitFor([&] { return tool->IsModal() && Exposed(tool->widget()); });
        // Away from the screen's corner, where nothing places it.
        tool->SetLeft(420);
        tool->SetTop(200);
        WaitFor([&] { return tool->widget()->frameGeometry().x() == 420; }, 10000);
        question = Watch(
            "question over a tool window", Open<MyYesWindow>(),
            [] { Report::Question("Do you want to create this folder?", "/x"); },
            [](platform::Window& w) { static_cast<MyYesWindow&>(w).CancelButton->Push(); });
        EXPECT_TRUE(Over(question, *tool));
        notice = Watch(
            "notice over a tool window", Open<MyMsgBoxWin>(), [] { Report::Notice("The Q7 is busy."); },
            [](platform::Window& w) { w.Close(); });
        EXPECT_TRUE(Over(notice, *tool));
        tool->CancelButton->Push();
    });
    main->EnterTCXOBUTTON_Action();
    EXPECT_TRUE(ran);
}

}  // namespace
