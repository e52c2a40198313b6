#include "platform/Time.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {
const auto kStart = std::chrono::steady_clock::now();

// 1.0 unless a test sets another (SetTimeScale); the program reads no setting of its own for it.
std::atomic<double> gScale{1.0};
std::atomic<int64_t> gSkippedUs{0};

// Holds: only tests make them, so the program's clock takes the lock only once one was made.
std::atomic<bool> gHoldsUsed{false};
std::mutex gHoldMutex;
int64_t gHeldUs = 0;               // how long the clock stood in holds already released
int64_t gHeldSinceUs = -1;         // the raw time the running hold began; -1: none
int64_t gStopAtUs = kNoClockStop;  // where the clock stands once it gets there

// The clock without its stop point; the caller holds gHoldMutex.
int64_t UnstoppedLocked(int64_t raw) {
    const int64_t standing = gHeldSinceUs >= 0 ? raw - gHeldSinceUs : 0;
    return raw + gSkippedUs.load() - gHeldUs - standing;
}

int64_t RawMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kStart)
        .count();
}
}  // namespace

int64_t UnheldMicroseconds() { return RawMicroseconds() + gSkippedUs.load(); }

int64_t Microseconds() {
    if (!gHoldsUsed.load()) return UnheldMicroseconds();
    std::lock_guard lock(gHoldMutex);
    return std::min(UnstoppedLocked(RawMicroseconds()), gStopAtUs);
}

void AdvanceClockForTesting(int ms) {
    if (ms <= 0) return;
    std::lock_guard lock(gHoldMutex);
    gSkippedUs += int64_t(ms) * 1000;
    // A stop point is where the clock stands for something owed: the jump carries it along.
    if (gStopAtUs != kNoClockStop) gStopAtUs += int64_t(ms) * 1000;
}

bool ClockHoldsUsedForTesting() { return gHoldsUsed.load(); }

void HoldClockForTesting() {
    gHoldsUsed = true;
    std::lock_guard lock(gHoldMutex);
    if (gHeldSinceUs < 0) gHeldSinceUs = RawMicroseconds();
}

void ReleaseClockForTesting(int64_t ranUs) {
    std::lock_guard lock(gHoldMutex);
    if (gHeldSinceUs < 0) return;
    const int64_t stood = RawMicroseconds() - gHeldSinceUs;
    gHeldUs += stood - std::clamp<int64_t>(ranUs, 0, stood);
    gHeldSinceUs = -1;
}

void StopClockAtForTesting(int64_t atUs, int64_t ranUs) {
    gHoldsUsed = true;
    std::lock_guard lock(gHoldMutex);
    const int64_t raw = RawMicroseconds();
    const int64_t unstopped = UnstoppedLocked(raw);
    if (unstopped > gStopAtUs) {
        // The time it stood at the old point is taken out of it, all but `ranUs`.
        const int64_t stood = unstopped - gStopAtUs;
        gHeldUs += stood - std::clamp<int64_t>(ranUs, 0, stood);
    }
    gStopAtUs = std::max(atUs, UnstoppedLocked(raw));
}

int64_t Ticks() { return Microseconds() * 60 / 1000000; }

void Sleep(int ms) {
    if (ms <= 0) return;
    if (!gHoldsUsed.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // A test holds the program's clock while its simulated radio works: a pause is over only once
    // it has passed on that clock, so a radio slow to take what was written before it (a restart
    // command, a speed change) still has the whole pause after it.
    const int64_t end = Microseconds() + int64_t(ms) * 1000;
    for (int64_t left; (left = end - Microseconds()) > 0;)
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 1000)));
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
