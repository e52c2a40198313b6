// The EEPROM map, the byte command texts and the byte reply parser.
#include <gtest/gtest.h>

#include <string>

#include "app/Globals.h"
#include "radio/PromIO.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"

using namespace PromIO;

// Bank 131 is readable at 224 to 246 and at 250 to 251. Both sides of each edge are checked, with
// 247 to 249 as the gap between the ranges.
TEST(EEPromMap, Bank131HasTwoRanges) {
    for (int a : {223, 247, 248, 249, 252, 0, 255}) EXPECT_FALSE(IsValidAddressRead(131, uint8_t(a))) << a;
    for (int a : {224, 246, 250, 251}) EXPECT_TRUE(IsValidAddressRead(131, uint8_t(a))) << a;
}

// The last valid address depends on the bank: 251 in bank 0, 253 in bank 3.
TEST(EEPromMap, ConfigurationBankEnds) {
    EXPECT_TRUE(IsValidAddressRead(0, 251));
    EXPECT_FALSE(IsValidAddressRead(0, 252));
    EXPECT_TRUE(IsValidAddressRead(3, 253));
    EXPECT_FALSE(IsValidAddressRead(3, 254));
}

TEST(EEPromMap, WholeBanksAndMissingBanks) {
    for (int a = 0; a < 256; ++a) {
        for (int bank : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 77, 117, 118, 119, 120})
            EXPECT_TRUE(IsValidAddressRead(bank, uint8_t(a))) << bank << "." << a;
        // The banks are 64-bit so that out-of-range ones reach the check unchanged. Cut to a byte,
        // 256 would become 0, which is a valid bank.
        for (int64_t bank : {12, 76, 78, 116, 121, 122, 123, 124, 125, 130, 132, 255, 256, 389, -1, -131})
            EXPECT_FALSE(IsValidAddressRead(bank, uint8_t(a))) << bank << "." << a;
    }
    // Macros 9 to 16 get no byte commands.
    EXPECT_EQ(FormatReadByteCommand(121, 0), "");
    EXPECT_EQ(FormatWriteByteCommand(124, 0, 1), "");
}

TEST(EEPromMap, ReadAndWriteTablesAgree) {
    // Starting below zero and ending past 255 also compares the two tables on banks that no byte
    // can hold. ASSERT stops at the first difference instead of reporting up to 302 * 256 of them.
    for (int64_t bank = -2; bank < 300; ++bank)
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(IsValidAddressRead(bank, uint8_t(a)), IsValidAddressWrite(bank, uint8_t(a)));
    for (int64_t p = 0; p < kAddressRangeCount; ++p) {
        const ADDRESSRANGE r = GetAddressRangeRead(p), w = GetAddressRangeWrite(p);
        EXPECT_EQ(r.Bank, w.Bank);
        EXPECT_EQ(r.bFirst, w.bFirst);
        EXPECT_EQ(r.bLast, w.bLast);
        EXPECT_EQ(r.pszName, w.pszName);
    }
    // Fixed positions are checked too, because the comparison above would still pass if both
    // tables had shifted in the same way.
    EXPECT_EQ(GetAddressRangeRead(12).pszName, "Power On Banner");
    EXPECT_EQ(GetAddressRangeRead(14).Bank, 77);
    // Outside the table: a range that matches no bank.
    EXPECT_EQ(GetAddressRangeRead(19).Bank, -1);
    EXPECT_EQ(GetAddressRangeWrite(-1).Bank, -1);
}

TEST(ByteCommandText, Builders) {
    EXPECT_EQ(FormatReadByteCommand(0, 15), "LDPR000.015;");
    EXPECT_EQ(FormatWriteByteCommand(3, 12, 200), "LDPW003.012.200;");
    EXPECT_EQ(FormatReadByteCommand(131, 250), "LDPR131.250;");
    // Address 249 lies in the gap of bank 131, so the builder returns an empty text instead of a
    // command.
    EXPECT_EQ(FormatReadByteCommand(131, 249), "");
    // A reply repeats the command's prefix, bank and address, then adds the value as three more
    // digits.
    EXPECT_EQ(FormatReadByteResponse(77, 5, 7), "LDPR077.005.007;");
    EXPECT_EQ(FormatReadByteResponse(121, 0, 0), "LDPR121.000.000;");  // not gated by the map
    EXPECT_EQ(GetQ7HCommand(), "Q7H;");
}

TEST(ByteCommandText, BankOutsideByteRangeIsRefused) {
    // Three digits cannot carry these banks; a wrapped bank would address another bank.
    for (int64_t bank : {256, 1000, -1, 131 + 256}) {
        EXPECT_EQ(FormatReadByteResponse(bank, 0, 0), "") << bank;
        // Address 250 matters for the last bank: 131 + 256 = 387 would wrap to 131, where 250 is
        // readable, and so yield a real command.
        EXPECT_EQ(FormatReadByteCommand(bank, 250), "") << bank;
        EXPECT_EQ(FormatWriteByteCommand(bank, 0, 0), "") << bank;
    }
}

TEST(ByteReplyParser, Cases) {
    struct Case {
        const char* what;
        std::string command, reply;
        bool ok;
        int value;  // expected value after the call
    };
    // Apart from the last, each failing case pairs a well-formed command with a reply that is
    // wrong in one way. In the last the reply is good and the command has a two-digit bank.
    const Case cases[] = {
        {"value 8", "LDPR000.015;", "LDPR000.015.008;", true, 8},
        {"lower case", "LDPR000.015;", "ldpr000.015.008;", true, 8},
        {"value 255", "LDPR000.015;", "LDPR000.015.255;", true, 255},
        {"another address", "LDPR000.015;", "LDPR000.016.008;", false, 99},
        {"another bank", "LDPR000.015;", "LDPR001.015.008;", false, 99},
        {"value 256", "LDPR000.015;", "LDPR000.015.256;", false, 99},
        {"two-digit value", "LDPR000.015;", "LDPR000.015.08;", false, 99},
        {"no separator", "LDPR000.015;", "LDPR000.015 008;", false, 99},
        {"no terminator", "LDPR000.015;", "LDPR000.015.0080", false, 99},
        {"letter in value", "LDPR000.015;", "LDPR000.015.0a8;", false, 99},
        {"error reply", "LDPR000.015;", "?;", false, 99},
        {"short command", "LDPR00.015;", "LDPR000.015.008;", false, 99},
    };
    for (const Case& c : cases) {
        // No reply here carries 99, so finding it afterwards shows that a refused reply left the
        // caller's value untouched.
        uint8_t value = 99;
        EXPECT_EQ(ParseReadResponse(c.command, c.reply, value), c.ok) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// The byte is read as two's complement: 255 gives 255 - 256 = -1, 128 gives -128, and 127 stays
// positive.
TEST(ByteReplyParser, SignedValues) {
    int8_t v = 0;
    EXPECT_TRUE(ParseReadSResponse("LDPR003.012;", "LDPR003.012.255;", v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(ParseReadSResponse("LDPR003.012;", "LDPR003.012.128;", v));
    EXPECT_EQ(v, -128);
    EXPECT_TRUE(ParseReadSResponse("LDPR003.012;", "LDPR003.012.127;", v));
    EXPECT_EQ(v, 127);
}

TEST(ByteReplyParser, PrefixTest) {
    // The twelfth character is '.' in the reply but ';' in the command, and the match still holds,
    // so a command can be passed whole as the prefix of its reply.
    EXPECT_TRUE(StartsWith("LDPR000.015.008;", "LDPR000.015;"));
    EXPECT_TRUE(StartsWith("ldpr000.015.008;", "LDPR000.015;"));
    // This text ends one digit before the address is complete, so it must not match.
    EXPECT_FALSE(StartsWith("LDPR000.01", "LDPR000.015;"));
    EXPECT_TRUE(StartsWith("anything", ""));
    EXPECT_TRUE(StartsWith("abc", "ABC"));
}

TEST(RadioStatus, SetStatusResetsOnlyOutsideMainAndBootLoader) {
    // These globals outlive the test, so each starts from a known non-zero value that makes a
    // reset visible.
    Globals::m_dwBaudRate = 9600;
    Globals::m_dwMcuRevision = 452;
    Globals::m_strMcuRevision = "04.52";
    Globals::m_dwDtbl1Revision = 110;
    Globals::m_strOptionModules = "OM A--S-----D--;";
    Globals::m_SerialNumber = 1234;

    EXPECT_TRUE(RadioState::setStatus("main"));
    EXPECT_EQ(Globals::m_FirmwareStatus, "main");
    EXPECT_EQ(Globals::m_dwMcuRevision, 452);
    EXPECT_TRUE(RadioState::setStatus("BootLoader"));
    EXPECT_EQ(Globals::m_dwBaudRate, 9600);

    for (const char* status : {"Unknown", ""}) {
        // Set again on each pass, since the pass before has cleared them.
        Globals::m_dwBaudRate = 9600;
        Globals::m_dwFpfRevision = 122;
        EXPECT_FALSE(RadioState::setStatus(status));
        // The status text is stored even when the call returns false, the empty one included.
        EXPECT_EQ(Globals::m_FirmwareStatus, status);
        EXPECT_EQ(Globals::m_dwBaudRate, 0);
        EXPECT_EQ(Globals::m_dwMcuRevision, 0);
        EXPECT_EQ(Globals::m_dwFpfRevision, 0);
        EXPECT_EQ(Globals::m_strMcuRevision, "--");
        EXPECT_EQ(Globals::m_strDvrRevision, "--");
    }
    // The data tables, option modules and serial number stay.
    EXPECT_EQ(Globals::m_dwDtbl1Revision, 110);
    EXPECT_EQ(Globals::m_strOptionModules, "OM A--S-----D--;");
    EXPECT_EQ(Globals::m_SerialNumber, 1234);
}

TEST(RadioText, Formats) {
    // The last two digits go after the dot and both halves are padded to two: 452 splits into 4
    // and 52, 205 into 2 and 05.
    EXPECT_EQ(RadioText::revisionText(452), "04.52");
    EXPECT_EQ(RadioText::revisionText(9999), "99.99");
    EXPECT_EQ(RadioText::revisionText(205), "02.05");
    EXPECT_EQ(RadioText::revisionText(0), "00.00");
    EXPECT_EQ(RadioText::zeroPadded(1234, 5), "01234");
    EXPECT_EQ(RadioText::zeroPadded(7, 3), "007");
    EXPECT_EQ(RadioText::leadingNumber("04"), 4);
    EXPECT_EQ(RadioText::leadingNumber("4."), 4);
    // Without a digit at the start the result is 0, which a caller cannot tell from a real zero.
    EXPECT_EQ(RadioText::leadingNumber("x1"), 0);
    EXPECT_EQ(RadioText::leadingNumber(""), 0);
}
