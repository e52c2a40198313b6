// The crystal filter cache through the one-byte commands (MCU firmware below 3.83).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <filesystem>

#include "RadioTestSupport.h"
#include "SimConfigFeatures.h"
#include "radio/RadioStateFilters.h"

using CmdList = std::vector<std::string>;

namespace {

// Reads of bank 3 (each byte is read twice) in the order they were made, as addresses.
std::vector<int> FilterReads(const CmdList& cmds) {
    // The address is the three digits after "LDPR003.", so "LDPR003.005;" gives 5. Repeats in a
    // row collapse into one entry, which hides the double read and also a retry of the same byte;
    // an address that comes back after a different one is listed again.
    std::vector<int> out;
    for (const auto& c : cmds)
        if (c.rfind("LDPR003.", 0) == 0 && (out.empty() || out.back() != std::stoi(c.substr(8, 3))))
            out.push_back(std::stoi(c.substr(8, 3)));
    return out;
}

// Fixture that fills the simulated radio's memory with known filter data and empties the program's
// cache. The cache is static in RadioState and outlives a test, so it is cleared both before and
// after each one.
class FilterCache : public radiotest::SimRadioTest {
protected:
    void SetUp() override {
        SimRadioTest::SetUp();
        AssumeMain(382);
        sim.SetRevision('M', 382);
        // A null entry means "not read yet", which the tests for unread elements and for the
        // untouched receiver rely on.
        for (auto& row : RadioState::m_aFilter) row.fill(nullptr);
        for (auto& row : RadioState::m_aFilterMap) row.fill(nullptr);
        RadioState::m_abTxFilter.fill(0);
        // Receiver 1: bandwidth 2400 Hz (48), offset -100 Hz (0xF6), loss 3 dB at every position.
        for (int f = 0; f < 5; ++f) {
            // Bandwidth is stored in steps of 50 Hz (48 * 50 = 2400) and offset as a signed byte
            // in steps of 10 Hz (0xF6 is -10, so -100 Hz). Receiver 1's five positions follow
            // receiver 0's in each table: 0-4 then 5-9, 10-14 then 15-19, 32-36 then 37-41.
            sim.SetEeprom(3, 5 + f, 48);
            sim.SetEeprom(3, 15 + f, 0xF6);
            sim.SetEeprom(3, 37 + f, 3);
            sim.SetEeprom(3, f, uint8_t(10 + f));
            sim.SetEeprom(3, 10 + f, 0);
            sim.SetEeprom(3, 32 + f, 1);
        }
        for (int m = 0; m < 6; ++m) {
            // One map byte per mode, with bit f standing for filter position f. Receiver 0's mode
            // m enables position m alone, and receiver 1's modes enable all five (0x1F).
            sim.SetEeprom(3, 20 + m, uint8_t(1 << m));
            sim.SetEeprom(3, 26 + m, uint8_t(0x1F));
        }
        // Transmit filter bytes in bank 0, with different values so that a mode reading the wrong
        // byte shows up.
        sim.SetEeprom(0, 38, 1);
        sim.SetEeprom(0, 45, 2);
        sim.SetEeprom(0, 92, 4);
        sim.ClearLogs();
    }
    void TearDown() override {
        for (auto& row : RadioState::m_aFilter) row.fill(nullptr);
        for (auto& row : RadioState::m_aFilterMap) row.fill(nullptr);
        SimRadioTest::TearDown();
    }
};

TEST_F(FilterCache, ReadsAReceiversFiltersAndMaps) {
    sim.SetAutoInfo(1);
    ASSERT_TRUE(RadioState::ReadFilters(1));
    const CmdList cmds = Commands();
    // Hidden command mode, entered after the radio's settings were asked and left with them.
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(CmdList(cmds.begin(), cmds.begin() + 3), (CmdList{"AI;", "Q7;", "Q7H;"}));
    EXPECT_EQ(cmds.back(), "AI1;");
    EXPECT_EQ(sim.AutoInfo(), 1);
    // Each position is read as bandwidth, offset, loss before the next position starts, and the
    // six map bytes come last.
    EXPECT_EQ(FilterReads(cmds), (std::vector<int>{5,  15, 37, 6,  16, 38, 7,  17, 39, 8, 18,
                                                   40, 9,  19, 41, 26, 27, 28, 29, 30, 31}));
    for (int f = 0; f < 5; ++f) {
        auto filter = RadioState::GetFilter(1, f);
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->m_bValid);
        EXPECT_EQ(filter->GetBandwidth(), 2400);
        EXPECT_EQ(filter->GetFrequencyOffset(), -100);
        EXPECT_EQ(filter->GetLossCompensation(), 3);
    }
    EXPECT_TRUE(RadioState::GetFilterMap(1, 5)->IsEnabled(4));
    EXPECT_EQ(RadioState::GetFilter(0, 0), nullptr);
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(FilterCache, AFailedReadStopsTheFiltersButNotTheMaps) {
    // A clean first read gives position 3 an object whose pointer can be compared after the
    // failing read.
    ASSERT_TRUE(RadioState::ReadFilters(0));
    auto earlier3 = RadioState::GetFilter(0, 3);
    // Every reply for position 2's bandwidth arrives damaged.
    sim.AddFault(q7sim::Fault::Corrupt("LDPR003.002", -1, 11));
    EXPECT_FALSE(RadioState::ReadFilters(0));
    EXPECT_TRUE(RadioState::GetFilter(0, 0)->m_bValid);
    EXPECT_TRUE(RadioState::GetFilter(0, 1)->m_bValid);
    EXPECT_FALSE(RadioState::GetFilter(0, 2)->m_bValid);
    EXPECT_EQ(RadioState::GetFilter(0, 3), earlier3);  // not read again
    // The maps are still read after the filters stop, although the call as a whole returns false.
    EXPECT_TRUE(RadioState::GetFilterMap(0, 5)->m_bValid);
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(FilterCache, WritesSendTheCachedValuesAndAreReadBack) {
    ASSERT_TRUE(RadioState::ReadFilters(0));
    auto filter = RadioState::GetFilter(0, 1);
    ASSERT_TRUE(filter->SetBandwidth(2700));
    ASSERT_TRUE(filter->SetFrequencyOffset(-30));
    ASSERT_TRUE(filter->SetLossCompensation(5));
    Settle();
    // Dropping the log of the first read lets the counts below cover the writes and their
    // read-backs alone.
    sim.ClearLogs();
    EXPECT_TRUE(RadioState::WriteFilterBandwidth(0, 1));
    EXPECT_TRUE(RadioState::WriteFilterFrequencyOffset(0, 1));
    EXPECT_TRUE(RadioState::WriteFilterLossCompensation(0, 1));
    RadioState::GetFilterMap(0, 2)->Enable(4, true);
    EXPECT_TRUE(RadioState::WriteFilterMap(0, 2));
    // 2700 / 50 = 54; the offset -30 / 10 = -3 is stored as 256 - 3 = 253; the map keeps its bit 2
    // (0x04) and gains bit 4 (0x10), giving 0x14.
    EXPECT_EQ(sim.Eeprom(3, 1), 54);
    EXPECT_EQ(sim.Eeprom(3, 11), 253);
    EXPECT_EQ(sim.Eeprom(3, 33), 5);
    EXPECT_EQ(sim.Eeprom(3, 22), 0x14);
    const CmdList cmds = Commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "LDPR003.001;"), 2);  // the bandwidth read back
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "LDPR003.022;"), 2);  // the map read back

    // A radio that stores something else: the write says so.
    q7sim::CorruptByteWrite(sim, 3, 1);
    q7sim::CorruptByteWrite(sim, 3, 33);
    q7sim::CorruptByteWrite(sim, 3, 22);
    // The stored byte now differs from the cached one, so the read-back comparison fails and the
    // write returns false.
    EXPECT_FALSE(RadioState::WriteFilterBandwidth(0, 1));
    EXPECT_FALSE(RadioState::WriteFilterLossCompensation(0, 1));
    EXPECT_FALSE(RadioState::WriteFilterMap(0, 2));
}

TEST_F(FilterCache, ElementsNeverReadOrNotValidAreNotWritten) {
    EXPECT_FALSE(RadioState::WriteFilterBandwidth(0, 0));
    EXPECT_FALSE(RadioState::WriteFilterFrequencyOffset(1, 4));
    EXPECT_FALSE(RadioState::WriteFilterLossCompensation(0, 2));
    EXPECT_FALSE(RadioState::WriteFilterMap(1, 5));
    // Null entries are refused before anything is sent, even the commands that enter hidden mode.
    EXPECT_TRUE(Commands().empty());

    sim.AddFault(q7sim::Fault::Corrupt("LDPR003.020", -1, 11));
    // The single map read is wrapped in hidden mode by the test itself, unlike ReadFilters, which
    // enters and leaves it on its own.
    SaveRestoreQ7Config::EnterHiddenCommandMode();
    EXPECT_FALSE(RadioState::ReadFilterMode(0, 0));
    SaveRestoreQ7Config::LeaveHiddenCommandMode();
    Settle();
    sim.ClearLogs();
    EXPECT_FALSE(RadioState::WriteFilterMap(0, 0));
    // Other commands may appear in the log; what must be absent is a byte write, which starts with
    // "LDPW".
    for (const auto& c : Commands()) EXPECT_EQ(c.rfind("LDPW", 0), std::string::npos) << c;
}

TEST_F(FilterCache, TransmitFiltersAndSubReceiverOption) {
    ASSERT_TRUE(RadioState::ReadTxFilters());
    // Modes 1, 2 and 3 share the byte at address 45, so all three give 2, while modes 0 and 4 have
    // their own at 38 and 92. Mode 5 has none and gives 0.
    EXPECT_EQ(RadioState::GetTxFilter(0), 1);
    EXPECT_EQ(RadioState::GetTxFilter(1), 2);
    EXPECT_EQ(RadioState::GetTxFilter(2), 2);
    EXPECT_EQ(RadioState::GetTxFilter(3), 2);
    EXPECT_EQ(RadioState::GetTxFilter(4), 4);
    EXPECT_EQ(RadioState::GetTxFilter(5), 0);

    Settle();
    sim.ClearLogs();
    sim.SetAutoInfo(2);
    EXPECT_TRUE(RadioState::WriteTxFilter(5, 3));  // FM has no byte: nothing written
    // The exact list shows that hidden mode is entered and left and the auto-info setting 2 put
    // back, with no write in between.
    EXPECT_EQ(Commands(), (CmdList{"AI;", "Q7;", "Q7H;", "Q70;", "AI2;"}));
    EXPECT_EQ(sim.AutoInfo(), 2);
    EXPECT_TRUE(RadioState::WriteTxFilter(2, 3));
    Settle();
    EXPECT_EQ(sim.Eeprom(0, 45), 3);
    EXPECT_EQ(RadioState::GetTxFilter(1), 2);  // the cache is the caller's to update

    EXPECT_FALSE(RadioState::IsHib2OptionEnabled());
    sim.SetEeprom(0, 15, 0x0C);
    // The return value tells whether the read worked, not whether the option is on. 0x0C and 0x04
    // differ in bit 3 (0x08) alone, so that bit decides the option and bit 2 has no say.
    EXPECT_TRUE(RadioState::ReadHib2OptionEnable());
    EXPECT_TRUE(RadioState::IsHib2OptionEnabled());
    sim.SetEeprom(0, 15, 0x04);
    EXPECT_TRUE(RadioState::ReadHib2OptionEnable());
    EXPECT_FALSE(RadioState::IsHib2OptionEnabled());
}

}  // namespace
