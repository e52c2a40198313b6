// Revisions, data tables, option modules and the serial number, read from the simulated radio.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "RadioTestSupport.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreQ7Config.h"

using radiotest::SimRadioTest;
using CommandList = std::vector<std::string>;

namespace {
class Revisions : public SimRadioTest {};
}  // namespace

TEST_F(Revisions, RevisionReplyForms) {
    struct Case {
        const char* what;
        std::string reply;  // the radio's bytes for "RVM;"
        double number;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "RVM04.52;", 452, "04.52"},
        {"stray terminator first", ";RVM04.52;", 452, "04.52"},
        {"any middle character", "RVM03-83;", 383, "03.83"},
        {"lower-case echo", "rvm04.52;", 452, "04.52"},
        {"four characters after the letters", "RVM4.52;", 9999, "99.99"},
        // Only a reply that echoes this command and holds digits where the digits go.
        {"another command's reply", "RVD04.52;", 9999, "99.99"},
        {"signed fields", "RVM-1.-1;", 9999, "99.99"},
        {"blank fields", "RVM 4. 2;", 9999, "99.99"},
        {"letters in a field", "RVM04.5x;", 9999, "99.99"},
        {"no letters", "04.52;", 9999, "99.99"},
        {"error reply", "?;", 9999, "99.99"},
        {"no reply", "", 9999, "99.99"},
    };
    AssumeMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetRevisionReply('M', c.reply);
        EXPECT_TRUE(RadioState::SendReadRevisionCommand("RVM;"));
        EXPECT_EQ(RadioState::dwRevisionResult, c.number);
        EXPECT_EQ(RadioState::strRevisionResult, c.text);
    }
}

TEST_F(Revisions, UnreadableRevisionsShowAsNotAvailable) {
    AssumeMain();
    sim.SetRevisionReply('R', "?;");  // a radio without the voice recorder option
    sim.SetRevision('F', 122);
    EXPECT_TRUE(RadioState::ReadFirmWareRevisions());
    EXPECT_EQ(Globals::m_dwDvrRevision, 9999);
    EXPECT_EQ(Globals::m_strDvrRevision, "N/A");
    EXPECT_EQ(Globals::m_strFpfRevision, "01.22");
}

TEST_F(Revisions, ValueReadOutsideMainFirmwareSendsNothing) {
    Globals::m_FirmwareStatus = "BootLoader";
    RadioState::strResult = "kept";
    sim.ClearLogs();
    EXPECT_FALSE(RadioState::SendReadCommand(9, "RVM;"));
    EXPECT_EQ(RadioState::strResult, "kept");
    EXPECT_FALSE(RadioState::SendReadRevisionCommand("RVD;"));
    EXPECT_EQ(RadioState::dwRevisionResult, 9999);
    EXPECT_EQ(RadioState::strRevisionResult, "99.99");
    std::string reply;
    EXPECT_FALSE(RadioState::SendCommandReadAvailableResponse("!0f000000;", reply, 16));
    EXPECT_EQ(Written(), "");
}

TEST_F(Revisions, DataTables) {
    struct Case {
        const char* what;
        int receiver, major, minor;
        double number;
        std::string text;
    };
    const Case cases[] = {
        {"table 1, 3.10", 0, 3, 10, 310, "03.10"},
        {"table 2, 2.05", 1, 2, 5, 205, "02.05"},
        {"table 1 has no upper bound", 0, 255, 255, 25755, "255.255"},
        {"table 2 above 20000 is unreadable", 1, 255, 255, 9999, "99.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssumeMain();
        sim.SetDataTableRevision(c.receiver, c.major, c.minor);
        RadioState::ReadFirmWareRevisions();
        EXPECT_EQ(c.receiver ? Globals::m_dwDtbl2Revision : Globals::m_dwDtbl1Revision, c.number);
        EXPECT_EQ(c.receiver ? Globals::m_strDtbl2Revision : Globals::m_strDtbl1Revision, c.text);
    }
}

TEST_F(Revisions, DamagedDataTableReplies) {
    AssumeMain();
    sim.SetDataTableRevision(0, 3, 10);
    double number = 0;
    std::string text;

    // One character short of the sixteen.
    sim.AddFault(q7sim::Fault::DropBytes(1, "!0F", 1, 1));
    EXPECT_FALSE(RadioState::SendReadDtblRevisionCommand("!0f000000;", number, text));
    EXPECT_EQ(number, 9999);
    EXPECT_EQ(text, "99.99");
    sim.ClearFaults();

    // The minor pair "0A" arrives as "0@".
    q7sim::Fault corrupt = q7sim::Fault::Corrupt("!0F", 1, 2);
    corrupt.skip = 2;
    sim.AddFault(corrupt);
    EXPECT_TRUE(RadioState::SendReadDtblRevisionCommand("!0f000000;", number, text));
    EXPECT_EQ(number, 9999);
    EXPECT_EQ(text, "99.99");
    sim.ClearFaults();

    EXPECT_TRUE(RadioState::SendReadDtblRevisionCommand("!0f000000;", number, text));
    EXPECT_EQ(number, 310);
}

TEST_F(Revisions, FixedLengthReadCountsWhatItAlreadyHolds) {
    AssumeMain();
    std::string reply = "xx";
    // Sixteen characters come; with two already held the count never equals sixteen.
    EXPECT_FALSE(RadioState::SendCommandReadAvailableResponse("!0f000000;", reply, 16));
    EXPECT_EQ(reply.size(), 18u);
}

TEST_F(Revisions, FullReadingOfAQ7) {
    AssumeMain();
    sim.SetRevision('M', 452);
    sim.SetRevision('D', 231);
    sim.SetRevision('A', 230);
    sim.SetRevision('R', 105);
    sim.SetRevision('F', 122);
    sim.SetDataTableRevision(0, 1, 10);
    sim.SetDataTableRevision(1, 1, 9);
    sim.SetSerialNumber(123);
    sim.ClearLogs();

    EXPECT_TRUE(RadioState::ReadFirmWareRevisions());
    EXPECT_EQ(Commands(), (CommandList{"RVM;", "RVD;", "!0f000000;", "@0f000000;", "RVA;", "RVR;", "RVF;",
                                       "OM;", "ER83FA0281;"}));
    EXPECT_EQ(Globals::m_strMcuRevision, "04.52");
    EXPECT_EQ(Globals::m_strDspRevision, "02.31");
    EXPECT_EQ(Globals::m_strauxRevision, "02.30");
    EXPECT_EQ(Globals::m_strDvrRevision, "01.05");
    EXPECT_EQ(Globals::m_strFpfRevision, "01.22");
    EXPECT_EQ(Globals::m_dwFpfRevision, 122);
    EXPECT_EQ(Globals::m_strDtbl1Revision, "01.10");
    EXPECT_EQ(Globals::m_strDtbl2Revision, "01.09");
    EXPECT_EQ(Globals::m_strOptionModules, sim.OptionModulesReply());
    EXPECT_TRUE(Globals::m_isQ7);
    EXPECT_EQ(Globals::m_SerialNumber, 123);
}

TEST_F(Revisions, AnotherModelGetsNoSerialNumberRead) {
    AssumeMain();
    sim.SetIsQ7(false);
    sim.SetRevisionReply('D', "");  // no reply to "RVD;": the other reads still run
    sim.ClearLogs();
    EXPECT_TRUE(RadioState::ReadFirmWareRevisions());
    EXPECT_FALSE(Globals::m_isQ7);
    EXPECT_EQ(Globals::m_strDspRevision, "N/A");
    EXPECT_EQ(Globals::m_SerialNumber, 0);
    const CommandList cmds = Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "OM;");
}

TEST_F(Revisions, RefreshInMainFirmware) {
    for (int speed : {38400, 9600}) {
        SCOPED_TRACE(speed);
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetSpeed(speed);
        sim.SetSerialNumber(4321);
        EXPECT_TRUE(RadioState::Refresh());
        EXPECT_EQ(Globals::m_FirmwareStatus, "Main");
        EXPECT_EQ(Globals::m_strMcuRevision, "04.52");
        EXPECT_EQ(Globals::m_strDspRevision, "02.31");
        EXPECT_EQ(Globals::m_SerialNumber, 4321);
    }
}

// The radio's "?;" to the ended boot-loader probe can come late on a loaded machine, after the
// revision reads have begun: it lands in front of the reply to "RVM;" and must not be taken for it.
TEST_F(Revisions, ALateAnswerToTheProbeIsNotTakenForARevision) {
    radiotest::ResetRadioGlobals();
    Port().SetBaud(38400);
    sim.AddFault(q7sim::Fault::Hold(".", 1));
    std::thread releaser([this] {
        // Let the kept "?;" and everything queued behind it go once "RVM;" is on its way.
        if (sim.WaitForCommand("RVM", 10000)) sim.ReleaseHeld();
    });
    EXPECT_TRUE(RadioState::Refresh());
    releaser.join();
    EXPECT_EQ(Globals::m_FirmwareStatus, "Main");
    EXPECT_EQ(Globals::m_strMcuRevision, "04.52");
    EXPECT_EQ(Globals::m_strDspRevision, "02.31");
}

// Answers in front of the reply that answer something else are passed over; the last answer is
// the reply whatever it is.
TEST_F(Revisions, ValueReadPassesOverAnswersInFrontOfItsOwn) {
    struct Case {
        const char* what;
        std::string reply;  // the radio's bytes for "RVM;"
        std::string text;
    };
    const Case cases[] = {
        {"a refusal in front", "?;RVM04.52;", "04.52"},
        {"two answers in front", ";?;RVD02.31;RVM04.52;", "04.52"},
        {"a refusal alone", "?;", "99.99"},
        {"only another command's reply", "RVD02.31;", "99.99"},
    };
    AssumeMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetRevisionReply('M', c.reply);
        EXPECT_TRUE(RadioState::SendReadRevisionCommand("RVM;"));
        EXPECT_EQ(RadioState::strRevisionResult, c.text);
    }
}

TEST_F(Revisions, SerialNumberPaths) {
    struct Case {
        double revision;
        CommandList commands;
    };
    const Case cases[] = {
        // Below 3.83: the radio's settings asked, two byte reads inside hidden command mode, and
        // the settings given back.
        {382, {"AI;", "Q7;", "Q7H;", "LDPR131.250;", "LDPR131.251;", "Q71;", "AI2;"}},
        // From 3.83: one block read, no hidden mode.
        {383, {"ER83FA0281;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        AssumeMain(c.revision);
        sim.SetRevision('M', int(c.revision));
        sim.SetSerialNumber(1234);
        sim.SetAutoInfo(2);
        sim.SetQ7Mode(1);
        sim.ClearLogs();
        EXPECT_TRUE(SaveRestoreQ7Config::GetSerialNumber());
        EXPECT_EQ(Globals::m_SerialNumber, 1234);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_FALSE(sim.HiddenMode());
        EXPECT_EQ(sim.AutoInfo(), 2);
        EXPECT_EQ(sim.Q7Mode(), 1);
    }
}

// Below 3.83 the serial number's read gives the radio back the settings it had, whatever they
// were, and leaves the settings an operation around it has kept for itself as they were.
TEST_F(Revisions, SerialNumberBelow383LeavesTheRadiosSettingsAsTheyWere) {
    namespace cfg = SaveRestoreQ7Config;
    struct Case {
        int autoInfo, q7;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{2, 0}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.autoInfo) + " " + std::to_string(c.q7));
        AssumeMain(382);
        sim.SetSerialNumber(4321);
        sim.SetAutoInfo(c.autoInfo);
        sim.SetQ7Mode(c.q7);
        // As a configuration save keeps them before it sets auto-information off.
        cfg::m_strOriginalAutoInfo = "AI3;";
        cfg::m_strOriginalQ7 = "Q71;";
        EXPECT_TRUE(cfg::GetSerialNumber());
        EXPECT_EQ(Globals::m_SerialNumber, 4321);
        Settle();
        EXPECT_EQ(sim.AutoInfo(), c.autoInfo);
        EXPECT_EQ(sim.Q7Mode(), c.q7);
        EXPECT_FALSE(sim.HiddenMode());
        EXPECT_EQ(cfg::m_strOriginalAutoInfo, "AI3;");
        EXPECT_EQ(cfg::m_strOriginalQ7, "Q71;");
    }
}

// A radio that does not tell its settings is not taken into hidden command mode: there would be
// nothing to leave it with but settings it may not have had.
TEST_F(Revisions, SerialNumberBelow383WithoutTheRadiosSettingsEntersNoHiddenMode) {
    const struct {
        const char* what;
        const char* prefix;
        CommandList commands;
    } cases[] = {
        {"no reply to AI;", "AI", {"AI;"}},
        {"no reply to Q7;", "Q7", {"AI;", "Q7;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssumeMain(382);
        sim.ClearFaults();
        sim.SetAutoInfo(1);
        sim.AddFault(q7sim::Fault::NoReply(c.prefix));
        sim.ClearLogs();
        Globals::m_SerialNumber = 55;
        EXPECT_FALSE(SaveRestoreQ7Config::GetSerialNumber());
        EXPECT_EQ(Globals::m_SerialNumber, 0);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(sim.AutoInfo(), 1);
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_F(Revisions, SerialNumberZeroIsANumber) {
    AssumeMain();
    sim.SetSerialNumber(0);
    Globals::m_SerialNumber = 77;
    EXPECT_TRUE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(Globals::m_SerialNumber, 0);
}

TEST_F(Revisions, SerialNumberBlockReadIsRepeated) {
    AssumeMain();
    sim.SetSerialNumber(1234);
    sim.AddFault(q7sim::Fault::Corrupt("ER", 3));
    sim.ClearLogs();
    EXPECT_TRUE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(Globals::m_SerialNumber, 1234);
    EXPECT_EQ(Commands(), CommandList(4, "ER83FA0281;"));
}

TEST_F(Revisions, SerialNumberGivesUpAfterSixSends) {
    AssumeMain();
    sim.AddFault(q7sim::Fault::Corrupt("ER"));
    sim.ClearLogs();
    radiotest::MsgBoxRecorder closer;
    Globals::m_SerialNumber = 55;
    EXPECT_FALSE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(Globals::m_SerialNumber, 0);
    EXPECT_EQ(Commands(), CommandList(6, "ER83FA0281;"));
    ASSERT_EQ(closer.Count(), 1);
    EXPECT_EQ(closer.Texts()[0], "The Q7 is not responding to Serial Number request");
}

TEST_F(Revisions, SerialNumberSilentRadio) {
    AssumeMain();
    sim.AddFault(q7sim::Fault::NoReply("ER"));
    radiotest::MsgBoxRecorder closer;
    EXPECT_FALSE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(closer.Count(), 1);
    EXPECT_EQ(Globals::m_SerialNumber, 0);
}

TEST_F(Revisions, SerialNumberByteReadFailureStillLeavesHiddenMode) {
    AssumeMain(382);
    sim.SetRevision('M', 382);
    sim.AddFault(q7sim::Fault::Corrupt("LDPR", 1, 11));
    sim.ClearLogs();
    EXPECT_FALSE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(Globals::m_SerialNumber, 0);
    EXPECT_EQ(Commands(), (CommandList{"AI;", "Q7;", "Q7H;", "LDPR131.250;", "Q70;", "AI0;"}));
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(Revisions, NothingOutsideMainFirmware) {
    Globals::m_FirmwareStatus = "BootLoader";
    Globals::m_SerialNumber = 99;
    sim.ClearLogs();
    EXPECT_FALSE(SaveRestoreQ7Config::GetSerialNumber());
    EXPECT_EQ(Globals::m_SerialNumber, 0);
    EXPECT_FALSE(SaveRestoreQ7Config::ReadPromByte(131, 250));
    EXPECT_EQ(SaveRestoreQ7Config::bValue, 255);
    EXPECT_EQ(Written(), "");
}
