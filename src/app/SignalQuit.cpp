#include "app/SignalQuit.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "radio/RadioLink.h"

namespace SignalQuit {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gPipe[2] = {-1, -1};
std::atomic<int> gCount{0};
std::atomic<int> gFirst{0};
// Never destroyed: the watching thread may still read it while the process ends.
std::function<void(int)>* gOnSignal = nullptr;

extern "C" void onStopSignal(int sig) {
    // Only what is safe in a signal handler: a write to the pipe, or the end.
    if (gCount.fetch_add(1) > 0) ::_exit(128 + sig);
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &b, 1);
    errno = saved;
}

void watch() {
    unsigned char b = 0;
    for (;;) {
        const ssize_t n = ::read(gPipe[0], &b, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
    const int sig = b;
    gFirst = sig;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [sig] {
                if (gOnSignal && *gOnSignal) (*gOnSignal)(sig);
            },
            Qt::QueuedConnection);
    }
    // The program's own quit normally ends the process well before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(kGraceMs));
    RadioLink::WriteLastSteps();
    ::_exit(128 + sig);
}

}  // namespace

void Install(std::function<void(int signal)> onSignal) {
    if (!gOnSignal) gOnSignal = new std::function<void(int)>();
    *gOnSignal = std::move(onSignal);
    if (gPipe[0] < 0) {
        if (::pipe2(gPipe, O_CLOEXEC) != 0) return;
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

void Uninstall() {
    for (int sig : kSignals) ::signal(sig, SIG_DFL);
}

int Received() { return gFirst.load(); }

}  // namespace SignalQuit
