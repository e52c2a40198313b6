#pragma once
// Shared pieces of the transmit gain wizard's tests: the program's main window with its own
// reporter, the simulated radio with its transmitter on the port, a script that drives the modal
// wizard from the main window's "Calibrate Transmitter Gain..." button the way a user does, and
// the radio's settings as the tests compare them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SimAllTopics.h"
#include "SimTransmit.h"
#include "app/AppReporter.h"
#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/LocalTime.h"
#include "radio/RadioTestSupport.h"
#include "radio/RadioText.h"
#include "radio/SaveRestoreQ7Config.h"
#include "ui/dialogs/TextFileDisplayWindow.h"
#include "ui/mainwindow/Window1.h"

namespace txgaintest {

// The step intervals of a run in the tests: every wait the run makes without expecting a reply is
// shortened; the waits for replies keep the wizard's 200 ms. A busy machine can still make a reply
// miss such a wait; a test that must not depend on that ends those waits with TicksByTheTest.
inline void ShortenIntervals() {
    Globals::TimeIntervalMinimum = 5;
    Globals::TimeIntervalExitMenu = 10;
    Globals::TimeIntervalNoResponse = 30;
    Globals::TimeIntervalSetZEB6 = 60;
    Globals::TimeIntervalNormal = 200;
    Globals::TimeIntervalPowerSample = 20;
    Globals::TimeIntervalStartTune = 60;
    Globals::TimeIntervalDSResponse = 60;
    Globals::TimeIntervalRetry = 100;
    Globals::TimeIntervalStopTune = 150;
    Globals::TimeIntervalBandChange = 150;
}

// Ends the run's waits for replies itself instead of the step timer, so that no reply can miss
// its wait on a busy machine. While it runs, the radio keeps every reply of the run back; when
// the wizard waits with `kInterval` (the ordinary wait, `Globals::TimeIntervalNormal`, set so
// by `Use`), the replies are let go, and once they are in the port the tick is given, before any
// event can hand them on: the wizard must take a reply that is in the port at its tick.
class TicksByTheTest {
public:
    static constexpr int64_t kInterval = 600000;  // no real tick ever ends such a wait

    TicksByTheTest(q7sim::Simulator& sim, std::function<void()> settle)
        : sim_(sim), settle_(std::move(settle)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    ~TicksByTheTest() { Stop(); }

    // A script step right after the opening: the ordinary waits are the test's from now on.
    static void Use(WizardWindow1&) { Globals::TimeIntervalNormal = kInterval; }

    // The radio answers at once again; a script step right after the run's end.
    void Stop() {
        timer_.stop();
        if (holding_) sim_.ClearFaults();
        holding_ = false;
        sim_.ReleaseHeld();
    }

    int given = 0;  // ticks given

private:
    void look() {
        if (!WizardWindow1::HasInstance()) return;
        WizardWindow1* w = WizardWindow1::Instance();
        if (!w->m_fRequestInProgress) return;
        if (!holding_) {
            sim_.AddFault(q7sim::Fault::Hold());
            holding_ = true;
        }
        if (!w->m_fTimerEnabled || w->IntervalTimer()->Period() != kInterval) return;
        settle_();  // the radio has taken every command; its replies wait in the radio
        sim_.ReleaseHeld();
        if (!sim_.WaitUntilSent(60000)) ADD_FAILURE() << "the radio did not send its replies";
        ++given;
        w->IntervalTimer_Action();
    }

    q7sim::Simulator& sim_;
    std::function<void()> settle_;
    QTimer timer_;
    bool holding_ = false;
};

// What a user does with the wizard, step by step: each step waits until it is ready, then acts.
class WizardScript {
public:
    using Ready = std::function<bool(WizardWindow1&)>;
    using Act = std::function<void(WizardWindow1&)>;

    WizardScript& Then(const std::string& what, Ready ready, Act act) {
        steps_.push_back({what, std::move(ready), std::move(act)});
        return *this;
    }
    WizardScript& Do(const std::string& what, Act act) {
        return Then(
            what, [](WizardWindow1&) { return true; }, std::move(act));
    }

    // The wizard's opening is done and it is shown: the tests' intervals go in.
    WizardScript& Opened(bool shortIntervals = true) {
        return Then(
            "the wizard is shown", [](WizardWindow1& w) { return w.IsModal(); },
            [shortIntervals](WizardWindow1&) {
                if (shortIntervals) ShortenIntervals();
            });
    }
    // Next until the page is shown.
    WizardScript& ToPage(int page) {
        return Do("to page " + std::to_string(page), [page](WizardWindow1& w) {
            for (int i = 0; i < 10 && w.Wizardpanel()->Value() != page; ++i) w.NextButton()->Push();
        });
    }
    // The page's Calibrate button (page 4: 5 W, 5: 50 W, 7: 1 mW).
    WizardScript& Calibrate(int type) {
        const int page = type == 0 ? 4 : type == 1 ? 5 : 7;
        ToPage(page);
        return Do("Calibrate", [type](WizardWindow1& w) {
            platform::PushButton* b = type == 0   ? w.Calibrate5WattButton()
                                      : type == 1 ? w.Calibrate50WattButton()
                                                  : w.CalibrateMilliwattButton();
            b->Push();
        });
    }
    // Once the radio is tuned to `hz` the dummy load goes bad: the run stops there, its SWR too high.
    WizardScript& HighSwrAt(q7sim::SimTransmit& tx, int hz) {
        return Then(
            "the radio at " + std::to_string(hz) + " Hz",
            [&tx, hz](WizardWindow1&) { return tx.Snapshot().frequency == hz; },
            [&tx](WizardWindow1&) { tx.SetSwr(25); });
    }
    WizardScript& WaitForRunEnd() {
        return Then(
            "the run ends",
            [](WizardWindow1& w) { return !w.m_fRequestInProgress && w.NextButton()->Enabled(); },
            [](WizardWindow1&) {});
    }
    // Next to the summary page, then Finish.
    WizardScript& Finish() {
        ToPage(8);
        return Do("Finish", [](WizardWindow1& w) { w.NextButton()->Push(); });
    }

    // Presses "Calibrate Transmitter Gain..." and plays the steps on the modal wizard; returns
    // once the wizard has closed. A script that is not done within the time limit cancels the run
    // and closes the wizard, and fails the test.
    void Play(int limitSeconds = 240) {
        size_t next = 0;
        bool busy = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (busy || !WizardWindow1::HasInstance()) return;
            WizardWindow1* w = WizardWindow1::Instance();
            if (w->IsClosed()) return;
            busy = true;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the wizard script did not finish: waiting for \""
                              << (next < steps_.size() ? steps_[next].what : std::string("its closing"))
                              << "\"";
                w->m_fRequestInProgress = false;  // torn down: "RX;" goes out first
                w->Close();
                busy = false;
                return;
            }
            if (next < steps_.size() && steps_[next].ready(*w)) {
                done.push_back(steps_[next].what);
                steps_[next++].act(*w);
            }
            busy = false;
        });
        timer.start();
        Window1::Instance()->CalibrateButton->SetEnabled(true);
        Window1::Instance()->CalibrateButton_Action();
        timer.stop();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            platform::DoEvents(0);
        }
    }

    std::vector<std::string> done;  // the steps played

private:
    struct Step {
        std::string what;
        Ready ready;
        Act act;
    };
    std::vector<Step> steps_;
};

// The simulated radio with its transmitter on the main window's port, the main window with the
// program's reporter, a summary folder of the test's own, and the message boxes recorded. With
// `allTopics` the radio has every other part q7sim has too, on the same front panel.
class TxGainTest : public radiotest::SimRadioTest {
protected:
    static constexpr int kSerial = 1234;

    explicit TxGainTest(bool allTopics = false)
        : topics(allTopics ? q7sim::InstallAllTopics(sim) : OnlyTheTransmitter(sim)), tx(*topics->transmit) {}

    std::unique_ptr<q7sim::AllTopics> topics;
    q7sim::SimTransmit& tx;
    QTemporaryDir dir;
    std::vector<std::string> boxes;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        ASSERT_TRUE(dir.isValid());
        Globals::m_TxGainFolderPath = dir.path().toStdString() + "/";
        platform::SetMsgBoxHook([this](const std::string& t) { boxes.push_back(t); });
        platform::SetLocalNowForTesting(QDateTime(QDate(2027, 1, 5), QTime(7, 8, 9)));
        Globals::m_ANT = 1;
        Globals::m_strOMCommandResponse.clear();
        UseFirmware(452);
        sim.SetSerialNumber(kSerial);
        Globals::m_SerialNumber = kSerial;
        // A radio with every setting the run changes set otherwise.
        q7sim::SimTransmit::Settings s = tx.Snapshot();
        s.frequency = 14074000;
        s.power = 100;
        s.antenna = 1;
        s.rit = 1;
        s.xit = 1;
        s.j5 = 1;
        s.autoInfo = 2;
        s.q7 = 0;
        s.textToTerminal = 1;
        s.secondDisplay = 3;
        tx.SetSettings(s);
        if (Window1::Instance()->StatusField) Window1::Instance()->StatusField->SetText("");
    }
    void TearDown() override {
        platform::SetMsgBoxHook({});
        platform::SetLocalNowForTesting(std::nullopt);
        Globals::m_TxGainFolderPath.clear();
        Globals::m_strOMCommandResponse.clear();
        if (TextFileDisplayWindow::HasInstance()) TextFileDisplayWindow::Instance()->Close();
        SimRadioTest::TearDown();
    }

    static std::unique_ptr<q7sim::AllTopics> OnlyTheTransmitter(q7sim::Simulator& s) {
        auto t = std::make_unique<q7sim::AllTopics>();
        t->transmit = std::make_unique<q7sim::SimTransmit>(s);
        return t;
    }

    // Plays the script (see WizardScript::Play), then waits until the radio has taken everything
    // the program wrote: the closing's last commands get no reply for the wizard to wait on.
    void Play(WizardScript& script, int limitSeconds = 240) {
        script.Play(limitSeconds);
        Settle();
    }

    void UseFirmware(int revision) {
        AssumeMain(revision);
        Globals::m_strMcuRevision = RadioText::revisionText(revision);
        sim.SetRevision('M', revision);
    }

    // The settings as the run must leave them, those before it but for what the run changes
    // without keeping the old value: "TT0;" and "DB00;", and below 3.83 the "AI0;" and "Q70;"
    // with which the serial number read leaves hidden command mode.
    static q7sim::SimTransmit::Settings AsRestored(q7sim::SimTransmit::Settings before,
                                                   const q7sim::SimTransmit::Settings& after, int revision) {
        before.textToTerminal = after.textToTerminal;
        before.secondDisplay = after.secondDisplay;
        if (revision < 383) {
            before.autoInfo = after.autoInfo;
            before.q7 = after.q7;
        }
        return before;
    }

    static std::string Describe(const q7sim::SimTransmit::Settings& s) {
        std::string t = "FA" + std::to_string(s.frequency) + " PC" + std::to_string(s.power) + " AN" +
                        std::to_string(s.antenna) + " RT" + std::to_string(s.rit) + " XT" +
                        std::to_string(s.xit) + " J5" + std::to_string(s.j5) + " AI" +
                        std::to_string(s.autoInfo) + " Q7" + std::to_string(s.q7) + " TT" +
                        std::to_string(s.textToTerminal) + " DB" + std::to_string(s.secondDisplay) +
                        (s.keyed ? " keyed" : "") + " menu " + std::to_string(s.menu);
        for (const auto& [entry, value] : s.menuValues)
            t += " MN" + std::to_string(entry) + "=" + std::to_string(value);
        return t;
    }

    std::string SummaryPath() const {
        return Globals::m_TxGainFolderPath + WizardWindow1::SummaryFileName(Globals::m_SerialNumber);
    }
    static std::string ReadFile(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        const QByteArray b = f.readAll();
        return std::string(b.constData(), size_t(b.size()));
    }
    // The activity log as the main window shows it.
    static std::string ActivityLog() {
        return Window1::Instance()->StatusField ? Window1::Instance()->StatusField->Text() : std::string();
    }
};

// Where the wizard's log areas and summary page stand when it closes: kept by the script's last
// step, since the window goes with its closing.
struct WizardTexts {
    std::string log5, log50, log1mW, summary;
    static WizardScript::Act Keep(WizardTexts& texts) {
        return [&texts](WizardWindow1& w) {
            texts.log5 = w.Calibrate5WattText()->Text();
            texts.log50 = w.Calibrate50WattText()->Text();
            texts.log1mW = w.CalibrateMilliwattText()->Text();
            texts.summary = w.CalibrateSummaryText()->Text();
        };
    }
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace txgaintest
