#include "clock/GetQ7Time.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"

namespace {

std::mutex gHookMutex;
std::function<void()> gRunHook;

}  // namespace

GetQ7Time::GetQ7Time(platform::Serial& port) : port_(port) {
    thread_.Run = [this] { Work(); };
}

GetQ7Time::~GetQ7Time() { End(); }

bool GetQ7Time::Run() {
    {
        std::lock_guard lock(mutex_);
        if (running_) return false;
        running_ = true;
        runAsked_ = true;
        stopRun_ = false;
    }
    if (!thread_.IsRunning()) thread_.Start();
    changed_.notify_all();
    return true;
}

bool GetQ7Time::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void GetQ7Time::RequestStop() { stopRun_ = true; }

void GetQ7Time::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !running_; });
}

void GetQ7Time::End() {
    stopRun_ = true;
    {
        // Under the lock, so the worker cannot miss it between its test and its wait.
        std::lock_guard lock(mutex_);
        thread_.RequestStop();
    }
    changed_.notify_all();
    thread_.Wait();
    std::lock_guard lock(mutex_);
    running_ = runAsked_ = false;
}

void GetQ7Time::Work() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return runAsked_ || thread_.StopRequested(); });
            if (thread_.StopRequested()) {
                running_ = runAsked_ = false;
                changed_.notify_all();
                return;
            }
            runAsked_ = false;
        }
        Event_Run();
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        changed_.notify_all();
    }
}

GetQ7Time::Reading GetQ7Time::State() const {
    std::lock_guard lock(Globals::m_ClockMutex);
    Reading r = reading_;
    r.timeText = Globals::m_Q7Time;
    r.dateText = Globals::m_Q7Date;
    return r;
}

void GetQ7Time::KeepDate(const RadioClock::CalendarDate& date, const std::string& dateMode) {
    std::lock_guard lock(Globals::m_ClockMutex);
    reading_.date = date;
    reading_.dateKnown = true;
    Globals::m_Q7Date = RadioClock::DateText(date, dateMode);
}

void GetQ7Time::SetRunHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(gHookMutex);
    gRunHook = std::move(hook);
}

bool GetQ7Time::SleepUnlessStopped(int ms) {
    // Counted on the program's clock, a little at a time: a stop is noticed within 10 ms, also
    // while that clock stands.
    const int64_t end = platform::Microseconds() + int64_t(ms) * 1000;
    for (int64_t left; (left = end - platform::Microseconds()) > 0;) {
        if (StopAsked()) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(left, 10'000)));
    }
    return !StopAsked();
}

void GetQ7Time::Event_Run() {
    std::function<void()> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gRunHook;
    }
    if (hook) hook();
    if (StopAsked()) return;

    RadioClock::ClockWaits waits;
    // A port whose device went away ends the run as a stop does: no answer can come, and the
    // radio's moments to act are nobody's.
    waits.pause = [this](int ms) { return port_.Live() && SleepUnlessStopped(ms); };
    waits.settle = [this](int ms) {
        if (port_.Live()) platform::Sleep(ms);
    };

    // One budget of polling time for the whole run: a slow time reply leaves less for the date.
    int64_t used = 0;
    const auto time = RadioClock::ReadTime(port_, waits, used);
    if (StopAsked()) return;

    bool readDate = false;
    std::string dateMode;
    {
        std::lock_guard lock(Globals::m_ClockMutex);
        reading_.timeKnown = time.has_value();
        bool wentBack = false;
        if (time) {
            wentBack = reading_.time && time->SecondsOfDay() < reading_.time->SecondsOfDay();
            reading_.time = time;
            ++reading_.timesRead;
            Globals::m_Q7Time = RadioClock::TimeText(*time);
        }
        // The date changes at midnight; a run every half second can miss "00:00:00" itself, but
        // not the time going backwards.
        readDate = Globals::m_updateDate || wentBack || (time && time->SecondsOfDay() == 0);
        if (readDate) Globals::m_updateDate = false;
        dateMode = Globals::m_DateMode;
    }
    if (!readDate) return;

    const auto date = RadioClock::ReadDate(port_, waits, dateMode, used);
    std::lock_guard lock(Globals::m_ClockMutex);
    if (StopAsked() && !date) {
        Globals::m_updateDate = true;  // stopped before it was read: the next run asks again
        return;
    }
    reading_.dateKnown = date.has_value();
    if (!date) {
        // No reply of its own in time (or none at all): the next run asks again, so the date
        // shows unmarked again once the radio answers in time.
        if (RadioClock::IsUS(dateMode) || RadioClock::IsEU(dateMode)) Globals::m_updateDate = true;
        return;
    }
    reading_.date = date;
    Globals::m_Q7Date = RadioClock::DateText(*date, dateMode);
}
