// What the clock window tells the user, on a real X server with the program's own reporter: a
// date that could not be set is told in a message box that stays on screen, the window waiting
// and the radio hearing nothing, until the user answers it; an opening while the radio is busy
// is told in the notice window.
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include "ClockTestSupport.h"
#include "app/AppReporter.h"
#include "clock/SetTime.h"
#include "support/ScreenBoxes.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/mainwindow/Window1.h"

using namespace clocktest;

namespace {

class ClockMessagesX11 : public ClockSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        ClockSimTest::SetUp();
        AppReporter::Install();
        sim.SetPacing(true, true);
        sim.SetQ7Mode(0);
        const QDateTime now(QDate(2024, 6, 15), QTime(10, 20, 10), QTimeZone::utc());
        platform::SetLocalClockForTesting(now);
        radioClock.Set(ToSim(now.addSecs(-200)));
        Window1::Instance()->Show();
        Window1::Instance()->TabPanel1->SetValue(Globals::kTabConfiguration);
    }
};

TEST_F(ClockMessagesX11, ADateNotSetIsToldOnScreenWhileTheWindowWaits) {
    radioClock.SetDisplayFault(q7sim::SimClock::DisplayFault::StrayByte, -1, 30,
                               30);  // the format is never read
    size_t heardAtBox = 0;
    bool boxUp = false, closedUnderBox = false;
    testsupport::BoxWatcher watcher([&] {
        if (!boxUp) {
            boxUp = true;
            heardAtBox = sim.Commands().size();
        }
        if (!SetTime::HasInstance() || SetTime::Instance()->IsClosed()) closedUnderBox = true;
        return !closedUnderBox && sim.Commands().size() == heardAtBox;
    });
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        OpenClockWindowThen(Window1::Instance(), [](SetTime* w) { w->OkButton->Push(); });
        loop.quit();
    });
    loop.exec();

    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, SetTime::kDateFormatUnknown);
    EXPECT_FALSE(closedUnderBox);
    EXPECT_FALSE(SetTime::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
    // The time was set all the same.
    EXPECT_LE(std::abs(RadioAheadSeconds()), 2.0);
}

TEST_F(ClockMessagesX11, AnOpeningWhileTheRadioIsBusyIsToldInTheNoticeWindow) {
    RadioLink::Hold other;
    ASSERT_TRUE(other.Held());
    sim.ClearLogs();
    Window1::Instance()->SetTimeButton_Action();
    ASSERT_TRUE(RunUntil([] {
        return MyMsgBoxWin::HasInstance() && MyMsgBoxWin::Instance()->Visible() &&
               MyMsgBoxWin::Instance()->widget()->windowHandle() &&
               MyMsgBoxWin::Instance()->widget()->windowHandle()->isExposed();
    }));
    EXPECT_EQ(MyMsgBoxWin::Instance()->MyMsgBoxText->Text(), RadioLink::kBusyMessage);
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    EXPECT_TRUE(Written().empty());
    MyMsgBoxWin::Instance()->Close();
}

}  // namespace
