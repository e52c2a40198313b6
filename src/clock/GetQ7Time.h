#pragma once
// The clock window's reading thread. One run reads the radio's time off its display and, when
// asked (the window's opening and each date setting), at midnight, when the time has gone
// backwards since the run before or when the run before could not read the date, its date as
// well; then it ends. The window starts a run on every tick of its timer when none is in
// progress. The runs take place on one worker thread, made at the first run and ended by End (or
// the destruction), which waits between runs.
//
// A run uses only the port it was given (whose calls are locked) and sleeps in its waits; it
// never runs events, takes the radio link's guard or reports to the user: the window holds the
// link for it. It stops at its next wait when asked (the closing menu commands of a date reading
// still go out, so the radio is left on its time entry). What it reads goes into the clock
// globals (`Globals::m_Q7Time`, `Globals::m_Q7Date`) under `Globals::m_ClockMutex`; a reply that
// is not a time or date leaves the last good text there and marks it unknown.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "clock/RadioClock.h"
#include "platform/Thread.h"

namespace platform {
class Serial;
}

class GetQ7Time {
public:
    explicit GetQ7Time(platform::Serial& port);
    ~GetQ7Time();  // ends the worker (a run in progress stops at its next wait) and waits for it
    GetQ7Time(const GetQ7Time&) = delete;
    GetQ7Time& operator=(const GetQ7Time&) = delete;

    // Starts a run unless one is in progress; true when it started.
    bool Run();
    bool IsRunning() const;
    // Asks the run in progress to stop at its next wait; the next Run starts afresh.
    void RequestStop();
    // Waits until the run in progress has ended (without running events).
    void Wait();
    // Stops the run in progress, waits for it and ends the worker thread.
    void End();

    // What the runs of this thread have read.
    struct Reading {
        std::string timeText;    // Globals::m_Q7Time: the last good time, from this opening or before
        std::string dateText;    // Globals::m_Q7Date
        bool timeKnown = false;  // the latest run read a time
        bool dateKnown = false;  // the latest date reading read a date
        int timesRead = 0;       // good time readings made by this thread
        std::optional<RadioClock::TimeOfDay> time;     // the latest good time
        std::optional<RadioClock::CalendarDate> date;  // the latest good date
    };
    Reading State() const;
    // The date the window read at its opening: the last good date, until a run reads another.
    void KeepDate(const RadioClock::CalendarDate& date, const std::string& dateMode);

    // The thread's Run event: one run.
    void Event_Run();

    // Tests: runs at the start of every run, on the thread (a run that does not end when asked).
    static void SetRunHookForTesting(std::function<void()> hook);

private:
    // Sleeps up to `ms`, a little at a time; false as soon as a stop is asked.
    bool SleepUnlessStopped(int ms);
    bool StopAsked() const { return stopRun_ || thread_.StopRequested(); }
    // The worker: waits for a run, runs it, and waits again until it is ended.
    void Work();

    platform::Serial& port_;
    Reading reading_;           // under Globals::m_ClockMutex, with the globals
    mutable std::mutex mutex_;  // guards the two flags below
    std::condition_variable changed_;
    bool runAsked_ = false;
    bool running_ = false;  // asked or in progress
    std::atomic<bool> stopRun_{false};
    platform::Thread thread_;  // last: it ends before the rest goes
};
