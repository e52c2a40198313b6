// Quitting while a window that holds the radio is open. The clock window is only reading: it closes
// as its Cancel closes it (its closing commands go out) and the program quits, with no word of a
// busy radio. A transmit gain wizard is ended as its Cancel ends it: the run lets TUNE go and
// puts the radio back, the wizard closes, and then the program quits. A stop signal does the
// same, and lets TUNE go at once. The RF gain wizard puts the radio back and tells what it must,
// then the program quits.
#include <QTimer>
#include <csignal>
#include <memory>

#include "app/App.h"
#include "calibration/TxGainTestSupport.h"
#include "calibration/WizardTestSupport.h"
#include "clock/ClockTestSupport.h"
#include "clock/SetTime.h"

namespace {

void DrainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// ---- The clock window ---------------------------------------------------------------------------

class QuitWithClockWindow : public clocktest::ClockSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        ClockSimTest::SetUp();
        sim.SetQ7Mode(0);
    }
    void TearDown() override {
        if (SetTime::HasInstance()) SetTime::Instance()->Close();
        DrainEvents();
        ClockSimTest::TearDown();
    }
};

TEST_F(QuitWithClockWindow, ClosesItAsItsCancelDoesThenQuits) {
    App app;
    Window1* main = Window1::Instance();
    main->TabPanel1->SetValue(Globals::kTabConfiguration);
    bool quitAsked = false;
    bool leftOpen = false;
    // Quit once the window has read the radio's clock, while it goes on reading it.
    clocktest::OpenClockWindowThen(main, [&](SetTime* t) {
        quitAsked = true;
        app.Quit();
        // A quit that left the window open: Cancel, so the test ends and says so.
        leftOpen = !t->IsClosed();
        if (leftOpen) t->CancelButton->Push();
    });
    DrainEvents();

    ASSERT_TRUE(quitAsked);
    EXPECT_FALSE(leftOpen) << "the quit left the clock window open";
    EXPECT_FALSE(SetTime::HasInstance());
    EXPECT_FALSE(Window1::HasInstance()) << "the quit did not go on";
    EXPECT_TRUE(report.notices.empty()) << report.notices.front();
    // The closing commands went out last, and the radio is as it was.
    const std::string written = Written();
    const std::string tail = "Q70;MN255;";
    ASSERT_GE(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    EXPECT_EQ(sim.Q7Mode(), 0);
    EXPECT_EQ(radioClock.MenuEntry(), -1);
    EXPECT_FALSE(RadioLink::Busy());
}

// ---- The transmit gain wizard ---------------------------------------------------------------------

class QuitWithTxGainWizard : public txgaintest::TxGainTest {
protected:
    std::unique_ptr<App> app = std::make_unique<App>();

    void TearDown() override {
        DrainEvents();
        app.reset();
        TxGainTest::TearDown();
    }

    bool WaitUntilQuit() {
        return clocktest::RunUntil([] { return !Window1::HasInstance(); }, 60000);
    }
};

TEST_F(QuitWithTxGainWizard, BetweenRunsClosesTheWizardThenQuits) {
    txgaintest::WizardScript script;
    script.Opened().ToPage(4).Do("quit", [this](WizardWindow1&) { app->Quit(); });
    Play(script);
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_TRUE(WaitUntilQuit()) << "the quit did not go on";
    EXPECT_EQ(radiotest::MessageWindowText(), "");
    EXPECT_FALSE(RadioLink::Busy());
}

TEST_F(QuitWithTxGainWizard, DuringTuneEndsTheRunPutsTheRadioBackThenQuits) {
    enum class Way { Quit, StopSignal };
    for (Way way : {Way::Quit, Way::StopSignal}) {
        SCOPED_TRACE(way == Way::Quit ? "quit" : "stop signal");
        radiotest::EnsureMainWindow();
        app = std::make_unique<App>();  // the last one has quit
        if (!Port().IsOpen()) {
            ASSERT_TRUE(Port().Open(sim.SlavePath()));
        }
        AssumeMain(452);
        sim.ClearLogs();
        const q7sim::SimTransmit::Settings before = tx.Snapshot();
        uint64_t writtenAtOnce = 0;
        bool acted = false;
        txgaintest::WizardScript script;
        script.Opened().Calibrate(0).Then(
            "TUNE keyed", [this](WizardWindow1&) { return tx.Keyed(); },
            [&](WizardWindow1&) {
                acted = true;
                const uint64_t at = Port().TotalWritten();
                if (way == Way::Quit)
                    app->Quit();
                else
                    app->Event_StopSignal(SIGTERM);
                writtenAtOnce = Port().TotalWritten() - at;
            });
        Play(script);
        ASSERT_TRUE(acted);
        EXPECT_FALSE(WizardWindow1::HasInstance());
        EXPECT_TRUE(WaitUntilQuit()) << "the quit did not go on";
        EXPECT_EQ(radiotest::MessageWindowText(), "");
        // A stop signal lets TUNE go before anything else; the quit leaves it to the run.
        EXPECT_EQ(writtenAtOnce, way == Way::StopSignal ? 3u : 0u);

        Settle();
        EXPECT_FALSE(tx.Keyed());
        const q7sim::SimTransmit::Settings after = tx.Snapshot();
        EXPECT_EQ(Describe(after), Describe(AsRestored(before, after, 452)));
        EXPECT_EQ(after.menu, 255) << "left in a menu";
        DrainEvents();
    }
}

// ---- The RF gain wizard ---------------------------------------------------------------------------

class QuitWithRFWizard : public caltest::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        cal.SetSettings(Unprepared());
        sim.SetQ7Mode(0);
    }
};

TEST_F(QuitWithRFWizard, PutsTheRadioBackThenQuits) {
    App app;
    bool quitAsked = false;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (quitAsked || !RFWizard::HasInstance()) return;
        RFWizard* w = RFWizard::Instance();
        if (!w->IsModal() || !w->Visible()) return;
        quitAsked = true;
        WalkTo(*w, 4, false);  // the radio prepared for the main receiver, TX TEST on
        app.Quit();
    });
    driver.start();
    Window1::Instance()->CalibrateRFButton_Action();
    driver.stop();
    ASSERT_TRUE(quitAsked);
    EXPECT_FALSE(RFWizard::HasInstance());
    EXPECT_TRUE(clocktest::RunUntil([] { return !Window1::HasInstance(); }, 60000))
        << "the quit did not go on";
    Settle();
    EXPECT_EQ(Comparable(cal.Settings()), Comparable(Unprepared()));
    EXPECT_EQ(sim.Q7Mode(), 0);
    // TX TEST stays on, and the user is told so.
    EXPECT_EQ(
        boxes.Texts(),
        std::vector<std::string>{
            "The Q7 is still in TX TEST. Switch it back to NORM once the signal source is disconnected."});
}

}  // namespace
