// The "ER" and "EW" block commands against the simulated radio: 1 to 64 bytes, longer ranges
// in blocks, damaged and late replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RadioTestSupport.h"
#include "radio/SaveRestoreQ7Config.h"

using radiotest::SimRadioTest;
using CommandList = std::vector<std::string>;
namespace cfg = SaveRestoreQ7Config;

namespace {

class BlockCommands : public SimRadioTest {
protected:
    void SetUp() override {
        SimRadioTest::SetUp();
        AssumeMain(452);
    }
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 37);
    return v;
}

}  // namespace

TEST_F(BlockCommands, ReadsOfOneToSixtyFourBytes) {
    struct Case {
        uint8_t bank, address, count;
    };
    const Case cases[] = {{0, 45, 1}, {131, 250, 2}, {3, 0, 42}, {1, 0, 63}, {2, 192, 64}, {77, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bank) << "." << int(c.address) << " x" << int(c.count));
        sim.SetEepromBytes(c.bank, c.address, Pattern(c.count, c.address));
        sim.ClearLogs();
        std::vector<uint8_t> data;
        EXPECT_TRUE(cfg::ReadEEPromBlock(c.bank, c.address, c.count, data));
        EXPECT_EQ(data, sim.EepromBytes(c.bank, c.address, c.count));
        EXPECT_EQ(Commands(), CommandList{cfg::FormatERCommand(c.bank, c.address, c.count)});
    }
}

TEST_F(BlockCommands, WritesOfOneToSixtyFourBytes) {
    struct Case {
        uint8_t bank, address;
        size_t count;
    };
    const Case cases[] = {{0, 45, 1}, {4, 0, 64}, {77, 64, 64}, {131, 224, 23}, {2, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bank) << "." << int(c.address) << " x" << c.count);
        const std::vector<uint8_t> data = Pattern(c.count, 5);
        sim.ClearLogs();
        EXPECT_TRUE(cfg::WriteEEPromBlock(c.bank, c.address, data));
        EXPECT_EQ(sim.EepromBytes(c.bank, c.address, int(c.count)), data);
        EXPECT_EQ(Commands(), CommandList{cfg::FormatEWCommand(c.bank, c.address, uint8_t(c.count), data)});
    }
    sim.ClearLogs();
    ASSERT_TRUE(cfg::WriteEEPromBlock(0, 45, {3}));
    EXPECT_EQ(Commands(), CommandList{"EW002D0103CF;"});
}

TEST_F(BlockCommands, LongerRangesGoInBlocksOfSixtyFour) {
    // A whole bank: four blocks from address 0.
    sim.ClearLogs();
    std::vector<uint8_t> data;
    EXPECT_TRUE(cfg::ReadEEPromRange(1, 0, 256, data));
    EXPECT_EQ(data, sim.EepromBytes(1, 0, 256));
    EXPECT_EQ(Commands(), (CommandList{cfg::FormatERCommand(1, 0, 64), cfg::FormatERCommand(1, 64, 64),
                                       cfg::FormatERCommand(1, 128, 64), cfg::FormatERCommand(1, 192, 64)}));

    // The configuration's bank 3: 64, 64, 64 and the 62 left.
    sim.ClearLogs();
    EXPECT_TRUE(cfg::ReadEEPromRange(3, 0, 254, data));
    EXPECT_EQ(data, sim.EepromBytes(3, 0, 254));
    EXPECT_EQ(Commands(), (CommandList{"ER030040BD;", "ER0340407D;", "ER0380403D;", "ER03C03EFF;"}));

    // Writing a gain table of 128 bytes: two blocks.
    const std::vector<uint8_t> table = Pattern(128, 9);
    sim.ClearLogs();
    EXPECT_TRUE(cfg::WriteEEPromRange(77, 128, table));
    EXPECT_EQ(sim.EepromBytes(77, 128, 128), table);
    const CommandList cmds = Commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].substr(0, 8), "EW4D8040");
    EXPECT_EQ(cmds[1].substr(0, 8), "EW4DC040");

    // An odd length from an odd address.
    const std::vector<uint8_t> odd = Pattern(130, 1);
    EXPECT_TRUE(cfg::WriteEEPromRange(2, 10, odd));
    EXPECT_TRUE(cfg::ReadEEPromRange(2, 10, 130, data));
    EXPECT_EQ(data, odd);
}

TEST_F(BlockCommands, SizesOutsideTheLimitsSendNothing) {
    sim.ClearLogs();
    std::vector<uint8_t> data;
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 0, 0, data));
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 0, 65, data));
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 200, 64, data));  // would run past address 255
    EXPECT_FALSE(cfg::WriteEEPromBlock(0, 0, {}));
    EXPECT_FALSE(cfg::WriteEEPromBlock(0, 0, std::vector<uint8_t>(65, 1)));
    EXPECT_FALSE(cfg::ReadEEPromRange(0, 1, 256, data));
    EXPECT_FALSE(cfg::ReadEEPromRange(0, 0, 0, data));
    EXPECT_FALSE(cfg::WriteEEPromRange(0, 255, {1, 2}));
    EXPECT_EQ(Written(), "");
}

TEST_F(BlockCommands, DamagedRepliesAreRefused) {
    sim.SetEepromBytes(0, 0, Pattern(64, 3));
    std::vector<uint8_t> data = {42};
    // A data digit changed in transit: the check byte no longer fits.
    sim.AddFault(q7sim::Fault::Corrupt("ER", 1, 20));
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 0, 64, data));
    EXPECT_EQ(data, std::vector<uint8_t>{42});
    // Two characters lost.
    sim.AddFault(q7sim::Fault::DropBytes(2, "ER", 1, 30));
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 0, 64, data));
    // The next clean reply is taken.
    EXPECT_TRUE(cfg::ReadEEPromBlock(0, 0, 64, data));
    EXPECT_EQ(data, Pattern(64, 3));
    // A range stops at its first failed block.
    sim.AddFault(q7sim::Fault::Corrupt("ER0040", 1, 12));
    sim.ClearLogs();
    EXPECT_FALSE(cfg::ReadEEPromRange(0, 0, 252, data));
    EXPECT_EQ(Commands(), (CommandList{cfg::FormatERCommand(0, 0, 64), cfg::FormatERCommand(0, 64, 64)}));
}

TEST_F(BlockCommands, UnacknowledgedWriteFails) {
    sim.AddFault(q7sim::Fault::Corrupt("EW", 1, 9));
    EXPECT_FALSE(cfg::WriteEEPromBlock(0, 45, {3}));
    sim.AddHandler("EW", [](q7sim::Simulator&, const std::string&) -> std::string { return "?;"; });
    EXPECT_FALSE(cfg::WriteEEPromBlock(0, 45, {3}));
}

TEST_F(BlockCommands, LateReplyToAnotherReadIsRefused) {
    // The first read's reply is held back until the program has given up on it and sent the next
    // read; then it arrives, in the second read's wait.
    ReplyLateIntoTheNextExchange("ER00000");
    std::vector<uint8_t> data;
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 0, 1, data));  // nothing within the wait
    // The first read's reply ends the second read's wait; it answers another address.
    EXPECT_FALSE(cfg::ReadEEPromBlock(0, 1, 1, data));
    sim.ReleaseHeld();
    sim.WaitUntilSent(2000);
    EXPECT_TRUE(cfg::ReadEEPromBlock(0, 1, 1, data));
    EXPECT_EQ(data, sim.EepromBytes(0, 1, 1));
}

TEST_F(BlockCommands, ExchangeReturnsTheWholeReply) {
    EXPECT_EQ(cfg::SendCommandGetResponse("OM;"), sim.OptionModulesReply());
    EXPECT_EQ(cfg::SendCommandGetResponse("AI;"), "AI0;");
    // Whatever ends in ";" ends the wait, also text that does not answer the command.
    EXPECT_EQ(cfg::SendCommandGetResponse("XY;"), "?;");
}

TEST_F(BlockCommands, ExchangeWithASilentRadioGivesEmptyText) {
    sim.SetPresent(false);
    EXPECT_EQ(cfg::SendCommandGetResponse("OM;"), "");
    // What came without a final ";" stays in the port.
    sim.SetPresent(true);
    sim.AddFault(q7sim::Fault::DropBytes(1, "AI", 1, 3));
    EXPECT_EQ(cfg::SendCommandGetResponse("AI;"), "");
    EXPECT_EQ(Port().ReadAll(), "AI0");
}
