// The RF gain procedure against the simulated radio, without its window: the welcome capture,
// TX TEST, the DSP pass-through exchange, the gain table transfers and their EEPROM write, the
// set-up of a step and its stop when a setting cannot be read.
#include <gtest/gtest.h>

#include "CalibrationTestSupport.h"
#include "SimConfigFeatures.h"
#include "calibration/RFGainTable.h"

namespace {

using caltest::Count;
using caltest::IndexOf;
using caltest::Joined;
using caltest::PlainCommands;
using Area = RFGainProcedure::LogArea;
using End = RFGainProcedure::StepEnd;

// The cases share the fixture's simulated radio `sim`, its calibration state `cal` and the
// procedure `proc`. Faults, logs and flags outlast a single call, so a test that loops over cases
// has to clear them itself before it looks at the next result.
class RFProcedureTest : public caltest::CalibrationTest {};

// ---- welcome and TX TEST --------------------------------------------------------------------

TEST_F(RFProcedureTest, TheWelcomeCaptureAsksInTheOrderOfItsList) {
    q7sim::CalibrationSettings s;
    s.bSet = true;
    s.subNr = true;
    s.notch = 2;
    s.rxAntenna = true;
    cal.SetSettings(s);
    sim.SetAutoInfo(1);
    sim.SetQ7Mode(0);
    proc->BeginWelcome();
    // The icon and display states are read with one query for each item rather than from one
    // shared reply, hence four "IC;" and five "DS;". A test that loses a particular reply counts
    // on these positions.
    const std::vector<std::string> expected = {"MN255;", "TT0;", "AI;", "Q7;", "Q71;", "IC;", "IC;", "IC;",
                                               "IC;",    "OM;",  "DS;", "DS;", "DS;",  "DS;", "DS;"};
    EXPECT_EQ(Commands(), expected) << Joined(Commands());
    EXPECT_EQ(proc->m_fOriginalBset, std::optional<bool>(true));
    EXPECT_EQ(proc->m_fOriginalSubRxNoiseReduction, std::optional<bool>(true));
    EXPECT_EQ(proc->m_fOriginalSubRxAntennaMain, std::optional<bool>(false));
    // The notch was set to 2 in the radio, but the record holds just on or off, so 2 is kept as
    // true.
    EXPECT_EQ(proc->m_bOriginalNotch, std::optional<bool>(true));
    EXPECT_EQ(proc->m_fOriginalCWTune, std::optional<bool>(false));
    EXPECT_EQ(proc->m_fOriginalRxAntenna, std::optional<bool>(true));
    EXPECT_EQ(proc->m_strWelcomeAutoInfo, "AI1;");
    EXPECT_EQ(proc->m_strWelcomeQ7, "Q70;");
    EXPECT_EQ(proc->m_bHIB2Option, 1);
    // The welcome leaves the extended mode on although the radio started at 0, which is why "Q70;"
    // had to be recorded above.
    EXPECT_EQ(sim.Q7Mode(), 1);
}

// The option is decided by the "OM;" reply if one arrives, however short, and by the EEPROM flag
// if none does. The short replies therefore disagree on purpose with `fitted`, so that the
// expected value can come from one source alone.
TEST_F(RFProcedureTest, TheSubReceiverOptionComesFromTheOptionsOrTheEeprom) {
    struct Case {
        const char* name;
        bool fitted;  // the radio, and the option flag in its EEPROM
        bool omAnswers;
        int expected;
        std::string omReply = {};  // the radio's own reply when empty
    };
    // Counting from one, "OM ---S-;" has its S in seventh place and gives 1. A lower case s counts
    // too. "OM --;" ends at its sixth character, so there is no letter to find and the result is 0
    // even with the option fitted.
    const Case cases[] = {
        {"fitted, from the options", true, true, 1},
        {"not fitted, from the options", false, true, 0},
        {"fitted, from the EEPROM flag", true, false, 1},
        {"not fitted, from the EEPROM flag", false, false, 0},
        // A short reply is a reply: it decides by its seventh character, with no EEPROM read.
        {"short reply, seventh character S", false, true, 1, "OM ---S-;"},
        {"short reply, lower case s", false, true, 1, "OM ---s;"},
        {"short reply, too short for the letter", true, true, 0, "OM --;"},
        {"the letters alone", true, true, 0, "OM;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lost reply armed for one case must not carry over into the next one.
        sim.ClearFaults();
        sim.SetSubReceiverFitted(c.fitted);
        sim.SetOptionModulesReply(c.omReply);
        if (!c.omAnswers) sim.AddFault(q7sim::Fault::NoReply("OM", 1));
        proc->Open();
        // The logs are cleared after the opening, so that the commands examined below belong to
        // the welcome alone.
        sim.ClearLogs();
        proc->BeginWelcome();
        EXPECT_EQ(proc->m_bHIB2Option, c.expected);
        const auto commands = Commands();
        if (c.omAnswers) {
            EXPECT_EQ(Count(commands, "Q7H;"), 0) << Joined(commands);
            EXPECT_EQ(IndexOf(commands, "LDPR000.015;"), -1);
            if (!c.omReply.empty()) {
                EXPECT_EQ(proc->m_optionModules, c.omReply);
            }
        } else {
            // Read in hidden command mode, left with the extended mode on.
            const int enter = IndexOf(commands, "Q7H;");
            ASSERT_GE(enter, 0) << Joined(commands);
            EXPECT_EQ(commands[size_t(enter) + 1], "LDPR000.015;");
            // The search starts at the hidden mode entry because the welcome has already sent a
            // "Q71;" of its own before asking for the options. A miss gives -1, which fails the
            // comparison as well.
            EXPECT_EQ(IndexOf(commands, "Q71;", size_t(enter)) > enter, true);
            EXPECT_FALSE(sim.HiddenMode());
            EXPECT_EQ(sim.Q7Mode(), 1);
        }
    }
}

// SWH18 is a toggle, so sending it from an unknown state could switch TX TEST off instead of on.
// The tap therefore needs a reading that says off, and a second "IC;" then confirms the result.
TEST_F(RFProcedureTest, TxTestIsSwitchedOnlyFromAKnownOffAndThenConfirmed) {
    struct Case {
        const char* name;
        bool before;
        bool readable;
        std::vector<std::string> wire;
        // An unreadable state is kept as no value, distinct from a known off.
        std::optional<bool> known;
        bool after;
    };
    const Case cases[] = {
        {"off", false, true, {"IC;", "SWH18;", "IC;"}, true, true},
        {"already on", true, true, {"IC;"}, true, true},
        {"not readable", false, false, {"IC;"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q7sim::CalibrationSettings s;
        s.txTest = c.before;
        cal.SetSettings(s);
        sim.ClearFaults();
        if (!c.readable) sim.AddFault(q7sim::Fault::NoReply("IC", 1));
        // A new procedure starts without the TX TEST state that the previous case left in
        // `m_txTest`.
        NewProcedure();
        sim.ClearLogs();
        proc->BeginKnobs();
        EXPECT_EQ(Commands(), c.wire);
        EXPECT_EQ(proc->m_txTest, c.known);
        // The radio's own state is checked as well as the procedure's record of it, since the
        // record alone would not show a tap that had no effect.
        EXPECT_EQ(cal.Settings().txTest, c.after);
    }
}

// ---- DSP pass-through ----------------------------------------------------------------------

TEST_F(RFProcedureTest, ADspCommandGoesAfterItsSynchronisationOnePairAtATime) {
    proc->m_strSetCommand = "!b800;";
    proc->DspCommand();
    EXPECT_FALSE(proc->m_fCancelRequested);
    EXPECT_EQ(Written(), "!0202;!b800;");
    // The second pair is the complement of the command byte: B8 + 47 = FF. This is what the
    // verification relies on.
    EXPECT_EQ(proc->m_strDspResponse, "0047");

    // The sub receiver's command goes to the sub receiver's DSP.
    sim.ClearLogs();
    // The receiver and the command's prefix have to agree: "@" goes with receiver 1 and "!" with
    // receiver 0. The synchronisation frame carries the same prefix as the command.
    proc->SetReceiver(1);
    proc->m_strSetCommand = "@bd0000;";
    cal.SetGeneratorLevel(-73);
    proc->DspCommand();
    EXPECT_EQ(Written(), "@0202;@bd0000;");
}

// A bad answer abandons the frame where it stands and starts again from the synchronisation, not
// from the failed pair. The raw bytes are compared because an abandoned frame has no closing
// semicolon and would not show up as a command.
TEST_F(RFProcedureTest, TheDspExchangeRestartsOnABadAnswerAndGivesUpWithItsText) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string command;
        std::string failure;  // empty: succeeds
        std::string written;  // empty: not checked
    };
    const std::string sync = "!0202;";
    // The doubled answer is noticed after the last pair, so "!bd0000" goes out in full but without
    // its semicolon. The malformed one is noticed at the first pair, so just "!bd" goes out. Both
    // are followed by a fresh synchronisation and the whole command.
    const Case cases[] = {
        {"doubled answer", [this] { cal.DoubleDspAnswers(0xBD, 1); }, "!bd0000;", "",
         sync + "!bd0000" + sync + "!bd0000;"},
        {"malformed answer", [this] { sim.AddFault(q7sim::Fault::Corrupt("!BD", 1, 0)); }, "!bd0000;", "",
         sync + "!bd" + sync + "!bd0000;"},
        {"silent DSP", [this] { sim.AddFault(q7sim::Fault::NoReply("!")); }, "!b800;",
         "Q7 did not respond to DSP command !b800;\nPower cycle Q7 and try calibration again.",
         [] {
             std::string s;
             // With no answer at all, the opening of the synchronisation is sent twenty times,
             // prefix included, and the command itself is not reached.
             for (int i = 0; i < 20; ++i) s += "!02";
             return s;
         }()},
        {"never (FD)", [this] { sim.AddFault(q7sim::Fault::Corrupt("!02", -1, 1)); }, "!b800;",
         "Q7 did not respond to DSP command !b800;\nPower cycle Q7 and try calibration again.",
         [] {
             std::string s = "!02";
             // Here answers do arrive but are not FD, the complement of 02. The prefix is sent
             // once and the byte alone is repeated twenty times, which makes twenty-one sends in
             // total.
             for (int i = 0; i < 20; ++i) s += "02";
             return s;
         }()},
        {"invalid command", [] {}, "!b80;", "Invalid DSP command !b80;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        // One procedure serves all the cases. Without this reset, a failure from an earlier case
        // would be taken for the result of the current one.
        proc->m_fCancelRequested = false;
        proc->m_failError = false;
        c.arrange();
        // Cleared after the fault is arranged, so the written text starts with this case's
        // exchange.
        sim.ClearLogs();
        proc->m_strSetCommand = c.command;
        proc->DspCommand();
        if (c.failure.empty()) {
            EXPECT_FALSE(proc->m_fCancelRequested);
            // Zero means that the answer passed verification. It is checked apart from the cancel
            // flag, because a restarted exchange must also end with the good answer in place.
            EXPECT_EQ(proc->VerifyResponse(), 0);
        } else {
            EXPECT_TRUE(proc->m_fCancelRequested);
            EXPECT_TRUE(proc->m_failError);
            EXPECT_EQ(proc->m_failMessage, c.failure);
        }
        // This case needs its own check because an empty `written` means that nothing is compared.
        // The command "!b80;" has an odd number of digits and is turned down before even the
        // synchronisation is sent.
        if (c.name == std::string("invalid command")) {
            EXPECT_EQ(Written(), "");
        } else if (!c.written.empty()) {
            EXPECT_EQ(Written(), c.written);
        }
    }
}

// This limit is separate from the twenty tries of the synchronisation: here the DSP answers all
// along and whole commands are completed, but their verification fails.
TEST_F(RFProcedureTest, ADspThatNeverGivesTheComplementFailsVerificationAfterTenRestarts) {
    // Every answer to the command byte's second pair is one off the complement.
    sim.AddFault(q7sim::Fault::Corrupt("!B8", -1, 1));
    proc->m_strSetCommand = "!b800;";
    proc->DspCommand();
    EXPECT_TRUE(proc->m_fCancelRequested);
    EXPECT_EQ(proc->m_failMessage, "DSP response failed verification !b800;");
    // Eleven is the first attempt plus ten restarts.
    EXPECT_EQ(Count(sim.Commands(), "!b800;"), 11);

    // Nothing stands behind the sub receiver's pass-through without the option.
    sim.ClearFaults();
    sim.SetSubReceiverFitted(false);
    proc->SetReceiver(1);
    proc->m_strSetCommand = "@b800;";
    proc->DspCommand();
    // The first failure is not cleared by the test in between, so this also shows that a later
    // failure's text replaces the earlier one.
    EXPECT_EQ(proc->m_failMessage,
              "Q7 did not respond to DSP command @b800;\nPower cycle Q7 and try calibration again.");
}

// ---- gain tables ---------------------------------------------------------------------------

// The radio maker's factory table, as printed for owners: sixteen bytes a row, in decimal.
const RFGainTable kMakersFactoryTable = {
    32, 0,  116, 1,  53, 1,  55, 2,  56,  2,  57,  1,  57, 3,   60, 3,   //
    58, 2,  60,  3,  59, 3,  61, 4,  62,  5,  62,  6,  61, 6,   60, 8,   //
    63, 9,  60,  12, 60, 13, 62, 14, 61,  16, 63,  15, 60, 15,  64, 14,  //
    63, 15, 63,  16, 62, 20, 63, 26, 64,  31, 65,  34, 63, 39,  63, 45,  //
    65, 51, 63,  62, 64, 74, 65, 80, 64,  59, 63,  17, 62, 2,   68, 1,   //
    62, 0,  63,  0,  65, 0,  63, 0,  63,  1,  64,  0,  64, 0,   64, 1,   //
    65, 3,  61,  6,  67, 19, 65, 32, 65,  36, 63,  24, 64, 11,  65, 7,   //
    66, 3,  60,  4,  66, 1,  65, 0,  238, 0,  116, 81, 35, 109, 83, 56,  //
};

// The table is compared with a copy written out in this test rather than with the program's own
// constant, so a wrong byte in the program cannot agree with itself.
TEST_F(RFProcedureTest, TheFactoryTableIsTheMakersEveryByteOfItToDspAndEeprom) {
    // Every opening fills it afresh.
    proc->s_rgbFactoryDefault.fill(0);
    proc->Open();
    EXPECT_EQ(proc->s_rgbFactoryDefault, kMakersFactoryTable);

    // The frame as the DSP takes it: the table's bytes in order, two hexadecimal digits each.
    std::string frame = "@BC";
    // The first byte, 32, becomes "20", so the frame opens with "BC20" after its prefix.
    for (uint8_t b : kMakersFactoryTable) frame += q7sim::Simulator::Hex2(b);
    frame += ";";
    // Both sides are compared in upper case because the procedure sends its hexadecimal digits in
    // lower case, as in "!bc20".
    auto upper = [](std::vector<std::string> commands) {
        for (auto& c : commands) c = q7sim::Simulator::Upper(c);
        return commands;
    };
    for (int receiver : {0, 1}) {
        SCOPED_TRACE(receiver ? "sub" : "main");
        // The EEPROM is refilled for each receiver, so a write that did not take place cannot pass
        // on the strength of old contents.
        sim.FillEeprom(0x11);
        sim.ClearLogs();
        proc->SetReceiver(receiver);
        proc->BeginSendFactoryDefaultToDsp();
        ASSERT_FALSE(proc->m_fCancelRequested) << proc->m_failMessage;
        EXPECT_EQ(cal.DspTable(receiver), kMakersFactoryTable);
        frame[0] = receiver ? '@' : '!';
        EXPECT_NE(IndexOf(upper(sim.Commands()), frame), -1) << Joined(sim.Commands());
        proc->WriteFactoryDefaultToProm();
        EXPECT_EQ(proc->m_dwErrorCode, 0);
        // Bank 77 holds both tables: bytes 0 to 127 for the main receiver and 128 to 255 for the
        // sub receiver.
        EXPECT_EQ(Bank77(receiver ? 128 : 0, 128),
                  std::vector<uint8_t>(kMakersFactoryTable.begin(), kMakersFactoryTable.end()));
    }
}

TEST_F(RFProcedureTest, TheFactoryTableGoesToTheDspAndComesBack) {
    proc->BeginSendFactoryDefaultToDsp();
    ASSERT_FALSE(proc->m_fCancelRequested);
    // Once a table has gone to the DSP the radio is no longer as it was found, so the send itself
    // marks a restore as due.
    EXPECT_TRUE(proc->m_fRestoreRequired);
    EXPECT_EQ(cal.DspTable(0), kMakersFactoryTable);
    // The buffer is overwritten with a value the table is not made of, so the match below can come
    // only from the read.
    proc->m_rgbRFGainData.fill(7);
    proc->BeginReadDspTable();
    ASSERT_FALSE(proc->m_fCancelRequested);
    proc->ParseReadDspTableResponse();
    EXPECT_EQ(proc->m_rgbRFGainData, kMakersFactoryTable);
    const auto frames = sim.Commands();
    // Two exchanges give four frames: synchronisation, table write, synchronisation, table read.
    // That is why the frames of interest are at 1 and 3.
    ASSERT_GE(frames.size(), 4u);
    // The length is one prefix, two digits for the command, 256 digits for the 128 bytes and the
    // semicolon: 1 + 2 + 256 + 1 = 260.
    EXPECT_EQ(frames[1].size(), 260u);
    EXPECT_EQ(frames[1].substr(0, 5), "!bc20");
    // The exchange goes one pair at a time, so reading 128 bytes takes 128 pairs sent. The zeros
    // are filler to draw the answers out.
    EXPECT_EQ(frames[3], "!bb00" + std::string(256, '0') + ";");
}

TEST_F(RFProcedureTest, ATableLandsInItsReceiversHalfOfBank77OnBothPaths) {
    struct Case {
        const char* name;
        double revision;
        int receiver;
    };
    // Revisions 382 and 383 stand on either side of the change from byte writes to block writes,
    // so a shift of the limit by one fails here.
    const Case cases[] = {
        {"blocks, main", 452, 0}, {"blocks, sub", 383, 1}, {"bytes, main", 382, 0}, {"bytes, sub", 382, 1}};
    RFGainTable table;
    // The values wrap modulo 256: entry 85 is 0 and entry 86 is 253. Because 3 and 256 share no
    // factor, all 128 values differ, and a swapped or shifted byte shows up.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(255 - i * 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.FillEeprom(0x11);
        // The program's idea of the revision and the simulated radio's have to be changed
        // together, since the first picks the write path and the second is what the radio reports
        // itself to be.
        Globals::m_dwMcuRevision = c.revision;
        sim.SetRevision('M', int(c.revision));
        proc->SetReceiver(c.receiver);
        sim.ClearLogs();
        proc->BeginWriteProm(table);
        EXPECT_FALSE(proc->m_writeFailed);
        const int first = c.receiver ? 128 : 0;
        EXPECT_EQ(Bank77(first, 128), std::vector<uint8_t>(table.begin(), table.end()));
        // The other receiver's half must keep its filler. An offset error would overwrite a good
        // table there.
        EXPECT_EQ(Bank77(c.receiver ? 0 : 128, 128), std::vector<uint8_t>(128, 0x11));
        const auto commands = Commands();
        if (c.revision >= 383) {
            ASSERT_EQ(commands.size(), 2u) << Joined(commands);
            // The block header is in hexadecimal: 4D is bank 77, then comes the offset, then 40
            // for 64 bytes. Two blocks make a table, at offsets 00 and 40 for the main receiver
            // and 80 and C0 for the sub receiver.
            EXPECT_EQ(commands[0].substr(0, 8), c.receiver ? "EW4D8040" : "EW4D0040");
            EXPECT_EQ(commands[1].substr(0, 8), c.receiver ? "EW4DC040" : "EW4D4040");
            EXPECT_EQ(Count(commands, "Q7H;"), 0);
        } else {
            // Each of the 128 bytes takes a write and a read back, which makes 256, and the other
            // two commands enter and leave the hidden mode.
            ASSERT_EQ(commands.size(), 2u + 256u);
            EXPECT_EQ(commands.front(), "Q7H;");
            EXPECT_EQ(commands[1], c.receiver ? "LDPW077.128.255;" : "LDPW077.000.255;");
            EXPECT_EQ(commands[2], c.receiver ? "LDPR077.128;" : "LDPR077.000;");
            EXPECT_EQ(commands.back(), "Q71;");
        }
    }
}

// The two paths fail differently: the block path gives up at the block that is refused, while the
// byte path carries on past the bad byte to the end of the table.
TEST_F(RFProcedureTest, AFailedWriteIsAFailureAndAlwaysRunsToItsEnd) {
    RFGainTable table;
    table.fill(0x42);
    // Refused blocks: ten sends of the first, none of the second.
    q7sim::RefuseBlockWrite(sim, 77, 0);
    sim.ClearLogs();
    proc->m_fCalibrating = true;
    proc->BeginWriteProm(table);
    EXPECT_TRUE(proc->m_writeFailed);
    EXPECT_FALSE(proc->m_tableWritten);
    EXPECT_TRUE(Logged(Area::MainLow, "EEPROM write failed.. Retry calibration.."));
    auto commands = Commands();
    EXPECT_EQ(commands.size(), 10u) << Joined(commands);
    // All ten commands equal the first one, so they are repeats of the same block and the second
    // block was not tried.
    EXPECT_EQ(Count(commands, commands.front()), 10);

    // A byte that never reads back: the code is kept, every other byte is written, a Cancel
    // pressed meanwhile is kept for the step.
    Globals::m_dwMcuRevision = 382;
    sim.SetRevision('M', 382);
    sim.FillEeprom(0);
    q7sim::CorruptByteWrite(sim, 77, 5);
    proc->m_fCancelRequested = true;
    sim.ClearLogs();
    proc->BeginWriteProm(table);
    EXPECT_TRUE(proc->m_writeFailed);
    EXPECT_EQ(proc->m_dwErrorCode, 3791650819);
    EXPECT_TRUE(proc->m_fCancelRequested);
    commands = Commands();
    // The value 066 is 0x42 in decimal. Ten writes are tried before the procedure moves on to the
    // next byte.
    EXPECT_EQ(Count(commands, "LDPW077.005.066;"), 10);
    // The hidden mode is left even though the write failed. Stopping early would leave the radio
    // in it.
    EXPECT_EQ(commands.back(), "Q71;");
    auto expected = std::vector<uint8_t>(128, 0x42);
    // The bad byte stays as the radio stored it, one off the value sent, and its neighbours hold
    // the table's 0x42.
    expected[5] = 0x43;
    EXPECT_EQ(Bank77(0, 128), expected);
}

// ---- a step ---------------------------------------------------------------------------------

TEST_F(RFProcedureTest, AMainLowLevelStepPreparesMeasuresAndStores) {
    cal.SetSettings(Unprepared());
    cal.SetGeneratorLevel(-73);
    // The welcome has to come before the step, because the set-up does not tap a switch whose
    // state at opening is unknown.
    proc->BeginWelcome();
    sim.ClearLogs();
    // The flag is raised and lowered here by hand, around the call, because no window is there to
    // do it.
    proc->m_fCalibrating = true;
    proc->SetReceiver(0);
    const End end = proc->BeginCommon(true);
    proc->m_fCalibrating = false;
    ASSERT_EQ(end, End::Ready) << proc->m_failMessage;
    const auto commands = Commands();
    const auto plain = PlainCommands(commands);
    // (A change and its query, sent in one write, reach the radio as two commands.)
    const std::vector<std::string> expected = {
        "DB00;", "IC;", "SWH11;",                                          // B-SET off
        "SB;", "SB0;", "SB;", "LN;", "LN0;", "LN;", "AN;", "AN1;", "AN;",  //
        "DS;", "SWH19;", "DS;", "SWT25;",                                  // ATU bypass, RX antenna off
        "MD;", "MD3;", "MD;", "SQ;", "SQ000;", "SQ;", "PA;", "PA0;", "PA;", "RA;", "RA00;", "RA;", "FW;",
        "FW0010;", "FW;", "RG;", "RG250;", "RG;",           //
        "DS;", "SWT34;", "DS;", "SWT32;", "DS;", "SWT40;",  // noise reduction off, notch off, CW
                                                            // tune on
        "DS;", "SWT40;",                                    // CW tune off before measuring
        "PA;", "PA1;", "PA;", "PA;", "PA0;", "PA;", "RA;", "RA01;", "RA;", "PA;", "PA1;", "PA;", "RA;",
        "RA00;", "RA;", "PA;", "PA0;", "PA;", "RG;", "RG250;", "RG;"};
    // The two extra commands are the EEPROM block writes checked further down. Asserting the
    // length first keeps the iterator range and the indexing within the list.
    ASSERT_GE(plain.size(), expected.size() + 2) << Joined(plain);
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + std::ptrdiff_t(expected.size())),
              expected)
        << Joined(plain);
    EXPECT_EQ(plain[expected.size()].substr(0, 8), "EW4D0040");
    EXPECT_EQ(plain[expected.size() + 1].substr(0, 8), "EW4D4040");
    // The DSP commands in their order, each after its synchronisation.
    std::vector<std::string> dsp;
    // Long frames are cut to five characters so that their table bytes do not matter here. What
    // remains shows the factory table loaded first, the measurements in the middle and the table
    // read back at the end.
    for (const auto& c : commands)
        if (c[0] == '!' && c != "!0202;") dsp.push_back(c.size() > 10 ? c.substr(0, 5) : c);
    EXPECT_EQ(dsp, (std::vector<std::string>{"!bc20", "!bd0000;", "!b800;", "!b801;", "!b802;", "!b803;",
                                             "!b804;", "!bb00"}));
    EXPECT_TRUE(cal.ComputedRight(0));
    EXPECT_EQ(Bank77(0, 128), Bytes(cal.DspTable(0)));
    // The step began by loading the factory table into the DSP, so an equal table would mean that
    // the calculation had changed nothing.
    EXPECT_NE(cal.DspTable(0), RFGain::kFactoryDefault);
    EXPECT_TRUE(proc->m_rgfLowLevelCalibrationComplete[0]);
    const auto& log = Log(Area::MainLow);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "Norvail Q7 Zadovuv for Linux Revision test");
    EXPECT_EQ(log[1], "Q7 MCU revision 04.52. RS-232 speed 38400 bps.");
    EXPECT_TRUE(Logged(Area::MainLow, "Received signal level is -73 dBm"));
    EXPECT_EQ(log.back(), "Ready");
}

// A setting that cannot be read cannot be put back later either, so the step has to stop before it
// changes that setting, sends a DSP command or writes to the EEPROM.
TEST_F(RFProcedureTest, ASettingThatCannotBeReadStopsTheStepBeforeAnythingIsMeasured) {
    struct Case {
        const char* name;
        std::function<void()> fault;  // hits the query the setting's operation makes
        std::string setting;
        std::string notSent;
    };
    const Case cases[] = {
        {"mode", [this] { sim.AddFault(q7sim::Fault::NoReply("MD", 1)); }, "main receiver mode", "MD3;"},
        {"RF gain",
         [this] {
             // The hook moves the test clock past the reply deadlines, so the cut reply runs into
             // its timeout without a real wait.
             cal.CutReplies("RG", 4, 1, [] { platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs); });
         },
         "main receiver RF gain", "RG250;"},
        {"notch",
         [this] {
             q7sim::Fault f = q7sim::Fault::NoReply("DS", 1);
             f.skip = 3;  // ATU, RX antenna, noise reduction first
             sim.AddFault(f);
         },
         "notch", "SWT32;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal.SetSettings(Unprepared());
        sim.FillEeprom(0x5A);
        NewProcedure();
        proc->BeginWelcome();
        sim.ClearFaults();
        // The fault is armed after the welcome, because the welcome asks with "DS;" too and would
        // use up the skip count and the lost reply before the set-up began.
        c.fault();
        sim.ClearLogs();
        proc->m_fCalibrating = true;
        const End end = proc->BeginCommon(true);
        proc->m_fCalibrating = false;
        EXPECT_EQ(end, End::Stopped);
        EXPECT_TRUE(proc->m_failError);
        EXPECT_EQ(proc->m_failMessage, "The Q7 did not confirm its " + c.setting +
                                           ". The calibration stopped: nothing was written to its EEPROM.");
        const auto commands = Commands();
        EXPECT_EQ(IndexOf(commands, c.notSent), -1) << Joined(commands);
        for (const auto& cmd : commands) EXPECT_NE(cmd[0], '!') << "a DSP command was sent: " << cmd;
        EXPECT_EQ(Bank77(0, 256), std::vector<uint8_t>(256, 0x5A));
        EXPECT_EQ(Log(Area::MainLow).back(), proc->m_failMessage);
    }
}

// A refused "SB;" is acceptable only if the options are known to lack the sub receiver. If they
// could not be read, the same refusal may hide a receiver that is still switched on, and the
// set-up stops there.
TEST_F(RFProcedureTest, TheMainReceiverIsPreparedOnARadioWhoseOptionsSayItHasNoSubReceiver) {
    struct Case {
        const char* name;
        bool fitted;
        std::function<void()> atWelcome;  // faults during the welcome only
        std::function<void()> atSetup;
        std::string problem;  // empty: prepared
    };
    const Case cases[] = {
        // Such a radio does not know "SB" at all: there is no sub receiver to switch off.
        {"no sub receiver: \"SB;\" refused", false, [] {}, [] {}, ""},
        {"sub receiver fitted, its state not read", true, [] {},
         [this] { sim.AddFault(q7sim::Fault::NoReply("SB", 1)); }, "sub receiver on/off"},
        {"options not known, \"SB;\" refused", false,
         [this] {
             sim.AddFault(q7sim::Fault::NoReply("OM", 1));
             sim.AddFault(q7sim::Fault::NoReply("LDPR"));
         },
         [] {}, "sub receiver on/off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        sim.SetSubReceiverFitted(c.fitted);
        const q7sim::CalibrationSettings before = Unprepared(c.fitted);
        cal.SetSettings(before);
        NewProcedure();
        // These faults must lie between the new procedure and its welcome, and are cleared right
        // after it, so they affect what is known about the options but not the replies during the
        // set-up.
        c.atWelcome();
        proc->BeginWelcome();
        sim.ClearFaults();
        c.atSetup();
        sim.ClearLogs();
        proc->SetReceiver(0);
        // With false the call ends after the set-up and returns the same value whether or not that
        // worked, so the outcome has to be read from `m_setupProblem`.
        EXPECT_EQ(proc->BeginCommon(false), End::SetupOnly);
        EXPECT_EQ(proc->m_setupProblem, c.problem);
        const auto commands = Commands();
        EXPECT_NE(IndexOf(commands, "SB;"), -1) << Joined(commands);
        EXPECT_EQ(IndexOf(commands, "SB0;"), -1) << Joined(commands);
        if (c.problem.empty()) {
            // Prepared to the end, and nothing recorded for a sub receiver the radio does not have.
            EXPECT_NE(IndexOf(commands, "SWT40;"), -1) << Joined(commands);
            EXPECT_EQ(proc->m_strOriginalSubRx.text, "");
            EXPECT_EQ(cal.Settings().main, (q7sim::ReceiverSettings{3, 0, 0, 0, 10, 250}));
        } else {
            // The missing "MD;" shows that the set-up stopped at the sub receiver and did not go
            // on to the main receiver's settings.
            EXPECT_EQ(IndexOf(commands, "MD;"), -1) << Joined(commands);
        }
        proc->BeginRestore();
        // The restore has to work after a set-up that stopped halfway as well as after a complete
        // one.
        EXPECT_EQ(Comparable(cal.Settings()), Comparable(before));
    }
}

// The limit lies between the two levels used: -100 dBm raises the question and -99 dBm does not.
// Retry has to take a new reading, hence two log entries for the reading as well as two for the
// warning.
TEST_F(RFProcedureTest, ALowLevelIsAskedAboutAndRetryReadsTheLevelAgain) {
    cal.SetSettings(Unprepared());
    cal.SetGeneratorLevel(-100);
    proc->BeginWelcome();
    levelAnswers = {3, 2};  // Retry, then Abort
    proc->m_fCalibrating = true;
    const End end = proc->BeginCommon(true);
    EXPECT_EQ(end, End::Aborted);
    EXPECT_EQ(levelQuestions, 2);
    EXPECT_EQ(Count(Log(Area::MainLow), "Reading signal level"), 2);
    EXPECT_EQ(Count(Log(Area::MainLow), "Input signal level is too low for RF Gain Calibration"), 2);
    EXPECT_FALSE(proc->m_rgfLowLevelCalibrationComplete[0]);
    // The abort comes before the measurement commands, so no measurement is made with a signal
    // that is too low.
    EXPECT_EQ(IndexOf(Commands(), "!b800;"), -1);

    // -99 dBm passes without a question.
    cal.SetGeneratorLevel(-99);
    levelQuestions = 0;
    proc->m_calibrateHigh = true;
    EXPECT_EQ(proc->BeginCommon(true), End::Ready);
    EXPECT_EQ(levelQuestions, 0);
}

}  // namespace

namespace {

// SWT34 acts on the receiver that B-SET selects, so the sub receiver's noise reduction can be put
// back only with B-SET on, and B-SET has to be returned to off afterwards.
TEST_F(RFProcedureTest, TheRestoreFlipsBackWhatDiffersInItsOrder) {
    q7sim::CalibrationSettings before;
    before.subOn = true;
    before.subNr = true;
    before.bSet = false;
    cal.SetSettings(before);
    proc->BeginWelcome();
    // What the sub receiver's set-up leaves: its noise reduction off (through B-SET, then off).
    q7sim::CalibrationSettings changed = before;
    changed.subNr = false;
    cal.SetSettings(changed);
    // No table was sent to the DSP in this test, so the flag that such a send would raise is set
    // by hand.
    proc->m_fRestoreRequired = true;
    sim.ClearLogs();
    const RFGainProcedure::RestoreReport report = proc->BeginRestore();
    const auto commands = Commands();
    // The run reads the state, taps B-SET on, taps the noise reduction, reads again and taps B-SET
    // off. With the tap outside the B-SET pair, the main receiver would change instead.
    EXPECT_TRUE(caltest::ContainsRun(commands, {"IC;", "IC;", "SWH11;", "SWT34;", "IC;", "SWH11;"}))
        << Joined(commands);
    EXPECT_EQ(cal.Settings(), before);
    EXPECT_TRUE(report.notPutBack.empty());
    EXPECT_TRUE(report.unconfirmed.empty());
    // The welcome's extended mode went back as it was found.
    EXPECT_EQ(sim.Q7Mode(), 0);
}

TEST_F(RFProcedureTest, ARestoreWithNothingChangedSendsOnlyTheExtendedModeBack) {
    sim.SetQ7Mode(0);
    proc->BeginWelcome();
    sim.ClearLogs();
    const RFGainProcedure::RestoreReport report = proc->BeginRestore();
    // The mode is sent back and then queried to confirm it. No switch is tapped, since a tap on an
    // unchanged setting would alter it.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Q70;", "Q7;"}));
    EXPECT_EQ(sim.Q7Mode(), 0);
    EXPECT_TRUE(report.notPutBack.empty());
}

}  // namespace

namespace {

// A switch tap is relative, so it is correct only from a known state. Where that is missing, the
// restore leaves the setting as it is and names it in its report, rather than risk changing the
// wrong receiver.
TEST_F(RFProcedureTest, TheRestoreTapsNoSwitchWhoseStateAtOpeningIsUnknown) {
    struct Case {
        const char* name;
        q7sim::CalibrationSettings atWelcome;
        int lostIconReply;  // the welcome's "IC;" reply that is lost (1: B-SET), -1: none
        std::function<void(q7sim::CalibrationSettings&)> change;  // by the time the wizard ends
        std::string subRxRecord;                                  // the sub receiver as recorded
        std::vector<std::string> neverSent;
        bool putBack;                    // everything as at the welcome (else as changed)
        std::vector<std::string> named;  // what the restore says it could not put back
    };
    q7sim::CalibrationSettings bsetOn;
    bsetOn.bSet = true;
    bsetOn.mainNr = true;
    q7sim::CalibrationSettings subNr;
    subNr.subOn = true;
    subNr.subNr = true;
    q7sim::CalibrationSettings subAntenna;
    subAntenna.subAntennaMain = true;
    // The last two cases differ just in the sub receiver's record. Without it the antenna stays
    // changed and is named in the report, and with "SB0;SB;" it is put back.
    const Case cases[] = {
        {"B-SET unknown", bsetOn, 1, [](auto&) {}, "", {"SWH11;"}, true, {}},
        // With B-SET on, the noise reduction tap would act on the sub receiver.
        {"B-SET unknown and on, main noise reduction changed",
         bsetOn,
         1,
         [](auto& s) { s.mainNr = false; },
         "",
         {"SWH11;", "SWT34;"},
         false,
         {"main receiver noise reduction"}},
        {"B-SET unknown and off, sub noise reduction changed",
         subNr,
         1,
         [](auto& s) { s.subNr = false; },
         "",
         {"SWH11;", "SWT34;"},
         false,
         {"sub receiver noise reduction"}},
        {"sub receiver not recorded, its antenna changed",
         subAntenna,
         -1,
         [](auto& s) { s.subAntennaMain = false; },
         "",
         {"SWT48;", "SWH11;", "SWT26;"},
         false,
         {"sub receiver antenna"}},
        {"sub receiver recorded, its antenna changed",
         subAntenna,
         -1,
         [](auto& s) { s.subAntennaMain = false; },
         "SB0;SB;",
         {},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal.SetSettings(c.atWelcome);
        sim.ClearFaults();
        if (c.lostIconReply >= 0) {
            q7sim::Fault f = q7sim::Fault::NoReply("IC", 1);
            // With a skip of 1 the first "IC;" reply gets through and the second, which carries
            // B-SET for the record, is lost.
            f.skip = c.lostIconReply;
            sim.AddFault(f);
        }
        NewProcedure();
        proc->BeginWelcome();
        sim.ClearFaults();
        EXPECT_EQ(proc->m_fOriginalBset.has_value(), c.lostIconReply != 1);
        q7sim::CalibrationSettings changed = c.atWelcome;
        c.change(changed);
        // The change is made directly in the radio, past the procedure, so the restore has to find
        // it by comparing the radio with its records.
        cal.SetSettings(changed);
        proc->m_strOriginalSubRx.text = c.subRxRecord;
        proc->m_fRestoreRequired = true;
        sim.ClearLogs();
        const RFGainProcedure::RestoreReport report = proc->BeginRestore();
        const auto commands = Commands();
        for (const std::string& command : c.neverSent)
            EXPECT_EQ(IndexOf(commands, command), -1) << Joined(commands);
        // An unrestorable setting must stay exactly as changed. Comparing all the settings also
        // catches a tap that landed on the other receiver.
        EXPECT_EQ(cal.Settings(), c.putBack ? c.atWelcome : changed);
        EXPECT_EQ(report.notPutBack, c.named);
        EXPECT_TRUE(report.unconfirmed.empty());
    }
}

// B-SET is on and the step needs it off, so the set-up would have to tap it. With no record of how
// it was found, it stops instead.
TEST_F(RFProcedureTest, ASwitchWhoseStateAtTheWelcomeIsUnknownIsNotFlipped) {
    q7sim::CalibrationSettings s;
    s.bSet = true;
    cal.SetSettings(s);
    // The welcome's four "IC;" replies never come: B-SET as found is unknown.
    sim.AddFault(q7sim::Fault::NoReply("IC", 4));
    proc->BeginWelcome();
    EXPECT_EQ(proc->m_fOriginalBset, std::nullopt);
    sim.ClearLogs();
    proc->m_fCalibrating = true;
    EXPECT_EQ(proc->BeginCommon(true), End::Stopped);
    EXPECT_EQ(IndexOf(Commands(), "SWH11;"), -1);
    EXPECT_TRUE(cal.Settings().bSet);
    EXPECT_EQ(
        proc->m_failMessage,
        "The Q7 did not confirm its B-SET. The calibration stopped: nothing was written to its EEPROM.");
    // Nothing else was changed either (but the VFO B display, which is never put back): the set-up
    // stops at the first setting it cannot put back.
    EXPECT_EQ(Comparable(cal.Settings()), Comparable(s));
}

}  // namespace
