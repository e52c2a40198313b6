// Every way the RF gain wizard can end puts the radio back as the wizard found it (but for TX
// TEST, which stays on once switched on, and the VFO B display) before its window closes, and
// tells the user the truth: that the radio is still in TX TEST, and which settings it could not
// put back.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <functional>

#include "SimConfigFeatures.h"
#include "WizardTestSupport.h"

namespace {

using caltest::IndexOf;
using caltest::Joined;

constexpr const char* kTxTestNote =
    "The Q7 is still in TX TEST. Switch it back to NORM once the signal source is disconnected.";

class RFWizardEnding : public caltest::WizardTest {
protected:
    q7sim::CalibrationSettings before;

    void SetUp() override {
        WizardTest::SetUp();
        before = Unprepared();
        cal.SetSettings(before);
        cal.SetGeneratorLevel(-73);
        sim.SetQ7Mode(0);
        // Auto-info on: the radio reports every change unasked, among the replies.
        sim.SetAutoInfo(1);
    }

    void ExpectPutBack() {
        EXPECT_EQ(Comparable(cal.Settings()), Comparable(before));
        EXPECT_EQ(sim.Q7Mode(), 0);
        EXPECT_EQ(sim.AutoInfo(), 1);
        EXPECT_FALSE(sim.HiddenMode());
    }

    static void SendCloseRequest(RFWizard& w) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w.widget(), &close);
    }
};

class RFWizardCancel : public RFWizardEnding, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Pages, RFWizardCancel, ::testing::Range(0, 14),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Page" + std::to_string(info.param);
                         });

TEST_P(RFWizardCancel, CancelPutsTheRadioBack) {
    const int page = GetParam();
    RunWizard([&](RFWizard& w) {
        WalkTo(w, page);
        Cancel(w);
    });
    ExpectPutBack();
    // TX TEST goes on when the generator page comes, and stays on; the user is told so.
    EXPECT_EQ(cal.Settings().txTest, page >= 2);
    EXPECT_EQ(boxes.Texts(), page >= 2 ? std::vector<std::string>{kTxTestNote} : std::vector<std::string>{});
    // Cancel leaves the main window's button as it was.
    EXPECT_TRUE(Window1::Instance()->CalibrateRFButton->Enabled());
}

TEST_F(RFWizardEnding, ACloseRequestDuringAMeasurementStopsItAndEndsTheWizard) {
    RFWizard::LevelQuestionHook = [](const std::string&) {
        SendCloseRequest(*RFWizard::Instance());
        return 4;  // Ignore: the step goes on to its next checkpoint
    };
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 4, false);
        cal.SetGeneratorLevel(-100);  // the level warning comes in the middle of the step
        w.CalibrateMainButton->Push();
    });
    ExpectPutBack();
    EXPECT_EQ(IndexOf(sim.Commands(), "!b800;"), -1) << "measured after the stop";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kTxTestNote});
}

TEST_F(RFWizardEnding, EscapeDuringAMeasurementStopsItAndCancelThenEndsTheWizard) {
    RFWizard::LevelQuestionHook = [](const std::string&) {
        RFWizard* w = RFWizard::Instance();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w->CancelButton->widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w->CancelButton->widget(), &up);
        return 4;
    };
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 4, false);
        cal.SetGeneratorLevel(-100);
        w.CalibrateMainButton->Push();
        // Stopped: the window stays, and only Cancel still works.
        EXPECT_FALSE(w.IsClosed());
        EXPECT_EQ(LastBox(), "The operation was canceled by the user.");
        EXPECT_FALSE(w.NextButton->Enabled());
        EXPECT_FALSE(w.CalibrateMainButton->Enabled());
        EXPECT_TRUE(w.CancelButton->Enabled());
        Cancel(w);
    });
    ExpectPutBack();
    EXPECT_EQ(LastBox(), kTxTestNote);
}

TEST_F(RFWizardEnding, ARadioThatFailsDuringAStepIsPutBackWhenTheWizardEnds) {
    struct Case {
        const char* name;
        std::function<void()> fault;  // set when Calibrate is pressed on page 4
        std::string logged;           // in the step log's last lines (empty: any failure)
        std::string box;              // a box besides the TX TEST note, empty: none
    };
    const Case cases[] = {
        {"DSP silent", [this] { sim.AddFault(q7sim::Fault::NoReply("!")); },
         "Q7 did not respond to DSP command !bc", ""},
        {"replies lost during the set-up, commands still obeyed", [this] { sim.SetSilentAfter(8); },
         "The Q7 did not confirm its main receiver squelch.",
         "The Q7 did not answer, so these settings may not have been put back:"},
        {"replies lost during the measurement, commands still obeyed", [this] { sim.SetSilentAfter(26); }, "",
         "The Q7 did not answer, so these settings may not have been put back:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        cal.SetSettings(before);
        sim.SetQ7Mode(0);
        const size_t boxesBefore = boxes.Texts().size();
        RunWizard([&](RFWizard& w) {
            WalkTo(w, 4, false);
            Settle();  // the commands of the page moves all taken, so the fault counts from here
            c.fault();
            w.CalibrateMainButton->Push();
            ASSERT_FALSE(w.IsClosed());
            const std::string log = w.RFCalibrateMainText->Text();
            if (!c.logged.empty()) {
                EXPECT_NE(log.rfind(c.logged), std::string::npos) << log;
            }
            EXPECT_EQ(log.find("Ready"), std::string::npos);
            Cancel(w);
        });
        sim.ClearFaults();
        ExpectPutBack();
        EXPECT_EQ(Bank77(0, 256), std::vector<uint8_t>(256, 0xFF));
        const std::vector<std::string> shown(boxes.Texts().begin() + std::ptrdiff_t(boxesBefore),
                                             boxes.Texts().end());
        ASSERT_EQ(shown.size(), 1u) << AllBoxes();
        if (!c.box.empty()) {
            EXPECT_NE(shown[0].find(c.box), std::string::npos) << shown[0];
        }
        EXPECT_NE(shown[0].find(kTxTestNote), std::string::npos) << shown[0];
    }
}

TEST_F(RFWizardEnding, ARefusedEepromWriteIsReportedAndTheWizardEnds) {
    struct Case {
        const char* name;
        double revision;
        std::string box;
    };
    const Case cases[] = {
        {"block refused", 452,
         "RF Gain Calibration Error!\nThe RF gain table was not written to the Q7's EEPROM."},
        {"byte never reads back", 382,
         "RF Gain Calibration Error!\nERROR 3791650819\nThe RF gain table was not written to the Q7's "
         "EEPROM."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal.SetSettings(before);
        sim.SetQ7Mode(0);
        sim.SetRevision('M', int(c.revision));
        AssumeMain(c.revision);
        if (c.revision >= 383)
            q7sim::RefuseBlockWrite(sim, 77, 64);
        else
            q7sim::CorruptByteWrite(sim, 77, 100);
        const size_t boxesBefore = boxes.Texts().size();
        RunWizard([&](RFWizard& w) {
            WalkTo(w, 4, false);
            w.CalibrateMainButton->Push();
            EXPECT_TRUE(w.IsClosed());
            EXPECT_FALSE(w.CalibrateHighMainButton->Enabled());
            EXPECT_FALSE(w.Procedure().m_rgfLowLevelCalibrationComplete[0]);
            EXPECT_EQ(w.RFCalibrateMainText->Text().find("Ready"), std::string::npos);
        });
        ExpectPutBack();
        const std::vector<std::string> shown(boxes.Texts().begin() + std::ptrdiff_t(boxesBefore),
                                             boxes.Texts().end());
        EXPECT_EQ(shown, (std::vector<std::string>{c.box, kTxTestNote}));
    }
}

TEST_F(RFWizardEnding, ARadioThatStopsObeyingIsNamedSettingBySetting) {
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 5);  // the main receiver calibrated: its set-up stands
        Settle();
        sim.SetPresent(false);
        Cancel(w);
    });
    ASSERT_FALSE(boxes.Texts().empty());
    const std::string box = LastBox();
    EXPECT_EQ(box.find("The Q7 did not answer, so these settings may not have been put back: "), 0u) << box;
    // Exactly what the set-up changed from what the owner had.
    for (const char* setting :
         {"main receiver mode", "main receiver squelch", "main receiver preamplifier",
          "main receiver attenuator", "main receiver filter width", "main receiver RF gain",
          "sub receiver on/off", "VFO link", "antenna", "extended mode", "ATU", "notch",
          "main receiver noise reduction", "B-SET", "RX antenna"})
        EXPECT_NE(box.find(setting), std::string::npos) << setting << " missing from: " << box;
    for (const char* setting : {"CW tune", "sub receiver mode", "auto-info", "sub receiver noise reduction"})
        EXPECT_EQ(box.find(setting), std::string::npos) << setting << " is as it was: " << box;
    EXPECT_NE(box.find(kTxTestNote), std::string::npos);
}

TEST_F(RFWizardEnding, CancelDuringAPageMoveEndsTheWizardOnceTheMoveHasStopped) {
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 2);
        sim.ClearLogs();
        // Pressed while the main receiver's set-up runs, at its first wait.
        QTimer::singleShot(0, [&] {
            // Next, Back and Help wait while the move runs; Cancel does not.
            EXPECT_FALSE(w.NextButton->Enabled());
            EXPECT_FALSE(w.BackButton->Enabled());
            EXPECT_FALSE(w.HelpButton->Enabled());
            EXPECT_TRUE(w.CancelButton->Enabled());
            Cancel(w);
        });
        Next(w);
    });
    ExpectPutBack();
    const auto commands = sim.Commands();
    EXPECT_EQ(IndexOf(commands, "MD3;"), -1) << Joined(commands);
    EXPECT_EQ(LastBox(), kTxTestNote);
}

TEST_F(RFWizardEnding, TheOpeningRefusesWhileTheRadioIsBusy) {
    RadioLink::Hold other;
    ASSERT_TRUE(other.Held());
    sim.ClearLogs();
    Window1::Instance()->CalibrateRFButton_Action();
    EXPECT_FALSE(RFWizard::HasInstance());
    EXPECT_TRUE(sim.Commands().empty());
    ASSERT_FALSE(report.notices.empty());
    EXPECT_EQ(report.notices.back(), RadioLink::kBusyMessage);
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
}

}  // namespace
