// The simulated radio's transmitter, menus and option modules, asked over its line as the
// program asks them: TUNE as a switch, "RX;" and "TQ;", the power display settling over a few
// readings, the SWR on the main display, menu entries stepped round, the option letters, and the
// record of how long the radio was keyed.
#include <gtest/gtest.h>

#include <string>

#include "SimTransmit.h"
#include "Simulator.h"
#include "platform/Serial.h"
#include "platform/Time.h"

namespace {

class TransmitModel : public ::testing::Test {
protected:
    q7sim::Simulator sim;
    q7sim::SimTransmit tx{sim};
    platform::Serial port;

    void SetUp() override {
        port.SetBaud(38400);
        ASSERT_TRUE(port.Open(sim.SlavePath()));
    }

    // Writes the command and returns the reply ("" when none comes).
    std::string Ask(const std::string& command) {
        const size_t before = sim.Commands().size();
        port.Write(command);
        EXPECT_TRUE(sim.WaitForCommandCount(before + 1, 2000)) << command;
        sim.WaitUntilSent(2000);
        std::string reply;
        for (int i = 0; i < 200; ++i) {
            reply += port.ReadAll();
            if (!reply.empty() && (reply.back() == ';')) break;
            if (i > 20 && reply.empty()) break;  // no reply to this one
            platform::Sleep(2);
        }
        return reply;
    }
};

TEST_F(TransmitModel, TuneIsASwitchAndRxEndsIt) {
    EXPECT_EQ(Ask("TQ;"), "TQ0;");
    EXPECT_EQ(Ask("SWH16;"), "");
    EXPECT_EQ(Ask("TQ;"), "TQ1;");
    EXPECT_TRUE(tx.Keyed());
    EXPECT_EQ(Ask("SWH16;"), "");  // the same switch again: TUNE off
    EXPECT_EQ(Ask("tq;"), "TQ0;");
    Ask("SWH16;");
    Ask("RX;");
    EXPECT_FALSE(tx.Keyed());
    EXPECT_EQ(tx.Keyings().size(), 2u);

    // A radio that ignores "RX;" while keyed, twice.
    tx.IgnoreRx(2);
    Ask("RX;");  // not keyed: it does not count
    Ask("SWH16;");
    Ask("RX;");
    Ask("RX;");
    EXPECT_EQ(Ask("TQ;"), "TQ1;");
    Ask("RX;");
    EXPECT_EQ(Ask("TQ;"), "TQ0;");
    EXPECT_GT(tx.LongestKeyedMs(), 0.0);
}

TEST_F(TransmitModel, ThePowerReadingSettlesOnThePowerSetting) {
    Ask("MN058;");
    Ask("MP000;");  // TUNE at the power setting
    Ask("MN255;");
    Ask("PC005;");
    Ask("SWH16;");
    EXPECT_EQ(Ask("DB;"), "DB  3.5 W ;");
    EXPECT_EQ(Ask("DB;"), "DB  4.5 W ;");
    EXPECT_EQ(Ask("DB;"), "DB  4.9 W ;");
    EXPECT_EQ(Ask("DB;"), "DB  5.0 W ;");
    EXPECT_EQ(Ask("DB;"), "DB  5.0 W ;");
    // The SWR on the main display: "1", then "2" with the decimal point, then the arrow.
    EXPECT_EQ(Ask("DS;"), std::string("DS@@@@1\xB2@>\x80\x80;"));
    Ask("RX;");

    // 50 W through the amplifier; 1 mW at XVTR OUT in the transverter's test mode.
    tx.SetOptions(true, true, true);
    Ask("PC050;");
    Ask("SWH16;");
    tx.SetSettleReadings(0);
    EXPECT_EQ(Ask("DB;"), "DB  50 W  ;");
    Ask("RX;");
    Ask("MN051;");
    Ask("UP;");
    EXPECT_EQ(Ask("DS;"), std::string("DS@@@@TEST\x80\x80;"));
    Ask("MN255;");
    sim.SetRevision('M', 452);
    Ask("PC100;");
    Ask("SWH16;");
    EXPECT_EQ(Ask("DB;"), "DB 1.00 MW;");
    Ask("RX;");
    sim.SetRevision('M', 440);
    Ask("PC010;");
    Ask("SWH16;");
    EXPECT_EQ(Ask("DB;"), "DB 1.00 MW;");
    Ask("RX;");
    // Out of band: keyed, but the display says END.
    tx.SetOutOfBand(5366000);
    Ask("FA00005366000;");
    Ask("SWH16;");
    EXPECT_EQ(Ask("TQ;"), "TQ1;");
    EXPECT_EQ(Ask("DB;"), "DB  END   ;");
    Ask("RX;");
}

TEST_F(TransmitModel, MenusShowTheirValueAndStepRound) {
    EXPECT_EQ(Ask("MP;"), "?;");  // outside the menu
    Ask("MN072;");
    EXPECT_EQ(Ask("MN;"), "MN072;");
    EXPECT_EQ(Ask("DS;"), std::string("DS@@@@@OFF\x80\x80;"));
    Ask("UP;");
    EXPECT_EQ(Ask("DS;"), std::string("DS@@@@@ON@\x80\x80;"));
    Ask("UP;");  // round to the first value
    EXPECT_EQ(Ask("DS;"), std::string("DS@@@@@OFF\x80\x80;"));
    Ask("DN;");
    EXPECT_EQ(Ask("MP;"), "MP001;");
    Ask("MP007;");  // out of range: kept
    EXPECT_EQ(Ask("MP;"), "MP001;");
    Ask("MN255;");
    EXPECT_EQ(tx.MenuValue(72), 1);
    // The transmit gain of the band and power level.
    Ask("FA00007150000;");
    Ask("MN079;");
    EXPECT_EQ(Ask("DS;"), "DS@@@@@@" + q7sim::SimTransmit::TxGainText(7150000, 0) + "\x80\x80;");
    Ask("MN255;");
    EXPECT_EQ(Ask("ZZ;"), "?;");
}

// A radio whose replies are lost still takes its commands: a run facing it can give back what it
// changed only by what it sends.
TEST_F(TransmitModel, ARadioWhoseRepliesAreLostStillTakesItsCommands) {
    sim.SetSilentAfter(0);
    Ask("MN072;");
    Ask("UP;");
    EXPECT_EQ(Ask("DS;"), "");
    Ask("MN255;");
    Ask("FA00007150000;");
    EXPECT_EQ(Ask("FA;"), "");
    EXPECT_EQ(tx.MenuValue(72), 1);
    EXPECT_EQ(tx.Snapshot().frequency, 7150000);
    EXPECT_EQ(tx.Snapshot().menu, 255);
    sim.ClearFaults();
    EXPECT_EQ(Ask("FA;"), "FA00007150000;");
}

TEST_F(TransmitModel, SettingsOptionsAndStatus) {
    Ask("FA00003750000;");
    EXPECT_EQ(Ask("FA;"), "FA00003750000;");
    EXPECT_EQ(Ask("FA123;"), "?;");
    Ask("AN2;");
    EXPECT_EQ(Ask("AN;"), "AN2;");
    Ask("XT1;");
    EXPECT_EQ(Ask("XT;"), "XT1;");
    Ask("DB00;");
    EXPECT_EQ(tx.Snapshot().secondDisplay, 0);
    tx.SetOptions(false, true, false);
    EXPECT_EQ(Ask("OM;").substr(0, 7), "OM -P-S");
    EXPECT_EQ(Ask("IC;"), std::string("IC\x80\x80\x80\x80\x80;"));
    tx.SetTxTest(true);
    EXPECT_EQ(Ask("IC;"), std::string("IC\xA0\x80\x80\x80\x80;"));
}

}  // namespace
