// The program as its own process, the real executable, against the simulated radio on a
// pseudo-terminal: a user inside it (ProcessDriver, preloaded) starts an RTTY transmission or a
// transmit gain run, and the test ends the program the way the system does. A stop signal ends
// the transmission before the program ends, a second signal ends it at once, and a program that
// the toolkit ends through exit() (its display gone) still unkeys the radio.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimAllTopics.h"
#include "Simulator.h"
#include "support/XServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only a bound for a test that fails: every wait below ends on the event it waits for.
constexpr int kLimitMs = 120000;

const std::string kEot(1, '\x04');

bool WaitUntil(const std::function<bool()>& done, int limitMs = kLimitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ProgramProcess : public ::testing::Test {
protected:
    q7sim::Simulator sim;
    std::unique_ptr<q7sim::AllTopics> topics = q7sim::InstallAllTopics(sim);
    QTemporaryDir outputDir;
    pid_t pid = -1;
    int status = 0;

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }

    // The preferences of a user who has accepted the licence, with the simulated radio as the port
    // and the tab that shows at start-up.
    void WritePrefs(int tab) {
        std::string name = sim.SlavePath();
        if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
        const std::string prefs = "First\n1\nPortName\n" + name + "\nTab\n" + std::to_string(tab) +
                                  "\nDataMode\n1\nIdleTimeout\n600000\nmANT\n1\n";
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath("Q7ZovuPrefs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(prefs.data(), qint64(prefs.size()));
    }

    // Starts q7zadovuv with the user inside it doing `drive`, on the given Qt platform.
    void Start(const std::string& drive, const std::string& platform = "offscreen") {
        ASSERT_TRUE(outputDir.isValid());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            for (const char* dropped : {"Q7_SERIAL_PORTS=", "LD_PRELOAD=", "Q7_DRIVE=", "QT_QPA_PLATFORM=",
                                        "ASAN_OPTIONS=", "Q7_TIME_SCALE="})
                if (v.rfind(dropped, 0) == 0) goto next;
            env.push_back(v);
        next:;
        }
        env.push_back("Q7_SERIAL_PORTS=" + sim.SlavePath());
        env.push_back(std::string("LD_PRELOAD=") + Q7_PROCESS_DRIVER);
        env.push_back("Q7_DRIVE=" + drive);
        env.push_back("QT_QPA_PLATFORM=" + platform);
        // The toolkit's objects left at exit() are not what these tests look at.
        env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);

        const std::string out = OutputPath();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string program = Q7_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << "could not start " << program;
    }

    std::string OutputPath() const { return outputDir.filePath("program-output.txt").toStdString(); }
    std::string Output() const {
        QFile f(QString::fromStdString(OutputPath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    // Waits for the program to end; false (and the program killed) when it does not.
    bool WaitForExit() {
        const bool ended = WaitUntil([this] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (ended) pid = -1;
        return ended;
    }

    // The program's exit status, or -1 when it did not end through exit.
    int ExitStatus() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    bool WaitForCommand(const std::string& prefix, size_t from = 0) {
        return sim.WaitForCommand(prefix, kLimitMs, from);
    }

    // The terminal has handed its text to the radio, which transmits it in RTTY.
    void StartRttyTransmission() {
        topics->terminal->SetMode(q7sim::SimTerminal::Mode::RTTY);
        WritePrefs(5);
        if (HasFatalFailure()) return;
        const size_t before = topics->terminal->KyTexts().size();
        Start("terminal");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([&] { return topics->terminal->KyTexts().size() > before; }))
            << "no transmission started; the program said:\n"
            << Output();
        ASSERT_TRUE(topics->terminal->Keyed());
    }

    // The transmit gain run has keyed TUNE.
    void StartTuneKeying() {
        WritePrefs(3);
        if (HasFatalFailure()) return;
        Start("txgain");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([this] { return topics->transmit->Keyed(); }))
            << "TUNE was never keyed; the program said:\n"
            << Output();
    }

    // The radio, once it has sent what it holds, transmits no more.
    void ExpectRttyEnded(size_t from) {
        EXPECT_TRUE(WaitForCommand("KY " + kEot, from)) << "no end of transmission";
        topics->terminal->Drain();
        EXPECT_FALSE(topics->terminal->Keyed());
    }
};

TEST_F(ProgramProcess, AStopSignalEndsTheTransmissionFirst) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + strsignal(sig));
        sim.ClearLogs();
        StartRttyTransmission();
        if (HasFatalFailure()) return;
        const size_t from = sim.Commands().size();
        ASSERT_EQ(::kill(pid, sig), 0);
        ASSERT_TRUE(WaitForExit()) << "the program did not end";
        EXPECT_EQ(ExitStatus(), 128 + sig) << Output();
        ExpectRttyEnded(from);
    }
}

TEST_F(ProgramProcess, AStopSignalDuringTuneLetsTheRadioGoBackToReceive) {
    StartTuneKeying();
    if (HasFatalFailure()) return;
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(WaitForCommand("RX;", from));
    EXPECT_FALSE(topics->transmit->Keyed());
}

// The first signal's quit waits for the run to put the radio back, which it cannot do while the
// radio keeps its replies; the second signal ends the program at once, with its own status.
TEST_F(ProgramProcess, ASecondSignalEndsTheProgramAtOnce) {
    StartTuneKeying();
    if (HasFatalFailure()) return;
    sim.AddFault(q7sim::Fault::Hold());
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // The first signal has reached the program: it let TUNE go at once.
    ASSERT_TRUE(WaitForCommand("RX;", from));
    EXPECT_FALSE(topics->transmit->Keyed());
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGINT) << Output();
}

// Qt ends the program through exit() when its display connection breaks: the last step at exit
// still ends the transmission.
TEST_F(ProgramProcess, ALostDisplayStillEndsTheTransmission) {
    auto xserver = std::make_unique<testsupport::XServer>();
    ASSERT_TRUE(xserver->Start()) << xserver->Error();
    topics->terminal->SetMode(q7sim::SimTerminal::Mode::RTTY);
    WritePrefs(5);
    Start("terminal", "xcb");
    ASSERT_TRUE(WaitUntil([this] { return topics->terminal->KyTexts().size() > 0; }))
        << "no transmission started; the program said:\n"
        << Output();
    const size_t from = sim.Commands().size();
    xserver.reset();  // the display goes away
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << Output();
    ExpectRttyEnded(from);
}

}  // namespace
