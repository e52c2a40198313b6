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
#include <set>

#include "SimConfigFeatures.h"
#include "WizardTestSupport.h"

namespace {

using caltest::Count;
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

// The settings that differ between two states of the radio, by the names the wizard tells the user.
std::set<std::string> Differing(const q7sim::CalibrationSettings& a, const q7sim::CalibrationSettings& b) {
    std::set<std::string> out;
    auto receiver = [&out](const std::string& rx, const q7sim::ReceiverSettings& x,
                           const q7sim::ReceiverSettings& y) {
        if (x.mode != y.mode) out.insert(rx + " receiver mode");
        if (x.squelch != y.squelch) out.insert(rx + " receiver squelch");
        if (x.preamp != y.preamp) out.insert(rx + " receiver preamplifier");
        if (x.attenuator != y.attenuator) out.insert(rx + " receiver attenuator");
        if (x.filterWidth != y.filterWidth) out.insert(rx + " receiver filter width");
        if (x.rfGain != y.rfGain) out.insert(rx + " receiver RF gain");
    };
    receiver("main", a.main, b.main);
    receiver("sub", a.sub, b.sub);
    if (a.subOn != b.subOn) out.insert("sub receiver on/off");
    if (a.vfoLink != b.vfoLink) out.insert("VFO link");
    if (a.antenna != b.antenna) out.insert("antenna");
    if (a.bSet != b.bSet) out.insert("B-SET");
    if (a.atu != b.atu) out.insert("ATU");
    if (a.rxAntenna != b.rxAntenna) out.insert("RX antenna");
    if (a.cwTune != b.cwTune) out.insert("CW tune");
    if (a.notch != b.notch) out.insert("notch");
    if (a.mainNr != b.mainNr) out.insert("main receiver noise reduction");
    if (a.subNr != b.subNr) out.insert("sub receiver noise reduction");
    if (a.subAntennaMain != b.subAntennaMain) out.insert("sub receiver antenna");
    return out;
}

// The settings an ending box names, in either of its lists ("...: A, B. Please ...").
std::set<std::string> NamedIn(const std::string& box) {
    std::set<std::string> out;
    for (const char* head : {"could not be put back as they were: ", "may not have been put back: "}) {
        const size_t start = box.find(head);
        if (start == std::string::npos) continue;
        const size_t from = start + std::string(head).size();
        const size_t end = box.find(". Please", from);
        std::string list = box.substr(from, end - from);
        for (size_t comma; (comma = list.find(", ")) != std::string::npos; list.erase(0, comma + 2))
            out.insert(list.substr(0, comma));
        out.insert(list);
    }
    return out;
}

// The welcome reads each switch's state from its own "IC;" or "DS;" reply, after a first one whose
// bits it does not keep; a switch whose reply is lost there is unknown for the rest of the wizard.
struct WelcomeRead {
    const char* kind;
    int index;  // among the welcome's replies of its kind
    const char* switchName;
    const char* tap;  // its own switch command, nullptr: shared with another switch
};
const WelcomeRead kWelcomeReads[] = {
    {"IC", 1, "B-SET", "SWH11;"},
    {"IC", 2, "sub receiver noise reduction", nullptr},
    {"IC", 3, "sub receiver antenna", "SWT26;"},
    {"DS", 1, "notch", "SWT32;"},
    {"DS", 2, "CW tune", "SWT40;"},
    {"DS", 3, "main receiver noise reduction", nullptr},
    {"DS", 4, "RX antenna", "SWT25;"},
};

// Each "IC;" (or each "DS;") reply of a whole wizard lost in turn, one per run.
class RFWizardLostStatus : public RFWizardEnding, public ::testing::WithParamInterface<std::string> {};

INSTANTIATE_TEST_SUITE_P(Replies, RFWizardLostStatus, ::testing::Values("IC", "DS"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_P(RFWizardLostStatus, NoSwitchIsLeftChangedUntoldAndNoneUnknownIsFlipped) {
    const std::string letters = GetParam();
    sim.SetAutoInfo(0);
    // Both receivers prepared, then Cancel: every switch of the set-up has been looked at.
    auto session = [this](const std::function<void()>& fault) {
        cal.SetSettings(before);
        sim.SetQ7Mode(0);
        sim.ClearFaults();
        fault();
        const size_t boxesBefore = boxes.Texts().size();
        sim.ClearLogs();
        RunWizard([&](RFWizard& w) {
            WalkTo(w, 9, false);
            Cancel(w);
        });
        sim.ClearFaults();
        const std::vector<std::string> shown(boxes.Texts().begin() + std::ptrdiff_t(boxesBefore),
                                             boxes.Texts().end());
        return shown.empty() ? std::string() : shown.back();
    };
    session([] {});
    const int reads = Count(sim.Commands(), letters + ";");
    for (int k = 0; k < reads; ++k) {
        SCOPED_TRACE(letters + " reply " + std::to_string(k) + " lost");
        const std::string box = session([&] {
            q7sim::Fault f = q7sim::Fault::NoReply(letters, 1);
            f.skip = k;
            sim.AddFault(f);
        });
        const auto commands = sim.Commands();
        const auto named = NamedIn(box);
        const auto differing = Differing(Comparable(cal.Settings()), Comparable(before));
        // Whatever is not as it was, the user is told about.
        for (const std::string& setting : differing)
            EXPECT_TRUE(named.count(setting)) << setting << " changed, and the box says: " << box;
        EXPECT_EQ(sim.Q7Mode(), 0);
        // A switch whose state at opening is unknown is never flipped, so it is as it was and
        // nothing is said about it.
        for (const WelcomeRead& r : kWelcomeReads) {
            if (r.kind != letters || r.index != k) continue;
            if (r.tap) {
                EXPECT_EQ(IndexOf(commands, r.tap), -1) << Joined(commands);
            }
            EXPECT_FALSE(named.count(r.switchName)) << box;
            EXPECT_FALSE(differing.count(r.switchName));
        }
    }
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
