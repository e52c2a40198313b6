#include "app/SignalQuit.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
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

#include "radio/RadioLink.h"

namespace SignalQuit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The keeper (below) allows the radio's last steps a little more than their time before it ends
// the process without them.
constexpr auto kKeeperGrace = std::chrono::milliseconds(500);

int gPipe[2] = {-1, -1};
std::atomic<int> gFirst{0};
int gLimitMs = kLimitMs;
// The event loop is over and the ordinary end under way (Ending): exit() has nothing left to do.
std::atomic<bool> gEnding{false};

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

// Straight to the descriptor, not through the stream: the stream's lock may be held by a thread
// that is itself waiting on standard error.
void Say(const Line& line) {
    size_t done = 0;
    while (done < line.size) {
        const ssize_t n = ::write(STDERR_FILENO, line.text + done, line.size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

Line CauseLine(const char* cause) {
    return MakeLine("q7zadovuv: %s: the program ends now, after the radio's last steps.\n", cause);
}

Line OutcomeLine(bool written, const std::string& why) {
    return written ? MakeLine("q7zadovuv: the radio's last steps are written.\n")
                   : MakeLine("q7zadovuv: the radio's last steps could not be written: %s.\n", why.c_str());
}

// The keeper: ends the process at the time it was given, whatever the other threads are stuck in
// (a drain that never returns, a lock such a call holds), saying why. Armed at the first signal,
// as the last steps begin and as the program's end begins; an earlier time wins, and the latest
// arming says what is being waited for. Never destroyed: its thread waits on it until the
// process is gone, and the process's exit() must not wait for that thread.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point at = Clock::time_point::max();
    int status = 0;
    Line message;
};
Keeper& TheKeeper() {
    static Keeper* keeper = new Keeper();
    return *keeper;
}

void keep() {
    Keeper& k = TheKeeper();
    std::unique_lock lock(k.mutex);
    for (;;) {
        if (k.at == Clock::time_point::max()) {
            k.wake.wait(lock);
        } else if (Clock::now() >= k.at) {
            // Only a write that is taken at once: standard error may be what holds the other
            // threads (a pipe nobody reads).
            pollfd p{STDERR_FILENO, POLLOUT, 0};
            if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) {
                [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, k.message.text, k.message.size);
            }
            ::_exit(k.status);
        } else {
            k.wake.wait_until(lock, k.at);
        }
    }
}

void armKeeper(Clock::time_point at, int status, const Line& message) {
    Keeper& k = TheKeeper();
    {
        std::lock_guard lock(k.mutex);
        k.at = std::min(at, k.at);
        k.status = status;
        k.message = message;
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

// What ended the program first, then the radio's last steps as the port's last words, then what
// became of them, then the end: no thread writes to the radio after them. Standard error is what
// a desktop session keeps in its log.
[[noreturn]] void endNow(int sig, const char* cause) {
    const auto by = Clock::now() + RadioLink::kLastStepsTime;
    armKeeper(by + kKeeperGrace, 128 + sig,
              MakeLine("q7zadovuv: the radio's last steps could not be written in time: the program ends "
                       "without them.\n"));
    Say(CauseLine(cause));
    std::string why;
    const bool written = RadioLink::WriteFinalSteps(by, &why);
    Say(OutcomeLine(written, why));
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
    armKeeper(limit + RadioLink::kLastStepsTime + kKeeperGrace, 128 + first,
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
    armKeeper(Clock::now() + RadioLink::kLastStepsTime + kKeeperGrace, 1,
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
        // Both made now, not when a signal comes: nothing the end needs can fail then.
        TheKeeper();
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
}

void EndHandOver() {
    std::lock_guard lock(gHandOverMutex);
    gHandOverOpen = false;
}

void Ending(int status) {
    gEnding = true;
    constexpr auto kEndTime = RadioLink::kLastStepsTime + kKeeperGrace;
    armKeeper(Clock::now() + kEndTime, status,
              MakeLine("q7zadovuv: the program was still ending %g s after its quit: it ends now.\n",
                       double(kEndTime.count()) / 1000.0));
}

void WriteLastStepsAtEnd(const char* cause, bool final) {
    const auto by = Clock::now() + RadioLink::kLastStepsTime;
    const bool owed = RadioLink::LastStepsOwed(by);
    const Line causeLine = MakeLine("q7zadovuv: %s: the radio's last steps go out now.\n", cause);
    if (owed) Say(causeLine);
    std::string why;
    const bool written = final ? RadioLink::WriteFinalSteps(by, &why) : RadioLink::WriteLastSteps(by, &why);
    // With nothing owed, only a line that did not send what it had is worth a word.
    if (written && !owed) return;
    if (!owed) Say(causeLine);
    Say(OutcomeLine(written, why));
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
