#include "clock/GetQ7Time.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"

namespace {

std::mutex gHookMutex;
std::function<void()> gRunHook;

}  // namespace

GetQ7Time::GetQ7Time(platform::Serial& port) : port_(port) {
    thread_.Run = [this] { Event_Run(); };
}

GetQ7Time::~GetQ7Time() {
    thread_.RequestStop();
    thread_.Wait();
}

bool GetQ7Time::Run() { return thread_.Start(); }

GetQ7Time::Reading GetQ7Time::State() const {
    std::lock_guard lock(Globals::m_ClockMutex);
    Reading r = reading_;
    r.timeText = Globals::m_Q7Time;
    r.dateText = Globals::m_Q7Date;
    return r;
}

void GetQ7Time::SetRunHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(gHookMutex);
    gRunHook = std::move(hook);
}

bool GetQ7Time::SleepUnlessStopped(int ms) {
    while (ms > 0) {
        if (thread_.StopRequested()) return false;
        const int slice = std::min(ms, 10);
        platform::Sleep(slice);
        ms -= slice;
    }
    return !thread_.StopRequested();
}

void GetQ7Time::Event_Run() {
    std::function<void()> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gRunHook;
    }
    if (hook) hook();

    RadioClock::ClockWaits waits;
    waits.pause = [this](int ms) { return SleepUnlessStopped(ms); };
    waits.settle = [](int ms) { platform::Sleep(ms); };

    // One budget of polling time for the whole run: a slow time reply leaves less for the date.
    int64_t used = 0;
    const auto time = RadioClock::ReadTime(port_, waits, used);
    if (thread_.StopRequested()) return;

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
    if (thread_.StopRequested() && !date) {
        Globals::m_updateDate = true;  // stopped before it was read: the next run asks again
        return;
    }
    reading_.dateKnown = date.has_value();
    if (!date) return;
    reading_.date = date;
    Globals::m_Q7Date = RadioClock::DateText(*date, dateMode);
}
