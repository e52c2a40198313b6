// Quitting while a firmware download waits for a server that only trickles. However the download
// was started ("Copy New Files from Norvail", the 6-hour timer, ticking "Check Revisions every 6
// hours") and however the program is ended (File > Quit, the main window's close box, a stop
// signal), the quit goes through at once: the transfer ends, its partial file is removed, nothing
// more is asked of the server or shown, and the event loop ends, so nothing of the program is left
// at work once its windows have gone. The same in the program as its own process (its test build,
// with a user inside it, tests/app/ProcessDriver.cpp): File > Quit and a real SIGTERM end it in
// an orderly way, at once. The server would take half an hour to send the file, and the time-out
// is a minute: only the quit can end the download within the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "app/App.h"
#include "app/MenuBar1.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/update/FirmwareDownload.h"
#include "radio/RadioTestSupport.h"
#include "support/Waits.h"
#include "ui/mainwindow/Window1.h"

extern char** environ;

namespace {

using Names = std::vector<std::string>;

// Only a bound for a test that fails: with the quit working the download ends at once.
constexpr int kGiveUpMs = 20'000;

struct Start {
    const char* name;
    std::function<void(Window1&)> start;
};

struct Way {
    const char* name;
    std::function<void(App&, Window1&)> end;
};

// The partial files of downloads under way in `folder`.
Names PartFiles(const std::string& folder) {
    Names parts;
    for (const std::string& name : firmwaretest::FolderNames(folder))
        if (name.rfind(".download-", 0) == 0) parts.push_back(name);
    return parts;
}

TEST(QuitDuringDownload, EndsTheTransferRemovesItsFileAndLetsTheProgramEnd) {
    const Start starts[] = {
        {"Copy New Files from Norvail", [](Window1& w) { w.CopyNewFilesButton->Push(); }},
        {"the 6-hour timer", [](Window1& w) { w.Timer1_Action(); }},
        {"ticking Check Revisions every 6 hours", [](Window1& w) { w.AutoAlertCheck->SetValue(true); }},
    };
    const Way ways[] = {
        {"File > Quit", [](App&, Window1&) { MenuBar1::Item("FileQuit")->action()->trigger(); }},
        {"the main window's close box",
         [](App&, Window1& w) {
             // As the window manager asks: a close event to the window.
             QCloseEvent close;
             QCoreApplication::sendEvent(w.widget()->windowHandle(), &close);
         }},
        {"a stop signal", [](App& app, Window1&) { app.Event_StopSignal(SIGTERM); }},
    };
    for (const Start& start : starts) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(start.name) + ", then " + way.name);
            QTemporaryDir local;
            const std::string folder = local.path().toStdString() + "/";
            testsupport::FtpServer server;
            server.Put("hmcu0460.hex", testsupport::MakeHex(4000));
            server.Put("hdsp0301.hex", testsupport::MakeHex(100));
            ASSERT_TRUE(server.Start({"--trickle", "hmcu0460.hex:1:0.2"}));
            firmwaretest::UseServer(server, 60);

            App app;
            radiotest::EnsureMainWindow();
            app.SetAutoQuit(true);  // as the program's opening does
            Window1* w = Window1::Instance();
            w->Show();
            Globals::mstartup = false;
            Globals::m_FolderPath = folder;
            w->AutoAlertCheck->SetValue(false);
            radiotest::MsgBoxRecorder boxes;

            // The download runs inside the event loop, as a click runs it; the program is ended
            // once the first file trickles into its partial file. The event loop ends once the
            // download's handlers have returned.
            bool ended = false, tooLate = false;
            QTimer::singleShot(0, [&] { start.start(*w); });
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (ended || server.Retrieved().size() != 1 || PartFiles(folder).empty()) return;
                ended = true;
                way.end(app, *w);
                // The closed window goes now, before the download's handlers have returned, as
                // the next turn of their event processing would let it go.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            watch.start();
            // A download the quit did not end is ended here, so that the test can say so.
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, [&] {
                tooLate = true;
                FirmwareDownload::Abort();
                QCoreApplication::exit(1);
            });
            giveUp.start(kGiveUpMs);
            QCoreApplication::exec();
            watch.stop();
            giveUp.stop();

            ASSERT_TRUE(ended) << "the download never got under way";
            EXPECT_FALSE(tooLate) << "the quit left the download running";
            EXPECT_FALSE(FirmwareDownload::Running());
            EXPECT_FALSE(Window1::HasInstance()) << "the quit did not go through";
            EXPECT_EQ(firmwaretest::FolderNames(folder), Names{}) << "a partial or new file was left";
            EXPECT_EQ(server.Retrieved(), QStringList{"hmcu0460.hex"});
            EXPECT_EQ(boxes.Texts(), Names{});
            // What the quit left for the event loop's end runs, and nothing of the download wakes.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(server.Retrieved(), QStringList{"hmcu0460.hex"});
            EXPECT_EQ(firmwaretest::FolderNames(folder), Names{});
        }
    }
}

// ---- The program as its own process ------------------------------------------------------------

using testwait::WaitUntil;

std::string FileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class ProgramQuitDuringDownload : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    pid_t pid = -1;
    int status = 0;

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }

    std::string OutputPath() const { return scratch.filePath("output.txt").toStdString(); }

    static QString PrefsPath() {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        QDir().mkpath(folder);
        return QDir(folder).filePath("Q7ZovuPrefs");
    }

    // Starts the program's test build with the user inside it doing `drive`; a File > Quit is
    // chosen once `endFile` exists. A stop signal's limit of a minute: only an orderly quit ends it
    // sooner.
    void Start(const std::string& drive, const std::string& endFile) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool keep = true;
            for (const char* d : {"LD_PRELOAD=", "Q7_DRIVE=", "Q7_END=", "Q7_END_FILE=", "Q7_STOP_LIMIT_MS=",
                                  "Q7_SERIAL_PORTS=", "QT_QPA_PLATFORM=", "ASAN_OPTIONS="})
                if (v.rfind(d, 0) == 0) keep = false;
            if (keep) env.push_back(v);
        }
        env.push_back(std::string("LD_PRELOAD=") + Q7_PROCESS_DRIVER);
        env.push_back("Q7_DRIVE=" + drive);
        env.push_back("Q7_END=menu");
        env.push_back("Q7_END_FILE=" + endFile);
        env.push_back("Q7_STOP_LIMIT_MS=60000");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
        std::string program = Q7_TEST_BUILD;
        std::vector<char*> args{program.data(), nullptr};
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << "could not start " << program;
    }

    bool Exited(int limitMs) {
        const bool ended = WaitUntil([this] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limitMs);
        if (ended) pid = -1;
        return ended;
    }
};

TEST_F(ProgramQuitDuringDownload, IsGoneAtOnceWithNoPartialFile) {
    struct Case {
        const char* drive;
        bool bySignal;
    } cases[] = {{"download", false}, {"download", true}, {"alert box", false}, {"alert box", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + (c.bySignal ? ", then SIGTERM" : ", then File > Quit"));
        QTemporaryDir local;
        const std::string folder = local.path().toStdString() + "/";
        testsupport::FtpServer server;
        server.Put("hmcu0460.hex", testsupport::MakeHex(4000));
        ASSERT_TRUE(server.Start({"--trickle", "hmcu0460.hex:1:0.2"}));
        const std::string prefs = "First\n1\nFolderPath\n" + folder + "\nFTPHost\n127.0.0.1\nFTPPort\n" +
                                  std::to_string(server.Port()) + "\nFTPTimeout\n60\n";
        {
            QFile f(PrefsPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(prefs.data(), qint64(prefs.size()));
        }
        const std::string endFile = scratch.filePath(QString("end-%1").arg(c.bySignal)).toStdString();
        QFile::remove(QString::fromStdString(endFile));
        Start(c.drive, endFile);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(
            WaitUntil([&] { return server.Retrieved().size() == 1 && !PartFiles(folder).empty(); }, 60'000))
            << "the download never got under way; the program said:\n"
            << FileText(OutputPath());

        if (c.bySignal) {
            ::kill(pid, SIGTERM);
        } else {
            QFile end(QString::fromStdString(endFile));
            ASSERT_TRUE(end.open(QIODevice::WriteOnly));
        }
        // Well before the stop signal's limit, which would say "still running".
        ASSERT_TRUE(Exited(40'000)) << "still running after the quit; it said:\n" << FileText(OutputPath());
        const std::string said = FileText(OutputPath());
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), c.bySignal ? 128 + SIGTERM : 0) << said;
        EXPECT_EQ(said.find("still running"), std::string::npos) << said;
        // The orderly quit's closing wrote the preferences.
        EXPECT_NE(FileText(PrefsPath().toStdString()).find("\nwinLEFT\n"), std::string::npos);
        EXPECT_EQ(firmwaretest::FolderNames(folder), Names{}) << "a partial or new file was left";
        EXPECT_EQ(server.Retrieved(), QStringList{"hmcu0460.hex"});
    }
}

}  // namespace
