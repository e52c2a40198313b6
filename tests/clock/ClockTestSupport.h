#pragma once
// Shared pieces of the clock tests: a simulated radio with its clock, the commands it took since
// a point, and the radio's clock compared with the computer's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QTimeZone>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "SimAllTopics.h"
#include "SimClock.h"
#include "app/Globals.h"
#include "clock/RadioClock.h"
#include "clock/SetTime.h"
#include "platform/LocalTime.h"
#include "platform/Time.h"
#include "radio/RadioTestSupport.h"
#include "support/Waits.h"
#include "ui/mainwindow/Window1.h"

namespace clocktest {

// Presses the main window's clock button and, once the clock window has read the radio's clock
// (its Ok enabled) while it goes on reading it, runs `act` on it from the event loop.
inline void OpenClockWindowThen(Window1* main, const std::function<void(SetTime*)>& act) {
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!SetTime::HasInstance()) return;
        SetTime* t = SetTime::Instance();
        if (!t->IsModal() || !t->OkButton->Enabled()) return;
        driver.stop();
        act(t);
    });
    driver.start();
    main->SetTimeButton_Action();
}

using q7sim::SimClock;

inline SimClock::DateTime ToSim(const QDateTime& t) {
    SimClock::DateTime d;
    d.year = t.date().year();
    d.month = t.date().month();
    d.day = t.date().day();
    d.hour = t.time().hour();
    d.minute = t.time().minute();
    d.second = t.time().second();
    d.millisecond = t.time().msec();
    return d;
}

inline QDateTime FromSim(const SimClock::DateTime& d) {
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.millisecond),
                     QTimeZone::utc());
}

// Waits that let events run, as the main thread's exchanges do.
inline RadioClock::ClockWaits MainWaits() {
    RadioClock::ClockWaits w;
    w.pause = [](int ms) {
        platform::DoEvents(ms);
        return true;
    };
    w.settle = [](int ms) { platform::DoEvents(ms); };
    return w;
}

inline void ResetClockGlobals() {
    std::lock_guard lock(Globals::m_ClockMutex);
    Globals::m_Q7Time.clear();
    Globals::m_Q7Date.clear();
    Globals::m_DateMode = "US";
    Globals::m_updateDate = true;
}

using testwait::RunUntil;

// A simulated radio with a clock, in extended mode, on the radio link's port; with `allTopics`
// the radio has every other part q7sim has too, on the same front panel.
class ClockSimTest : public radiotest::SimRadioTest {
protected:
    explicit ClockSimTest(bool allTopics = false)
        : topics(allTopics ? q7sim::InstallAllTopics(sim) : OnlyTheClock(sim)), radioClock(*topics->clock) {}

    std::unique_ptr<q7sim::AllTopics> topics;
    SimClock& radioClock;

    static std::unique_ptr<q7sim::AllTopics> OnlyTheClock(q7sim::Simulator& s) {
        auto t = std::make_unique<q7sim::AllTopics>();
        t->clock = std::make_unique<SimClock>(s);
        return t;
    }

    void SetUp() override {
        radiotest::SimRadioTest::SetUp();
        ResetClockGlobals();
        sim.SetQ7Mode(1);
    }
    void TearDown() override {
        platform::SetLocalNowForTesting(std::nullopt);
        platform::SetLocalClockForTesting(std::nullopt);
        ResetClockGlobals();
        radiotest::SimRadioTest::TearDown();
    }

    // Commands taken from position `from` on.
    std::vector<std::string> CommandsFrom(size_t from) {
        const auto all = Commands();
        if (from >= all.size()) return {};
        return {all.begin() + std::ptrdiff_t(from), all.end()};
    }

    // Every command is "UP;" or "DN;" in a run of `count`, expanded.
    static std::vector<std::string> Steps(const char* step, int count) {
        return std::vector<std::string>(size_t(count), step);
    }

    // The radio's clock against the computer's UTC time now, once the radio has taken every command
    // written to it: seconds the radio is ahead.
    double RadioAheadSeconds() {
        Settle();
        const QDateTime computer = platform::LocalNow().toUTC();
        const QDateTime radio = FromSim(radioClock.Now());
        return double(computer.msecsTo(radio)) / 1000.0;
    }
};

// Appends `more` to `to`.
inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace clocktest

namespace RadioClock {

// Failures show the radio's time and date as the window would.
inline void PrintTo(const TimeOfDay& t, std::ostream* os) { *os << TimeText(t); }
inline void PrintTo(const CalendarDate& d, std::ostream* os) { *os << DateText(d, "US") << " (US)"; }

}  // namespace RadioClock
