// The simulated radio with every part q7sim has, asked over its line: each part's menus, display,
// switches and status bits answer as that part models them, on one front panel, whichever order
// the parts were made in; and a part that goes leaves the others answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimAllTopics.h"
#include "Simulator.h"
#include "platform/Serial.h"

namespace {

using q7sim::SimClock;
using q7sim::SimTransmit;

struct Exchange {
    const char* what;
    std::string command;
    std::string reply;  // "" when the radio answers nothing
};

// Writes the command on `line` and returns what `radio` put on the line for it, once it has taken it.
std::string Ask(q7sim::Simulator& radio, platform::Serial& line, const std::string& command) {
    const size_t commands = radio.Commands().size();
    const size_t sent = radio.SentBytes().size();
    line.Write(command);
    EXPECT_TRUE(radio.WaitForCommandCount(commands + 1, 5000)) << command;
    EXPECT_TRUE(radio.WaitUntilSent(5000)) << command;
    line.ReadAll();
    return radio.SentBytes().substr(sent);
}

class FrontPanel : public ::testing::TestWithParam<bool> {
protected:
    q7sim::Simulator sim;
    std::unique_ptr<q7sim::AllTopics> topics = q7sim::InstallAllTopics(sim, GetParam());
    platform::Serial port;

    void SetUp() override {
        port.SetBaud(38400);
        ASSERT_TRUE(port.Open(sim.SlavePath()));
        SimClock::DateTime at;
        at.year = 2024;
        at.month = 6;
        at.day = 15;
        at.hour = 12;
        at.minute = 34;
        topics->clock->Set(at);  // a minute before the minute display changes
    }

    std::string Ask(const std::string& command) { return ::Ask(sim, port, command); }

    void Play(const std::vector<Exchange>& exchanges) {
        for (const Exchange& e : exchanges) {
            const std::string reply = Ask(e.command);
            // The clock runs on: of its time only the hours and minutes are compared.
            if (e.reply.rfind("DST ", 0) == 0 && reply.size() == 13)
                EXPECT_EQ(reply.substr(0, 8), e.reply.substr(0, 8)) << e.what;
            else
                EXPECT_EQ(reply, e.reply) << e.what;
        }
    }
};

const std::string kGain40m = SimTransmit::TxGainText(7150000, 0);
const std::string kGain40mUp = std::to_string(SimTransmit::TxGain(7150000, 0) + 1);

TEST_P(FrontPanel, EachPartAnswersItsOwnCommands) {
    sim.SetQ7Mode(0);  // the transmit wizard reads its menus before it switches extended mode on
    Play({
        // The transmitter's menus: the display shows the entry's value, stepped with UP and DN.
        {"no entry selected", "MN;", "MN255;"},
        {"main display: the frequency, the ATU's icon", "DS;", "DS@1420000\x80\x90;"},
        {"no parameter outside the menu", "MP;", "?;"},
        {"frequency", "FA00007150000;", ""},
        {"transmit gain entry", "MN079;", ""},
        {"entry selected", "MN;", "MN079;"},
        {"the gain on the display", "DS;", "DS@@@@@@" + kGain40m + "\x80\x90;"},
        {"and as the parameter", "MP;", "MP0" + kGain40m + ";"},
        {"up", "UP;", ""},
        {"one more", "DS;", "DS@@@@@@" + kGain40mUp + "\x80\x90;"},
        {"down", "DN;", ""},
        {"back", "DS;", "DS@@@@@@" + kGain40m + "\x80\x90;"},
        {"TX ALC entry", "MN078;", ""},
        {"off", "DS;", "DS@@@@@OFF\x80\x90;"},
        {"stepped on", "UP;", ""},
        {"on", "DS;", "DS@@@@@ON@\x80\x90;"},
        {"round to off", "UP;", ""},
        {"off again", "DS;", "DS@@@@@OFF\x80\x90;"},
        {"tune power entry", "MN058;", ""},
        {"its parameter", "MP;", "MP002;"},
        {"set", "MP000;", ""},
        {"out of range: kept", "MP011;", ""},
        {"set to 0", "MP;", "MP000;"},
        {"leave the menu", "MN255;", ""},
        {"the menu left", "MN;", "MN255;"},
        {"the second display: VFO B", "DB;", "DB   7.150;"},
        {"TUNE", "SWH16;", ""},
        {"keyed", "TQ;", "TQ1;"},
        {"the power reading", "DB;", "DB  8.4 W ;"},
        {"the SWR on the main display", "DS;", "DS@@@@1\xB2@>\x80\x90;"},
        {"receive", "RX;", ""},
        {"not keyed", "TQ;", "TQ0;"},
        // The RF gain wizard's receiver settings and switches.
        {"mode", "MD;", "MD2;"},
        {"RF gain", "RG;", "RG200;"},
        {"sub receiver", "SB;", "SB0;"},
        {"antenna", "AN;", "AN2;"},
        {"antenna 1", "AN1;", ""},
        {"antenna now", "AN;", "AN1;"},
        {"no status lit", "IC;", "IC\x80\x80\x80\x80\x80;"},
        {"TX TEST", "SWH18;", ""},
        {"B-SET", "SWH11;", ""},
        {"TX TEST and B-SET lit", "IC;", "IC\xE0\x80\x80\x80\x80;"},
        {"CW tune", "SWT40;", ""},
        {"ATU bypassed", "SWH19;", ""},
        {"the display's icons follow", "DS;", "DS@@715000\x80\x88;"},
        {"a switch nothing models", "SWT77;", ""},
        {"a switch that is not one", "SWX11;", "?;"},
        // The clock's entries, on the same panel.
        {"time entry", "mn073;", ""},
        {"the time", "DS;",
         "DST 12\xB3"
         "4"},
        {"hours selected", "SWT11;", ""},
        {"an hour on", "UP;", ""},
        {"the time later", "DS;",
         "DST 13\xB3"
         "4"},
        {"date entry", "mn029;", ""},
        {"no field selected after a new entry", "UP;", ""},
        {"the date, US", "DS;",
         "DSD 06\xB1"
         "5\xB2"
         "4\x80\x88;"},
        {"date format entry", "mn030;", ""},
        {"US", "DS;", "DSF DF--US\x80\x88;"},
        {"menu left", "mn255;", ""},
        // What no part knows.
        {"unknown command", "ZZ;", "?;"},
        {"no such entry", "MN256;", "?;"},
        {"malformed entry", "MN7;", "?;"},
    });
    EXPECT_EQ(topics->clock->Now().hour, 13);
    EXPECT_EQ(topics->clock->Now().day, 15);
    EXPECT_EQ(topics->transmit->Snapshot().antenna, 1);
    EXPECT_EQ(topics->transmit->MenuValue(58), 0);
    EXPECT_TRUE(topics->calibration->Settings().txTest);
    EXPECT_FALSE(topics->calibration->Settings().atu);
}

// A part that goes takes its own commands with it (those kept by the simulator stay); the others go
// on answering.
TEST_P(FrontPanel, APartThatGoesLeavesTheOthersAnswering) {
    struct Case {
        const char* what;
        std::function<void(q7sim::AllTopics&)> remove;
        std::vector<Exchange> exchanges;
    };
    const std::vector<Case> cases = {
        {"without the transmitter",
         [](q7sim::AllTopics& t) { t.transmit.reset(); },
         {{"its own command", "FA;", "?;"},
          {"its menu entry is a plain number now", "MN072;", ""},
          {"", "DS;", "DS@@@@@@@0\x80\x90;"},
          {"the clock", "MN073;", ""},
          {"", "SWT11;", ""},
          {"", "MN255;", ""},
          {"the main display shows the frequency", "DS;", "DS@1404000\x80\x90;"},
          {"TUNE does nothing", "SWH16;", ""},
          {"TX TEST", "SWH18;", ""},
          {"", "IC;", "IC\xA0\x80\x80\x80\x80;"},
          {"the antenna", "AN;", "AN2;"}}},
        // The receivers' state stays with their commands, which the simulator keeps.
        {"without the calibration side's object",
         [](q7sim::AllTopics& t) { t.calibration.reset(); },
         {{"its icons", "DS;", "DS@1420000\x80\x90;"},
          {"its command", "MD;", "MD2;"},
          {"the transmitter's menu", "MN072;", ""},
          {"", "DS;", "DS@@@@@OFF\x80\x90;"},
          {"", "MN255;", ""},
          {"TX TEST is the panel's", "SWH18;", ""},
          {"", "IC;", "IC\xA0\x80\x80\x80\x80;"}}},
        {"without the clock",
         [](q7sim::AllTopics& t) { t.clock.reset(); },
         {{"its entry is a plain number", "MN073;", ""},
          {"", "DS;", "DS@@@@@@@0\x80\x90;"},
          {"", "MN078;", ""},
          {"the transmitter's menu", "DS;", "DS@@@@@OFF\x80\x90;"},
          {"", "MN255;", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q7sim::Simulator other;
        auto parts = q7sim::InstallAllTopics(other, GetParam());
        c.remove(*parts);
        platform::Serial line;
        line.SetBaud(38400);
        ASSERT_TRUE(line.Open(other.SlavePath()));
        for (const Exchange& e : c.exchanges)
            EXPECT_EQ(::Ask(other, line, e.command), e.reply) << e.what << " " << e.command;
    }
}

// A radio that shows its display only in extended mode: the transmitter's menu reads as well.
TEST_P(FrontPanel, TheDisplayInExtendedModeOnly) {
    topics->clock->SetDisplayNeedsExtendedMode(true);
    sim.SetQ7Mode(0);
    Play({{"transmitter's entry", "MN072;", ""}, {"not shown", "DS;", "?;"}});
    sim.SetQ7Mode(1);
    Play({{"shown", "DS;", "DS@@@@@OFF\x80\x90;"}});
}

INSTANTIATE_TEST_SUITE_P(Orders, FrontPanel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Reversed" : "AsQ7sim");
                         });

}  // namespace
