// Idle on the main window, with the radio's port open and nothing on the line, the program
// has no timer that keeps waking it: on every tab, no timer fires more than a few times in a
// stretch of idle time (a cursor blinks twice a second; a poll every few tens of milliseconds
// would fire a dozen times). Counted in timer events, not CPU time. The one exception is the
// Terminal tab with a radio in its main firmware, where the terminal's own timers run, and
// only those, at their periods.
#include <gtest/gtest.h>

#include <QTimerEvent>
#include <chrono>
#include <map>

#include "SimTerminal.h"
#include "Simulator.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace {

class TimerCounter : public QObject {
public:
    std::map<int, int> fired;  // timer id -> times
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++fired[static_cast<QTimerEvent*>(e)->timerId()];
        return false;
    }
};

constexpr int kIdleMs = 600;

// Runs the event loop idle for kIdleMs and counts the timer events.
std::map<int, int> CountIdleTimers() {
    TimerCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    platform::DoEvents(kIdleMs);
    QCoreApplication::instance()->removeEventFilter(&counter);
    return counter.fired;
}

TEST(IdleMainWindow, NoTimerKeepsWakingTheProgramOnAnyTab) {
    q7sim::Simulator sim;
    Window1* w = testutil::MainWindow();
    ASSERT_TRUE(RadioLink::Port().Open(sim.SlavePath())) << RadioLink::Port().LastError();
    w->Show();
    ASSERT_NE(w->TabPanel1, nullptr);
    for (int tab = 0; tab < w->TabPanel1->PanelCount(); ++tab) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        w->TabPanel1->SetValue(tab);
        platform::DoEvents(100);  // what the tab change starts settles first
        for (const auto& [id, times] : CountIdleTimers()) EXPECT_LT(times, 5) << "timer " << id;
    }
    w->TabPanel1->SetValue(0);
    RadioLink::Port().Close();
}

// Counts a platform timer's turns while it lives.
class TurnCounter {
public:
    explicit TurnCounter(platform::Timer& timer) : timer_(timer), action_(timer.Action) {
        timer_.Action = [this] {
            ++turns;
            if (action_) action_();
        };
    }
    ~TurnCounter() { timer_.Action = action_; }
    int turns = 0;

private:
    platform::Timer& timer_;
    std::function<void()> action_;
};

TEST(IdleMainWindow, OnTheTerminalTabOnlyTheTerminalsTimersRun) {
    for (double revision : {452.0, 388.0}) {
        SCOPED_TRACE(revision);
        q7sim::Simulator sim;
        q7sim::SimTerminal radio(sim);
        sim.SetRevision('M', static_cast<int>(revision));
        Window1* w = testutil::MainWindow();
        ASSERT_TRUE(RadioLink::Port().Open(sim.SlavePath())) << RadioLink::Port().LastError();
        Globals::m_FirmwareStatus = "Main";
        Globals::m_dwMcuRevision = revision;
        w->Show();
        w->TabPanel1->SetValue(0);
        w->TabPanel1->SetValue(Globals::kTabTerminal);
        ASSERT_TRUE(w->m_TerminalActive);
        const bool polls = revision >= 389;

        // The Parts' timers, repeating at their periods; the text-buffer poll from 3.89 only.
        EXPECT_EQ(w->TerminalTimer.Mode(), platform::Timer::ModeMultiple);
        EXPECT_EQ(w->TerminalTimer.Period(), 500);
        EXPECT_EQ(w->TerminalKeyboardTimer.Mode(), platform::Timer::ModeMultiple);
        EXPECT_EQ(w->TerminalKeyboardTimer.Period(), 25);
        EXPECT_EQ(w->TerminalTBtimer.Mode(),
                  polls ? platform::Timer::ModeMultiple : platform::Timer::ModeOff);
        EXPECT_EQ(w->TerminalTBtimer.Period(), 250);

        platform::DoEvents(100);
        TurnCounter tb(w->TerminalTBtimer), idle(w->TerminalTimer), keys(w->TerminalKeyboardTimer);
        const auto before = std::chrono::steady_clock::now();
        const auto fired = CountIdleTimers();
        const auto stretch = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - before).count();
        // A timer never comes more often than its period: in the stretch idled (longer than asked
        // on a busy machine) no more turns fall due than its periods fit, and one more that fell
        // due just before it may come late inside it.
        const auto most = [stretch](int period) { return int(stretch / period) + 2; };
        EXPECT_LE(tb.turns, polls ? most(250) : 0);
        EXPECT_LE(idle.turns, most(500));
        EXPECT_LE(keys.turns, most(25));
        EXPECT_GT(keys.turns, 0);
        // Every timer that fired often is the keyboard timer: nothing else keeps waking the program.
        int often = 0;
        for (const auto& [id, times] : fired)
            if (times >= 5) {
                ++often;
                EXPECT_EQ(times, keys.turns) << "timer " << id;
            }
        EXPECT_LE(often, 1);

        w->TabPanel1->SetValue(0);
        EXPECT_EQ(w->TerminalTimer.Mode(), platform::Timer::ModeOff);
        EXPECT_EQ(w->TerminalKeyboardTimer.Mode(), platform::Timer::ModeOff);
        EXPECT_EQ(w->TerminalTBtimer.Mode(), platform::Timer::ModeOff);
        RadioLink::Port().Close();
        Globals::m_FirmwareStatus.clear();
        Globals::m_dwMcuRevision = 0;
    }
}

}  // namespace
