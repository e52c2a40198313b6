// Where the platform's boxes come on a real X server: every kind (the message box, the box with
// buttons of its own, the three file dialogs, and a window of the program made a box) stands over
// the window it concerns, centred on it and owned by it, whether that is a document window away
// from the screen's corner or a modal window on top of it; all of it stays on the screen, and a
// box whose window is off the screen comes in the screen's middle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/Services.h"
#include "platform/Window.h"
#include "support/DialogPlacement.h"
#include "support/WindowSystem.h"

namespace {

using namespace platform;
using testsupport::Exposed;
using testsupport::WaitFor;
using testsupport::Caught;
using testsupport::CatchDialog;
using testsupport::CentredOn;
using testsupport::kQtFrameGuess;
using testsupport::Screen;

struct DialogKind {
    const char* name;
    std::function<void(const std::string& folder)> show;
};

const DialogKind kDialogs[] = {
    {"message", [](const std::string&) { MsgBox("The Q7 is not responding."); }},
    {"buttons of its own",
     [](const std::string&) {
         ButtonBox box;
         box.icon = BoxIcon::Caution;
         box.text = "Restore anyway?";
         box.buttons = {"No", "Yes"};
         MsgBoxWithButtons(box);
     }},
    {"open file", [](const std::string& folder) { GetOpenFile("Select Q7Config file", folder); }},
    {"save file", [](const std::string& folder) { GetSaveFile("Save As", folder, "new.Q7Config"); }},
    {"folder", [](const std::string& folder) { SelectFolder("Select", folder); }},
};

class BoxPlacementX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        main = Document("Main", 560, 420, 420, 300);
        main->Show();
        ASSERT_TRUE(WaitFor([this] { return Exposed(main->widget()); }));
    }
    void TearDown() override {
        for (Window* w : Window::AllWindows()) w->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static Window* Document(const std::string& title, int left, int top, int width, int height) {
        auto* w = new Window();
        w->SetTitle(title);
        w->SetBounds(left, top, width, height);
        return w;
    }
    static Window* Box(const std::string& title) {
        Window* w = Document(title, 0, 0, 300, 120);
        w->SetFrame(FrameKind::Modal);
        w->SetShownOverOwner(true);
        return w;
    }
    std::string Folder() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    Window* main = nullptr;
};

TEST_F(BoxPlacementX11, EveryKindOfDialogStandsOverTheWindowItConcerns) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        const Caught c = CatchDialog([&] { kind.show(Folder()); });
        ASSERT_TRUE(c.seen);
        EXPECT_EQ(c.owner, main->widget()->windowHandle());
        EXPECT_TRUE(CentredOn(c.frame, main->widget()->frameGeometry(), kQtFrameGuess));
    }
}

TEST_F(BoxPlacementX11, FromInsideAModalWindowTheBoxStandsOverIt) {
    Window* tool = Document("Tool", 150, 120, 380, 260);
    tool->SetFrame(FrameKind::Modal);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = WaitFor([&] { return Exposed(tool->widget()); });
        for (const DialogKind& kind : kDialogs) {
            SCOPED_TRACE(kind.name);
            const Caught c = CatchDialog([&] { kind.show(Folder()); });
            EXPECT_TRUE(c.seen);
            EXPECT_EQ(c.owner, tool->widget()->windowHandle());
            EXPECT_TRUE(CentredOn(c.frame, tool->widget()->frameGeometry(), kQtFrameGuess));
        }
        Window* notice = Box("Notice");
        notice->Show();
        EXPECT_TRUE(WaitFor([&] { return Exposed(notice->widget()); }));
        EXPECT_EQ(notice->widget()->windowHandle()->transientParent(), tool->widget()->windowHandle());
        EXPECT_TRUE(CentredOn(notice->widget()->frameGeometry(), tool->widget()->frameGeometry()));
        notice->Close();
        tool->Close();
    });
    tool->ShowModal();
    EXPECT_TRUE(ran);
}

// A window of the program made a box comes over its window each time it is shown, and stays where
// it is while it is up.
TEST_F(BoxPlacementX11, AWindowMadeABoxComesOverItsWindowEachTimeItIsShown) {
    Window* box = Box("Question");
    box->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(box->widget()); }));
    EXPECT_EQ(box->widget()->windowHandle()->transientParent(), main->widget()->windowHandle());
    EXPECT_TRUE(CentredOn(box->widget()->frameGeometry(), main->widget()->frameGeometry()));

    // Shown again while it is up: it stays.
    box->SetLeft(box->Left() + 30);
    const QRect moved = box->widget()->frameGeometry();
    box->Show();
    EXPECT_EQ(box->widget()->frameGeometry(), moved);

    // Hidden, its window moved, shown again: over the window where it is now.
    box->Hide();
    main->SetBounds(120, 90, 420, 300);
    ASSERT_TRUE(WaitFor([&] { return main->widget()->frameGeometry().topLeft() == QPoint(120, 90); }, 10000));
    box->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(box->widget()); }));
    EXPECT_TRUE(CentredOn(box->widget()->frameGeometry(), main->widget()->frameGeometry()));
}

// A box shown while another box is the active window concerns that box's window, not the box.
TEST_F(BoxPlacementX11, ABoxOverABoxGoesOverTheWindowBeneathBoth) {
    Window* first = Box("First");
    first->Show();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == first->widget(); }));
    Window* second = Box("Second");
    second->SetBounds(0, 0, 200, 80);
    second->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(second->widget()); }));
    EXPECT_EQ(second->widget()->windowHandle()->transientParent(), main->widget()->windowHandle());
    EXPECT_TRUE(CentredOn(second->widget()->frameGeometry(), main->widget()->frameGeometry()));
}

TEST_F(BoxPlacementX11, AtTheScreensEdgeTheBoxStaysOnTheScreen) {
    const QRect screen = Screen();
    struct Case {
        const char* name;
        QPoint mainAt;
    } cases[] = {
        {"past the bottom right", screen.bottomRight() - QPoint(100, 60)},
        {"past the top left", screen.topLeft() - QPoint(300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->SetBounds(c.mainAt.x(), c.mainAt.y(), 420, 300);
        ASSERT_TRUE(WaitFor([&] { return main->widget()->frameGeometry().topLeft() == c.mainAt; }, 10000));
        Window* box = Box("Edge");
        box->Show();
        ASSERT_TRUE(WaitFor([&] { return Exposed(box->widget()); }));
        EXPECT_TRUE(screen.contains(box->widget()->frameGeometry()));
        EXPECT_TRUE(box->widget()->frameGeometry().intersects(main->widget()->frameGeometry()));
        EXPECT_EQ(box->widget()->windowHandle()->transientParent(), main->widget()->windowHandle());
        box->Close();
        const Caught d = CatchDialog([] { MsgBox("Edge"); });
        ASSERT_TRUE(d.seen);
        EXPECT_TRUE(screen.contains(d.frame));
        EXPECT_TRUE(d.frame.intersects(main->widget()->frameGeometry()));
    }
}

// The main window held below the screen (as during start-up): the box comes in the screen's middle.
TEST_F(BoxPlacementX11, AWindowOffTheScreenLeavesTheBoxInTheScreensMiddle) {
    main->SetTop(10000);
    Window* box = Box("Licence");
    box->Show();
    ASSERT_TRUE(WaitFor([&] { return Exposed(box->widget()); }));
    EXPECT_TRUE(CentredOn(box->widget()->frameGeometry(), Screen()));
    const Caught d = CatchDialog([] { MsgBox("ERROR: File not found! (License.rtf)"); });
    ASSERT_TRUE(d.seen);
    EXPECT_TRUE(CentredOn(d.frame, Screen(), kQtFrameGuess));
}

}  // namespace
