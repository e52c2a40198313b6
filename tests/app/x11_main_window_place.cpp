// The main window's stored place on a real X server with one 1280 x 1024 screen: a place that
// leaves its title bar on no screen (a monitor since unplugged, or far off any edge) opens the
// window at its design place, where its title bar and its menus can be reached; any place that
// shows the title bar, however little of the rest, is kept as stored.
//
// With Q7_SCREENSHOT_DIR set, the screen after each start is saved there.
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <string>

#include "StartupTestSupport.h"
#include "support/WindowSystem.h"

using namespace startup_test;

namespace {

class MainWindowPlace : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(PrefsPath());
        unsetenv("Q7_SERIAL_PORTS");
    }
    void TearDown() override { QFile::remove(PrefsPath()); }
};

// Starts the program with the stored place, shows the main window as the application does, and
// returns its place once the X server shows it.
QPoint StartAt(const std::string& stored, const std::string& screenshot) {
    WriteAcceptedPrefs(stored + "winWIDTH\n600\nwinHEIGHT\n540\n");
    ProgramRun run;
    Window1* w = run.Start();
    if (!w) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    w->Show();
    EXPECT_TRUE(testsupport::WaitFor([w] { return testsupport::Exposed(w->widget()); }));
    testsupport::SaveScreen("main-window-" + screenshot);
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 540);
    return QPoint(w->Left(), w->Top());
}

TEST_F(MainWindowPlace, APlaceThatLeavesTheTitleBarOnNoScreenGivesWayToTheDesignPlace) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 1024));
    const QPoint design = StartAt("", "design");
    ASSERT_TRUE(screen.contains(QRect(design, QSize(600, 540))));

    struct Case {
        const char* name;
        QPoint stored;
        bool kept;
    } cases[] = {
        {"a monitor since unplugged", {4000, 3000}, false},
        {"off the right", {1300, 200}, false},
        {"off the bottom", {200, 1100}, false},
        {"off the left", {-700, 200}, false},
        {"off the top", {200, -600}, false},
        // The window mostly on the screen, but its title bar and its menus above it.
        {"only the title bar above the screen", {200, 5}, false},
        {"too little of the title bar right of the screen", {1250, 200}, false},
        {"half off the left, title bar reachable", {-300, 300}, true},
        {"most of it below and right of the screen, title bar reachable", {1000, 900}, true},
        {"just enough of the title bar to take it", {1240, 200}, true},
        {"all on the screen", {300, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint place = StartAt(
            "winLEFT\n" + std::to_string(c.stored.x()) + "\nwinTOP\n" + std::to_string(c.stored.y()) + "\n",
            c.name);
        EXPECT_EQ(place, c.kept ? c.stored : design);
    }
}

}  // namespace
