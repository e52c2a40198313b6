#include "app/SignalQuit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "radio/RadioLink.h"

namespace SignalQuit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The keeper (below) allows the radio's last steps a little more than their time before it ends
// the process without them.
constexpr auto kKeeperGrace = std::chrono::milliseconds(500);
// The main window's closing: the last steps still owed, the preferences' write and the port's
// close, which on an adapter that holds its output can wait for it.
constexpr auto kClosingTime = RadioLink::kLastStepsTime + std::chrono::milliseconds(4000) + kKeeperGrace;
// What follows the event loop: the radio link let go, its last steps included.
constexpr auto kEndTime = RadioLink::kLastStepsTime + kKeeperGrace;

double Seconds(std::chrono::milliseconds t) { return double(t.count()) / 1000.0; }

int gPipe[2] = {-1, -1};
std::atomic<int> gFirst{0};
int gLimitMs = kLimitMs;
// The event loop is over and the ordinary end under way (Ending): exit() has nothing left to do.
std::atomic<bool> gEnding{false};

// Where a line for standard error goes, so that writing it never waits: a pipe or a terminal
// through an open file of our own, non-blocking (made so on the one we were given, it would be so
// for every other process writing there too); a socket by a send that does not wait; anything else
// (a file) as it is. A pseudo-terminal's master is left as it is: opening it anew makes another.
// Should standard error be given another file later, lines go to that one as it is.
struct ErrorOut {
    int fd = STDERR_FILENO;
    bool socket = false;
    dev_t device = 0;
    ino_t inode = 0;
};

const ErrorOut& TheErrorOut() {
    static const ErrorOut out = [] {
        ErrorOut o;
        struct stat st {};
        if (::fstat(STDERR_FILENO, &st) != 0) return o;
        o.device = st.st_dev;
        o.inode = st.st_ino;
        if (S_ISSOCK(st.st_mode)) {
            o.socket = true;
        } else if (S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && st.st_rdev != makedev(5, 2))) {
            const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0) o.fd = fd;
        }
        return o;
    }();
    return out;
}

// Writes what standard error takes now and drops the rest: it may be a pipe nobody reads or a
// terminal stopped with Ctrl+S, and nothing of an ending may wait for it. Straight to the
// descriptor, not through the stream, whose lock a thread waiting on standard error may hold; no
// lock and no allocation, so the keeper may write at a moment when any other thread holds any.
void SayAtOnce(const char* text, size_t size) {
    const int saved = errno;
    const ErrorOut& out = TheErrorOut();
    int fd = out.fd;
    bool socket = out.socket;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0 || st.st_dev != out.device || st.st_ino != out.inode) {
        fd = STDERR_FILENO;
        socket = false;
    }
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1 || !(p.revents & POLLOUT)) break;
        const ssize_t n = socket ? ::send(fd, text + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL)
                                 : ::write(fd, text + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    errno = saved;
}

// A line for standard error, made before it is written: the keeper writes it at a moment when
// any other thread may hold any lock.
struct Line {
    char text[320] = {};
    size_t size = 0;
};

[[gnu::format(printf, 1, 2)]] Line MakeLine(const char* format, ...) {
    Line line;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line.text, sizeof line.text, format, args);
    va_end(args);
    line.size = n < 0 ? 0 : std::min(size_t(n), sizeof line.text - 1);
    return line;
}

void Say(const Line& line) { SayAtOnce(line.text, line.size); }

Line CauseLine(const char* cause) {
    return MakeLine("q7zadovuv: %s: the program ends now, after the radio's last steps.\n", cause);
}

// What has been told of the last steps: one outcome, the true one. Once they could not be
// written, a later try that fails as well (the port closed since by the program's own end) has
// nothing new to tell; once they were written, neither has any later one.
enum Told { kNothingTold, kToldWritten, kToldUnwritten };
std::atomic<int> gTold{kNothingTold};

// After the last steps: the cause, then what became of them, unless that has been told.
void Tell(const Line& cause, bool written, const std::string& why) {
    Say(cause);
    int told = gTold.load();
    const int now = written ? kToldWritten : kToldUnwritten;
    for (;;) {
        if (told == kToldWritten || told == now) return;
        if (gTold.compare_exchange_weak(told, now)) break;
    }
    if (written) {
        Say(MakeLine("q7zadovuv: the radio's last steps are written.\n"));
    } else {
        Say(MakeLine("q7zadovuv: the radio's last steps could not be written: %s.\n", why.c_str()));
    }
}

// The keeper: ends the process at the earliest of the times it was given, whatever the other
// threads are stuck in (a drain that never returns, a lock such a call holds), with the line and
// the exit status of that time. Armed at the first signal (the limit), as the last steps begin,
// as the main window's closing begins and once the event loop is over. Never destroyed: its
// thread waits on it until the process is gone, and the process's exit() must not wait for that
// thread.
enum Bound { kSignalBound, kLastStepsBound, kClosingBound, kEndingBound, kBounds };

struct Keeper {
    struct Deadline {
        Clock::time_point at = Clock::time_point::max();
        int status = 0;
        Line message;
    };
    std::mutex mutex;
    std::condition_variable wake;
    Deadline deadlines[kBounds];
};

Keeper& TheKeeper() {
    static Keeper* keeper = new Keeper();
    return *keeper;
}

void keep() {
    Keeper& k = TheKeeper();
    std::unique_lock lock(k.mutex);
    for (;;) {
        const Keeper::Deadline* first = &k.deadlines[0];
        for (const Keeper::Deadline& d : k.deadlines)
            if (d.at < first->at) first = &d;
        if (first->at == Clock::time_point::max()) {
            k.wake.wait(lock);
        } else if (Clock::now() >= first->at) {
            Say(first->message);
            ::_exit(first->status);
        } else {
            k.wake.wait_until(lock, first->at);
        }
    }
}

void armKeeper(Bound bound, Clock::time_point at, int status, const Line& message) {
    Keeper& k = TheKeeper();
    {
        std::lock_guard lock(k.mutex);
        k.deadlines[bound] = {at, status, message};
    }
    k.wake.notify_all();
}

void disarmKeeper(Bound bound) {
    Keeper& k = TheKeeper();
    {
        std::lock_guard lock(k.mutex);
        k.deadlines[bound].at = Clock::time_point::max();
    }
    k.wake.notify_all();
}

// The hand-over to the event loop: open from Install to EndHandOver. The lock keeps the
// application from going while the watching thread queues a call on it.
std::mutex gHandOverMutex;
bool gHandOverOpen = false;
// Never destroyed: the watching thread may still read it while the process ends.
std::function<void(int)>* gOnSignal = nullptr;

extern "C" void onStopSignal(int sig) {
    // Only what is safe in a signal handler: every signal, the first and any later one, is
    // written to the pipe for the watching thread.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &b, 1);
    errno = saved;
}

// The next signal from the pipe: its number, 0 when none came within `timeoutMs` (-1: no
// limit), -1 when the pipe failed.
int nextSignal(int timeoutMs) {
    for (;;) {
        pollfd p{gPipe[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        unsigned char b = 0;
        const ssize_t n = ::read(gPipe[0], &b, 1);
        if (n == 1) return b;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;
    }
}

void handOver(int sig) {
    std::lock_guard lock(gHandOverMutex);
    if (!gHandOverOpen) return;  // the program is already ending by itself
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [sig] {
                if (gOnSignal && *gOnSignal) (*gOnSignal)(sig);
            },
            Qt::QueuedConnection);
    }
}

// The radio's last steps as the port's last words, then what ended the program and what became of
// them, then the end: no thread writes to the radio after them. Standard error is what a desktop
// session keeps in its log.
[[noreturn]] void endNow(int sig, const char* cause) {
    const auto by = Clock::now() + RadioLink::kLastStepsTime;
    armKeeper(kLastStepsBound, by + kKeeperGrace, 128 + sig,
              MakeLine("q7zadovuv: the radio's last steps could not be written in time: the program ends "
                       "without them.\n"));
    const Line causeLine = CauseLine(cause);
    std::string why;
    const bool written = RadioLink::WriteFinalSteps(by, &why);
    Tell(causeLine, written, why);
    ::_exit(128 + sig);
}

void watch() {
    const int first = nextSignal(-1);
    if (first <= 0) return;
    gFirst = first;
    const auto limit = Clock::now() + std::chrono::milliseconds(gLimitMs);
    char atLimit[64];
    std::snprintf(atLimit, sizeof atLimit, "still running %g s after %s", gLimitMs / 1000.0, Name(first));
    // Whatever this thread comes to wait on, the process is gone soon after the limit.
    armKeeper(kSignalBound, limit + RadioLink::kLastStepsTime + kKeeperGrace, 128 + first,
              MakeLine("q7zadovuv: %s: the program ends now, without the radio's last steps.\n", atLimit));
    handOver(first);
    // The program's own quit normally ends the process well before the limit. A later signal
    // only shortens the wait: the last steps still go out first.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) endNow(first, atLimit);
        const int next = nextSignal(int(left) + 1);
        if (next > 0) {
            char cause[64];
            std::snprintf(cause, sizeof cause, "%s after %s", Name(next), Name(first));
            endNow(next, cause);
        }
        if (next < 0) {
            std::this_thread::sleep_until(limit);
            endNow(first, atLimit);
        }
    }
}

// exit() during the run, not at its ordinary end: the toolkit's, when its display connection
// broke. The radio's last steps are the port's last words, within their time.
void atExit() {
    if (gEnding) return;
    armKeeper(kLastStepsBound, Clock::now() + RadioLink::kLastStepsTime + kKeeperGrace, 1,
              MakeLine("q7zadovuv: the radio's last steps could not be written in time: the program ends "
                       "without them.\n"));
    WriteLastStepsAtEnd("ended by the toolkit (its display has gone, for one)", true);
}

}  // namespace

void Install(std::function<void(int signal)> onSignal) {
    if (!gOnSignal) gOnSignal = new std::function<void(int)>();
    {
        std::lock_guard lock(gHandOverMutex);
        *gOnSignal = std::move(onSignal);
        gHandOverOpen = true;
    }
    if (gPipe[0] < 0) {
        if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        // All made now, not when a signal comes: nothing the end needs can fail then.
        TheKeeper();
        TheErrorOut();
        std::thread(keep).detach();
        std::thread(watch).detach();
        std::atexit(atExit);
    }
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    // A write to a connection that has gone (the display's) fails instead of killing the program
    // before its last steps: the toolkit then ends it through exit().
    ::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit (ulimit -f) fails with its error, which the writer tells,
    // instead of killing the program with its file half written.
    ::signal(SIGXFSZ, SIG_IGN);
}

void EndHandOver() {
    std::lock_guard lock(gHandOverMutex);
    gHandOverOpen = false;
}

void Closing() {
    const int signal = gFirst;
    armKeeper(kClosingBound, Clock::now() + kClosingTime, signal ? 128 + signal : 0,
              MakeLine("q7zadovuv: the main window was still closing %g s after its close began: the program "
                       "ends now.\n",
                       Seconds(kClosingTime)));
}

void Ending(int status) {
    gEnding = true;
    armKeeper(kEndingBound, Clock::now() + kEndTime, status,
              MakeLine("q7zadovuv: the program was still ending %g s after its quit: it ends now.\n",
                       Seconds(kEndTime)));
    disarmKeeper(kClosingBound);
}

void WriteLastStepsAtEnd(const char* cause, bool final) {
    const auto by = Clock::now() + RadioLink::kLastStepsTime;
    const bool owed = RadioLink::LastStepsOwed(by);
    std::string why;
    const bool written = final ? RadioLink::WriteFinalSteps(by, &why) : RadioLink::WriteLastSteps(by, &why);
    // With nothing owed, only a line that did not send what it had is worth a word.
    if (written && !owed) return;
    Tell(MakeLine("q7zadovuv: %s: the program ends, after the radio's last steps.\n", cause), written, why);
}

void Say(const std::string& text) {
    const std::string line = "q7zadovuv: " + text + "\n";
    SayAtOnce(line.data(), line.size());
}

namespace {

void ToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line = (qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toLocal8Bit();
    SayAtOnce(line.constData(), size_t(line.size()));
}

}  // namespace

void TakeToolkitMessages() {
    TheErrorOut();
    qInstallMessageHandler(ToolkitMessage);
}

void Uninstall() {
    EndHandOver();
    for (int sig : kSignals) ::signal(sig, SIG_DFL);
}

int Received() { return gFirst.load(); }

int LimitMs() { return gLimitMs; }

void SetLimitMsForTesting(int ms) {
    if (ms > 0) gLimitMs = ms;
}

namespace {
std::function<void()>& AfterTheLoopHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void SetAfterTheLoopForTesting(std::function<void()> hold) { AfterTheLoopHook() = std::move(hold); }

void AfterTheLoop() {
    if (AfterTheLoopHook()) AfterTheLoopHook()();
}

const char* Name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        default:
            return "a stop signal";
    }
}

}  // namespace SignalQuit
