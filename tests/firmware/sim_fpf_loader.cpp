// The front-panel firmware load against the simulated radio.
#include "LoaderTestSupport.h"
#include "firmware/loaders/FPFLoader.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

constexpr const char* kFile = "hfpf0123.hex";
constexpr const char* kFailureBox =
    "FPF programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then re-try the "
    "firmware load.";

class FpfLoadTest : public LoaderSimTest {
protected:
    FpfFile file = MakeFpf(20, 7);

    void SetUp() override {
        LoaderSimTest::SetUp();
        Write(kFile, file.text);
        RevisionedFilename::m_fstrpath = RevisionedFilename::m_strpath = kFile;
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::FPF, "01.23");
        loaders.SetRevisionAfterLoad('F', 123);
    }
};

TEST_F(FpfLoadTest, LoadsTheImageWithItsCheckWord) {
    ASSERT_TRUE(FPFLoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(loaders.FpfImage(), file.expected);
    EXPECT_TRUE(loaders.FpfLoadEnded());
    EXPECT_EQ(Globals::m_strFpfRevision, "01.23");
    EXPECT_EQ(report.labelHistory.front(), "Loading");
    EXPECT_EQ(report.labelHistory.back(), "01.23");
    EXPECT_TRUE(report.HasStatus("FPF firmware load is complete"));
    Settle();
    const auto commands = sim.Commands();
    ASSERT_GE(commands.size(), 22u);
    EXPECT_EQ(commands[0], "LDF2;");
    EXPECT_EQ(commands[1].substr(0, 6), "LDF210");  // 16 bytes
    // The check record goes last, flagged as the final block.
    size_t finals = 0;
    for (const auto& c : commands)
        if (c.rfind("LDF290", 0) == 0) ++finals;
    EXPECT_EQ(finals, 1u);
    // The bar counts the file's characters of the records sent (43 per 16-byte record).
    EXPECT_EQ(report.progressMaximum, int(file.text.size()));
    EXPECT_EQ(report.progressValue, 20 * 43);
    EXPECT_TRUE(report.messages.empty());
}

// Broken files are refused before the erase command, which would wipe the front panel.
TEST_F(FpfLoadTest, BrokenFilesAreRefusedBeforeTheFlashIsErased) {
    auto shortCheck = hexfiles::DataRecords(0x40, hexfiles::Pattern(32, 1));
    shortCheck.push_back(hexfiles::Record(0, 0xFF00, hexfiles::Pattern(14, 2)));
    shortCheck.push_back(hexfiles::Eof());
    auto longRecord = hexfiles::DataRecords(0x40, hexfiles::Pattern(64, 3), 32);
    longRecord.push_back(hexfiles::Eof());
    std::string badSum = file.text;
    badSum[40] = badSum[40] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string text;
        std::string inMessage;
    };
    const Case cases[] = {
        {"check record of 14 bytes", hexfiles::Join(shortCheck),
         "line 4: the check record at address 0xFF00 holds 14 bytes"},
        {"record of 32 bytes", hexfiles::Join(longRecord), "line 2: record of 32 bytes"},
        {"bad record checksum", badSum, "line 2: Intel Hex checksum verification failed"},
        {"no end-of-file record", file.text.substr(0, file.text.size() - 13),
         "End File record was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(kFile, c.text);
        report.messages.clear();
        sim.ClearLogs();
        EXPECT_FALSE(FPFLoader::Load());
        // The radio was never touched: no advice to switch it off and on.
        ASSERT_EQ(report.messages.size(), 1u);
        EXPECT_NE(report.messages[0].find(c.inMessage), std::string::npos) << report.messages[0];
        EXPECT_NE(report.messages[0].find("Nothing was sent to the Q7."), std::string::npos);
        ExpectRadioUntouched();
    }
}

TEST_F(FpfLoadTest, GarbledAndLostBlocksAreRecovered) {
    platform::SetTimeScale(0.01);
    loaders.GarbleBlock(2);
    loaders.LoseByte(10);
    ASSERT_TRUE(FPFLoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(loaders.FpfImage(), file.expected);
}

// An answer left on the line before the load is no acknowledgement of its first block: a block
// the radio then refuses is sent again, and the radio holds the whole image.
TEST_F(FpfLoadTest, AStaleAnswerIsNotTakenForTheFirstBlocksAcknowledgement) {
    platform::SetTimeScale(0.01);
    sim.SetPacing(true, true);
    loaders.GarbleBlock(1);
    sim.Send("A");
    sim.WaitUntilSent(2000);
    for (int i = 0; i < 100 && Port().BytesAvailable() == 0; ++i) Port().WaitForData(10);
    ASSERT_TRUE(FPFLoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(loaders.FpfImage(), file.expected);
}

TEST_F(FpfLoadTest, ARefusedFinalChecksumTellsTheUserWhatToDo) {
    platform::SetTimeScale(0.01);
    loaders.RefuseFinalChecksum();
    EXPECT_FALSE(FPFLoader::Load());
    EXPECT_TRUE(report.HasStatus("Send FPF firmware failed at load address 65280"));
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0], kFailureBox);
    EXPECT_EQ(report.labelHistory.back(), Globals::m_strFpfRevision);
}

// Against a silent radio the block waits 2 s, then 120 ";" are sent with a 120-tick wait for
// each (scaled here down to the least the loader takes, 3 ticks); unscaled about 4 minutes.
TEST_F(FpfLoadTest, ARadioThatGoesSilentEndsTheLoadInBoundedTime) {
    platform::SetTimeScale(0.01);
    loaders.SilentAfterFrames(5);
    const int64_t start = NowMs();
    EXPECT_FALSE(FPFLoader::Load());
    EXPECT_LT(NowMs() - start, 45000);
    EXPECT_TRUE(
        report.HasStatus("Send FPF firmware failed at load address " + std::to_string(0x40 + 5 * 16)));
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0], kFailureBox);
    EXPECT_FALSE(RadioLink::Busy());
}

TEST_F(FpfLoadTest, AnotherRevisionAfterTheLoadIsAMismatch) {
    loaders.SetRevisionAfterLoad('F', 122);
    EXPECT_FALSE(FPFLoader::Load());
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_EQ(report.messages[0], "Loaded FPF revision \"01.23\". Radio responded with revision \"01.22\"");
    EXPECT_EQ(report.messages[1], kFailureBox);
    EXPECT_EQ(report.labelHistory.back(), "01.22");
}

}  // namespace
