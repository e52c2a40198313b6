// Block command texts, their reply checks, hex digits, setting replies and the configuration
// ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio/RtfModule.h"
#include "radio/SaveRestoreQ7Config.h"

using namespace SaveRestoreQ7Config;

TEST(Hex2, TwoUpperCaseDigits) {
    EXPECT_EQ(RtfModule::Hex2(0), "00");
    EXPECT_EQ(RtfModule::Hex2(15), "0F");
    EXPECT_EQ(RtfModule::Hex2(16), "10");
    EXPECT_EQ(RtfModule::Hex2(255), "FF");
}

TEST(BlockCommandText, ReadCommands) {
    EXPECT_EQ(FormatERCommand(0, 45, 1), "ER002D01D2;");
    EXPECT_EQ(FormatERCommand(131, 250, 2), "ER83FA0281;");
    EXPECT_EQ(FormatERCommand(0, 0, 64), "ER000040C0;");
    EXPECT_EQ(FormatERCommand(0, 0, 0), "ER00000000;");  // check byte 0, not "100"
}

TEST(BlockCommandText, WriteCommands) {
    EXPECT_EQ(FormatEWCommand(0, 45, 1, {3}), "EW002D0103CF;");
    // Only the first `count` elements are sent.
    EXPECT_EQ(FormatEWCommand(0, 45, 1, {3, 9, 9}), "EW002D0103CF;");
    std::vector<uint8_t> full(64, 0xAB);
    EXPECT_EQ(FormatEWCommand(77, 64, 64, full).size(), 139u);
    // Fewer data bytes than the count never read past the array.
    EXPECT_EQ(FormatEWCommand(0, 45, 2, {3}), "");
    EXPECT_EQ(ByteArrayToHex({0, 0x7f, 0xff}, 3), "007FFF");
    EXPECT_EQ(ByteArrayToHex({1, 2}, 5), "0102");
}

TEST(BlockCommandText, EveryReadCommandSumsToZero) {
    for (int bank : {0, 3, 77, 131, 255})
        for (int address = 0; address < 256; address += 17)
            for (int count = 1; count <= 64; count += 9) {
                const std::string cmd = FormatERCommand(uint8_t(bank), uint8_t(address), uint8_t(count));
                ASSERT_EQ(cmd.size(), 11u);
                uint8_t check = 0;
                ASSERT_TRUE(HexPairToBin(cmd.substr(8, 2), check));
                EXPECT_EQ((bank + address + count + check) % 256, 0) << cmd;
            }
}

struct ReplyCase {
    const char* what;
    uint8_t bank, count, address;
    std::string command, reply;
    bool accepted;
};

TEST(BlockReplyCheck, Cases) {
    const std::string cmd = "ER002D01D2;";
    const ReplyCase cases[] = {
        {"valid reply", 0, 1, 45, cmd, "ER002D0103CF;", true},
        {"lower-case reply", 0, 1, 45, cmd, "er002d0103cf;", true},
        {"one data digit changed", 0, 1, 45, cmd, "ER002D0104CF;", false},
        {"empty reply", 0, 1, 45, cmd, "", false},
        {"reply to another address", 0, 1, 45, cmd, "ER002E0103CE;", false},
        {"reply one pair short", 0, 1, 45, cmd, "ER002D01CF;", false},
        {"reply one pair long", 0, 1, 45, cmd, "ER002D010300CF;", false},
        {"command of the wrong length", 0, 1, 45, "ER002D01D2", "ER002D0103CF;", false},
        // The reply answers the command given, but not the bank, address and count asked for.
        {"echo of another request", 0, 1, 46, cmd, "ER002D0103CF;", false},
        {"count asked differs from the echo", 0, 2, 44, cmd, "ER002D0103CF;", false},
        // Pairs that are not two hex digits are refused even when the sum comes out right:
        // "0G" would read as 0 and "CF" balances it.
        {"data pair not hexadecimal", 0, 1, 45, cmd, "ER002D010GD2;", false},
        {"check pair not hexadecimal", 0, 1, 45, cmd, "ER002D01D2 G;", false},
        {"serial number reply", 131, 2, 250, "ER83FA0281;", "ER83FA0204D2AB;", true},
        // The final ";" belongs to the reply: one without it, or with something else there, is
        // not a whole reply.
        {"final semicolon missing", 0, 1, 45, cmd, "ER002D0103CFX", false},
        {"cut before the semicolon", 0, 1, 45, cmd, "ER002D0103CF", false},
    };
    for (const ReplyCase& c : cases)
        EXPECT_EQ(ParseResponse(c.bank, c.count, c.address, c.command, c.reply), c.accepted) << c.what;
}

TEST(BlockReplyCheck, WriteAcknowledgement) {
    const std::string cmd = FormatEWCommand(0, 45, 1, {3});
    EXPECT_TRUE(ParseWriteResponse(0, 45, 1, cmd, "EW002D01D2;"));
    EXPECT_TRUE(ParseWriteResponse(0, 45, 1, cmd, "ew002d01d2;"));
    EXPECT_FALSE(ParseWriteResponse(0, 45, 1, cmd, "EW002D01D3;"));  // wrong check byte
    EXPECT_FALSE(ParseWriteResponse(0, 45, 1, cmd, "EW002E01D1;"));  // another address
    EXPECT_FALSE(ParseWriteResponse(0, 45, 1, cmd, "?;"));
    EXPECT_FALSE(ParseWriteResponse(0, 45, 1, cmd, ""));
    EXPECT_FALSE(ParseWriteResponse(0, 45, 1, cmd, "EW002D01D2X"));  // no final ";"
}

TEST(HexDigits, PairsAndNibbles) {
    uint8_t v = 0;
    EXPECT_TRUE(HexPairToBin("7f", v));
    EXPECT_EQ(v, 127);
    EXPECT_TRUE(HexPairToBin("7F", v));
    EXPECT_EQ(v, 127);
    EXPECT_FALSE(HexPairToBin("G1", v));
    EXPECT_FALSE(HexPairToBin("1G", v));
    // Exactly two digits: one character or a longer text is no pair, and the value stays.
    for (const char* bad : {"", "C", "7F0", "7F;"}) {
        uint8_t kept = 42;
        EXPECT_FALSE(HexPairToBin(bad, kept)) << bad;
        EXPECT_EQ(kept, 42) << bad;
    }

    for (const char* bad : {"g", "G", " ", ""}) {
        uint8_t n = 42;
        EXPECT_FALSE(NibbleToBin(bad, n)) << bad;
        EXPECT_EQ(n, 42) << bad;
    }
    uint8_t n = 0;
    EXPECT_TRUE(NibbleToBin("a", n));
    EXPECT_EQ(n, 10);
}

TEST(SettingReplies, OnlyPlainSettingsAreKept) {
    struct Case {
        std::string reply, letters;
        bool ok;
    };
    const Case cases[] = {
        {"AI0;", "AI", true},
        {"AI2;", "AI", true},
        {"Q71;", "Q7", true},
        {"q70;", "Q7", true},
        {"AI12;", "AI", true},
        {"", "AI", false},
        {"AI;", "AI", false},
        {"?;", "AI", false},
        {"AI0", "AI", false},
        {"AI0;FA00014060000;", "AI", false},
        {"Q70;", "AI", false},
        {"AIX;", "AI", false},
        {" AI0;", "AI", false},
        {"AI0;;", "AI", false},
        {"LDPW000.000.000;", "Q7", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSettingReply(c.reply, c.letters), c.ok) << c.reply;
}

TEST(Digits, OneCharacterOnly) {
    EXPECT_TRUE(isDigit("7"));
    EXPECT_TRUE(isDigit("0"));
    EXPECT_FALSE(isDigit("a"));
    EXPECT_FALSE(isDigit(""));
    EXPECT_FALSE(isDigit("12"));
}

TEST(ConfigurationRanges, Bounds) {
    EXPECT_TRUE(IsValidAddress(0, 251));
    EXPECT_FALSE(IsValidAddress(0, 252));
    EXPECT_TRUE(IsValidAddress(3, 253));
    EXPECT_FALSE(IsValidAddress(3, 254));
    EXPECT_FALSE(IsValidAddress(3, 255));
    for (int a = 0; a < 256; ++a) {
        EXPECT_TRUE(IsValidAddress(1, uint8_t(a)));
        EXPECT_TRUE(IsValidAddress(2, uint8_t(a)));
        for (int bank : {4, 11, 77, 117, 131, 255}) EXPECT_FALSE(IsValidAddress(uint8_t(bank), uint8_t(a)));
    }
    EXPECT_EQ(s_iRangeCount, 4);
}

TEST(ConfigurationRanges, ByteCountFillsTheTable) {
    EXPECT_EQ(GetMemoryByteCount(), 1018);
    EXPECT_EQ(s_iRangeCount, 4);
    EXPECT_EQ(s_range[0].bLast, 251);
    EXPECT_EQ(s_range[3].bLast, 253);
    EXPECT_EQ(s_range[2].pszName, "Transverter band working memories & config");
    // The address check answers the same after the count as before.
    EXPECT_TRUE(IsValidAddress(0, 251));
    EXPECT_FALSE(IsValidAddress(0, 252));
}
