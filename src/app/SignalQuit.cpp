#include "app/SignalQuit.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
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

int gPipe[2] = {-1, -1};
std::atomic<int> gFirst{0};
int gLimitMs = kLimitMs;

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

// The radio's last steps, then the end: nothing else stands between them. What ended the
// program goes to standard error, which a desktop session keeps in its log.
[[noreturn]] void endNow(int sig, const char* why) {
    RadioLink::WriteLastSteps();
    std::fprintf(stderr, "q7zadovuv: %s: the radio's last steps are written, the program ends now.\n", why);
    std::fflush(stderr);
    ::_exit(128 + sig);
}

void watch() {
    const int first = nextSignal(-1);
    if (first <= 0) return;
    gFirst = first;
    handOver(first);
    // The program's own quit normally ends the process well before the limit. A later signal
    // only shortens the wait: the last steps still go out first.
    const auto limit = Clock::now() + std::chrono::milliseconds(gLimitMs);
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
    // Tests of the limit itself shorten it, and those of the orderly quit lengthen it so that a
    // busy machine's slowness cannot end their quit.
    if (const char* env = std::getenv("Q7_STOP_LIMIT_MS")) {
        const int ms = std::atoi(env);
        if (ms > 0) gLimitMs = ms;
    }
    if (gPipe[0] < 0) {
        if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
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
