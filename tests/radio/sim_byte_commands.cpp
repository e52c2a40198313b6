// Hidden command mode and the one-byte EEPROM commands against the simulated radio.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "RadioTestSupport.h"
#include "platform/Time.h"
#include "radio/PromIO.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreQ7Config.h"

using radiotest::SimRadioTest;
using CommandList = std::vector<std::string>;
namespace cfg = SaveRestoreQ7Config;

namespace {

class ByteCommands : public SimRadioTest {
protected:
    void SetUp() override {
        SimRadioTest::SetUp();
        AssumeMain(382);
        sim.SetRevision('M', 382);
    }
};

// Counts the commands that start with the prefix.
int CountOf(const CommandList& cmds, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : cmds) n += c.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

TEST_F(ByteCommands, LeavingBeforeAnythingWasKeptSendsTheDefaults) {
    cfg::EnterHiddenCommandMode();
    cfg::LeaveHiddenCommandMode();
    EXPECT_EQ(Written(), "Q7H;Q70;AI0;");
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(ByteCommands, KeptSettingsGoBackOnEveryLeaving) {
    sim.SetAutoInfo(2);
    sim.SetQ7Mode(1);
    cfg::KeepOriginalSettings();
    EXPECT_EQ(cfg::m_strOriginalAutoInfo, "AI2;");
    EXPECT_EQ(cfg::m_strOriginalQ7, "Q71;");
    sim.SetAutoInfo(0);
    sim.SetQ7Mode(0);
    for (int i = 0; i < 2; ++i) {
        sim.ClearLogs();
        cfg::EnterHiddenCommandMode();
        cfg::LeaveHiddenCommandMode();
        EXPECT_EQ(Written(), "Q7H;Q71;AI2;");
        EXPECT_EQ(sim.AutoInfo(), 2);
        EXPECT_EQ(sim.Q7Mode(), 1);
    }
}

TEST_F(ByteCommands, RadioTextIsNeverSentBackUnchecked) {
    // A reply that holds more than the setting, and one that is not a setting at all.
    sim.AddHandler("AI", [](q7sim::Simulator&, const std::string& cmd) -> std::string {
        return cmd == "AI;" ? "AI1;LDPW000.015.000;" : "";
    });
    sim.AddHandler("Q7", [](q7sim::Simulator&, const std::string& cmd) -> std::string {
        return cmd == "Q7;" ? "?;" : "";
    });
    cfg::KeepOriginalSettings();
    EXPECT_EQ(cfg::m_strOriginalAutoInfo, "");
    EXPECT_EQ(cfg::m_strOriginalQ7, "");
    sim.ClearLogs();
    cfg::LeaveHiddenCommandMode();
    EXPECT_EQ(Written(), "Q70;AI0;");

    // Texts stored by any other hand are checked the same way when they are sent.
    cfg::m_strOriginalAutoInfo = "AI1;LDPW000.015.000;";
    cfg::m_strOriginalQ7 = "Q71;";
    sim.ClearLogs();
    cfg::LeaveHiddenCommandMode();
    EXPECT_EQ(Written(), "Q71;AI0;");
}

TEST_F(ByteCommands, ReadPromByteValues) {
    sim.SetEeprom(131, 250, 255);
    sim.SetEeprom(131, 251, 0);
    cfg::EnterHiddenCommandMode();
    EXPECT_TRUE(cfg::ReadPromByte(131, 250));
    EXPECT_EQ(cfg::bValue, 255);
    EXPECT_TRUE(cfg::ReadPromByte(131, 251));
    EXPECT_EQ(cfg::bValue, 0);
    cfg::LeaveHiddenCommandMode();
    // Outside hidden command mode the radio answers "?;".
    EXPECT_FALSE(cfg::ReadPromByte(131, 250));
    EXPECT_EQ(cfg::bValue, 255);
}

TEST_F(ByteCommands, ReadPromByteRefusesALateReplyToAnEarlierRead) {
    sim.SetEeprom(131, 250, 4);
    sim.SetEeprom(131, 251, 210);
    // The first read's reply comes after its two-second wait, during the second read.
    ReplyLateIntoTheNextExchange("LDPR131.250");
    cfg::EnterHiddenCommandMode();
    EXPECT_FALSE(cfg::ReadPromByte(131, 250));
    EXPECT_FALSE(cfg::ReadPromByte(131, 251));  // its bytes are the earlier read's, not 4
    EXPECT_EQ(cfg::bValue, 255);
    sim.ReleaseHeld();
    sim.WaitUntilSent(2000);
    EXPECT_TRUE(cfg::ReadPromByte(131, 251));
    EXPECT_EQ(cfg::bValue, 210);
    cfg::LeaveHiddenCommandMode();
}

TEST_F(ByteCommands, ReadByteFirstAttempt) {
    sim.SetEeprom(3, 12, 200);
    Globals::m_Verbose = true;
    sim.ClearLogs();
    cfg::EnterHiddenCommandMode();
    uint8_t v = 0;
    EXPECT_TRUE(PromIO::ReadByte(3, 12, v));
    cfg::LeaveHiddenCommandMode();
    EXPECT_EQ(v, 200);
    EXPECT_EQ(Commands(), (CommandList{"Q7H;", "LDPR003.012;", "LDPR003.012;", "Q70;", "AI0;"}));
    EXPECT_EQ(Log().find("attempts"), std::string::npos);
}

TEST_F(ByteCommands, ReadByteRetriesAfterCorruptedReplies) {
    sim.SetEeprom(3, 12, 200);
    Globals::m_Verbose = true;
    // The first two readings come back damaged ("." turned into "/"): attempts 1 and 2 fail,
    // attempt 3 reads the byte.
    sim.AddFault(q7sim::Fault::Corrupt("LDPR", 2, 11));
    sim.SetHiddenMode(true);
    sim.ClearLogs();
    uint8_t v = 0;
    EXPECT_TRUE(PromIO::ReadByte(3, 12, v));
    EXPECT_EQ(v, 200);
    const CommandList cmds = Commands();
    EXPECT_EQ(CountOf(cmds, "LDPR003.012;"), 4);
    EXPECT_EQ(CountOf(cmds, ";"), 2);  // one answered probe after each failed attempt
    EXPECT_NE(Log().find("Read EEPROM 003012 after 3 attempts."), std::string::npos) << Log();
}

TEST_F(ByteCommands, ReadingsThatDisagreeFailTheAttempt) {
    int calls = 0;
    sim.AddHandler("LDPR", [&calls](q7sim::Simulator&, const std::string& cmd) -> std::string {
        const int values[] = {12, 13, 12, 12};
        const int v = values[std::min(calls++, 3)];
        return cmd.substr(0, 11) + ".0" + std::to_string(v) + ";";
    });
    uint8_t v = 0;
    EXPECT_TRUE(PromIO::ReadByte(3, 12, v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(calls, 4);
}

TEST_F(ByteCommands, ReadByteGivesUpAfterFiveAttempts) {
    sim.AddFault(q7sim::Fault::Corrupt("LDPR", -1, 11));
    sim.SetHiddenMode(true);
    sim.ClearLogs();
    uint8_t v = 0;
    EXPECT_FALSE(PromIO::ReadByte(3, 12, v));
    const CommandList cmds = Commands();
    EXPECT_EQ(CountOf(cmds, "LDPR"), 5);
    // At least one ";" probe each time; a probe whose answer misses its 50 ms is sent again,
    // which a busy machine may cause.
    EXPECT_GE(CountOf(cmds, ";"), 5);
}

TEST_F(ByteCommands, SignedReadAndItsUnexpectedReplyLine) {
    sim.SetEeprom(3, 12, 253);
    sim.SetHiddenMode(true);
    int8_t v = 0;
    EXPECT_TRUE(PromIO::ReadSByte(3, 12, v));
    EXPECT_EQ(v, -3);

    sim.AddFault(q7sim::Fault::Corrupt("LDPR", 1, 11));
    EXPECT_TRUE(PromIO::ReadSByte(3, 12, v));
    EXPECT_EQ(v, -3);
    // Shown also with verbose logging off.
    EXPECT_NE(Log().find("Read EEPROM unexpected response R003.012/253;, retrying"), std::string::npos)
        << Log();
}

TEST_F(ByteCommands, NoReadOutsideMainFirmware) {
    Globals::m_FirmwareStatus = "BootLoader";
    sim.ClearLogs();
    uint8_t v = 7;
    int8_t s = 7;
    bool flag = true;
    EXPECT_FALSE(PromIO::ReadByte(0, 15, v));
    EXPECT_FALSE(PromIO::ReadSByte(0, 15, s));
    EXPECT_FALSE(PromIO::ReadBit(0, 15, 8, flag));
    EXPECT_FALSE(PromIO::ReadHib2OptionEnable(flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(Written(), "");
}

TEST_F(ByteCommands, BankOutsideByteRangeSendsNothing) {
    sim.SetHiddenMode(true);
    sim.ClearLogs();
    uint8_t v = 0;
    int8_t s = 0;
    bool flag = false;
    for (int64_t bank : {256, -1, 1000}) {
        EXPECT_FALSE(PromIO::ReadByte(bank, 0, v)) << bank;
        EXPECT_FALSE(PromIO::ReadByte2(bank, 0, v)) << bank;
        EXPECT_FALSE(PromIO::ReadByte3(bank, 0, v)) << bank;
        EXPECT_FALSE(PromIO::ReadSByte(bank, 0, s)) << bank;
        EXPECT_FALSE(PromIO::Write(bank, 0, 1)) << bank;  // 256 would otherwise pass as bank 0
        EXPECT_FALSE(PromIO::WriteS(bank, 0, 1)) << bank;
        EXPECT_FALSE(PromIO::Verify(bank, 0, 1)) << bank;
        EXPECT_FALSE(PromIO::ReadBit(bank, 0, 1, flag)) << bank;
    }
    EXPECT_EQ(Written(), "");
}

TEST_F(ByteCommands, WritesOnlyInsideTheConfigurationRanges) {
    sim.SetHiddenMode(true);
    sim.SetEeprom(0, 251, 0);
    sim.ClearLogs();
    EXPECT_TRUE(PromIO::Write(0, 251, 7));
    EXPECT_FALSE(PromIO::Write(0, 252, 7));
    EXPECT_FALSE(PromIO::Write(4, 0, 7));
    EXPECT_FALSE(PromIO::Write(131, 250, 7));
    EXPECT_EQ(Written(), "LDPW000.251.007;");
    EXPECT_EQ(sim.Eeprom(0, 251), 7);
}

TEST_F(ByteCommands, SignedWriteReadsBack) {
    sim.SetHiddenMode(true);
    sim.ClearLogs();
    EXPECT_TRUE(PromIO::WriteS(3, 12, -3));
    EXPECT_EQ(sim.Eeprom(3, 12), 253);
    EXPECT_EQ(Commands(), (CommandList{"LDPW003.012.253;", "LDPR003.012;", "LDPR003.012;"}));

    // A byte that does not read back as written.
    sim.AddHandler("LDPW", [](q7sim::Simulator&, const std::string&) -> std::string { return ""; });
    EXPECT_FALSE(PromIO::WriteS(3, 12, 5));
    EXPECT_FALSE(PromIO::Verify(3, 12, 5));
    EXPECT_TRUE(PromIO::Verify(3, 12, 253));
}

TEST_F(ByteCommands, BitTest) {
    struct Case {
        uint8_t byte, mask;
        bool flag;
    };
    const Case cases[] = {{0x0C, 8, true}, {0x04, 8, false}, {0x08, 0x0C, false}, {0x0C, 0x0C, true}};
    // The radio's own settings, which it gets back.
    sim.SetAutoInfo(1);
    sim.SetQ7Mode(1);
    for (const Case& c : cases) {
        sim.SetEeprom(0, 15, c.byte);
        sim.ClearLogs();
        bool flag = !c.flag;
        EXPECT_TRUE(PromIO::ReadBit(0, 15, c.mask, flag));
        EXPECT_EQ(flag, c.flag) << int(c.byte) << " " << int(c.mask);
        // It enters and leaves hidden command mode itself, with the radio's settings asked first.
        EXPECT_EQ(Commands(),
                  (CommandList{"AI;", "Q7;", "Q7H;", "LDPR000.015;", "LDPR000.015;", "Q71;", "AI1;"}));
        EXPECT_EQ(sim.AutoInfo(), 1);
        EXPECT_EQ(sim.Q7Mode(), 1);
    }
    sim.SetEeprom(0, 15, 0x08);
    bool fitted = false;
    EXPECT_TRUE(PromIO::ReadHib2OptionEnable(fitted));
    EXPECT_TRUE(fitted);
}

TEST_F(ByteCommands, SemicolonProbe) {
    Globals::m_Verbose = true;
    sim.ClearLogs();
    EXPECT_TRUE(PromIO::PollForSemicolon(5));
    EXPECT_EQ(Commands(), CommandList{";"});

    // The first two probes go unanswered.
    sim.AddFault(q7sim::Fault::NoReply("", 2));
    sim.ClearLogs();
    EXPECT_TRUE(PromIO::PollForSemicolon(5));
    EXPECT_EQ(Commands(), CommandList(3, ";"));
    EXPECT_NE(Log().find("Q7 responded to semicolon command after 2 failed attempts"), std::string::npos);

    sim.SetPresent(false);
    sim.ClearLogs();
    EXPECT_FALSE(PromIO::PollForSemicolon(5));
    EXPECT_EQ(Written(), ";;;;;");
    EXPECT_NE(Log().find("Q7 did not respond to semicolon command after 5 attempts"), std::string::npos);
}

TEST_F(ByteCommands, ExchangeWithoutTerminatorReturnsWhatCame) {
    sim.SetHiddenMode(true);
    sim.SetEeprom(0, 15, 8);
    sim.AddFault(q7sim::Fault::DropBytes(1, "LDPR", 1, 15));
    std::string reply;
    EXPECT_FALSE(PromIO::SendMainCommandReadToSemicolon("LDPR000.015;", reply));
    EXPECT_EQ(reply, "LDPR000.015.008");
    EXPECT_TRUE(PromIO::SendMainCommandReadToSemicolon("LDPR000.015;", reply));
    EXPECT_EQ(reply, "LDPR000.015.008;");
}

// A reply that came while the events had a turn lasting past the deadline (a slow repaint, a
// busy machine) is the radio's answer: the exchange looks at the port once more before it says
// that the radio did not answer.
TEST_F(ByteCommands, AReplyThatCameDuringALongEventTurnCounts) {
    sim.SetHiddenMode(true);
    sim.SetEeprom(0, 15, 8);
    sim.AddFault(q7sim::Fault::Hold("LDPR", 1));
    std::promise<void> heldPromise;
    std::future<void> held = heldPromise.get_future();
    sim.SetWithheldReplyHook([&heldPromise, once = false](bool isHeld) mutable {
        if (isHeld && !once) {
            once = true;
            heldPromise.set_value();
        }
    });
    bool slowTurnRan = false;
    // The slow handler: the reply comes while it runs, and it ends after the deadline.
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        ASSERT_TRUE(sim.ReleaseHeld());
        ASSERT_TRUE(sim.WaitUntilSent(30000));
        platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        slowTurnRan = true;
    });
    std::string reply;
    EXPECT_TRUE(PromIO::SendMainCommandReadToSemicolon("LDPR000.015;", reply));
    EXPECT_TRUE(slowTurnRan);
    EXPECT_EQ(reply, "LDPR000.015.008;");
}
