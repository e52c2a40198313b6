// Walking the RF gain wizard's pages: the four paths of Next and Back, the instruction texts, the
// high-level buttons, which receiver a move prepares, the generator page's TX TEST sentence, the
// trace lines of a step, and Help.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "WizardTestSupport.h"
#include "app/UniHelpGlobals.h"
#include "platform/HelpEngine.h"
#include "platform/HelpViewer.h"

namespace {

using caltest::IndexOf;
using caltest::Joined;

class RFWizardPages : public caltest::WizardTest {};

struct PathCase {
    const char* name;
    int source;  // 0 computed, 1 factory default
    bool sub;
    std::vector<int> next;  // pages Next shows from the welcome page
    int backFrom13;         // where Back from the last page goes
};

TEST_F(RFWizardPages, NextAndBackWalkTheFourPaths) {
    const PathCase cases[] = {
        {"computed, sub receiver", 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 12},
        {"computed, no sub receiver", 0, false, {1, 2, 3, 4, 5, 6, 7, 13}, 7},
        {"factory, sub receiver", 1, true, {1, 4, 7, 10, 13}, 10},
        {"factory, no sub receiver", 1, false, {1, 4, 13}, 4},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetSubReceiverFitted(c.sub);
        RunWizard([&](RFWizard& w) {
            EXPECT_FALSE(w.BackButton->Enabled());
            std::vector<int> shown;
            while (Page(w) != 13) {
                if (Page(w) == 1) (c.source == 0 ? w.RFComputeButton : w.RFDefaultButton)->SetValue(true);
                Next(w);
                shown.push_back(Page(w));
                EXPECT_TRUE(w.BackButton->Enabled());
            }
            EXPECT_EQ(shown, c.next);
            EXPECT_EQ(w.NextButton->Caption(), "Finish");
            Back(w);
            EXPECT_EQ(Page(w), c.backFrom13);
            EXPECT_EQ(w.NextButton->Caption(), "Next >");
            // Back from page 7 always goes to page 4 and selects the main receiver again.
            while (Page(w) > 7) Back(w);
            if (Page(w) == 7) {
                Back(w);
                EXPECT_EQ(Page(w), 4);
                EXPECT_TRUE(w.Procedure().IsCalibratingMain());
            }
            // Back from page 4: page 3 after the TX TEST check, or the source page.
            sim.ClearLogs();
            Back(w);
            EXPECT_EQ(Page(w), c.source == 0 ? 3 : 1);
            EXPECT_EQ(sim.Commands(),
                      c.source == 0 ? std::vector<std::string>{"IC;"} : std::vector<std::string>{});
            while (Page(w) > 0) Back(w);
            EXPECT_FALSE(w.BackButton->Enabled());
            Cancel(w);
        });
    }
}

TEST_F(RFWizardPages, TheSourcePageSetsBothInstructionTextsEveryTime) {
    const std::string dont = "\nDo not change Q7 controls during calibration!";
    RunWizard([&](RFWizard& w) {
        Next(w);
        w.RFDefaultButton->SetValue(true);
        Next(w);
        EXPECT_EQ(Page(w), 4);
        EXPECT_EQ(w.MainCalText->Text(), "Click \"Calibrate\" to store factory default data" + dont);
        EXPECT_EQ(w.SubCalText->Text(), w.MainCalText->Text());
        Back(w);
        w.RFComputeButton->SetValue(true);
        Next(w);
        EXPECT_EQ(Page(w), 2);
        EXPECT_EQ(w.MainCalText->Text(), "Click \"Calibrate\" to begin RF Gain calibration" + dont);
        EXPECT_EQ(w.SubCalText->Text(), w.MainCalText->Text());
        Cancel(w);
    });
}

TEST_F(RFWizardPages, AHighLevelStepOpensOnlyAfterItsLowLevelStep) {
    cal.SetSettings(Unprepared());
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 6, false);
        EXPECT_FALSE(w.CalibrateHighMainButton->Enabled());
        Back(w);
        Back(w);
        ASSERT_EQ(Page(w), 4);
        w.CalibrateMainButton->Push();
        EXPECT_TRUE(w.Procedure().m_rgfLowLevelCalibrationComplete[0]);
        EXPECT_TRUE(w.ClickNextTextMain->Visible());
        EXPECT_TRUE(w.NextButton->Enabled());
        Next(w);
        Next(w);
        EXPECT_TRUE(w.CalibrateHighMainButton->Enabled());
        // Moving back and forth never disables it again.
        Back(w);
        Next(w);
        EXPECT_TRUE(w.CalibrateHighMainButton->Enabled());
        Cancel(w);
    });
}

TEST_F(RFWizardPages, AMovePreparesThePagesReceiverWhateverWasSelectedBefore) {
    cal.SetSettings(Unprepared());
    RunWizard([&](RFWizard& w) {
        // On to page 5: Next from page 4 selects the sub receiver.
        WalkTo(w, 5, false);
        EXPECT_TRUE(w.Procedure().IsCalibratingSub());
        while (Page(w) > 2) Back(w);
        sim.ClearLogs();
        Next(w);  // page 2 to 3: the main receiver's controls
        const auto commands = Commands();
        EXPECT_NE(IndexOf(commands, "MD;"), -1) << Joined(commands);
        EXPECT_EQ(IndexOf(commands, "MD$;"), -1) << Joined(commands);
        EXPECT_NE(IndexOf(commands, "SB;"), -1) << Joined(commands);  // the sub receiver off for the main
        Cancel(w);
    });
}

TEST_F(RFWizardPages, TheGeneratorPageSaysTxTestOnlyWhenTheRadioSaidSo) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool placed;
        int taps;  // "SWH18;" sent
    };
    const Case cases[] = {
        {"switched on and confirmed", [] {}, true, 1},
        {"status not read", [this] { sim.AddFault(q7sim::Fault::NoReply("IC", 1)); }, false, 0},
        {"switched on, not confirmed",
         [this] {
             q7sim::Fault f = q7sim::Fault::NoReply("IC", 1);
             f.skip = 1;  // the check after the switch
             sim.AddFault(f);
         },
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal.SetSettings(q7sim::CalibrationSettings{});
        RunWizard([&](RFWizard& w) {
            Next(w);
            sim.ClearLogs();
            c.fault();
            Next(w);
            sim.ClearFaults();
            EXPECT_EQ(Page(w), 2);
            EXPECT_EQ(w.StaticText9->Text(), RFWizard::GeneratorPageText(c.placed));
            EXPECT_EQ(caltest::Count(Commands(), "SWH18;"), c.taps);
            Cancel(w);
        });
        // Only what the wizard switched on is left on (and told about).
        EXPECT_EQ(cal.Settings().txTest, c.taps == 1);
    }
}

TEST_F(RFWizardPages, TraceLinesShowInTheStepLogOnlyDuringAStep) {
    cal.SetSettings(Unprepared());
    Globals::m_TraceMode = true;
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 4, false);
        // The moves wrote nothing.
        EXPECT_EQ(w.RFCalibrateMainText->Text(), "");
        w.CalibrateMainButton->Push();
        const std::string log = w.RFCalibrateMainText->Text();
        EXPECT_NE(log.find("SetMainSubModeCW Send \"MD;\""), std::string::npos) << log;
        EXPECT_NE(log.find("SetMainSubModeCW Response \"MD3;\" "), std::string::npos);
        EXPECT_NE(log.find("SetVfoBDisplayNormal   Send \"DB00;\""), std::string::npos);
        EXPECT_NE(log.find("SetVfoBDisplayNormal   Elapsed "), std::string::npos);
        EXPECT_NE(log.find("CheckMainSubSignalLevel   Send \"!bd\""), std::string::npos);
        EXPECT_NE(log.find("CheckMainSubSignalLevel   Response \"(B7)\" "), std::string::npos);
        EXPECT_NE(
            log.find("CheckMainSubSignalLevel::VerifyResponse sent DSP command 0xbd and received expected "
                     "response complement 0x42"),
            std::string::npos);
        // Status replies show their bytes outside the printable range.
        EXPECT_NE(log.find(" Response \"IC\\x"), std::string::npos);
        EXPECT_NE(log.find("Ready"), std::string::npos);
        Cancel(w);
    });
    Globals::m_TraceMode = false;
}

TEST_F(RFWizardPages, HelpShowsTheWizardsPage) {
    RunWizard([&](RFWizard& w) {
        platform::HelpEngine* engine = UniHelpGlobals::Engine();
        ASSERT_NE(engine, nullptr);
        // The viewer already shows another page: Help has to bring up the wizard's own.
        engine->Run(engine->PageFile("Q7Zovu.htm"));
        w.HelpButton->Push();
        platform::HelpViewer* viewer = engine->Viewer();
        ASSERT_NE(viewer, nullptr);
        const QFileInfo page(QString::fromStdString(viewer->CurrentPage()));
        EXPECT_EQ(page.fileName().toStdString(), "RFGainCal.htm") << viewer->CurrentPage();
        EXPECT_TRUE(page.isFile()) << viewer->CurrentPage();
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_FALSE(w.IsClosed());
        engine->CloseViewer();
        Cancel(w);
    });
}

}  // namespace

namespace {

TEST_F(RFWizardPages, AnUndecidedSubReceiverIsAskedAgainWhereThePathDependsOnIt) {
    // At the opening neither the options nor the EEPROM flag come.
    sim.AddFault(q7sim::Fault::NoReply("OM", 1));
    sim.AddFault(q7sim::Fault::NoReply("LDPR"));
    RunWizard([&](RFWizard& w) {
        EXPECT_EQ(w.Procedure().m_bHIB2Option, 204);
        w.RFDefaultButton->SetValue(true);
        Next(w);
        Next(w);
        ASSERT_EQ(Page(w), 4);
        sim.ClearFaults();
        sim.ClearLogs();
        Next(w);
        EXPECT_NE(IndexOf(Commands(), "LDPR000.015;"), -1) << Joined(Commands());
        EXPECT_EQ(Page(w), 7);  // the factory path with the sub receiver
        EXPECT_TRUE(w.Procedure().IsCalibratingSub());
        EXPECT_TRUE(w.BackButton->Enabled());
        Cancel(w);
    });
}

}  // namespace
