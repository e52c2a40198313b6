// Whole runs of the RF gain wizard through its window, from "Calibrate RF Gain..." to Finish:
// computed and factory default tables, with and without the sub receiver, on both EEPROM paths.
// Bank 77 ends holding the tables the radio's DSP computed, and the radio its settings.
#include <gtest/gtest.h>

#include "WizardTestSupport.h"
#include "calibration/RFGainTable.h"

namespace {

// Drives the wizard from its first page to Finish against a simulated radio, once per radio case,
// and judges the result by what EEPROM bank 77 holds afterwards. Each test sets the fitted
// receivers and the revision, fills the EEPROM with a marker byte, notes the settings, and only
// then runs the wizard. The computed run is checked against the tables in the simulated DSPs, the
// factory run against the fixed default table. The main receiver's table takes bytes 0 to 127 of
// the bank, the sub receiver's bytes 128 to 255.
struct RunCase {
    const char* name;
    bool sub;
    double revision;
};

class RFWizardRun : public caltest::WizardTest, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        sim.SetPacing(true, true);
    }
};

// Revisions 383 and 382 sit on either side of the change from block to byte EEPROM writes, and
// each way runs with and without the sub receiver. The names become part of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Radios, RFWizardRun,
    ::testing::Values(RunCase{"SubReceiverBlocks", true, 452}, RunCase{"NoSubReceiverBlocks", false, 383},
                      RunCase{"SubReceiverBytes", true, 382}, RunCase{"NoSubReceiverBytes", false, 250}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_P(RFWizardRun, AComputedRunStoresTheTablesTheDspsComputed) {
    {
        const RunCase& c = GetParam();
        sim.SetSubReceiverFitted(c.sub);
        sim.SetRevision('M', int(c.revision));
        AssumeMain(c.revision);
        // The marker shows which bytes were written: without a sub receiver, the upper 128 must
        // still read 0x33 at the end.
        sim.FillEeprom(0x33);
        const q7sim::CalibrationSettings before = Unprepared(c.sub);
        cal.SetSettings(before);
        sim.SetQ7Mode(0);
        cal.SetGeneratorLevel(-73);
        const size_t boxesBefore = boxes.Texts().size();
        RunWizard([&](RFWizard& w) {
            WalkTo(w, 13);
            EXPECT_EQ(w.NextButton->Caption(), "Finish");
            EXPECT_TRUE(w.Procedure().m_rgfLowLevelCalibrationComplete[0]);
            EXPECT_EQ(w.Procedure().m_rgfLowLevelCalibrationComplete[1], c.sub);
            EXPECT_EQ(w.RFCalibrateMainText->Text().find("Ready") != std::string::npos, true);
            EXPECT_NE(w.RFCalibrateHighMainText->Text().find("Computing -33 dBm calibration data"),
                      std::string::npos);
            Next(w);  // Finish
        });
        // Finish shows no box, not even the TX TEST note that Cancel gives, though TX TEST is
        // still on.
        EXPECT_EQ(boxes.Texts().size(), boxesBefore) << AllBoxes();
        EXPECT_TRUE(cal.ComputedRight(0));
        EXPECT_EQ(cal.Measurements(0), 0x3Fu);
        EXPECT_EQ(Bank77(0, 128), Bytes(cal.DspTable(0)));
        if (c.sub) {
            EXPECT_TRUE(cal.ComputedRight(1));
            EXPECT_EQ(cal.Measurements(1), 0x3Fu);
            EXPECT_EQ(Bank77(128, 128), Bytes(cal.DspTable(1)));
        } else {
            EXPECT_EQ(Bank77(128, 128), std::vector<uint8_t>(128, 0x33));
        }
        // TX TEST is checked by itself on the next line because it ends switched on.
        EXPECT_EQ(Comparable(cal.Settings()), Comparable(before));
        EXPECT_TRUE(cal.Settings().txTest) << "TX TEST stays on until the owner switches it back";
        EXPECT_EQ(sim.Q7Mode(), 0);
        EXPECT_FALSE(sim.HiddenMode());
        EXPECT_TRUE(Window1::Instance()->CalibrateRFButton->Enabled());
        EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    }
}

TEST_P(RFWizardRun, AFactoryRunStoresTheFactoryTableWithoutASignalSource) {
    {
        const RunCase& c = GetParam();
        sim.SetSubReceiverFitted(c.sub);
        sim.SetRevision('M', int(c.revision));
        AssumeMain(c.revision);
        sim.FillEeprom(0x33);
        const q7sim::CalibrationSettings before = Unprepared(c.sub);
        cal.SetSettings(before);
        std::vector<int> pages;
        RunWizard([&](RFWizard& w) {
            Next(w);
            w.RFDefaultButton->SetValue(true);
            Next(w);
            EXPECT_EQ(w.MainCalText->Text(),
                      "Click \"Calibrate\" to store factory default data\nDo not change Q7 controls during "
                      "calibration!");
            while (Page(w) != 13) {
                // Noted before the push and the move, so with a sub receiver the list is 4, 7, 10,
                // and the closing page 13 is left out.
                pages.push_back(Page(w));
                if (platform::PushButton* b = CalibrateButton(w)) b->Push();
                Next(w);
            }
            const std::string log = w.RFCalibrateMainText->Text();
            EXPECT_NE(
                log.find(
                    "Writing factory default calibration data\nWriting calibration table to DSP\nWriting "
                    "calibration table to EEPROM\nReady"),
                std::string::npos)
                << log;
            Next(w);
        });
        EXPECT_EQ(pages, c.sub ? std::vector<int>({4, 7, 10}) : std::vector<int>({4}));
        EXPECT_EQ(Bank77(0, 128),
                  std::vector<uint8_t>(RFGain::kFactoryDefault.begin(), RFGain::kFactoryDefault.end()));
        if (c.sub)
            EXPECT_EQ(Bank77(128, 128),
                      std::vector<uint8_t>(RFGain::kFactoryDefault.begin(), RFGain::kFactoryDefault.end()));
        else
            EXPECT_EQ(Bank77(128, 128), std::vector<uint8_t>(128, 0x33));
        // Nothing of the radio's set-up was touched.
        EXPECT_EQ(cal.Settings(), before);
    }
}

}  // namespace
