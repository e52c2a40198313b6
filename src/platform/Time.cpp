#include "platform/Time.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {
const auto kStart = std::chrono::steady_clock::now();

double InitialScale() {
    const char* env = std::getenv("Q7_TIME_SCALE");
    if (env) {
        double v = std::atof(env);
        if (v > 0.0 && v <= 1.0) return v;
    }
    return 1.0;
}
std::atomic<double> gScale{InitialScale()};
std::atomic<int64_t> gSkippedUs{0};
}  // namespace

int64_t Microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kStart)
               .count() +
           gSkippedUs.load();
}

void AdvanceClockForTesting(int ms) {
    if (ms > 0) gSkippedUs += int64_t(ms) * 1000;
}

int64_t Ticks() { return Microseconds() * 60 / 1000000; }

void Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void YieldThread() { std::this_thread::yield(); }

void DoEvents(int maxWaitMs) {
    auto* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    if (!mainThread) {
        Sleep(maxWaitMs);
        return;
    }
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const int64_t end = Microseconds() + int64_t(maxWaitMs) * 1000;
    for (;;) {
        const int64_t left = end - Microseconds();
        if (left <= 0) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::max<int64_t>(1, left / 1000)));
        // processEvents may return early without events; sleep briefly to avoid spinning.
        const int64_t rest = end - Microseconds();
        if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(rest, 1000)));
    }
}

void SetTimeScale(double scale) { gScale = (scale > 0.0 && scale <= 1.0) ? scale : 1.0; }
double TimeScale() { return gScale; }
int ScaledMs(int ms) {
    if (ms <= 0) return ms;
    int v = int(ms * gScale.load());
    return v < 1 ? 1 : v;
}

}  // namespace platform
