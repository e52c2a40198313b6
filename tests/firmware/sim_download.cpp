// The firmware download against a real local FTP server: the newest file of each family lands
// in the firmware folder under its own name only once it is complete and checks; every server
// fault ends with what the user is told, and nothing is written or deleted outside the folder.
#include <gtest/gtest.h>

#include "firmware/update/FTP.h"
#include "firmware/update/FirmwareDownload.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/ReportRecorder.h"
#include "platform/Time.h"
#include "platform/Timer.h"

using firmwaretest::FolderNames;
using firmwaretest::ReadFile;
using FirmwareDownload::Result;
using Names = std::vector<std::string>;

namespace {

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(parent.path()).mkdir("firmware");
        folder = parent.path().toStdString() + "/firmware/";
        Globals::m_FolderPath = folder;
        Globals::mRETR = false;
        FTP::SetVerifier(testsupport::HexFileChecks);
    }
    void TearDown() override { FTP::Close(); }

    bool Start(const QStringList& options = {}, int timeoutSeconds = 10) {
        if (!server.Start(options)) return false;
        firmwaretest::UseServer(server, timeoutSeconds);
        return true;
    }

    Result Run(int64_t* copied = nullptr) { return FirmwareDownload::Run(local, copied); }

    std::string Local(const std::string& name) const { return ReadFile(folder + name); }

    QTemporaryDir parent;
    std::string folder;
    testsupport::FtpServer server;
    loadertest::ReportRecorder report;
    FirmwareDownload::LocalRevisions local;
};

TEST_F(DownloadTest, AnEmptyFolderGetsTheNewestFileOfEachFamily) {
    const std::string mcu = testsupport::MakeHex(500, 1), dsp = testsupport::MakeHex(400, 2);
    server.Put("hmcu0452.hex", testsupport::MakeHex(100, 3));
    server.Put("hmcu0460.hex", mcu);
    server.Put("hmcu0455.hex", testsupport::MakeHex(100, 4));
    server.Put("hmcu0460a.hex", testsupport::MakeHex(100, 5));
    server.Put("hmcu0460b.hex", testsupport::MakeHex(100, 6));
    server.Put("tboot0102.hex", testsupport::MakeHex(100, 7));
    server.Put("hdsp0301.hex", dsp);
    server.Put("haux0301.hex", testsupport::MakeHex(100, 8));
    server.Put("dtbl0138.hex", testsupport::MakeHex(100, 9));
    server.Put("hfpf0120.hex", testsupport::MakeHex(100, 10));
    server.Put("Q7VuridudVersionInfo.txt", "OSX_M=1.0.0;\n");
    server.Put("hfwnotes.rtf", "{\\rtf1 notes}");
    server.Put("readme.txt", "not firmware");
    ASSERT_TRUE(Start());

    int64_t copied = 0;
    EXPECT_EQ(Run(&copied), Result::Done);
    EXPECT_EQ(copied, 10);
    EXPECT_EQ(FolderNames(folder),
              (Names{"Q7VuridudVersionInfo.txt", "dtbl0138.hex", "haux0301.hex", "hdsp0301.hex", "hfpf0120.hex",
                     "hfwnotes.rtf", "hmcu0460.hex", "hmcu0460a.hex", "hmcu0460b.hex", "tboot0102.hex"}));
    EXPECT_EQ(Local("hmcu0460.hex"), mcu);
    EXPECT_EQ(Local("hdsp0301.hex"), dsp);
    EXPECT_TRUE(report.HasShown("Copied 10 files from Norvail to \"" + folder + "\""));
    EXPECT_EQ(report.CountShown("Copying files to \"" + folder + "\""), 1u);
    EXPECT_TRUE(report.HasShown("Connected to Norvail server."));
    EXPECT_TRUE(report.AnyStatusContains("SHA-256 of \"hmcu0460.hex\": "));
    EXPECT_TRUE(report.messages.empty());
}

TEST_F(DownloadTest, NothingNewerFetchesTheVersionFileOnly) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    server.Put("Q7VuridudVersionInfo.txt", "OSX_M=1.0.0;\n");
    server.Put("hfwnotes.rtf", "{\\rtf1 notes}");
    ASSERT_TRUE(Start());
    local.mcuPlain = "0460";
    int64_t copied = 0;
    EXPECT_EQ(Run(&copied), Result::Done);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(FolderNames(folder), (Names{"Q7VuridudVersionInfo.txt"}));
    EXPECT_TRUE(report.HasShown("Your folder has the most recent Q7 firmware files from Norvail."));
}

// The early failures: one message box each, nothing in the folder.
TEST_F(DownloadTest, RefusedLogonMissingDirectoryAndFailingListing) {
    struct Case {
        QStringList options;
        bool removeDirectory;
        Result result;
        const char* message;
    } cases[] = {
        {{"--refuse-logon"}, false, Result::LogonFailed, "Logon to Norvail FTP server failed"},
        {{}, true, Result::NoDirectory, "Could not find /Q7/firmware directory on Norvail server"},
        {{"--fail-list"}, false, Result::NoListing, "Error getting directory listing from ftp server."},
    };
    for (const Case& c : cases) {
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", testsupport::MakeHex(100));
        if (c.removeDirectory) QDir(QString::fromStdString(s.Root() + "Q7")).removeRecursively();
        ASSERT_TRUE(s.Start(c.options));
        firmwaretest::UseServer(s);
        report.messages.clear();
        EXPECT_EQ(Run(), c.result) << c.message;
        EXPECT_EQ(report.messages, (Names{c.message}));
        EXPECT_TRUE(FolderNames(folder).empty());
    }
}

TEST_F(DownloadTest, AFileCorruptTwiceIsFetchedAThirdTime) {
    const std::string hex = testsupport::MakeHex(800);
    server.Put("hdsp0301.hex", hex);
    ASSERT_TRUE(Start({"--corrupt", "hdsp0301.hex:2"}));
    int64_t copied = 0;
    EXPECT_EQ(Run(&copied), Result::Done);
    EXPECT_EQ(server.Retrieved().count("hdsp0301.hex"), 3);
    EXPECT_EQ(Local("hdsp0301.hex"), hex);
    EXPECT_EQ(report.CountShown("\"hdsp0301.hex\" verification failed"), 2u);
    EXPECT_EQ(copied, 1);  // the release notes are not on this server
    EXPECT_FALSE(report.AnyStatusContains("Unable to copy file"));
}

// A file that never checks, or whose transfer is cut off, leaves no file under its name and the
// folder's earlier file of the family as it was; the user is told it could not be copied.
TEST_F(DownloadTest, BadTransfersNeverReplaceTheEarlierFile) {
    struct Case {
        QStringList options;
        int tries;
    } cases[] = {
        {{"--corrupt", "hmcu0460.hex:9"}, 3},
        // Half the file, then the server claims success: short of the size the server gave.
        {{"--cut-off", "hmcu0460.hex"}, 1},
        {{"--abort", "hmcu0460.hex"}, 1},  // half the file, then the server reports the cut
    };
    const std::string earlier = testsupport::MakeHex(300, 42);
    for (const Case& c : cases) {
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", testsupport::MakeHex(3000));
        ASSERT_TRUE(s.Start(c.options));
        firmwaretest::UseServer(s);
        std::ofstream(folder + "hmcu0450.hex", std::ios::binary) << earlier;
        local.mcuPlain = "0450";
        report.status.clear();
        int64_t copied = -1;
        EXPECT_EQ(Run(&copied), Result::Done);
        EXPECT_EQ(s.Retrieved().count("hmcu0460.hex"), c.tries) << c.options.join(' ').toStdString();
        EXPECT_EQ(FolderNames(folder), (Names{"hmcu0450.hex"}));
        EXPECT_EQ(Local("hmcu0450.hex"), earlier);
        EXPECT_EQ(copied, 0);
        EXPECT_EQ(report.CountShown("Unable to copy file \"hmcu0460.hex\""), 1u);
        EXPECT_TRUE(report.HasShown("Your folder has the most recent Q7 firmware files from Norvail."));
    }
}

TEST_F(DownloadTest, AStalledServerIsGivenUpInBoundedTime) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    server.Put("hdsp0301.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(Start({"--stall", "hmcu0460.hex"}, 2));
    const int64_t start = platform::Microseconds();
    EXPECT_EQ(Run(), Result::Done);
    EXPECT_LT(platform::Microseconds() - start, 30'000'000);
    // The stalled file is given up; the run goes on with the next family.
    EXPECT_EQ(FolderNames(folder), (Names{"hdsp0301.hex"}));
    EXPECT_TRUE(report.HasShown("Unable to copy file \"hmcu0460.hex\""));
    EXPECT_TRUE(report.HasShown("Copied 1 files from Norvail to \"" + folder + "\""));
}

TEST_F(DownloadTest, ListedNamesWithBlanksOrCapitalsAreFetchedTrimmed) {
    server.Put("HMCU0455.HEX", testsupport::MakeHex(100));
    server.Put("hdsp0301.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(Start({"--listing", "  HMCU0455.HEX", "hdsp0301.hex  "}));
    EXPECT_EQ(Run(), Result::Done);
    EXPECT_EQ(FolderNames(folder), (Names{"HMCU0455.HEX", "hdsp0301.hex"}));
}

TEST_F(DownloadTest, HostileNamesWriteNothingOutsideTheFolder) {
    QDir(QString::fromStdString(server.FirmwareDir())).mkdir("hmcu0999.hex");
    server.Put("hdsp0301.hex", testsupport::MakeHex(100));
    std::ofstream(server.Root() + "x.hex") << testsupport::MakeHex(10);
    const bool tmpHadIt = QFile::exists("/tmp/hmcu0999.hex");
    ASSERT_TRUE(Start({"--listing", "hmcu/../../x.hex", "/tmp/hmcu0999.hex", "hmcu0999.hex/", "hmcu0999.hex",
                       "../hdsp0999.hex", "hdsp0301.hex"}));
    std::ofstream(folder + "hmcu0100.hex") << testsupport::MakeHex(10);
    local.mcuPlain = "0100";
    EXPECT_EQ(Run(), Result::Done);
    EXPECT_EQ(FolderNames(folder), (Names{"hdsp0301.hex", "hmcu0100.hex"}));
    EXPECT_EQ(FolderNames(parent.path().toStdString()), (Names{"firmware"}));
    EXPECT_EQ(QFile::exists("/tmp/hmcu0999.hex"), tmpHadIt);
    // Only the directory named like a firmware file was asked for besides, and it is no file.
    EXPECT_TRUE(report.AnyStatusContains("SIZE hmcu0999.hex"));
    EXPECT_EQ(server.Retrieved(), (QStringList{"hdsp0301.hex"}));
    EXPECT_TRUE(report.AnyStatusContains("Skipped the listed name \"hmcu/../../x.hex\""));
}

// A second start while a run is under way (as a timer or a button would) does nothing.
TEST_F(DownloadTest, OneRunAtATime) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100000));
    ASSERT_TRUE(Start({"--hold", "hmcu0460.hex"}));
    Result second = Result::Done;
    bool tried = false;
    platform::Timer timer;
    timer.SetPeriod(20);
    timer.Action = [&] {
        if (tried || !FirmwareDownload::Running()) return;
        tried = true;
        second = Run();
        server.Release();  // the first run's download was held until now
    };
    timer.SetMode(platform::Timer::ModeMultiple);
    EXPECT_EQ(Run(), Result::Done);
    timer.SetMode(platform::Timer::ModeOff);
    EXPECT_TRUE(tried);
    EXPECT_EQ(second, Result::AlreadyRunning);
    EXPECT_EQ(server.Retrieved().count("hmcu0460.hex"), 1);
    EXPECT_EQ(Local("hmcu0460.hex"), testsupport::MakeHex(100000));
    EXPECT_FALSE(FirmwareDownload::Running());
}

}  // namespace
