// The worker thread class and the event-processing wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Thread.h"
#include "platform/Time.h"

namespace {

using platform::Thread;

TEST(DoEventsWait, TakesAtLeastTheAskedTime) {
    for (int ms : {1, 5, 20}) {
        const int64_t start = platform::Microseconds();
        platform::DoEvents(ms);
        EXPECT_GE(platform::Microseconds() - start, int64_t(ms) * 1000) << ms;
    }
    // A loop counted in waits takes its real time too.
    const int64_t start = platform::Microseconds();
    for (int i = 0; i < 10; ++i) platform::DoEvents(2);
    EXPECT_GE(platform::Microseconds() - start, 20000);
}

// A test's stop point: the clock stands there until the point is moved on, and then goes on by
// the time given, not by the time it stood; a jump of the test's carries the point along. (Real
// time passes by the system's own pause: the program's waits for its own clock.)
TEST(ClockStopPoint, TheClockStandsThereUntilItIsMovedOn) {
    const int64_t at = platform::Microseconds() + 10'000;
    platform::StopClockAtForTesting(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(platform::Microseconds(), at);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::Microseconds(), at);
    const int64_t realBefore = platform::UnheldMicroseconds();
    platform::StopClockAtForTesting(platform::kNoClockStop, 5'000);
    const int64_t after = platform::Microseconds();
    const int64_t realSince = platform::UnheldMicroseconds() - realBefore;
    EXPECT_GE(after, at + 5'000);
    EXPECT_LE(after, at + 5'000 + realSince);

    // A point the clock has passed: it stands where it is.
    platform::StopClockAtForTesting(0);
    const int64_t standing = platform::Microseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::Microseconds(), standing);
    platform::StopClockAtForTesting(platform::kNoClockStop);

    // A jump carries a point ahead of the clock along, and one the clock stands at.
    const int64_t ahead = platform::Microseconds() + 1'000'000;
    platform::StopClockAtForTesting(ahead);
    platform::AdvanceClockForTesting(5'000);
    EXPECT_GE(platform::Microseconds(), ahead + 4'000'000);
    platform::StopClockAtForTesting(0);
    const int64_t stood = platform::Microseconds();
    platform::AdvanceClockForTesting(100);
    EXPECT_EQ(platform::Microseconds(), stood + 100'000);
    platform::StopClockAtForTesting(platform::kNoClockStop);
}

// While a test holds the program's clock (its simulated radio is working on what was written), a
// pause does not end: a radio slow on a busy machine to take a restart or speed change command
// must still have the whole pause after it.
TEST(SleepHeldClock, APauseEndsOnlyOnceItHasPassedOnTheProgramsClock) {
    std::atomic<bool> released{false};
    std::atomic<bool> pauseOver{false};
    platform::HoldClockForTesting();
    std::thread sleeper([&] {
        platform::Sleep(30);
        pauseOver = true;
        EXPECT_TRUE(released) << "the pause ended with the program's clock standing";
    });
    // Real time, well beyond the pause: the program's clock stands meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(pauseOver);
    released = true;
    platform::ReleaseClockForTesting();
    sleeper.join();
    EXPECT_TRUE(pauseOver);
}

TEST(WorkerThread, RunsOnItsOwnThreadAndStopsOnRequest) {
    Thread t;
    std::atomic<bool> started{false};
    std::thread::id runner;
    t.Run = [&] {
        runner = std::this_thread::get_id();
        started = true;
        while (!t.StopRequested()) platform::Sleep(1);
    };
    ASSERT_TRUE(t.Start());
    while (!started) platform::Sleep(1);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Start());  // already running
    t.RequestStop();
    t.Wait();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_NE(runner, std::this_thread::get_id());

    // It can run again, and the stop request is cleared for the new run.
    std::atomic<int> runs{0};
    t.Run = [&] {
        if (!t.StopRequested()) ++runs;
    };
    ASSERT_TRUE(t.Start());
    t.Wait();
    EXPECT_EQ(runs, 1);
}

TEST(WorkerThread, AnExceptionEndsTheRunWithoutEndingTheProgram) {
    Thread t;
    t.Run = [] { throw std::runtime_error("port gone"); };
    ASSERT_TRUE(t.Start());
    t.Wait();
    EXPECT_FALSE(t.IsRunning());
}

TEST(WorkerThread, DestroyingARunningThreadAsksItToStopAndWaits) {
    std::atomic<bool> finished{false};
    {
        Thread t;
        t.Run = [&] {
            while (!t.StopRequested()) platform::Sleep(1);
            finished = true;
        };
        t.Start();
    }
    EXPECT_TRUE(finished);
}

TEST(WorkerThread, WaitFromTheThreadItselfReturns) {
    Thread t;
    std::atomic<bool> done{false};
    t.Run = [&] {
        t.Wait();
        done = true;
    };
    t.Start();
    t.Wait();
    EXPECT_TRUE(done);
}

}  // namespace
