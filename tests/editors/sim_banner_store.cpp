// The power-on banner store against the simulated radio: the record in bank 131, the commands
// of both firmware paths, and refused, garbled and missing replies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editors/banner/BannerStore.h"

using BannerStore::Ending;
using editortest::CountOf;
using CommandList = std::vector<std::string>;

namespace {

class Banner : public editortest::EditorSimTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        EditorSimTest::SetUp();
        UseFirmware(GetParam());
        sim.ClearLogs();
    }
    bool Blocks() const { return GetParam() >= 383; }

    Ending ReadBanner(std::string& text) { return BannerStore::Read(text, exchange); }
    Ending WriteBanner(const std::string& text) { return BannerStore::Write(text, exchange); }

    // The banner bytes from address 224.
    void SetBannerBytes(const std::vector<uint8_t>& bytes) { sim.SetEepromBytes(131, 224, bytes); }

    BannerStore::Exchange exchange;
};

INSTANTIATE_TEST_SUITE_P(Paths, Banner,
                         ::testing::Values(editortest::kByteFirmware, editortest::kBlockFirmware),
                         editortest::PathName);

}  // namespace

TEST_P(Banner, ReadsUpToTheFirstEndByte) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {{65, 66, 67, 0}, "ABC"},
        {{255, 66, 67, 0}, ""},
        {{0, 66, 67, 0}, ""},
        {{65, 66, 255}, "AB"},
        {{0xE9, 0x31, 0},
         "\xC3\xA9"
         "1"},  // a byte is the character of its code
    };
    for (const Case& c : cases) {
        SetBannerBytes(c.bytes);
        std::string text = "old";
        EXPECT_EQ(ReadBanner(text), Ending::Done);
        EXPECT_EQ(text, c.text);
    }
    // 22 characters without an end byte: address 246 is not looked at.
    SetBannerBytes(std::vector<uint8_t>(23, 'Q'));
    sim.ClearLogs();
    std::string text;
    EXPECT_EQ(ReadBanner(text), Ending::Done);
    EXPECT_EQ(text, std::string(22, 'Q'));
    EXPECT_EQ(CountOf(Commands(), "LDPR131.246"), 0);
    if (!Blocks()) {
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_P(Banner, WritesTheTerminatorFirstAndConfirmsEveryByte) {
    sim.SetAutoInfo(1);
    sim.SetQ7Mode(1);
    EXPECT_EQ(WriteBanner("AB"), Ending::Done);
    EXPECT_EQ(q7sim::Banner(sim), "AB");
    const CommandList cmds = Commands();
    if (Blocks()) {
        EXPECT_EQ(cmds, (CommandList{"EW83E201009A;", "EW83E002414218;"}));
        EXPECT_EQ(exchange.command, "EW83E002414218;");
        EXPECT_EQ(exchange.response.substr(0, 8), "EW83E002");
    } else {
        EXPECT_EQ(cmds, (CommandList{"AI;", "Q7;", "Q7H;", "LDPW131.226.000;", "LDPR131.226;", "LDPR131.226;",
                                     "LDPW131.224.065;", "LDPR131.224;", "LDPR131.224;", "LDPW131.225.066;",
                                     "LDPR131.225;", "LDPR131.225;", "Q71;", "AI1;"}));
        // The settings it had are back.
        EXPECT_FALSE(sim.HiddenMode());
        EXPECT_EQ(sim.AutoInfo(), 1);
        EXPECT_EQ(sim.Q7Mode(), 1);
    }
}

TEST_P(Banner, RecordEdges) {
    struct Case {
        const char* name;
        std::string text;
        std::string firstWrite;  // byte command / block command
        std::string firstBlock;
        std::string readBack;
    } cases[] = {
        {"empty", "", "LDPW131.224.255;", "EW83E001FF9D;", ""},
        {"22 characters", std::string(22, 'Z'), "LDPW131.246.000;", "EW83F6010086;", std::string(22, 'Z')},
        // A character beyond 255 goes as the low eight bits of its code (U+0141 gives 0x41).
        {"wide character", "\xC5\x81", "LDPW131.225.000;", "EW83E101009B;", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearLogs();
        EXPECT_EQ(WriteBanner(c.text), Ending::Done);
        const CommandList cmds = Commands();
        const std::string first = Blocks() ? c.firstBlock : c.firstWrite;
        const auto at = std::find(cmds.begin(), cmds.end(), first);
        EXPECT_NE(at, cmds.end());
        EXPECT_EQ(q7sim::Banner(sim), c.readBack);
    }
    // The empty banner touches address 224 alone.
    sim.ClearLogs();
    WriteBanner("");
    EXPECT_EQ(CountOf(Commands(), Blocks() ? "EW" : "LDPW"), 1);
    // 23 characters: nothing is sent.
    sim.ClearLogs();
    EXPECT_EQ(WriteBanner(std::string(23, 'Z')), Ending::TooLong);
    EXPECT_TRUE(Written().empty());
}

TEST_P(Banner, OutsideMainFirmwareNothingIsSent) {
    for (const char* status : {"Unknown", "BootLoader", ""}) {
        Globals::m_FirmwareStatus = status;
        std::string text = "old";
        EXPECT_EQ(ReadBanner(text), Ending::NotMain);
        EXPECT_EQ(text, "");
        EXPECT_EQ(WriteBanner("AB"), Ending::NotMain);
    }
    EXPECT_TRUE(Written().empty());
    Globals::m_FirmwareStatus = "main";  // any case
    std::string text;
    EXPECT_EQ(ReadBanner(text), Ending::Done);
    EXPECT_EQ(text, "NORVAIL Q7");
}

TEST_P(Banner, AReadThatFailsGivesNoText) {
    // The fourth byte cannot be read / the block reply is refused.
    if (Blocks())
        q7sim::RefuseBlockRead(sim, 131, 224);
    else
        q7sim::RefuseByteRead(sim, 131, 227);
    std::string text = "old";
    EXPECT_EQ(ReadBanner(text), Ending::Bad);  // the radio answered: not a silent one
    EXPECT_EQ(text, "");  // never the first three characters
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_P(Banner, ASilentRadioEndsTheTransferAtOnce) {
    q7sim::SilentAfterReplies(sim, 0);
    std::string text = "old";
    EXPECT_EQ(ReadBanner(text), Ending::Silent);
    EXPECT_EQ(text, "");
    // Byte path: nothing was written; block path: the unanswered block may have been stored.
    EXPECT_EQ(WriteBanner("AB"), Blocks() ? Ending::Unconfirmed : Ending::Silent);
    const CommandList cmds = Commands();
    // Byte path: the unanswered "AI;" is the last question; block path: one command each.
    if (Blocks())
        EXPECT_EQ(cmds, (CommandList{"ER83E01687;", "EW83E201009A;"}));
    else
        EXPECT_EQ(cmds, (CommandList{"AI;", "AI;"}));
}

TEST_P(Banner, AWriteTheRadioDoesNotConfirmSaysWhetherItMayHaveChangedTheBanner) {
    // "AB" over "NORVAIL Q7": the terminator goes to address 226 first, then the characters.
    struct Case {
        const char* name;
        std::function<void()> fault;
        Ending ending;
        std::string banner;  // as the radio then holds it
    } cases[] = {
        {"the characters refused",
         [&] { Blocks() ? q7sim::RefuseBlockWrite(sim, 131, 224) : q7sim::RefuseByteWrite(sim, 131, 225); },
         Ending::Unconfirmed, Blocks() ? "NO" : "AO"},
        {"the characters' confirmation garbled",
         [&] { sim.AddFault(q7sim::Fault::Corrupt(Blocks() ? "EW83E002" : "LDPR131.225", -1, 7)); },
         Ending::Unconfirmed, "AB"},
        {"the terminator's confirmation garbled",
         [&] { sim.AddFault(q7sim::Fault::Corrupt(Blocks() ? "EW83E201" : "LDPR131.226", -1, 7)); },
         Ending::Unconfirmed, "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBanner();
        c.fault();
        EXPECT_EQ(WriteBanner("AB"), c.ending);
        EXPECT_EQ(q7sim::Banner(sim), c.banner);
    }
    if (Blocks()) {
        // The first block refused outright: the banner is as it was.
        sim.ClearFaults();
        q7sim::SetBanner(sim, "NORVAIL Q7");
        q7sim::RefuseBlockWrite(sim, 131, 226);
        EXPECT_EQ(WriteBanner("AB"), Ending::Bad);
        EXPECT_EQ(q7sim::Banner(sim), "NORVAIL Q7");
    }
}

// Replies of the block read that must not pass.
using BannerBlocks = Banner;
INSTANTIATE_TEST_SUITE_P(Blocks, BannerBlocks, ::testing::Values(editortest::kBlockFirmware));

TEST_P(BannerBlocks, OnlyAWholeCheckedReplyIsTheBanner) {
    const std::string good = "ER83E01641424300FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD3;";
    auto lower = good;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string oneDigit = good;
    oneDigit[9] = '2';
    struct Case {
        std::string reply;
        bool passes;
    } cases[] = {
        {good, true},
        {lower, true},
        {oneDigit, false},
        {good.substr(0, 52) + ";", false},                                   // 54 characters
        {good.substr(0, 53) + "0;", false},                                  // 56 characters
        {"ER83E11641424300FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD2;", false},  // another address
    };
    for (const Case& c : cases) {
        const std::string reply = c.reply;
        sim.AddHandler("ER83E016", [reply](q7sim::Simulator&, const std::string&) { return reply; });
        std::string text = "old";
        EXPECT_EQ(ReadBanner(text), c.passes ? Ending::Done : Ending::Bad) << reply;
        EXPECT_EQ(text, c.passes ? "ABC" : "") << reply;
        EXPECT_EQ(exchange.command, "ER83E01687;");
        EXPECT_EQ(exchange.response, reply);
    }
}
