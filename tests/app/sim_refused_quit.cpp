// A quit refused during "Send All Firmware To Q7" leaves nothing to happen later. The quit is
// asked while the send runs, each way a user (or the session) asks it: File > Quit, Ctrl+Q, the
// main window's close box, and a quit request of Qt's own. Each is refused with the busy notice;
// the send goes on to its end. Then the user closes the notice and goes on using the program:
// View > Advanced Mode on, the Command Tester tab (laid out for advanced mode) and back, Trace on
// and off, the about box opened and closed while the main window is minimised, the main window
// back, Advanced Mode off. Through all of it the program keeps running: the main window stays
// open, no quit is under way or waiting (no quit timer, no quit request), and the preferences
// file is never written (the main window never closed).
#include <QCloseEvent>
#include <QFile>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppReporter.h"
#include "app/MenuBar1.h"
#include "firmware/LoaderTestSupport.h"
#include "platform/Timer.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

const std::string kRefused =
    "The Q7 is busy with an operation. Please wait until it has finished before quitting.";

// Counts the quit requests that reach the application object.
class QuitRequestCounter : public QObject {
public:
    QuitRequestCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitRequestCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == QCoreApplication::instance() && e->type() == QEvent::Quit) ++count;
        return false;
    }
};

// The quit timers (waiting for a wizard, retrying a stop signal's quit) belong to the application.
int ActiveApplicationTimers() {
    int n = 0;
    for (QTimer* t : QCoreApplication::instance()->findChildren<QTimer*>())
        if (t->isActive()) ++n;
    return n;
}

std::string PrefsFile() {
    QFile f(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/Q7ZovuPrefs");
    if (!f.open(QIODevice::ReadOnly)) return "(none)";
    return f.readAll().toStdString();
}

void Choose(const char* item) { MenuBar1::Item(item)->action()->trigger(); }

void CloseBox(platform::Window& w) {
    // As the window manager asks: a close event to the window, which the window may refuse.
    QCloseEvent close;
    QCoreApplication::sendEvent(w.widget()->windowHandle(), &close);
}

struct Way {
    const char* name;
    std::function<void(Window1&)> quit;
    bool noticeByCloseBox;
};

class RefusedQuit : public AllFirmwareSimTest {
protected:
    Window1* w = nullptr;

    RefusedQuit() : AllFirmwareSimTest(31) {}

    void SetUp() override {
        radiotest::EnsureMainWindow();
        AllFirmwareSimTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        SetAdvancedMode(false);
        Globals::mstartup = false;
    }
    void TearDown() override {
        SetAdvancedMode(false);
        Globals::m_TraceMode = false;
        MenuBar1::Item("ViewTrace")->SetChecked(false);
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        if (AboutWindow::HasInstance()) AboutWindow::Instance()->Close();
        AllFirmwareSimTest::TearDown();
    }

    void SetAdvancedMode(bool on) {
        Globals::m_AdvancedMode = on;
        MenuBar1::Item("ViewAdvancedMode")->SetChecked(on);
        if (w) w->SetAdvancedControls(on);
    }

    // What a user does once the send is over and the notice is closed, each step from the event
    // loop as a click would run it. Returns the steps after which the program was not as it
    // should be, with what was wrong.
    std::vector<std::string> GoOnUsingIt(App& app, QuitRequestCounter& quits) {
        std::vector<std::string> wrong;
        const std::string prefs = PrefsFile();
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"View > Advanced Mode on", [] { Choose("ViewAdvancedMode"); }},
            {"the Command Tester tab", [this] { w->TabPanel1->SetValue(Globals::kTabCommandTester); }},
            {"the Firmware tab", [this] { w->TabPanel1->SetValue(Globals::kTabFirmware); }},
            {"View > Trace on", [] { Choose("ViewTrace"); }},
            {"View > Trace off", [] { Choose("ViewTrace"); }},
            {"Help > About", [] { Choose("HelpAboutQ7Zovu"); }},
            {"Window > Minimize", [] { Choose("WindowMinimize"); }},
            // A window closing while the main window is minimised is not the last one.
            {"the about box's OK",
             [] {
                 if (AboutWindow::HasInstance()) AboutWindow::Instance()->OKButton->Push();
             }},
            {"the main window back", [this] { w->Restore(); }},
            {"View > Advanced Mode off", [] { Choose("ViewAdvancedMode"); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            // Long enough for any quit timer of the program (they tick every 50 ms) to fire.
            platform::DoEvents(150);
            std::string what;
            if (!Window1::HasInstance() || w->IsClosed()) what += " the main window closed;";
            if (app.Quitting()) what += " quitting;";
            if (quits.count) what += " a quit request came;";
            if (ActiveApplicationTimers()) what += " a quit timer runs;";
            if (PrefsFile() != prefs) what += " the preferences were written;";
            if (!what.empty()) {
                wrong.push_back(std::string("after ") + name + ":" + what);
                break;
            }
        }
        return wrong;
    }
};

TEST_F(RefusedQuit, DuringSendAllFirmwareLeavesNothingToHappenLater) {
    const std::vector<Way> ways = {
        {"File > Quit", [](Window1&) { Choose("FileQuit"); }, false},
        {"Ctrl+Q",
         [](Window1& main) {
             main.Activate();
             QTest::keyClick(main.widget(), Qt::Key_Q, Qt::ControlModifier);
         },
         false},
        {"the main window's close box", [](Window1& main) { CloseBox(main); }, true},
        {"a quit request of Qt's own",
         [](Window1&) {
             QEvent request(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
         },
         true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        App app;
        app.SetAutoQuit(true);  // as the main window's opening sets it
        w->Show();
        QuitRequestCounter quits;
        bool asked = false;
        std::string notice;
        platform::Timer during;
        during.SetPeriod(5);
        during.Action = [&] {
            if (asked || !w->m_FirmwareSendRunning || !ProgressWin::HasInstance()) return;
            asked = true;
            way.quit(*w);
            for (int i = 0; i < 3; ++i) platform::DoEvents(0);
            notice = radiotest::MessageWindowText();
            quits.count = 0;  // the request a row makes itself
        };
        during.SetMode(platform::Timer::ModeMultiple);
        std::vector<std::string> wrong;
        bool openAfterSend = false, quittingAfterSend = true;
        int timersAfterSend = -1;
        app.Open = [&] {
            OlderRadio();
            w->CheckQ7Revisions();
            w->Checklocalfiles();
            w->SendQ7Button->Push();
            during.SetMode(platform::Timer::ModeOff);
            platform::DoEvents(150);
            openAfterSend = Window1::HasInstance() && !w->IsClosed();
            quittingAfterSend = app.Quitting();
            timersAfterSend = ActiveApplicationTimers();
            if (!openAfterSend) return;
            if (MyMsgBoxWin::HasInstance()) {
                if (way.noticeByCloseBox)
                    CloseBox(*MyMsgBoxWin::Instance());
                else
                    MyMsgBoxWin::Instance()->OKButton->Push();
            }
            wrong = GoOnUsingIt(app, quits);
            QCoreApplication::exit(7);  // still running: the test ends the run itself
        };
        EXPECT_EQ(app.Run(), 7) << "the program ended by itself";
        EXPECT_TRUE(asked);
        EXPECT_EQ(notice, kRefused);
        EXPECT_TRUE(openAfterSend);
        EXPECT_FALSE(quittingAfterSend);
        EXPECT_EQ(timersAfterSend, 0);
        EXPECT_EQ(wrong, std::vector<std::string>{});
        EXPECT_FALSE(MyMsgBoxWin::HasInstance());
        EXPECT_EQ(w->MCUinstalledText->Text(), "04.60") << "the send did not end as it should";
        if (HasFailure()) break;
    }
}

}  // namespace
