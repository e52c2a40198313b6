// Timers: off, single and multiple modes on the main thread; period changes; a handler that
// deletes its own timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/Time.h"
#include "platform/Timer.h"

namespace {

using platform::DoEvents;
using platform::Timer;

// Processes events until the condition holds or a generous deadline passes.
template <class F>
bool waitFor(F cond, int maxMs = 2000) {
    const int64_t end = platform::Microseconds() + int64_t(maxMs) * 1000;
    while (!cond() && platform::Microseconds() < end) DoEvents(1);
    return cond();
}

TEST(TimerModes, SingleFiresOnceThenIsOff) {
    Timer t;
    int fired = 0;
    t.Action = [&] { ++fired; };
    t.SetPeriod(5);
    t.SetMode(Timer::ModeSingle);
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    DoEvents(30);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(t.Mode(), Timer::ModeOff);
    // Started again, it fires again.
    t.SetMode(Timer::ModeSingle);
    ASSERT_TRUE(waitFor([&] { return fired == 2; }));
}

TEST(TimerModes, MultipleRepeatsUntilSwitchedOff) {
    Timer t;
    int fired = 0;
    t.Action = [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        if (++fired == 3) t.SetMode(Timer::ModeOff);
    };
    t.SetPeriod(2);
    t.SetMode(Timer::ModeMultiple);
    ASSERT_TRUE(waitFor([&] { return fired >= 3; }));
    DoEvents(30);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(t.Mode(), Timer::ModeOff);
}

TEST(TimerModes, OffNeverFiresAndAPeriodChangeRestarts) {
    Timer t;
    int fired = 0;
    t.Action = [&] { ++fired; };
    t.SetPeriod(1);
    t.SetMode(Timer::ModeOff);
    DoEvents(20);
    EXPECT_EQ(fired, 0);

    t.SetPeriod(100000);
    t.SetMode(Timer::ModeMultiple);
    DoEvents(10);
    EXPECT_EQ(fired, 0);
    t.SetPeriod(1);  // takes effect at once on a running timer
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
}

TEST(TimerModes, StartedFromAnotherThreadItFiresOnTheMainThread) {
    Timer t;
    std::atomic<int> fired{0};
    bool onMain = false;
    t.Action = [&] {
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++fired;
    };
    t.SetPeriod(1);
    std::thread worker([&] { t.SetMode(Timer::ModeSingle); });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    EXPECT_TRUE(onMain);
}

TEST(TimerModes, AHandlerMayDeleteItsOwnTimer) {
    auto t = std::make_unique<Timer>();
    int fired = 0;
    t->Action = [&] {
        ++fired;
        t.reset();
    };
    t->SetPeriod(1);
    t->SetMode(Timer::ModeMultiple);
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    DoEvents(10);
    EXPECT_EQ(fired, 1);
}

}  // namespace

namespace {

// Processes events for this much real time (DoEvents counts on the program's clock, which a
// hold stops).
void RunEventsForRealMs(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// While a test holds the program's clock (its simulated radio is working), a period does not
// end: the radio's slowness on a busy machine must not look like a radio that did not answer.
TEST(TimerHeldClock, APeriodEndsOnlyOnceItHasPassedOnTheProgramsClock) {
    for (const int mode : {Timer::ModeSingle, Timer::ModeMultiple}) {
        SCOPED_TRACE(mode);
        int fired = 0;
        Timer t;
        t.Action = [&] { ++fired; };
        t.SetPeriod(30);
        platform::HoldClockForTesting();
        t.SetMode(mode);
        RunEventsForRealMs(200);
        EXPECT_EQ(fired, 0) << "fired with the program's clock standing";
        platform::ReleaseClockForTesting();
        const int wanted = mode == Timer::ModeSingle ? 1 : 2;
        for (int i = 0; i < 500 && fired < wanted; ++i) RunEventsForRealMs(10);
        EXPECT_EQ(fired, wanted);
        t.SetMode(Timer::ModeOff);
    }
}

}  // namespace
