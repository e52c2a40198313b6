// The program as its own process, the real executable, against the simulated radio on a
// pseudo-terminal: a user inside it (ProcessDriver, preloaded) starts an RTTY or PSK31
// transmission, a transmit gain run or a firmware send, and the test ends the program the way the
// system does: a stop signal, two at once (a logout), a display that goes away. However it ends,
// the radio ends unkeyed and told to stop sending text by itself; an orderly quit is told from the
// limit by what only it does (the preferences written, the wizard's restore). The tests run the
// program's test build, which takes its test settings (the limit, the time scale) from the
// environment; the program itself takes none. Whatever ends the program, nothing reaches the
// radio after its last steps, and an end of transmission goes out once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "SimAllTopics.h"
#include "Simulator.h"
#include "firmware/LoaderTestSupport.h"
#include "support/Waits.h"
#include "support/XServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only a bound for a test that fails: every wait below ends on the event it waits for.
constexpr int kLimitMs = 120000;

// The program's limit after a stop signal in these tests: long enough that a busy machine's
// slowness never cuts an orderly quit short, so an orderly quit is the only way it ends in time.
constexpr int kLongStopLimitMs = 60000;

const std::string kEot(1, '\x04');

bool WaitUntil(const std::function<bool()>& done, int limitMs = kLimitMs) {
    return testwait::WaitUntil(done, limitMs);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Starts `argv[0]` with this environment, its standard output going to `outPath`, and its standard
// error too unless `errFd` gives another.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& outPath,
            int errFd = -1) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errFd >= 0 ? errFd : 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// This process's environment without the variables that start with one of `dropped`.
std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> dropped) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool keep = true;
        for (const char* d : dropped)
            if (v.rfind(d, 0) == 0) keep = false;
        if (keep) env.push_back(v);
    }
    return env;
}

std::string FileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// A pipe nobody reads, full to the last byte, as a standard error can be (a terminal stopped with
// Ctrl+S, a launcher that does not read what it collects): a write to it waits for good, since the
// writer's side is not set non-blocking. The read end stays open, so a write neither fails nor
// gets SIGPIPE.
class FullPipe {
public:
    FullPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        read_ = fds[0];
        write_ = fds[1];
        // Filled through the test's own side, non-blocking only while it is filled: the writer's
        // side is the same open file, so it must be blocking again when the program gets it.
        const int flags = ::fcntl(write_, F_GETFL);
        ::fcntl(write_, F_SETFL, flags | O_NONBLOCK);
        const std::string filler(65536, '.');
        for (size_t piece : {size_t(65536), size_t(4096), size_t(1)})
            while (::write(write_, filler.data(), piece) > 0) {
            }
        full_ = errno == EAGAIN;
        ::fcntl(write_, F_SETFL, flags);
    }
    ~FullPipe() {
        CloseWriteEnd();
        if (read_ >= 0) ::close(read_);
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    bool Full() const { return full_; }
    int WriteEnd() const { return write_; }
    // Once the program has its own: the program's is then the only writer.
    void CloseWriteEnd() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }

private:
    int read_ = -1;
    int write_ = -1;
    bool full_ = false;
};

// Everything written to the simulated radio's line so far has been taken off it: a fence written
// behind it has come through. What the radio answered, to the fence and to a program that has
// ended without reading it, is taken back off the line, so the next program opening it finds
// nothing there. (The line's other writer, the program, has ended.)
bool LineTaken(q7sim::Simulator& sim, const std::string& fence) {
    const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t from = sim.Commands().size();
    const bool taken = ::write(fd, fence.data(), fence.size()) == ssize_t(fence.size()) &&
                       sim.WaitForCommand(fence, kLimitMs, from) && WaitUntil([&] {
                           ::tcflush(fd, TCIFLUSH);
                           return sim.WaitUntilSent(5);
                       });
    ::tcflush(fd, TCIFLUSH);
    ::close(fd);
    return taken;
}

// What the program wrote to the radio, up to the fence.
std::string BeforeFence(const std::string& bytes, const std::string& fence) {
    return bytes.substr(0, bytes.find(fence));
}

// The settings a transmit gain run keeps and gives back (not the text-to-terminal output and the
// second display, which it switches off for good).
std::string KeptSettings(const q7sim::SimTransmit::Settings& s) {
    std::string t = "FA" + std::to_string(s.frequency) + " PC" + std::to_string(s.power) + " AN" +
                    std::to_string(s.antenna) + " RT" + std::to_string(s.rit) + " XT" +
                    std::to_string(s.xit) + " J5" + std::to_string(s.j5) + " AI" +
                    std::to_string(s.autoInfo) + " Q7" + std::to_string(s.q7) + (s.keyed ? " keyed" : "") +
                    " menu " + std::to_string(s.menu);
    for (const auto& [entry, value] : s.menuValues)
        t += " MN" + std::to_string(entry) + "=" + std::to_string(value);
    return t;
}

class ProgramProcess : public ::testing::Test {
protected:
    q7sim::Simulator sim;
    std::unique_ptr<q7sim::AllTopics> topics = q7sim::InstallAllTopics(sim);
    QTemporaryDir outputDir;
    pid_t pid = -1;
    int status = 0;
    // When set, the user inside the program keeps its main thread busy once this file appears.
    std::string stallFile;
    // When set, the program's drains never return once this file appears.
    std::string noDrainFile;
    // The executable started: the test build, unless a test runs the program itself.
    std::string program = Q7_TEST_BUILD;
    // More of the program's environment.
    std::vector<std::string> moreEnv;
    // When set, the program's standard error is a full pipe that nobody reads; its standard
    // output (the user inside it writes there) still goes to the output file.
    bool stderrFull = false;
    std::unique_ptr<FullPipe> fullPipe;

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }

    static QString PrefsPath() {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        QDir().mkpath(folder);
        return QDir(folder).filePath("Q7ZovuPrefs");
    }

    // The preferences of a user who has accepted the licence, with the simulated radio as the port
    // and the tab and terminal mode (RTTY unless given) that show at start-up. Only the program's
    // own closing writes the window's place. `more`: further key and value lines.
    void WritePrefs(int tab, int dataMode = 1, const std::string& more = {}) {
        std::string name = sim.SlavePath();
        if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
        const std::string prefs = "First\n1\nPortName\n" + name + "\nTab\n" + std::to_string(tab) +
                                  "\nDataMode\n" + std::to_string(dataMode) +
                                  "\nIdleTimeout\n600000\nmANT\n1\n" + more;
        QFile f(PrefsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(prefs.data(), qint64(prefs.size()));
    }

    // The program's closing wrote its preferences: the orderly quit, which the limit never makes.
    static bool PrefsWritten() {
        QFile f(PrefsPath());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\nwinLEFT\n");
    }

    // Starts the program with the user inside it doing `drive`, on the given Qt platform, with
    // the given limit after a stop signal.
    void Start(const std::string& drive, const std::string& platform = "offscreen",
               int stopLimitMs = kLongStopLimitMs) {
        ASSERT_TRUE(outputDir.isValid());
        std::vector<std::string> env = EnvironmentWithout(
            {"Q7_SERIAL_PORTS=", "LD_PRELOAD=", "Q7_DRIVE=", "QT_QPA_PLATFORM=", "ASAN_OPTIONS=",
             "Q7_TIME_SCALE=", "Q7_STOP_LIMIT_MS=", "Q7_STALL_FILE=", "Q7_NO_DRAIN_FILE=", "Q7_CLOSE_WAITS=",
             "Q7_AFTER_LOOP=", "Q7_END_FILE=", "Q7_END="});
        env.push_back("Q7_SERIAL_PORTS=" + sim.SlavePath());
        env.push_back(std::string("LD_PRELOAD=") + Q7_PROCESS_DRIVER);
        env.push_back("Q7_DRIVE=" + drive);
        env.push_back("QT_QPA_PLATFORM=" + platform);
        env.push_back("Q7_STOP_LIMIT_MS=" + std::to_string(stopLimitMs));
        if (!stallFile.empty()) env.push_back("Q7_STALL_FILE=" + stallFile);
        if (!noDrainFile.empty()) env.push_back("Q7_NO_DRAIN_FILE=" + noDrainFile);
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        // The toolkit's objects left at exit() are not what these tests look at; every other
        // finding is written to the program's output (or, when its standard error is full, to
        // files beside it), which ExpectNoFindings reads.
        env.push_back(std::string("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0") +
                      (stderrFull ? ":log_path=" + outputDir.filePath("asan").toStdString() : ""));
        int errFd = -1;
        if (stderrFull) {
            fullPipe = std::make_unique<FullPipe>();
            ASSERT_TRUE(fullPipe->Full()) << strerror(errno);
            errFd = fullPipe->WriteEnd();
        }
        pid = Spawn({program}, env, OutputPath(), errFd);
        if (fullPipe) fullPipe->CloseWriteEnd();
        ASSERT_GT(pid, 0) << "could not start " << program;
    }

    std::string OutputPath() const { return outputDir.filePath("program-output.txt").toStdString(); }
    std::string Output() const { return FileText(OutputPath()); }

    // Waits for the program to end; false (and the program killed) when it does not.
    bool WaitForExit() {
        const bool ended = WaitUntil([this] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (ended) pid = -1;
        return ended;
    }

    static void Touch(const std::string& path) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // From now on the program's main thread does nothing more: a stop signal's hand-over to the
    // event loop is never taken.
    void StallTheMainThread() {
        Touch(stallFile);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([this] { return Contains(Output(), "driver: stalled"); })) << Output();
    }

    // The port stops as a USB adapter that stopped taking bytes does: the radio reads nothing
    // more, the line is full, so a write waits in vain, and no drain returns.
    void StopTheLine() {
        sim.SetReading(false);
        const int fd = ::open(sim.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Until it takes nothing more, in ever smaller pieces, and again after the system has had
        // a moment to move what it took on to the reading side's own buffer.
        const std::string filler(4096, ' ');
        for (bool took = true; took;) {
            took = false;
            for (size_t piece : {4096, 256, 16, 1})
                while (::write(fd, filler.data(), piece) > 0) took = true;
            ASSERT_EQ(errno, EAGAIN) << strerror(errno);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::close(fd);
        Touch(noDrainFile);
    }

    // The program's exit status, or -1 when it did not end through exit.
    int ExitStatus() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    // What the limit says when it ends the program.
    bool EndedByTheLimit() const { return Contains(Output(), "still running"); }

    void ExpectNoFindings() const {
        std::string out = Output();
        for (const QString& report : QDir(outputDir.path()).entryList({"asan*"}, QDir::Files))
            out += FileText(outputDir.filePath(report).toStdString());
        for (const char* finding : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
            EXPECT_FALSE(Contains(out, finding)) << out;
    }

    bool WaitForCommand(const std::string& prefix, size_t from = 0) {
        return sim.WaitForCommand(prefix, kLimitMs, from);
    }

    // The terminal has handed its text to the radio, which transmits it in this mode. With
    // `begunInCw` the transmission began in CW and its mode button was then changed to this mode,
    // with text after the change.
    void StartTransmission(q7sim::SimTerminal::Mode mode, int stopLimitMs = kLongStopLimitMs,
                           bool begunInCw = false, const std::string& platform = "offscreen") {
        topics->terminal->SetMode(mode);
        WritePrefs(5, begunInCw ? 0 : 1);
        if (HasFatalFailure()) return;
        const size_t before = topics->terminal->KyTexts().size();
        const size_t texts = begunInCw ? 2 : 1;
        Start(!begunInCw                               ? "terminal"
              : mode == q7sim::SimTerminal::Mode::RTTY ? "terminal then RTTY"
                                                       : "terminal then PSK 31",
              platform, stopLimitMs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([&] { return topics->terminal->KyTexts().size() >= before + texts; }))
            << "no transmission started; the program said:\n"
            << Output();
        // The button was changed once "ab" had gone out.
        if (begunInCw) {
            ASSERT_EQ(topics->terminal->KyTexts()[before], "ab");
        }
        ASSERT_TRUE(topics->terminal->Keyed());
    }

    // The transmit gain run has keyed TUNE.
    void StartTuneKeying(int stopLimitMs = kLongStopLimitMs) {
        WritePrefs(3);
        if (HasFatalFailure()) return;
        Start("txgain", "offscreen", stopLimitMs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([this] { return topics->transmit->Keyed(); }))
            << "TUNE was never keyed; the program said:\n"
            << Output();
    }

    // The radio, once it has sent what it holds, transmits no more, and sends no text by itself;
    // it was told the end of transmission once. The program has ended.
    void ExpectTransmissionEnded(size_t from) {
        EXPECT_TRUE(WaitForCommand("KY " + kEot, from)) << "no end of transmission";
        ASSERT_TRUE(LineTaken(sim, "ZZ;"));
        const std::vector<std::string> commands = sim.Commands();
        EXPECT_EQ(std::count(commands.begin() + std::ptrdiff_t(std::min(from, commands.size())),
                             commands.end(), "KY " + kEot + ";"),
                  1)
            << "the end of transmission did not go out once";
        topics->terminal->Drain();
        EXPECT_FALSE(topics->terminal->Keyed());
        EXPECT_EQ(sim.TextToTerminal(), 0) << "the radio still sends its decoded text by itself";
    }
};

TEST_F(ProgramProcess, AStopSignalEndsTheTransmissionFirstThenQuits) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + strsignal(sig));
        sim.ClearLogs();
        StartTransmission(q7sim::SimTerminal::Mode::RTTY);
        if (HasFatalFailure()) return;
        const size_t from = sim.Commands().size();
        ASSERT_EQ(::kill(pid, sig), 0);
        ASSERT_TRUE(WaitForExit()) << "the program did not end";
        EXPECT_EQ(ExitStatus(), 128 + sig) << Output();
        EXPECT_TRUE(PrefsWritten()) << "not the program's own quit:\n" << Output();
        EXPECT_FALSE(EndedByTheLimit()) << Output();
        ExpectTransmissionEnded(from);
        ExpectNoFindings();
    }
}

TEST_F(ProgramProcess, AStopSignalDuringTuneLetsTheRadioGoAndPutsItBack) {
    const q7sim::SimTransmit::Settings before = topics->transmit->Snapshot();
    StartTuneKeying();
    if (HasFatalFailure()) return;
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(WaitForCommand("RX;", from));
    EXPECT_FALSE(topics->transmit->Keyed());
    // The wizard's restore, which the limit never waits for, has put every setting back.
    EXPECT_EQ(KeptSettings(topics->transmit->Snapshot()), KeptSettings(before)) << "not put back";
    EXPECT_TRUE(PrefsWritten()) << Output();
    EXPECT_FALSE(EndedByTheLimit()) << Output();
    ExpectNoFindings();
}

// Two signals at once, as a logout or a closed terminal window sends them: the second may end the
// program before its own quit, but never before the radio has been told its last steps. With the
// main thread busy (a long exchange, say) the first signal's quit never runs: the second signal's
// last steps alone must leave the radio unkeyed, also when standard error is a pipe nobody reads
// (the lines about the end are then lost, never waited for).
struct TwoSignals {
    const char* name;
    enum { Rtty, Psk31, CwThenRtty, CwThenPsk31, Tune } what;
    int mcuRevision;
    int first, second;
};

void PrintTo(const TwoSignals& t, std::ostream* os) { *os << t.name; }

using TwoSignalsRow = std::tuple<TwoSignals, bool /* main thread busy */, bool /* standard error full */>;

class ProgramProcessTwoSignals : public ProgramProcess,
                                 public ::testing::WithParamInterface<TwoSignalsRow> {};

TEST_P(ProgramProcessTwoSignals, TheRadioEndsUnkeyed) {
    const auto& [t, mainThreadBusy, errorFull] = GetParam();
    stderrFull = errorFull;
    if (mainThreadBusy) stallFile = outputDir.filePath("stall").toStdString();
    sim.SetRevision('M', t.mcuRevision);
    if (t.what == TwoSignals::Tune)
        StartTuneKeying();
    else
        StartTransmission(
            t.what == TwoSignals::Rtty || t.what == TwoSignals::CwThenRtty ? q7sim::SimTerminal::Mode::RTTY
                                                                           : q7sim::SimTerminal::Mode::PSK31,
            kLongStopLimitMs, t.what == TwoSignals::CwThenRtty || t.what == TwoSignals::CwThenPsk31);
    if (HasFatalFailure()) return;
    if (mainThreadBusy) StallTheMainThread();
    if (HasFatalFailure()) return;
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, t.first), 0);
    ASSERT_EQ(::kill(pid, t.second), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    // Ended by the second signal, or by its own quit should that have been quicker; never by
    // the limit. (Two signals pending at once reach the program in the system's order, not in
    // the order they were sent.)
    EXPECT_TRUE(ExitStatus() == 128 + t.second || ExitStatus() == 128 + t.first) << ExitStatus() << Output();
    if (mainThreadBusy && !stderrFull) {
        EXPECT_TRUE(Contains(Output(), "the radio's last steps are written")) << Output();
    }
    EXPECT_FALSE(EndedByTheLimit()) << Output();
    if (t.what == TwoSignals::Tune) {
        EXPECT_TRUE(WaitForCommand("RX;", from));
        EXPECT_FALSE(topics->transmit->Keyed());
    } else {
        ExpectTransmissionEnded(from);
    }
    ExpectNoFindings();
}

const TwoSignals kTwoSignals[] = {
    {"RttyBelow389_TermThenHup", TwoSignals::Rtty, 388, SIGTERM, SIGHUP},
    {"RttyBelow389_HupThenTerm", TwoSignals::Rtty, 388, SIGHUP, SIGTERM},
    {"Rtty452_TermThenHup", TwoSignals::Rtty, 452, SIGTERM, SIGHUP},
    {"Rtty452_HupThenTerm", TwoSignals::Rtty, 452, SIGHUP, SIGTERM},
    {"Psk31Below389_TermThenHup", TwoSignals::Psk31, 380, SIGTERM, SIGHUP},
    {"Psk31Below389_HupThenTerm", TwoSignals::Psk31, 380, SIGHUP, SIGTERM},
    {"Psk31At389_TermThenHup", TwoSignals::Psk31, 389, SIGTERM, SIGHUP},
    {"Psk31At389_HupThenTerm", TwoSignals::Psk31, 389, SIGHUP, SIGTERM},
    {"CwThenRtty452_TermThenHup", TwoSignals::CwThenRtty, 452, SIGTERM, SIGHUP},
    {"CwThenPsk31Below389_HupThenTerm", TwoSignals::CwThenPsk31, 380, SIGHUP, SIGTERM},
    {"Tune_TermThenHup", TwoSignals::Tune, 452, SIGTERM, SIGHUP},
    {"Tune_HupThenTerm", TwoSignals::Tune, 452, SIGHUP, SIGTERM},
};

std::string NameOf(const ::testing::TestParamInfo<TwoSignalsRow>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_MainThreadBusy" : "") +
           (std::get<2>(info.param) ? "_StderrFull" : "");
}

INSTANTIATE_TEST_SUITE_P(Logout, ProgramProcessTwoSignals,
                         ::testing::Combine(::testing::ValuesIn(kTwoSignals), ::testing::Bool(),
                                            ::testing::Values(false)),
                         NameOf);
// Standard error full: with the main thread busy only the second signal's last steps can end the
// transmission, and they must not wait behind a line about the end.
INSTANTIATE_TEST_SUITE_P(LogoutStderrFull, ProgramProcessTwoSignals,
                         ::testing::Combine(::testing::ValuesIn(kTwoSignals), ::testing::Values(true),
                                            ::testing::Values(true)),
                         NameOf);

// The first signal's quit waits for the run to put the radio back, which it cannot do while the
// radio keeps its replies; a second signal ends the program, with its own status, once the
// radio's last step has gone out again.
TEST_F(ProgramProcess, ASecondSignalEndsTheProgramAtOnce) {
    StartTuneKeying();
    if (HasFatalFailure()) return;
    sim.AddFault(q7sim::Fault::Hold());
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // The first signal has reached the program: it let TUNE go at once.
    ASSERT_TRUE(WaitForCommand("RX;", from));
    EXPECT_FALSE(topics->transmit->Keyed());
    const size_t beforeSecond = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGINT) << Output();
    EXPECT_TRUE(Contains(Output(), "SIGINT after SIGTERM")) << Output();
    EXPECT_TRUE(WaitForCommand("RX;", beforeSecond)) << "the second signal did not write the last step";
    ExpectNoFindings();
}

// A quit refused while the start-up's radio check holds the link is made once the check has let
// go: the program ends by its own quit, its preferences written, long before the limit.
TEST_F(ProgramProcess, AStopSignalDuringTheStartupCheckQuitsOnceTheCheckIsDone) {
    WritePrefs(0);
    sim.AddFault(q7sim::Fault::Hold("RVM"));
    Start("none");
    ASSERT_TRUE(WaitForCommand("RVM;")) << Output();
    ASSERT_TRUE(sim.HoldsReplies());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Time for the signal to be queued on the event loop, which the check runs once it has its
    // reply; a late queueing only lets this test pass without the retry it guards.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.ClearFaults();
    sim.ReleaseHeld();
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(PrefsWritten()) << "the quit was not made once the check was done:\n" << Output();
    EXPECT_FALSE(EndedByTheLimit()) << Output();
    ExpectNoFindings();
}

// The limit itself: a run that cannot put the radio back (the radio keeps every reply) never
// lets the link go; at the limit the radio's last step goes out once more and the program ends,
// without its own closing.
TEST_F(ProgramProcess, TheLimitEndsAnOperationThatNeverLetsTheRadioGo) {
    StartTuneKeying(1500);
    if (HasFatalFailure()) return;
    sim.AddFault(q7sim::Fault::Hold());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(Contains(Output(), "still running 1.5 s after SIGTERM")) << Output();
    EXPECT_FALSE(PrefsWritten());
    const std::vector<std::string> commands = sim.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "RX;") << "the limit's last step is not the last word to the radio";
    EXPECT_FALSE(topics->transmit->Keyed());
    ExpectNoFindings();
}

// A firmware send holds the radio until it is done, so the limit ends it; the cause goes on
// record in the session's log (and the activity log while the program still shows it).
TEST_F(ProgramProcess, AStopSignalDuringAFirmwareSendPutsItsCauseOnRecord) {
    using namespace loadertest;
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath("Norvail/Q7 Firmware");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto write = [&folder](const char* name, const std::string& text) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
    };
    write("hmcu0460.hex", McuHex(McuImage(64, 21)));
    write("hfpf0130.hex", MakeFpf(24, 22).text);
    write("tboot0102.hex", DataHex(hexfiles::Pattern(96 * 3 + 17, 23)));
    write("hdsp0310.hex", DataHex(hexfiles::Pattern(700, 24)));
    write("haux0310.hex", DataHex(hexfiles::Pattern(500, 25)));
    write("dtbl0138.hex", DataHex(hexfiles::Pattern(300, 26)));
    write("Q7VuridudVersionInfo.txt", "OSX_M=0.9;\n");
    sim.SetRevision('M', 452);
    WritePrefs(1);
    if (HasFatalFailure()) return;
    Start("firmware", "offscreen", 1500);
    if (HasFatalFailure()) return;
    // The MCU load has begun; then the radio falls silent, and the load waits for it.
    ASSERT_TRUE(WaitUntil([this] { return sim.Mode() == q7sim::FirmwareMode::BootLoader; })) << Output();
    sim.SetSilentAfter(0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    const std::string out = Output();
    EXPECT_TRUE(Contains(out, "Stop signal SIGTERM: the program ends when the firmware send has ended"))
        << out;
    EXPECT_TRUE(Contains(out, "still running 1.5 s after SIGTERM")) << out;
    EXPECT_FALSE(PrefsWritten());
    ExpectNoFindings();
}

// Signals in the program's last moments, while its quit ends the event loop and lets the radio
// go: the program ends cleanly every time, whatever moment they come.
TEST_F(ProgramProcess, SignalsWhileTheProgramEndsAreHarmless) {
    WritePrefs(0);
    for (int delayMs : {0, 5, 10, 20, 30, 50, 80, 120}) {
        SCOPED_TRACE("signals " + std::to_string(delayMs) + " ms into the quit");
        Start("quit");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([this] { return Contains(Output(), "driver: quitting"); })) << Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGHUP);
        ASSERT_TRUE(WaitForExit()) << "the program did not end";
        if (WIFSIGNALED(status)) {
            // Once it has let the radio go, the program leaves the stop signals to the system.
            EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP)
                << strsignal(WTERMSIG(status));
        } else {
            const int code = ExitStatus();
            EXPECT_TRUE(code == 0 || code == 128 + SIGTERM || code == 128 + SIGHUP) << code << Output();
        }
        EXPECT_FALSE(EndedByTheLimit()) << Output();
        ExpectNoFindings();
    }
}

// Qt ends the program through exit() when its display connection breaks: the last steps at exit
// still end the transmission.
TEST_F(ProgramProcess, ALostDisplayStillEndsTheTransmission) {
    auto xserver = std::make_unique<testsupport::XServer>();
    ASSERT_TRUE(xserver->Start()) << xserver->Error();
    topics->terminal->SetMode(q7sim::SimTerminal::Mode::RTTY);
    sim.SetRevision('M', 388);
    WritePrefs(5);
    Start("terminal", "xcb");
    ASSERT_TRUE(WaitUntil([this] { return topics->terminal->KyTexts().size() > 0; }))
        << "no transmission started; the program said:\n"
        << Output();
    const size_t from = sim.Commands().size();
    xserver.reset();  // the display goes away
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << Output();
    ExpectTransmissionEnded(from);
}

// Started with a file-size limit (ulimit -f) that a configuration file passes: the save over an
// earlier file is told in its box, the earlier file stays as it was and no temporary file is left
// beside it; the program goes on (the system would end it with SIGXFSZ) and still quits as it
// should, its smaller preferences written.
TEST_F(ProgramProcess, ASaveOverTheFileSizeLimitIsToldAndKeepsTheEarlierFile) {
    auto xserver = std::make_unique<testsupport::XServer>();
    ASSERT_TRUE(xserver->Start()) << xserver->Error();
    const QString folder = outputDir.filePath("configurations");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string earlier = "*Q7 Configuration saved on 2015/01/01 at 00:00:00\r\nMEM 000.000 = 001\r\n";
    {
        QFile f(QDir(folder).filePath("keep.Q7Config"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier.data(), qint64(earlier.size()));
    }
    sim.SetRevision('M', 452);
    WritePrefs(2, 1, "ConfigFolderPath\n" + folder.toStdString() + "/\n");
    if (HasFatalFailure()) return;
    moreEnv = {"Q7_SAVE_NAME=keep"};
    Start("save config", "xcb");
    if (HasFatalFailure()) return;
    // Far above what the program writes besides (its output, its preferences), far below the
    // configuration file (about 20 KB).
    const rlimit limit{8192, 8192};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0) << strerror(errno);
    ASSERT_TRUE(WaitUntil([this] {
        return Contains(Output(), "driver: done") || ::waitpid(pid, &status, WNOHANG) == pid;
    })) << Output();
    ASSERT_TRUE(Contains(Output(), "driver: done"))
        << (WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status)) + "\n" : "")
        << Output();
    EXPECT_TRUE(
        Contains(Output(),
                 "driver: box: The configuration file could not be written. | File too large. |  | The "
                 "configuration was not saved."))
        << Output();
    EXPECT_EQ(FileText(QDir(folder).filePath("keep.Q7Config").toStdString()), earlier);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"keep.Q7Config"});
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << Output();
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(PrefsWritten()) << Output();
    ExpectNoFindings();
}

// Standard error names what ended the program (one of `causes`), then what became of the radio's
// last steps.
void ExpectCauseThenOutcome(const std::string& out, std::initializer_list<const char*> causes,
                            const std::string& outcome) {
    size_t cause = std::string::npos;
    for (const char* c : causes) cause = std::min(cause, out.find(c));
    EXPECT_NE(cause, std::string::npos) << "the cause is not named:\n" << out;
    const size_t told = out.find(outcome);
    EXPECT_NE(told, std::string::npos) << "the outcome is not told:\n" << out;
    if (cause != std::string::npos && told != std::string::npos) {
        EXPECT_LT(cause, told) << "the outcome before the cause:\n" << out;
    }
}

// A port that never drains (a USB adapter that stopped taking bytes: the radio reads nothing, the
// line is full, no drain returns) holds whatever writes to it, the program's own quit or its last
// steps. The limit still ends the program, shortly after it is over, and says so.
struct NeverDrains {
    const char* name;
    enum { Rtty, Tune } what;
    bool mainThreadBusy;
    bool secondSignal;  // SIGHUP right after SIGTERM: the last steps go out at once, in vain
};

void PrintTo(const NeverDrains& t, std::ostream* os) { *os << t.name; }

class ProgramProcessNeverDrains : public ProgramProcess, public ::testing::WithParamInterface<NeverDrains> {};

TEST_P(ProgramProcessNeverDrains, TheLimitStillEndsTheProgram) {
    const NeverDrains& t = GetParam();
    constexpr int kShortLimitMs = 1500;
    noDrainFile = outputDir.filePath("no-drain").toStdString();
    if (t.mainThreadBusy) stallFile = outputDir.filePath("stall").toStdString();
    sim.SetRevision('M', 452);
    if (t.what == NeverDrains::Tune)
        StartTuneKeying(kShortLimitMs);
    else
        StartTransmission(q7sim::SimTerminal::Mode::RTTY, kShortLimitMs);
    if (HasFatalFailure()) return;
    if (t.mainThreadBusy) StallTheMainThread();
    if (HasFatalFailure()) return;
    StopTheLine();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    if (t.secondSignal) {
        ASSERT_EQ(::kill(pid, SIGHUP), 0);
    }
    ASSERT_TRUE(WaitForExit()) << "the program did not end:\n" << Output();
    EXPECT_TRUE(ExitStatus() == 128 + SIGTERM || (t.secondSignal && ExitStatus() == 128 + SIGHUP))
        << ExitStatus() << Output();
    if (t.secondSignal)
        ExpectCauseThenOutcome(Output(),
                               {"q7zadovuv: SIGHUP after SIGTERM", "q7zadovuv: SIGTERM after SIGHUP"},
                               "q7zadovuv: the radio's last steps could not be written");
    else
        ExpectCauseThenOutcome(Output(),
                               {"q7zadovuv: still running 1.5 s after SIGTERM", "q7zadovuv: SIGTERM:"},
                               "q7zadovuv: the radio's last steps could not be written");
    ExpectNoFindings();
}

const NeverDrains kNeverDrains[] = {
    {"Rtty", NeverDrains::Rtty, false, false},
    {"Rtty_MainThreadBusy", NeverDrains::Rtty, true, false},
    {"Tune", NeverDrains::Tune, false, false},
    {"Tune_MainThreadBusy", NeverDrains::Tune, true, false},
    {"Tune_MainThreadBusy_SecondSignal", NeverDrains::Tune, true, true},
};

INSTANTIATE_TEST_SUITE_P(StuckPort, ProgramProcessNeverDrains, ::testing::ValuesIn(kNeverDrains),
                         [](const ::testing::TestParamInfo<NeverDrains>& info) { return info.param.name; });

// Every way out of the program, with something that holds its end during a transmission: the port's
// line full (the radio reads nothing, no write gets through), a line that never drains (the radio
// hears everything, but no drain returns, as on a USB adapter that never reports its bytes sent),
// such a line whose close waits for the drain too (as a USB adapter's close does), or the program
// held once its event loop is over; each also with standard error a pipe nobody reads. The
// program still ends within the limit and the time its last steps are given, and, where standard
// error takes them, it names what ended the program, then what became of the last steps; the
// line of the bound that ended it is that bound's, with its exit status. Where the line still
// carries them, the radio ends unkeyed.
struct StuckEnding {
    enum How { MenuQuit, CloseBox, DisplayLost, Term, TermAndHup } how;
    enum Line { Full, NeverDrains, CloseWaits, Fine } line;
    bool stderrFull = false;
    // Held for good once the event loop is over, and then sent this signal (0: none).
    bool heldAfterTheLoop = false;
    int then = 0;
    int mcu = 0;  // 0: 4.52 for a full line, else 3.88 (whose terminal also waits for its "TT0;")
};

const char* const kHowNames[] = {"MenuQuit", "CloseBox", "DisplayLost", "Sigterm", "SigtermSighup"};
const char* const kLineNames[] = {"_LineFull", "_NeverDrains", "_CloseWaits", ""};

std::string NameOf(const StuckEnding& t) {
    std::string name = std::string(kHowNames[t.how]) + kLineNames[t.line];
    if (t.heldAfterTheLoop) name += "_HeldAfterTheLoop";
    if (t.then) name += std::string("_Then") + (t.then == SIGTERM ? "Sigterm" : "Sighup");
    if (t.mcu) name += "_Mcu" + std::to_string(t.mcu);
    if (t.stderrFull) name += "_StderrFull";
    return name;
}

void PrintTo(const StuckEnding& t, std::ostream* os) { *os << NameOf(t); }

class ProgramProcessStuckEnding : public ProgramProcess, public ::testing::WithParamInterface<StuckEnding> {};

TEST_P(ProgramProcessStuckEnding, EndsInTimeAndSaysWhy) {
    const StuckEnding& t = GetParam();
    // A signal once the loop is over must find the program running: the limit after the first
    // one then never comes before it.
    const int limitMs = t.then ? kLongStopLimitMs : 1500;
    // The program's own bounds once the end has begun: the limit, or the ordinary quit's bounded
    // waits on the port (a write, a drain) and its last steps' time, then the keeper's margin (at
    // most the bound of the main window's closing, 6.5 s). The rest is only room for a busy
    // machine: a program that waits on the port for good never ends at all.
    constexpr int kBoundMs = 1500 + 3 * 2000 + 500 + 20000;
    auto xserver = std::make_unique<testsupport::XServer>();
    ASSERT_TRUE(xserver->Start()) << xserver->Error();
    stderrFull = t.stderrFull;
    noDrainFile = outputDir.filePath("no-drain").toStdString();
    const std::string endFile = outputDir.filePath("end").toStdString();
    moreEnv = {"Q7_END_FILE=" + endFile,
               std::string("Q7_END=") + (t.how == StuckEnding::CloseBox ? "close box" : "menu")};
    if (t.line == StuckEnding::CloseWaits) moreEnv.push_back("Q7_CLOSE_WAITS=1");
    if (t.heldAfterTheLoop)
        moreEnv.push_back(std::string("Q7_AFTER_LOOP=hold") + (t.then ? " SIG" : "") +
                          (t.then ? sigabbrev_np(t.then) : ""));
    sim.SetRevision('M', t.mcu ? t.mcu : t.line == StuckEnding::Full ? 452 : 388);
    StartTransmission(q7sim::SimTerminal::Mode::RTTY, limitMs, false, "xcb");
    if (HasFatalFailure()) return;
    const size_t from = sim.Commands().size();
    if (t.line == StuckEnding::Full) {
        StopTheLine();
    } else if (t.line != StuckEnding::Fine) {
        Touch(noDrainFile);
    }
    if (HasFatalFailure()) return;
    const auto begun = Clock::now();
    switch (t.how) {
        case StuckEnding::MenuQuit:
        case StuckEnding::CloseBox:
            Touch(endFile);
            break;
        case StuckEnding::DisplayLost:
            xserver.reset();
            break;
        case StuckEnding::Term:
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
            break;
        case StuckEnding::TermAndHup:
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
            ASSERT_EQ(::kill(pid, SIGHUP), 0);
            break;
    }
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForExit()) << "the program did not end:\n" << Output();
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count();
    EXPECT_LT(tookMs, kBoundMs) << Output();
    const std::string out = Output();
    if (t.heldAfterTheLoop) {
        EXPECT_TRUE(Contains(out, "test build: held after the event loop")) << out;
    }
    // The exit status of what ended it: the quit's own, a signal's, or the toolkit's.
    const int code = ExitStatus();
    switch (t.how) {
        case StuckEnding::MenuQuit:
        case StuckEnding::CloseBox:
            EXPECT_EQ(code, 0) << out;
            break;
        case StuckEnding::DisplayLost:
            EXPECT_EQ(code, 1) << out;
            break;
        case StuckEnding::Term:
            EXPECT_EQ(code, 128 + (t.then ? t.then : SIGTERM)) << out;
            break;
        case StuckEnding::TermAndHup:
            EXPECT_TRUE(code == 128 + SIGTERM || code == 128 + SIGHUP) << code << out;
            break;
    }
    if (!t.stderrFull) {
        const char* const couldNot = "q7zadovuv: the radio's last steps could not be written";
        if (t.line != StuckEnding::Fine) {
            switch (t.how) {
                case StuckEnding::MenuQuit:
                    ExpectCauseThenOutcome(out, {"q7zadovuv: Quit:"}, couldNot);
                    break;
                case StuckEnding::CloseBox:
                    ExpectCauseThenOutcome(out, {"q7zadovuv: the main window closed:"}, couldNot);
                    break;
                case StuckEnding::DisplayLost:
                    ExpectCauseThenOutcome(out, {"q7zadovuv: ended by the toolkit"}, couldNot);
                    break;
                case StuckEnding::Term:
                    ExpectCauseThenOutcome(
                        out, {"q7zadovuv: still running 1.5 s after SIGTERM", "q7zadovuv: SIGTERM:"},
                        couldNot);
                    break;
                case StuckEnding::TermAndHup:
                    ExpectCauseThenOutcome(
                        out, {"q7zadovuv: SIGHUP after SIGTERM", "q7zadovuv: SIGTERM after SIGHUP"},
                        couldNot);
                    break;
            }
        }
        if (t.line == StuckEnding::CloseWaits) {
            EXPECT_TRUE(Contains(out, "q7zadovuv: the main window was still closing")) << out;
        }
        if (t.heldAfterTheLoop && t.how != StuckEnding::Term) {
            EXPECT_TRUE(Contains(out, "q7zadovuv: the program was still ending")) << out;
            EXPECT_FALSE(EndedByTheLimit()) << out;
        }
        // One outcome, the first one's, also when a later end finds the port closed since.
        if (t.then == SIGHUP) {
            const std::string outcome = "\nq7zadovuv: the radio's last steps ";
            size_t outcomes = 0;
            for (size_t at = out.find(outcome); at != std::string::npos; at = out.find(outcome, at + 1))
                ++outcomes;
            EXPECT_EQ(outcomes, 1u) << out;
            EXPECT_TRUE(Contains(out, std::string(couldNot) + ": Write timed out.")) << out;
        }
    }
    if (t.line != StuckEnding::Full) ExpectTransmissionEnded(from);
    ExpectNoFindings();
}

std::vector<StuckEnding> StuckEndings() {
    std::vector<StuckEnding> all;
    for (bool stderrFull : {false, true}) {
        for (auto line : {StuckEnding::Full, StuckEnding::NeverDrains})
            for (auto how : {StuckEnding::MenuQuit, StuckEnding::CloseBox, StuckEnding::DisplayLost,
                             StuckEnding::Term, StuckEnding::TermAndHup})
                all.push_back({how, line, stderrFull});
        // The main window's close, held by the port's: only the bound of the close ends it.
        for (auto how : {StuckEnding::MenuQuit, StuckEnding::CloseBox})
            all.push_back({how, StuckEnding::CloseWaits, stderrFull});
        // Held after its event loop: only the bound of the program's end ends it.
        all.push_back({StuckEnding::MenuQuit, StuckEnding::Fine, stderrFull, true});
    }
    all.push_back({StuckEnding::CloseBox, StuckEnding::Fine, false, true});
    // A signal while the program ends: the bound of the end, armed first, ends it as the end's.
    all.push_back({StuckEnding::MenuQuit, StuckEnding::Fine, false, true, SIGTERM});
    // A second signal once the quit has told that the last steps could not be written, at a
    // firmware whose terminal waits for its "TT0;" too: no second, other outcome.
    all.push_back({StuckEnding::Term, StuckEnding::Full, false, true, SIGHUP, 380});
    return all;
}

INSTANTIATE_TEST_SUITE_P(StuckPort, ProgramProcessStuckEnding, ::testing::ValuesIn(StuckEndings()),
                         [](const ::testing::TestParamInfo<StuckEnding>& info) {
                             return NameOf(info.param);
                         });

// The program a user runs takes no test setting from its environment: with a limit of 1 ms and a
// hundredth of the protocol waits asked there, a stop signal still ends it by its own quit.
TEST_F(ProgramProcess, TheProgramItselfTakesNoTestSettingsFromItsEnvironment) {
    program = Q7_PROGRAM;
    moreEnv = {"Q7_TIME_SCALE=0.01"};
    StartTransmission(q7sim::SimTerminal::Mode::RTTY, 1);
    if (HasFatalFailure()) return;
    const size_t from = sim.Commands().size();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitForExit()) << "the program did not end";
    EXPECT_EQ(ExitStatus(), 128 + SIGTERM) << Output();
    EXPECT_TRUE(PrefsWritten()) << "not the program's own quit:\n" << Output();
    EXPECT_FALSE(EndedByTheLimit()) << Output();
    ExpectTransmissionEnded(from);
    ExpectNoFindings();
}

// Nor can it: the names of the test settings are nowhere in the program, only in its test build.
TEST(ProgramItself, HoldsNoTestSettingName) {
    const std::string program = FileText(Q7_PROGRAM);
    const std::string testBuild = FileText(Q7_TEST_BUILD);
    ASSERT_FALSE(program.empty());
    for (const char* name : {"Q7_STOP_LIMIT_MS", "Q7_TIME_SCALE", "Q7_AFTER_LOOP"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Contains(program, name));
        EXPECT_TRUE(Contains(testBuild, name)) << "the test build does not take it";
    }
}

// The radio link's last words, written by the second of two stop signals while the main thread
// goes on writing (tests/app/LastWordsProcess.cpp), many times over, with the main thread's
// writes at several paces: nothing reaches the radio after the last steps, and the terminal's end
// of transmission, which the main thread writes too at that moment, goes out once.
class LastWords : public ::testing::Test {
protected:
    q7sim::Simulator sim;
    QTemporaryDir outputDir;
    // When set, the process's standard error is a full pipe nobody reads: nothing it says can be
    // seen, and nothing may wait for it.
    bool stderrFull = false;

    // Runs one process to its end by SIGTERM and SIGHUP at once, once the radio has `started`,
    // and gives what it wrote to the radio; nothing when it did not run or end as it should, or
    // did not say `said` (where standard error takes it).
    std::optional<std::string> Run(const std::string& mode, int pauseUs, const std::string& started,
                                   const std::string& said = "the radio's last steps are written") {
        sim.ClearLogs();
        const std::string out = outputDir.filePath("last-words.txt").toStdString();
        std::unique_ptr<FullPipe> fullPipe;
        if (stderrFull) {
            fullPipe = std::make_unique<FullPipe>();
            if (!fullPipe->Full()) {
                ADD_FAILURE() << "no full pipe: " << strerror(errno);
                return std::nullopt;
            }
        }
        const pid_t pid = Spawn({Q7_LAST_WORDS, sim.SlavePath(), mode, std::to_string(pauseUs)},
                                EnvironmentWithout({}), out, fullPipe ? fullPipe->WriteEnd() : -1);
        if (fullPipe) fullPipe->CloseWriteEnd();
        if (pid <= 0) {
            ADD_FAILURE() << "could not start " << Q7_LAST_WORDS;
            return std::nullopt;
        }
        int status = 0;
        const bool ready = WaitUntil([&] { return Contains(sim.ReceivedBytes(), started); });
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGHUP);
        const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        const std::string output = FileText(out);
        const bool byTheSignal = WIFEXITED(status) && (WEXITSTATUS(status) == 128 + SIGTERM ||
                                                       WEXITSTATUS(status) == 128 + SIGHUP);
        const bool taken = LineTaken(sim, "ZZ;");
        if (!ready || !ended || !byTheSignal || (!stderrFull && !Contains(output, said)) || !taken) {
            ADD_FAILURE() << (ready ? "" : "it never wrote " + started + "; ")
                          << (ended ? "" : "it did not end; ") << (taken ? "" : "the line was not taken; ")
                          << "it said:\n"
                          << output;
            return std::nullopt;
        }
        return BeforeFence(sim.ReceivedBytes(), "ZZ;");
    }
};

TEST_F(LastWords, NothingReachesTheRadioAfterTheLastSteps) {
    for (int pauseUs : {0, 50, 200}) {
        int failed = 0;
        std::string lastFailed;
        constexpr int kTrials = 20;
        for (int trial = 0; trial < kTrials; ++trial) {
            SCOPED_TRACE("\"TX;\" every " + std::to_string(pauseUs) + " us, trial " + std::to_string(trial));
            const std::optional<std::string> ran = Run("keying", pauseUs, "TX;");
            if (!ran) return;
            const std::string& line = *ran;
            // The last steps are the one "RX;", and the last bytes on the line.
            const size_t rx = line.find("RX;");
            if (rx == std::string::npos || rx + 3 != line.size()) {
                ++failed;
                lastFailed =
                    rx == std::string::npos ? "no \"RX;\"" : "after \"RX;\": " + line.substr(rx + 3, 60);
            }
        }
        EXPECT_EQ(failed, 0) << "bytes after the last steps in " << failed << " of " << kTrials
                             << " trials, \"TX;\" every " << pauseUs << " us; " << lastFailed;
    }
}

// Standard error a pipe nobody reads: the last steps go out first, and what would be said of
// them after is lost, never waited for.
TEST_F(LastWords, GoOutWhileStandardErrorTakesNothing) {
    stderrFull = true;
    for (const char* mode : {"keying", "eot"}) {
        SCOPED_TRACE(mode);
        const bool keying = std::string(mode) == "keying";
        const std::optional<std::string> line = Run(mode, 50, keying ? "TX;" : "KY a;");
        ASSERT_TRUE(line);
        if (keying) {
            ASSERT_GE(line->size(), 3u);
            EXPECT_EQ(line->substr(line->size() - 3), "RX;") << *line;
        } else {
            EXPECT_EQ(*line, "KY a;KY " + kEot + ";");
        }
    }
}

TEST_F(LastWords, TheEndOfTransmissionGoesOutOnce) {
    const std::string eot = "KY " + kEot + ";";
    int failed = 0;
    int trials = 0;
    std::string lastFailed;
    for (int pauseUs : {0, 10, 20, 40, 60, 80, 100, 120, 160, 200, 250, 320}) {
        for (int trial = 0; trial < 20; ++trial, ++trials) {
            SCOPED_TRACE("the main thread's end of transmission " + std::to_string(pauseUs) +
                         " us after the first signal, trial " + std::to_string(trial));
            const std::optional<std::string> line = Run("eot", pauseUs, "KY a;");
            if (!line) return;
            if (*line != "KY a;" + eot) {
                ++failed;
                lastFailed = *line;
                std::replace(lastFailed.begin(), lastFailed.end(), kEot[0], '^');
            }
        }
    }
    EXPECT_EQ(failed, 0) << "not one end of transmission in " << failed << " of " << trials
                         << " trials; the radio got (^ for the end-of-transmission character): "
                         << lastFailed;
}

// A main thread that waits for a drain again and again on a line that never drains (it takes the
// bytes, but no drain returns) keeps nothing off the port: the last steps still reach the radio,
// and the program says they were not seen to go out.
TEST_F(LastWords, GoOutPastADrainThatNeverEnds) {
    const std::optional<std::string> line =
        Run("drain", 0, "TX;",
            "the radio's last steps could not be written: The port had not sent them by the deadline");
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "TX;RX;");
}

}  // namespace
