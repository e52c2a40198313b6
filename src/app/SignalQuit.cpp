#include "app/SignalQuit.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "radio/RadioLink.h"

namespace SignalQuit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// How long the radio's last steps may take to go out, the port to be had included; a few bytes
// take far less at any line rate. The keeper (below) allows them a little more before it ends
// the process without them.
constexpr auto kLastStepsTime = std::chrono::milliseconds(2000);
constexpr auto kKeeperGrace = std::chrono::milliseconds(500);

int gPipe[2] = {-1, -1};
std::atomic<int> gFirst{0};
int gLimitMs = kLimitMs;

// The keeper: ends the process at the time it was given, whatever the other threads are stuck in
// (a drain that never returns, a lock such a call holds). Armed at the first signal and again as
// the last steps begin; an earlier time wins. Never destroyed: its thread waits on it until the
// process is gone, and the process's exit() must not wait for that thread.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point at = Clock::time_point::max();
    int status = 0;
};
Keeper& TheKeeper() {
    static Keeper* keeper = new Keeper();
    return *keeper;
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

void keep() {
    Keeper& k = TheKeeper();
    std::unique_lock lock(k.mutex);
    for (;;) {
        if (k.at == Clock::time_point::max()) {
            k.wake.wait(lock);
        } else if (Clock::now() >= k.at) {
            // Says nothing: standard error may be what holds the other thread.
            ::_exit(k.status);
        } else {
            k.wake.wait_until(lock, k.at);
        }
    }
}

void armKeeper(Clock::time_point at, int status) {
    Keeper& k = TheKeeper();
    {
        std::lock_guard lock(k.mutex);
        if (at >= k.at) return;
        k.at = at;
        k.status = status;
    }
    k.wake.notify_all();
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

// The radio's last steps as the port's last words, then the end: no thread writes to the radio
// after them. What ended the program goes to standard error, which a desktop session keeps in
// its log.
[[noreturn]] void endNow(int sig, const char* why) {
    const auto by = Clock::now() + kLastStepsTime;
    armKeeper(by + kKeeperGrace, 128 + sig);
    const bool written = RadioLink::WriteFinalSteps(by);
    std::fprintf(
        stderr, "q7zadovuv: %s: %s, the program ends now.\n", why,
        written ? "the radio's last steps are written" : "the radio's last steps could not be written");
    std::fflush(stderr);
    ::_exit(128 + sig);
}

void watch() {
    const int first = nextSignal(-1);
    if (first <= 0) return;
    gFirst = first;
    const auto limit = Clock::now() + std::chrono::milliseconds(gLimitMs);
    // Whatever this thread comes to wait on, the process is gone soon after the limit.
    armKeeper(limit + kLastStepsTime + kKeeperGrace, 128 + first);
    handOver(first);
    // The program's own quit normally ends the process well before the limit. A later signal
    // only shortens the wait: the last steps still go out first.
    char atLimit[64];
    std::snprintf(atLimit, sizeof atLimit, "still running %g s after %s", gLimitMs / 1000.0, Name(first));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) endNow(first, atLimit);
        const int next = nextSignal(int(left) + 1);
        if (next > 0) endNow(next, (std::string(Name(next)) + " after " + Name(first)).c_str());
        if (next < 0) {
            std::this_thread::sleep_until(limit);
            endNow(first, atLimit);
        }
    }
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
