// The radio's status bits as the radio layer reads them ("IC;" and "DS;"), one exchange each: the
// bit of every test, a status that cannot be read is unknown (never "off"), and what arrives
// unasked or late is not taken for the reply.
#include <gtest/gtest.h>

#include <functional>

#include "CalibrationTestSupport.h"
#include "radio/RadioQuery.h"
#include "radio/RadioStatusBits.h"

namespace {

using RadioStatus::Bit;
using Settings = q7sim::CalibrationSettings;

class RadioStatusTest : public caltest::CalibrationTest {};

struct BitCase {
    const char* name;
    Bit bit;
    std::function<void(Settings&)> turnOn;
};

const BitCase kBits[] = {
    {"B-SET", Bit::BSet, [](Settings& s) { s.bSet = true; }},
    {"TX TEST", Bit::TxTest, [](Settings& s) { s.txTest = true; }},
    {"sub receiver on", Bit::SubRx, [](Settings& s) { s.subOn = true; }},
    {"sub on main antenna", Bit::SubRxAntennaMain, [](Settings& s) { s.subAntennaMain = true; }},
    {"sub noise reduction", Bit::SubRxNoiseReduction, [](Settings& s) { s.subNr = true; }},
    {"CW tune", Bit::CWTune, [](Settings& s) { s.cwTune = true; }},
    {"noise reduction", Bit::NoiseReduction, [](Settings& s) { s.mainNr = true; }},
    {"manual notch", Bit::Notch, [](Settings& s) { s.notch = 1; }},
    {"auto notch", Bit::Notch, [](Settings& s) { s.notch = 2; }},
    {"RX antenna", Bit::RxAntenna, [](Settings& s) { s.rxAntenna = true; }},
    {"ATU", Bit::Atu, [](Settings& s) { s.atu = true; }},
};

TEST_F(RadioStatusTest, EveryTestReadsItsOwnBitInOneExchange) {
    for (const BitCase& c : kBits) {
        SCOPED_TRACE(c.name);
        Settings off;
        off.atu = false;
        Settings on = off;
        c.turnOn(on);
        // Every other function on, so a test that reads a neighbour's bit is caught.
        Settings others;
        others.bSet = others.txTest = others.subOn = others.subAntennaMain = others.subNr = true;
        others.cwTune = others.mainNr = others.rxAntenna = others.atu = true;
        others.notch = 3;
        Settings allButThis = others;
        switch (c.bit) {
            case Bit::BSet:
                allButThis.bSet = false;
                break;
            case Bit::TxTest:
                allButThis.txTest = false;
                break;
            case Bit::SubRx:
                allButThis.subOn = false;
                break;
            case Bit::SubRxAntennaMain:
                allButThis.subAntennaMain = false;
                break;
            case Bit::SubRxNoiseReduction:
                allButThis.subNr = false;
                break;
            case Bit::CWTune:
                allButThis.cwTune = false;
                break;
            case Bit::NoiseReduction:
                allButThis.mainNr = false;
                break;
            case Bit::Notch:
                allButThis.notch = 0;
                break;
            case Bit::RxAntenna:
                allButThis.rxAntenna = false;
                break;
            case Bit::Atu:
                allButThis.atu = false;
                break;
        }
        cal.SetSettings(on);
        sim.ClearLogs();
        EXPECT_EQ(RadioStatus::Test(c.bit), std::optional<bool>(true));
        cal.SetSettings(allButThis);
        EXPECT_EQ(RadioStatus::Test(c.bit), std::optional<bool>(false));
        const char* query = RadioStatus::Info(c.bit).source == RadioStatus::Source::Icon ? "IC;" : "DS;";
        EXPECT_EQ(Commands(), (std::vector<std::string>{query, query}));
    }
}

TEST_F(RadioStatusTest, AStatusThatCannotBeReadIsUnknown) {
    Settings s;
    s.txTest = false;
    cal.SetSettings(s);
    const auto passDeadline = [] { platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs); };
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"no reply", [this] { sim.AddFault(q7sim::Fault::NoReply("IC", 1)); }},
        {"reply cut short", [&] { cal.CutReplies("IC", 3, 1, passDeadline); }},
        {"last status byte lost", [&] { cal.CutReplies("IC", 6, 1, passDeadline); }},
        {"a byte lost in the middle",
         [&] {
             sim.AddFault(q7sim::Fault::DropBytes(1, "IC", 1, 3));
             cal.CutReplies("IC", 7, 1, passDeadline);  // only to move the clock on
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        c.fault();
        EXPECT_EQ(RadioStatus::IsTxTest(), std::nullopt);
        // The next reply is whole again.
        EXPECT_EQ(RadioStatus::IsTxTest(), std::optional<bool>(false));
    }
}

TEST_F(RadioStatusTest, AReportOrALateReplyIsNotTakenForTheStatus) {
    Settings s;
    s.bSet = true;
    cal.SetSettings(s);
    // An "IF" report comes unasked before the reply, during the wait.
    sim.AddFault(q7sim::Fault::Hold("IC", 1));
    sim.SetWithheldReplyHook([this](bool held) {
        if (!held) return;
        sim.Send("IF00014040000     +000000 0020000001 0;");
        sim.ReleaseHeld();
    });
    EXPECT_EQ(RadioStatus::IsBSetOn(), std::optional<bool>(true));
    sim.ClearFaults();
    sim.SetWithheldReplyHook(nullptr);

    // A second "IC" reply comes late; the next "DS;" test must not read it.
    cal.RepeatReplies("IC", 30, 1);
    EXPECT_EQ(RadioStatus::IsBSetOn(), std::optional<bool>(true));
    platform::DoEvents(60);
    EXPECT_EQ(RadioStatus::IsAtuOn(), std::optional<bool>(true));
    // And a late reply waiting in the port is dropped before the next query is written.
    cal.RepeatReplies("DS", 30, 1);
    EXPECT_EQ(RadioStatus::IsAtuOn(), std::optional<bool>(true));
    platform::DoEvents(60);
    s.bSet = false;
    cal.SetSettings(s);
    EXPECT_EQ(RadioStatus::IsBSetOn(), std::optional<bool>(false));
}

TEST_F(RadioStatusTest, ATestTakesNoHoldOfItsOwn) {
    // The caller holds the link; a status test inside its hold still talks to the radio.
    RadioLink::Hold hold;
    ASSERT_TRUE(hold.Held());
    EXPECT_EQ(RadioStatus::IsTxTest(), std::optional<bool>(false));
}

TEST(RadioReplyForm, RepliesAreKnownByLettersAndLength) {
    using RadioQuery::FindReply;
    using RadioQuery::FormOf;
    struct Case {
        const char* query;
        const char* received;
        const char* reply;  // nullptr: none there
    };
    const Case cases[] = {
        {"MD;", "MD3;", "MD3;"},
        {"MD;", "IF00014040000     +000000 0020000001 0;MD3;", "MD3;"},
        {"MD;", "MD$3;MD2;", "MD2;"},  // the sub receiver's reply is not the main's
        {"MD$;", "MD3;MD$1;", "MD$1;"},
        {"MD3;MD;", "MD3;", "MD3;"},
        {"SQ;", "SQ00;", nullptr},  // too short
        {"SQ;", "SQ000", nullptr},  // not complete yet
        {"FW$;", "FW$0010;", "FW$0010;"},
        {"IC;", "IC\x80\x80\x80\x80\x80;", "IC\x80\x80\x80\x80\x80;"},
        {"IC;", "IC\x80\x80;", nullptr},
        {"DS;", "DS 14.0400\x80\x80;", "DS 14.0400\x80\x80;"},
        {"OM;", "OM A--S-----D--;", "OM A--S-----D--;"},
        {"OM;", "OM A-;", nullptr},
        {"LDPR077.005;", "LDPR077.004.001;LDPR077.005.009;", "LDPR077.005.009;"},
        {"AI;", "?;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + std::string(" ") + c.received);
        const auto found = FindReply(c.received, FormOf(c.query));
        if (!c.reply) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(std::string(c.received).substr(found->pos, found->length), c.reply);
    }
    // A set command awaits no reply.
    EXPECT_TRUE(FormOf("MD3;").letters.empty());
}

}  // namespace
