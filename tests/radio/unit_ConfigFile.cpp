// The configuration file's lines, its CRC and the restore's check of a whole file (nothing in
// here talks to a radio: the check pass runs before anything is sent).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ConfigTestFiles.h"
#include "app/Globals.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "radio/ConfigDialogs.h"
#include "radio/ConfigFile.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"

namespace SRC = SaveRestoreQ7Config;

namespace {

TEST(ConfigCrc, MatchesTheStandardCrc32AndPrintsItsComplement) {
    EXPECT_EQ(SRC::Crc32Update(0, "123456789"), 0xCBF43926u);
    EXPECT_EQ(SRC::FormatCrcLine(0xCBF43926u), "CRC32 = 0x340BC6D9");
    EXPECT_EQ(SRC::Crc32Update(0, "abc"), 0x352441C2u);
    EXPECT_EQ(SRC::FormatCrcLine(0x352441C2u), "CRC32 = 0xCADBBE3D");
    // Always eight digits.
    EXPECT_EQ(SRC::FormatCrcLine(~0x0000ABCDu), "CRC32 = 0x0000ABCD");
}

TEST(ConfigCrc, RunningCrcOverLinesEqualsCrcOfTheJoinedText) {
    const auto lines = cfgtest::BodyLines();
    Globals::m_dwCrc32 = 0;
    std::string joined;
    for (const auto& l : lines) {
        SRC::CalcCrc32(l);
        joined += l;
        ASSERT_EQ(Globals::m_dwCrc32, cfgtest::ReferenceCrc32(joined));
    }
    // Bytes above 127 count as they are.
    EXPECT_EQ(SRC::Crc32Update(0, "\xC3\xA9\xFF"), cfgtest::ReferenceCrc32("\xC3\xA9\xFF"));
}

TEST(ConfigLines, FixedWidthFields) {
    EXPECT_EQ(SRC::FormatMemLine(0, 1, 255), "MEM 000.001 = 255");
    EXPECT_EQ(SRC::FormatMemLine(3, 253, 0), "MEM 003.253 = 000");
    platform::SetLocalNowForTesting(QDateTime(QDate(2016, 1, 5), QTime(0, 7, 9)));
    EXPECT_EQ(SRC::FormatCreationTimeLine(), "*Q7 Configuration saved on 2016/01/05 at 00:07:09");
    platform::SetLocalNowForTesting(std::nullopt);
}

TEST(ConfigLines, SavedFileNamesEndInTheExtension) {
    EXPECT_EQ(SRC::WithConfigExtension("/a/mine"), "/a/mine.Q7Config");
    EXPECT_EQ(SRC::WithConfigExtension("/a/mine.q7config"), "/a/mine.q7config");
    EXPECT_EQ(SRC::WithConfigExtension("/a/mine.txt"), "/a/mine.txt.Q7Config");
}

TEST(ConfigLines, WriteLineEndsEveryLineWithCrLfAndCountsItInTheCrc) {
    SRC::filestream = {};
    SRC::filestream.open = true;
    Globals::m_dwCrc32 = 0;
    EXPECT_TRUE(SRC::WriteLine("abc"));
    EXPECT_TRUE(SRC::WriteCrcLine());
    EXPECT_EQ(SRC::filestream.data, "abc\r\nCRC32 = 0xCADBBE3D\r\n");
    // Without an open file a write fails (and says so).
    SRC::filestream = {};
    EXPECT_FALSE(SRC::WriteLine("x"));
    EXPECT_TRUE(SRC::filestream.data.empty());
}

// What a message quotes of a damaged line: bounded, printable, and still telling.
TEST(ConfigLines, LineExcerptIsShortAndPrintable) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const struct {
        const char* name;
        std::string line;
        size_t max;
        std::string shown;
    } cases[] = {
        {"plain", "MEM 000.252 = 001", 72, "MEM 000.252 = 001"},
        {"exactly the limit", "abcdef", 6, "abcdef"},
        {"cut", "abcdefg", 6, "abcdef" + ellipsis},
        {"control bytes", std::string("a\0b\tc\x7F", 6), 72, "a\\x00b\\x09c\\x7F"},
        {"not UTF-8", "a\xFF\xC3(b", 72, "a\\xFF\\xC3(b"},
        {"overlong and surrogate", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80", 72,
         "\\xC0\\xAF\\xE0\\x80\\xAF\\xED\\xA0\\x80"},
        {"unended sequence", "ok\xE2\x82", 72, "ok\\xE2\\x82"},
        {"letters beyond ASCII", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", 72, "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
        {"a right-to-left override",
         "a\xE2\x80\xAE"
         "b",
         72, "a\\u202Eb"},
        {"C1 control",
         "a\xC2\x85"
         "b",
         72, "a\\u0085b"},
        {"an escape is not split", std::string("abcd\0", 5), 6, "abcd" + ellipsis},
        {"empty", "", 72, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SRC::LineExcerpt(c.line, c.max), c.shown) << c.name;
    // A megabyte of damage becomes a line of the message.
    std::string huge(1 << 20, '\0');
    for (size_t i = 0; i < huge.size(); i += 3) huge[i] = '\xFF';
    const std::string shown = SRC::LineExcerpt(huge, 72);
    EXPECT_LE(shown.size(), 72u + ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
}

TEST(ConfigParse, ParseByte) {
    const struct {
        const char* field;
        bool ok;
        int value;
    } cases[] = {{"000", true, 0}, {"255", true, 255}, {"255.", true, 255}, {"012 ", true, 12}, {"256", false, 255},
                 {"999", false, 255}, {"1234", false, 255}, {"12", false, 255}, {"", false, 255}, {"1a2", false, 255},
                 {" 12", false, 255}};
    for (const auto& c : cases) {
        uint8_t v = 7;
        EXPECT_EQ(SRC::ParseByte(c.field, v), c.ok) << c.field;
        EXPECT_EQ(v, c.value) << c.field;
    }
}

TEST(ConfigParse, ParseMemLine) {
    const struct {
        const char* line;
        bool ok;
    } cases[] = {{"MEM 001.017 = 200", true},        {"MEM 001.017 = 200 trailing", true},
                 {"mem 001.017 = 200", true},        {"MEM 001.017 = 2000", false},
                 {"MEM 001.017 = 20", false},        {"MEM 001.017 =200", false},
                 {"MEM 1.017 = 200", false},         {"MEM 001,017 = 200", false},
                 {"MEM 001.256 = 200", false},       {"MEM 001.017 = 256", false}};
    for (const auto& c : cases) {
        SRC::strLine = c.line;
        uint8_t b, a, v;
        EXPECT_EQ(SRC::ParseMemLine(b, a, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(b, 1);
            EXPECT_EQ(a, 17);
            EXPECT_EQ(v, 200);
        }
    }
}

// The restore's check of a whole file, with the message boxes recorded.
class ConfigCheck : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetMsgBoxHook([this](const std::string& t) { messages.push_back(t); });
        Globals::m_SerialNumber = 1234;
        Globals::m_AdvancedMode = false;
    }
    void TearDown() override {
        platform::SetMsgBoxHook({});
        SRC::AskRestoreDespiteSerialNumberHook = {};
        Globals::m_AdvancedMode = false;
    }
    bool Check(const std::string& file) {
        messages.clear();
        SRC::FileInstream = {};
        SRC::FileInstream.data = file;
        SRC::FileInstream.open = true;
        return SRC::RestoreData(false);
    }
    std::string AllMessages() const {
        std::string all;
        for (const auto& m : messages) all += m + "|";
        return all;
    }
    std::vector<std::string> messages;
};

TEST_F(ConfigCheck, AcceptsAFileAsTheSaveWritesItAndGathersEveryByte) {
    ASSERT_TRUE(Check(cfgtest::ValidFile(cfgtest::BodyLines())));
    EXPECT_TRUE(messages.empty()) << AllMessages();
    EXPECT_TRUE(SRC::m_fCrcVerified);
    for (const auto& r : cfgtest::kRanges)
        for (int a = r.first; a <= r.last; ++a) {
            ASSERT_TRUE(SRC::m_fAddressGiven[r.bank][a]);
            ASSERT_EQ(SRC::m_bytearray[r.bank][a], cfgtest::PatternValue(r.bank, a));
        }
}

TEST_F(ConfigCheck, AcceptsOtherWritersForms) {
    // Short CRC digits (no leading zeros), lower-case prefix and digits, LF-only line ends,
    // only some banks (each whole), no serial-number line.
    // A matching CRC alone is not enough: the file must hold configuration memory.
    EXPECT_FALSE(Check("abc\r\nCRC32 = 0xCADBBE3D\r\n"));
    EXPECT_NE(AllMessages().find("holds no configuration memory"), std::string::npos) << AllMessages();

    auto body = cfgtest::BodyLines(-1);
    body.erase(body.begin() + 5 + 252, body.end());  // bank 0 only
    std::string joined;
    for (const auto& l : body) joined += l;
    const uint32_t crc = ~cfgtest::ReferenceCrc32(joined);
    char line[40];
    std::snprintf(line, sizeof line, "crc32 = 0X%x", crc);
    std::string text;
    for (const auto& l : body) text += l + "\n";
    EXPECT_TRUE(Check(text + line + "\n")) << AllMessages();

    // A CRC below 0x10000000 written without its leading zeros. Find a comment that makes one.
    for (int i = 0;; ++i) {
        std::vector<std::string> b = body;
        b[1] = "*Do not edit this file! " + std::to_string(i);
        std::string j;
        for (const auto& l : b) j += l;
        const uint32_t c = ~cfgtest::ReferenceCrc32(j);
        if (c >= 0x10000000u) continue;
        std::snprintf(line, sizeof line, "CRC32 = 0x%X", c);
        EXPECT_TRUE(Check(cfgtest::Join(b) + line + "\r\n")) << AllMessages();
        break;
    }
}

struct Corruption {
    const char* name;
    std::function<std::string()> file;
    const char* message;  // a piece of the message box that refuses it
};

std::string WithLine(size_t index, const std::string& replacement, bool keepCrc) {
    auto body = cfgtest::BodyLines();
    const std::string crc = cfgtest::CrcLineFor(body);
    if (replacement.empty())
        body.erase(body.begin() + long(index));
    else
        body[index] = replacement;
    auto lines = body;
    lines.push_back(keepCrc ? crc : cfgtest::CrcLineFor(body));
    return cfgtest::Join(lines);
}

TEST_F(ConfigCheck, RefusesDamagedFilesWithAMessage) {
    const size_t firstMem = 6;  // after five header lines and the serial-number line
    const Corruption cases[] = {
        {"changed byte", [&] { return WithLine(firstMem + 300, "MEM 001.048 = 001", true); }, "CRC compare failure"},
        {"truncated", [] { return cfgtest::ValidFile(cfgtest::BodyLines()).substr(0, 9000); }, "incomplete"},
        {"last line without its end",
         [] {
             auto t = cfgtest::ValidFile(cfgtest::BodyLines());
             return t.substr(0, t.size() - 2);
         },
         "incomplete"},
        {"no CRC line", [] { return cfgtest::Join(cfgtest::BodyLines()); }, "incomplete"},
        {"CRC line without digits", [] { return cfgtest::Join(cfgtest::BodyLines()) + "CRC32 = 0x\r\n"; },
         "incomplete"},
        {"data after the CRC line",
         [] { return cfgtest::ValidFile(cfgtest::BodyLines()) + "MEM 000.000 = 001\r\n"; }, "modified"},
        {"line out of range (new CRC)", [&] { return WithLine(firstMem + 10, "MEM 000.252 = 001", false); },
         "Line 17 of the configuration file is not valid"},
        {"value above 255 (new CRC)", [&] { return WithLine(firstMem + 10, "MEM 000.010 = 300", false); },
         "not valid"},
        {"bank 4 (new CRC)", [&] { return WithLine(firstMem + 10, "MEM 004.010 = 001", false); }, "not valid"},
        {"duplicate address (new CRC)", [&] { return WithLine(firstMem + 11, "MEM 000.010 = 001", false); },
         "not valid"},
        {"missing address (new CRC)", [&] { return WithLine(firstMem + 300, "", false); },
         "EEPROM address 001.048 is missing"},
        {"serial number malformed (new CRC)", [&] { return WithLine(5, "Q7 Serial Number = 12x4", false); },
         "not valid"},
        {"wrong serial number", [&] { return WithLine(5, "Q7 Serial Number = 04321", false); },
         "does not match the Serial Number of your Q7"},
        {"not a configuration file", [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); },
         "incomplete"},
        {"empty", [] { return std::string(); }, "incomplete"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Check(c.file())) << c.name;
        EXPECT_NE(AllMessages().find(c.message), std::string::npos) << c.name << ": " << AllMessages();
    }
}

// A damaged line of a megabyte, NUL and bytes that are no text included: the message quotes a
// short printable piece of it, with its number.
TEST_F(ConfigCheck, ADamagedLineIsQuotedShortAndPrintable) {
    std::string damage = "MEM 000.010 = 9";
    damage += std::string("\0\xFF\x1B[2J", 6);
    damage += std::string(1 << 20, 'x');
    EXPECT_FALSE(Check(WithLine(6 + 10, damage, false)));
    ASSERT_EQ(messages.size(), 1u) << AllMessages().size();
    EXPECT_EQ(messages[0],
              "Line 17 of the configuration file is not valid:\nMEM 000.010 = 9\\x00\\xFF\\x1B[2J" +
                  std::string(72 - 30, 'x') +
                  "\xE2\x80\xA6\n\nCannot restore Q7 from a damaged configuration file.");
}

TEST_F(ConfigCheck, CrcFailureTellsTheValueTheLineShouldCarry) {
    auto body = cfgtest::BodyLines();
    const std::string good = cfgtest::CrcLineFor(body);
    std::string bad = good;
    bad.back() = bad.back() == '0' ? '1' : '0';
    auto lines = body;
    lines.push_back(bad);
    EXPECT_FALSE(Check(cfgtest::Join(lines)));
    ASSERT_EQ(messages.size(), 2u) << AllMessages();
    std::string wanted = good.substr(10);
    wanted.erase(0, wanted.find_first_not_of('0'));
    std::string written = bad.substr(10);
    written.erase(0, written.find_first_not_of('0'));
    EXPECT_EQ(messages[0], "CRC compare failure, expected 0x" + written + ", computed 0x" + wanted);
    EXPECT_EQ(messages[1],
              "The configuration file has been modified since it\nwas written. Cannot restore Q7 from a modified "
              "\nconfiguration file.");
}

TEST_F(ConfigCheck, SerialNumberRules) {
    // Another radio's file is refused, unless advanced mode and the user says "Yes".
    const std::string other = cfgtest::ValidFile(cfgtest::BodyLines(4321));
    EXPECT_FALSE(Check(other));
    EXPECT_EQ(messages.front(),
              "The Serial Number within the restore file\ndoes not match the Serial Number of your Q7.\n"
              "Restore cannot continue.");
    Globals::m_AdvancedMode = true;
    SRC::AskRestoreDespiteSerialNumberHook = [] { return false; };
    EXPECT_FALSE(Check(other));
    SRC::AskRestoreDespiteSerialNumberHook = [] { return true; };
    EXPECT_TRUE(Check(other)) << AllMessages();
    Globals::m_AdvancedMode = false;
    // "01234" is 1234; a file without the line fits any radio.
    EXPECT_TRUE(Check(cfgtest::ValidFile(cfgtest::BodyLines(1234))));
    Globals::m_SerialNumber = 777;
    EXPECT_TRUE(Check(cfgtest::ValidFile(cfgtest::BodyLines(-1)))) << AllMessages();
}

}  // namespace
