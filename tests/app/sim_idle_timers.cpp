// Idle on the main window, with the radio's port open and nothing on the line, the program
// has no timer that keeps waking it: on every tab, no timer fires more than a few times in a
// stretch of idle time (a cursor blinks twice a second; a poll every few tens of milliseconds
// would fire a dozen times). Counted in timer events, not CPU time.
#include <gtest/gtest.h>

#include <QTimerEvent>
#include <map>

#include "Simulator.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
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
        TimerCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        platform::DoEvents(600);
        QCoreApplication::instance()->removeEventFilter(&counter);
        for (const auto& [id, times] : counter.fired) EXPECT_LT(times, 5) << "timer " << id;
    }
    RadioLink::Port().Close();
}

}  // namespace
