// Finding the radio: the speed probe at each speed, boot loader or main firmware, no radio,
// and the speed change command.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RadioTestSupport.h"
#include "radio/RadioState.h"

using radiotest::SimRadioTest;

namespace {

// What the program wrote, joined by the line speed it was written at, in order.
std::vector<std::pair<int, std::string>> WrittenBySpeed(const q7sim::Simulator& sim) {
    std::vector<std::pair<int, std::string>> out;
    for (const q7sim::RawRecord& r : sim.RawLog()) {
        if (r.dir != q7sim::RawRecord::Dir::Received) continue;
        if (!out.empty() && out.back().first == r.lineSpeed)
            out.back().second += r.bytes;
        else
            out.emplace_back(r.lineSpeed, r.bytes);
    }
    return out;
}

using Wire = std::vector<std::pair<int, std::string>>;

class Sensing : public SimRadioTest {};

}  // namespace

TEST_F(Sensing, MainFirmwareAtEachSpeed) {
    struct Case {
        int speed;
        Wire wire;  // what goes out, by line speed
    };
    const Case cases[] = {
        // At 38400 the boot-loader probe follows: "." and, without an echo, ";".
        {38400, {{38400, ";;.;"}}},
        {19200, {{38400, ";;"}, {19200, ";;"}}},
        {9600, {{38400, ";;"}, {19200, ";;"}, {9600, ";;"}}},
        {4800, {{38400, ";;"}, {19200, ";;"}, {9600, ";;"}, {4800, ";;"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetSpeed(c.speed);
        sim.ClearLogs();

        EXPECT_TRUE(RadioState::SenseStatus(1));
        EXPECT_EQ(Globals::m_FirmwareStatus, "Main");
        EXPECT_EQ(Globals::m_dwBaudRate, c.speed);
        EXPECT_EQ(Port().Baud(), c.speed);
        EXPECT_EQ(sim.ProgramSpeed(), c.speed);
        Settle();
        EXPECT_EQ(WrittenBySpeed(sim), c.wire);
        // Sensing starts from a reset: no revision is known until they are read.
        EXPECT_EQ(Globals::m_strMcuRevision, "--");
        EXPECT_EQ(Globals::m_dwMcuRevision, 0);
    }
}

TEST_F(Sensing, BootLoaderEchoesThePoint) {
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    sim.ClearLogs();
    EXPECT_FALSE(RadioState::Refresh());
    EXPECT_EQ(Globals::m_FirmwareStatus, "BootLoader");
    EXPECT_EQ(Globals::m_dwBaudRate, 38400);
    // No revision is asked of the boot loader, and no ";" follows the point.
    EXPECT_EQ(Written(), ";;.");
    EXPECT_EQ(Globals::m_strMcuRevision, "--");
}

TEST_F(Sensing, NoRadio) {
    sim.SetPresent(false);
    Globals::m_dwDtbl1Revision = 110;
    Globals::m_strDtbl1Revision = "01.10";
    Globals::m_strOptionModules = "OM A--S-----D--;";
    Globals::m_SerialNumber = 1234;
    Globals::m_strMcuRevision = "04.52";
    Globals::m_dwMcuRevision = 452;

    EXPECT_FALSE(RadioState::Refresh());
    EXPECT_EQ(Globals::m_FirmwareStatus, "Unknown");
    EXPECT_EQ(Globals::m_dwBaudRate, 0);
    EXPECT_EQ(Globals::m_strMcuRevision, "--");
    EXPECT_EQ(Globals::m_dwMcuRevision, 0);
    EXPECT_EQ(Globals::m_strFpfRevision, "--");
    // The port is left at the last speed probed.
    EXPECT_EQ(Port().Baud(), 4800);
    EXPECT_EQ(sim.ProgramSpeed(), 4800);
    Settle();
    EXPECT_EQ(WrittenBySpeed(sim), (Wire{{38400, ";;"}, {19200, ";;"}, {9600, ";;"}, {4800, ";;"}}));
    // What an earlier reading found of the data tables, options and serial number stays.
    EXPECT_EQ(Globals::m_dwDtbl1Revision, 110);
    EXPECT_EQ(Globals::m_strDtbl1Revision, "01.10");
    EXPECT_EQ(Globals::m_strOptionModules, "OM A--S-----D--;");
    EXPECT_EQ(Globals::m_SerialNumber, 1234);
}

TEST_F(Sensing, ProbeReplyWithoutTerminatorIsNoAnswer) {
    // Only the garbled bytes of a radio at another speed come back at 38400.
    sim.AddFault(q7sim::Fault::WrongSpeed("", 2));
    sim.SetSpeed(38400);
    double speed = RadioState::SenseBaudRate(1);
    // The 38400 probe got garbage and no ";"; the radio did not answer 19200 and below.
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(Globals::m_dwBaudRate, 0);
}

TEST_F(Sensing, TestBaudRateSetsTheFlagOnlyOnSuccess) {
    sim.SetSpeed(19200);
    bool found = false;
    EXPECT_FALSE(RadioState::TestBaudRate(38400, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(Port().Baud(), 38400);  // stays at the speed probed
    EXPECT_TRUE(RadioState::TestBaudRate(19200, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(Globals::m_dwBaudRate, 19200);
    found = true;
    EXPECT_FALSE(RadioState::TestBaudRate(9600, found));
    EXPECT_TRUE(found);  // never cleared
    EXPECT_EQ(Globals::m_dwBaudRate, 19200);
}

TEST_F(Sensing, SetBaudRateSwitchesRadioAndPort) {
    AssumeMain();
    sim.ClearLogs();
    EXPECT_TRUE(RadioState::SetBaudRate(9600));
    EXPECT_EQ(Globals::m_dwBaudRate, 9600);
    EXPECT_EQ(Port().Baud(), 9600);
    Settle();
    EXPECT_EQ(WrittenBySpeed(sim), (Wire{{38400, "BR1;"}}));
    EXPECT_EQ(sim.Speed(), 9600);

    // A new sensing finds the radio at its new speed.
    EXPECT_TRUE(RadioState::SenseStatus(1));
    EXPECT_EQ(Globals::m_dwBaudRate, 9600);

    // And back again.
    sim.ClearLogs();
    EXPECT_TRUE(RadioState::SetBaudRate(38400));
    Settle();
    EXPECT_EQ(WrittenBySpeed(sim), (Wire{{9600, "BR3;"}}));
    EXPECT_EQ(sim.Speed(), 38400);
}

TEST_F(Sensing, SetBaudRateRefusals) {
    struct Case {
        const char* what;
        const char* status;
        double current, wanted;
    };
    const Case cases[] = {
        {"same speed", "Main", 19200, 19200},
        {"speed outside the table", "Main", 38400, 57600},
        {"boot loader", "BootLoader", 38400, 9600},
        {"no radio", "Unknown", 0, 9600},
    };
    for (const Case& c : cases) {
        Globals::m_FirmwareStatus = c.status;
        Globals::m_dwBaudRate = c.current;
        sim.ClearLogs();
        EXPECT_FALSE(RadioState::SetBaudRate(c.wanted)) << c.what;
        EXPECT_EQ(Globals::m_dwBaudRate, c.current) << c.what;
        EXPECT_EQ(Written(), "") << c.what;
    }
}

TEST_F(Sensing, SpeedChangeLineIsVerboseOnly) {
    AssumeMain();
    ASSERT_TRUE(RadioState::SetBaudRate(19200));
    EXPECT_EQ(Log(), "");
    Globals::m_Verbose = true;
    ASSERT_TRUE(RadioState::SetBaudRate(38400));
    EXPECT_EQ(Log(), "Setting Baud Rate to 38400\n");
}
