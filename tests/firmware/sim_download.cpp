// The firmware download against a real local FTP server: the newest file of each family lands
// in the firmware folder under its own name only once it is complete and passes the loaders' own
// file check; every server fault ends with what the user is told, the run's closing line agrees
// with what the folder holds, and nothing is written or deleted outside the folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

#include "firmware/update/FTP.h"
#include "firmware/update/FirmwareDownload.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/ReportRecorder.h"
#include "app/EasyPrefs.h"
#include "app/PrefKeys.h"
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
    }
    void TearDown() override {
        FTP::Close();
        EasyPrefs::SetPrefString("FTPCAFile", "");
        EasyPrefs::SetPrefString("FTPPassword", PrefKeys::FTPPassword.fallback);
    }

    bool Start(const QStringList& options = {}, int timeoutSeconds = 10) {
        if (!server.Start(options)) return false;
        firmwaretest::UseServer(server, timeoutSeconds);
        return true;
    }

    Result Run(int64_t* copied = nullptr) { return FirmwareDownload::Run(local, copied); }

    std::string Local(const std::string& name) const { return ReadFile(folder + name); }

    // The last line of the run that is always shown (the logoff's later "Ready" aside).
    std::string ClosingLine(size_t from = 0) const {
        for (size_t i = report.status.size(); i > from; --i) {
            const auto& line = report.status[i - 1];
            if (!line.second && line.first != "Ready") return line.first;
        }
        return {};
    }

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

// Lets a stalled download's time-out pass at once: each of the first `times` RETRs of `name`,
// which the server never answers, moves the clock past the time-out.
class StallPasser {
public:
    StallPasser(const testsupport::FtpServer& server, const std::string& name, int times,
                int timeoutSeconds) {
        timer_.SetPeriod(20);
        timer_.Action = [this, &server, name, times, timeoutSeconds] {
            const int asked = static_cast<int>(server.Retrieved().count(QString::fromStdString(name)));
            for (; passed_ < asked && passed_ < times; ++passed_)
                platform::AdvanceClockForTesting((timeoutSeconds + 1) * 1000);
        };
        timer_.SetMode(platform::Timer::ModeMultiple);
    }

private:
    platform::Timer timer_;
    int passed_ = 0;
};

// A server that stops dead during a download: its connections stay open, nothing more comes from
// it, and a new connection is never greeted. The download that stalled is followed by one more
// request, on a new connection, which the server never answers; then the run asks for nothing
// more and ends, with a box and a line that name every file it could not copy. It stops during the
// first firmware file, or during the version file once the firmware has arrived. The time-out is
// long (60 s), and once the server has stopped the test lets each wait pass at once by moving the
// clock, so the run ends well before one real time-out whatever the machine's speed.
TEST_F(DownloadTest, AServerThatStopsDeadEndsTheRun) {
    const std::string firmware[] = {"hmcu0460.hex", "hdsp0301.hex", "haux0301.hex", "hfpf0120.hex"};
    const std::string notFirmware =
        "from Norvail: your folder does not have the most recent Q7 firmware files.";
    struct Case {
        std::string stopAt;
        Names kept;
        std::string notCopied;  // the box's list
        std::string closingFirmwareLine;
    } cases[] = {
        {"hmcu0460.hex",
         {},
         "\"hmcu0460.hex\", \"hdsp0301.hex\", \"haux0301.hex\", \"hfpf0120.hex\", "
         "\"Q7VuridudVersionInfo.txt\"",
         "Unable to copy \"hmcu0460.hex\", \"hdsp0301.hex\", \"haux0301.hex\", \"hfpf0120.hex\", "
         "\"Q7VuridudVersionInfo.txt\" " +
             notFirmware},
        {"Q7VuridudVersionInfo.txt",
         {"haux0301.hex", "hdsp0301.hex", "hfpf0120.hex", "hmcu0460.hex"},
         "\"Q7VuridudVersionInfo.txt\", \"hfwnotes.rtf\"",
         "Copied 4 files from Norvail to \"" + folder + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        testsupport::FtpServer s;
        for (const std::string& name : firmware) s.Put(name, testsupport::MakeHex(300, unsigned(name[1])));
        s.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.1;\n");
        s.Put("hfwnotes.rtf", "{\\rtf1 notes}");
        ASSERT_TRUE(s.Start({"--stop-at", QString::fromStdString(c.stopAt)}));
        firmwaretest::UseServer(s, 60);
        report.status.clear();
        report.messages.clear();
        platform::Timer passer;
        passer.SetPeriod(100);
        passer.Action = [&] {
            if (s.Retrieved().contains(QString::fromStdString(c.stopAt)))
                platform::AdvanceClockForTesting(61'000);
        };
        passer.SetMode(platform::Timer::ModeMultiple);
        QElapsedTimer clock;
        clock.start();
        int64_t copied = -1;
        EXPECT_EQ(Run(&copied), Result::Done);
        EXPECT_LT(clock.elapsed(), 50'000);  // no real time-out of 60 s was waited
        passer.SetMode(platform::Timer::ModeOff);

        EXPECT_EQ(copied, int64_t(c.kept.size()));
        EXPECT_EQ(FolderNames(folder), c.kept);
        const std::string told =
            "The Norvail FTP server stopped answering, so the download was ended. These files were not "
            "copied: " +
            c.notCopied + ".";
        EXPECT_EQ(report.messages, (Names{told}));
        EXPECT_EQ(ClosingLine(), told);
        EXPECT_TRUE(report.HasShown(c.closingFirmwareLine));
        // The line before the box names every file not copied, firmware or not.
        EXPECT_TRUE(report.HasShown("Unable to copy " + c.notCopied + " " +
                                    (c.kept.empty() ? notFirmware : "from Norvail.")));

        // What the server saw, once it goes on: the session's connection up to the RETR that
        // stopped it, then a single new connection, and after that only the test's own.
        EXPECT_EQ(s.Retrieved().count(QString::fromStdString(c.stopAt)), 1);
        ASSERT_TRUE(s.Continue());
        const QStringList received = s.Received();
        const qsizetype retr = received.indexOf(QString::fromStdString("RETR " + c.stopAt));
        ASSERT_GE(retr, 0);
        EXPECT_EQ(received.mid(retr + 1).join(" | ").toStdString(), "connect | connect");
        EXPECT_EQ(received.count("connect"), 3);
    }
}

// One connection that falls silent while the server goes on answering new ones is no stopped
// server: the download it held is tried again on a new connection, and arrives.
TEST_F(DownloadTest, ASilentConnectionIsNoStoppedServer) {
    const std::string hex = testsupport::MakeHex(300);
    server.Put("hmcu0460.hex", hex);
    ASSERT_TRUE(Start({"--mute-after-list"}, 60));
    // The first command after the listing is never answered: its time-out passes at once.
    platform::Timer passer;
    passer.SetPeriod(50);
    bool passed = false;
    passer.Action = [&] {
        const QStringList received = server.Received();
        const qsizetype list = received.indexOf("NLST");
        if (passed || list < 0 || list + 1 >= received.size()) return;
        passed = true;
        platform::AdvanceClockForTesting(61'000);
    };
    passer.SetMode(platform::Timer::ModeMultiple);
    int64_t copied = -1;
    EXPECT_EQ(Run(&copied), Result::Done);
    passer.SetMode(platform::Timer::ModeOff);
    EXPECT_TRUE(passed);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Local("hmcu0460.hex"), hex);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(server.Received().count("connect"), 2);
}

// A server that trickles, a byte every 0.2 s (the time-out is 2 s, so it is never silent that
// long). A listing that trickles ends in the listing's box. A download that trickles on the
// logon's connection is tried again on a new one; when that one trickles too the server counts as
// stopped: the run asks for nothing more and ends with the box that names every file it could not
// copy, two RETRs and two connections in all, well within fifteen time-outs. One that comes whole
// on the new connection is kept. A server at 2,000 bytes a second gives every file.
TEST_F(DownloadTest, AServerThatTricklesIsGivenUp) {
    const std::string mcu = testsupport::MakeHex(3000, 1);  // 3.4 s at 2,000 bytes a second
    const std::string told =
        "The Norvail FTP server stopped answering, so the download was ended. These files were not copied: "
        "\"hmcu0460.hex\", \"hdsp0301.hex\", \"Q7VuridudVersionInfo.txt\".";
    const Names all{"Q7VuridudVersionInfo.txt", "hdsp0301.hex", "hfwnotes.rtf", "hmcu0460.hex"};
    struct Case {
        const char* what;
        const char* trickle;
        Result result;
        Names messages;
        Names kept;
        QStringList retrieved;
        int connections;
    } cases[] = {
        {"the listing trickles",
         "NLST:1:0.2",
         Result::NoListing,
         {"Error getting directory listing from ftp server."},
         {},
         {},
         1},
        {"every download trickles",
         "RETR:1:0.2",
         Result::Done,
         {told},
         {},
         {"hmcu0460.hex", "hmcu0460.hex"},
         2},
        {"the first download trickles once",
         "hmcu0460.hex:1:0.2:1",
         Result::Done,
         {},
         all,
         {"hmcu0460.hex", "hmcu0460.hex", "hdsp0301.hex", "Q7VuridudVersionInfo.txt", "hfwnotes.rtf"},
         2},
        {"everything at 2,000 bytes a second",
         "*:200:0.1",
         Result::Done,
         {},
         all,
         {"hmcu0460.hex", "hdsp0301.hex", "Q7VuridudVersionInfo.txt", "hfwnotes.rtf"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", mcu);
        s.Put("hdsp0301.hex", testsupport::MakeHex(100, 2));
        s.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.1;\n");
        s.Put("hfwnotes.rtf", "{\\rtf1 notes}");
        ASSERT_TRUE(s.Start({"--trickle", c.trickle}));
        firmwaretest::UseServer(s, 2);
        report.status.clear();
        report.messages.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Run(), c.result);
        EXPECT_LT(clock.elapsed(), 15 * 2'000);
        EXPECT_EQ(report.messages, c.messages);
        EXPECT_EQ(FolderNames(folder), c.kept);
        if (!c.kept.empty()) {
            EXPECT_EQ(Local("hmcu0460.hex"), mcu);
        }
        EXPECT_EQ(s.Retrieved().join(" ").toStdString(), c.retrieved.join(" ").toStdString());
        EXPECT_EQ(s.Received().count("connect"), c.connections);
    }
}

// How a run can end. The server lists a newer MCU file, which always arrives, and a newer DSP1
// file, whose transfer the row spoils; the folder holds the earlier file of each. The run's closing
// line says the folder is up to date only when both newer files are in it; otherwise it names the
// one that is not. A transfer that fails uses up one of the three tries, as a failed check does.
// A second "Copy New Files" gives the same account.
TEST_F(DownloadTest, TheClosingLineAgreesWithTheFolder) {
    const std::string dsp = testsupport::MakeHex(3000, 7);
    // Checksums right, but a record type the loaders refuse.
    const std::string unknownType = ":0100000655A4\r\n" + dsp;
    struct Ending {
        const char* what;
        QStringList options;
        std::string served;  // the server's hdsp0301.hex
        int stalls;          // RETRs of hdsp0301.hex that are never answered (99: every one)
        int tries;           // RETRs of hdsp0301.hex in the first run
        bool kept;
    } endings[] = {
        {"all newer files arrive", {}, dsp, 0, 1, true},
        {"cut off, 426", {"--abort", "hdsp0301.hex"}, dsp, 0, 3, false},
        {"cut off, a lying 226", {"--cut-off", "hdsp0301.hex"}, dsp, 0, 3, false},
        {"stalled", {"--stall", "hdsp0301.hex"}, dsp, 99, 3, false},
        {"always corrupt", {"--corrupt", "hdsp0301.hex"}, dsp, 0, 3, false},
        {"a record type the loaders refuse", {}, unknownType, 0, 3, false},
        {"cut off once, then whole", {"--abort", "hdsp0301.hex:1"}, dsp, 0, 2, true},
        {"stalled twice, then whole", {"--stall", "hdsp0301.hex:2"}, dsp, 2, 3, true},
        {"0x1A after the end record", {}, dsp + "\x1A", 0, 1, true},
        {"blank lines after the end record", {}, dsp + "\r\n\r\n\n", 0, 1, true},
    };
    const std::string earlierMcu = testsupport::MakeHex(300, 42), earlierDsp = testsupport::MakeHex(300, 43);
    const std::string notCopied =
        "Unable to copy \"hdsp0301.hex\" from Norvail: your folder does not have the most recent Q7 firmware "
        "files.";
    const std::string upToDate = "Your folder has the most recent Q7 firmware files from Norvail.";
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        std::ofstream(folder + "hmcu0450.hex", std::ios::binary) << earlierMcu;
        std::ofstream(folder + "hdsp0300.hex", std::ios::binary) << earlierDsp;
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", testsupport::MakeHex(2000, 5));
        s.Put("hdsp0301.hex", e.served);
        s.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.1;\n");
        s.Put("hfwnotes.rtf", "{\\rtf1 notes}");
        ASSERT_TRUE(s.Start(e.options));
        firmwaretest::UseServer(s, 60);  // a stall's time-out passes only when the test moves the clock
        StallPasser passer(s, "hdsp0301.hex", e.stalls, 60);
        local = {};
        local.mcuPlain = "0450";
        local.dsp1 = "0300";
        report.status.clear();

        int64_t copied = -1;
        ASSERT_EQ(Run(&copied), Result::Done);
        EXPECT_EQ(s.Retrieved().count("hdsp0301.hex"), e.tries);
        Names expected{"Q7VuridudVersionInfo.txt", "hdsp0300.hex", "hfwnotes.rtf", "hmcu0450.hex",
                       "hmcu0460.hex"};
        if (e.kept) expected.insert(expected.begin() + 2, "hdsp0301.hex");
        EXPECT_EQ(FolderNames(folder), expected);
        EXPECT_EQ(Local("hmcu0450.hex"), earlierMcu);
        EXPECT_EQ(Local("hdsp0300.hex"), earlierDsp);
        if (e.kept) {
            EXPECT_EQ(Local("hdsp0301.hex"), e.served);
        }
        EXPECT_EQ(copied, e.kept ? 4 : 3);
        EXPECT_TRUE(report.HasShown("Copied " + std::to_string(copied) + " files from Norvail to \"" +
                                    folder + "\""));
        EXPECT_EQ(ClosingLine(), e.kept ? "Copied 4 files from Norvail to \"" + folder + "\"" : notCopied);
        EXPECT_EQ(report.CountShown("Unable to copy file \"hdsp0301.hex\""), e.kept ? 0u : 1u);
        EXPECT_FALSE(report.HasShown(upToDate));

        // "Copy New Files" again, the folder's newest files now as the scan finds them.
        local.mcuPlain = "0460";
        if (e.kept) local.dsp1 = "0301";
        const size_t before = report.status.size();
        ASSERT_EQ(Run(&copied), Result::Done);
        EXPECT_EQ(FolderNames(folder), expected);
        EXPECT_EQ(ClosingLine(before), e.kept ? upToDate : notCopied);
        if (!e.kept) {
            EXPECT_FALSE(report.HasShown(upToDate));
        }
    }
}

// The run's last line names every listed file it could not copy, firmware or not: the version
// file and the release notes too, after the firmware files. It says the folder lacks the most
// recent firmware only when a firmware file is among them. Release notes the server does not list
// are asked for all the same, and are not named when they do not come.
TEST_F(DownloadTest, TheClosingLineNamesEveryFileNotCopied) {
    const std::string lacking = " from Norvail: your folder does not have the most recent Q7 firmware files.";
    struct Case {
        const char* what;
        QStringList options;
        bool notesListed;
        std::string closing;
    } cases[] = {
        {"the version file cut off",
         {"--abort", "Q7VuridudVersionInfo.txt"},
         true,
         "Unable to copy \"Q7VuridudVersionInfo.txt\" from Norvail."},
        {"the release notes cut off",
         {"--abort", "hfwnotes.rtf"},
         true,
         "Unable to copy \"hfwnotes.rtf\" from Norvail."},
        {"a firmware file and the version file cut off",
         {"--abort", "hdsp0301.hex", "--abort", "Q7VuridudVersionInfo.txt"},
         true,
         "Unable to copy \"hdsp0301.hex\", \"Q7VuridudVersionInfo.txt\"" + lacking},
        {"release notes not on the server", {}, false, "Copied 3 files from Norvail to \"" + folder + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", testsupport::MakeHex(300, 1));
        s.Put("hdsp0301.hex", testsupport::MakeHex(300, 2));
        s.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.1;\n");
        if (c.notesListed) s.Put("hfwnotes.rtf", "{\\rtf1 notes}");
        ASSERT_TRUE(s.Start(c.options));
        firmwaretest::UseServer(s);
        report.status.clear();
        report.messages.clear();
        EXPECT_EQ(Run(), Result::Done);
        EXPECT_EQ(ClosingLine(), c.closing);
        EXPECT_TRUE(report.messages.empty());
    }
}

// A file larger than 16 MiB is abandoned as soon as that shows (before RETR when the server
// tells its size, at 16 MiB otherwise) and not tried again: nothing under its name, no part of it
// left, the log says why and the closing line names it.
TEST_F(DownloadTest, AFileOverTheLimitIsAbandoned) {
    struct Case {
        QStringList options;
        int tries;
    } cases[] = {{{}, 0}, {{"--no-size"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", std::string(size_t((int64_t(16) << 20)) + 1, '0'));
        s.Put("hdsp0301.hex", testsupport::MakeHex(100));
        ASSERT_TRUE(s.Start(c.options));
        firmwaretest::UseServer(s, 60);
        report.status.clear();
        ASSERT_EQ(Run(), Result::Done);
        EXPECT_EQ(s.Retrieved().count("hmcu0460.hex"), c.tries);
        EXPECT_EQ(FolderNames(folder), (Names{"hdsp0301.hex"}));
        EXPECT_TRUE(report.HasShown(
            "\"hmcu0460.hex\" from Norvail is larger than 16 MiB; the transfer was abandoned."));
        EXPECT_TRUE(report.HasShown("Unable to copy file \"hmcu0460.hex\""));
        EXPECT_EQ(ClosingLine(),
                  "Unable to copy \"hmcu0460.hex\" from Norvail: your folder does not have the most "
                  "recent Q7 firmware files.");
        QFile::remove(QString::fromStdString(folder + "hdsp0301.hex"));
    }
}

// A listing larger than 1 MiB is abandoned: the listing failure's box, and the log says why.
TEST_F(DownloadTest, AListingOverTheLimitIsAbandoned) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(Start({"--listing-bytes", QString::number((int64_t(1) << 20) + 1)}));
    EXPECT_EQ(Run(), Result::NoListing);
    EXPECT_EQ(report.messages, (Names{"Error getting directory listing from ftp server."}));
    EXPECT_TRUE(
        report.HasShown("The directory listing from Norvail is larger than 1 MiB; it was abandoned."));
    EXPECT_TRUE(FolderNames(folder).empty());
}

// A server that offers TLS, with a certificate the program is told to trust (the setting
// "FTPCAFile"): logon, listing and files all go over TLS, and the files arrive.
TEST_F(DownloadTest, DownloadsOverTls) {
    const std::string hex = testsupport::MakeHex(2000, 9);
    server.Put("hmcu0460.hex", hex);
    ASSERT_TRUE(Start({"--tls"}));
    EasyPrefs::SetPrefString("FTPCAFile", server.CertificateFile());
    int64_t copied = 0;
    EXPECT_EQ(Run(&copied), Result::Done);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Local("hmcu0460.hex"), hex);
    EXPECT_TRUE(report.AnyStatusContains("234 AUTH "));  // the server took AUTH SSL or AUTH TLS
    EXPECT_TRUE(report.HasStatus("PROT P"));
    EXPECT_TRUE(report.AnyStatusContains("200 Protection set to Private"));
    EXPECT_TRUE(report.messages.empty());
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

// Links planted in the folder under the names a download writes point outside it, at a file and
// at a name where there is none: the temporary name an earlier version used (which anyone could
// foresee) and the files' own names. Neither a good file nor one that fails its check writes or
// makes anything outside; a kept file replaces the link under its own name, not what it points
// at; and the folder keeps no temporary file of the run, also of the release notes the server
// lacks.
TEST_F(DownloadTest, PlantedLinksAreNeverWrittenThrough) {
    const std::string hex = testsupport::MakeHex(2000, 3);
    const std::string version = "OSX_M=1.0.0;\n";
    struct Case {
        const char* what;
        QStringList options;
        bool kept;
    } cases[] = {
        {"a good file", {}, true},
        {"a file that fails its check", {"--corrupt", "hmcu0460.hex"}, false},
    };
    const std::string outside = parent.path().toStdString() + "/outside.txt";
    const std::string nowhere = parent.path().toStdString() + "/nowhere.txt";
    const std::string outsideBytes = "the user's own file\n";
    auto plant = [](const std::string& target, const std::string& link) {
        ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link))) << link;
    };
    auto isLink = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isSymLink(); };
    // Every name in a folder, a link to nowhere too, sorted.
    auto allNames = [](const std::string& path) {
        Names names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        std::ofstream(outside, std::ios::binary) << outsideBytes;
        plant(outside, folder + ".download-hmcu0460.hex.part");
        plant(nowhere, folder + ".download-Q7VuridudVersionInfo.txt.part");
        plant(outside, folder + "hmcu0460.hex");
        plant(nowhere, folder + "Q7VuridudVersionInfo.txt");
        testsupport::FtpServer s;
        s.Put("hmcu0460.hex", hex);
        s.Put("Q7VuridudVersionInfo.txt", version);
        ASSERT_TRUE(s.Start(c.options));
        firmwaretest::UseServer(s);
        report.status.clear();

        ASSERT_EQ(Run(), Result::Done);
        EXPECT_EQ(s.Retrieved().count("hmcu0460.hex"), c.kept ? 1 : 3);
        EXPECT_EQ(ReadFile(outside), outsideBytes);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(nowhere)));
        EXPECT_EQ(allNames(parent.path().toStdString()), (Names{"firmware", "outside.txt"}));
        EXPECT_EQ(allNames(folder), (Names{".download-Q7VuridudVersionInfo.txt.part", ".download-hmcu0460.hex.part",
                                           "Q7VuridudVersionInfo.txt", "hmcu0460.hex"}));
        EXPECT_FALSE(isLink(folder + "Q7VuridudVersionInfo.txt"));
        EXPECT_EQ(Local("Q7VuridudVersionInfo.txt"), version);
        EXPECT_EQ(isLink(folder + "hmcu0460.hex"), !c.kept);
        if (c.kept) {
            EXPECT_EQ(Local("hmcu0460.hex"), hex);
        }
        EXPECT_EQ(report.CountShown("Unable to copy file \"hmcu0460.hex\""), c.kept ? 0u : 1u);
    }
}

// A firmware folder that has gone: no file can be made for a download, so nothing is asked of the
// server or made anywhere, and the closing line names the file that could not be copied.
TEST_F(DownloadTest, AFolderThatHasGoneGetsNothingAndSaysSo) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(Start());
    QDir(QString::fromStdString(folder)).removeRecursively();
    ASSERT_EQ(Run(), Result::Done);
    EXPECT_EQ(server.Retrieved(), QStringList());
    EXPECT_EQ(FolderNames(parent.path().toStdString()), Names{});
    EXPECT_TRUE(report.AnyStatusContains("Cannot create a file for \"hmcu0460.hex\" in \"" + folder + "\": "));
    EXPECT_EQ(ClosingLine(),
              "Unable to copy \"hmcu0460.hex\" from Norvail: your folder does not have the most recent Q7 "
              "firmware files.");
}

// A host or a password from the preferences that would carry more than itself to the server (a
// line end starts a second command; a ":", "/" or "#" in the host changes the address) is refused
// before anything is sent: the server sees no connection, a line names the setting, the box is
// the one of any failed logon, and the password shows nowhere. The same server, with plain
// settings, sees the logon.
TEST_F(DownloadTest, ASettingThatWouldCarryMoreThanItselfSendsNothing) {
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(Start());
    const std::string port = std::to_string(server.Port());
    const std::string badPassword =
        "The FTP password (FTPPassword) in the preferences holds a control character; nothing was sent.";
    const std::string badHost =
        "The FTP host (FTPHost) in the preferences is not a plain host name; nothing was sent.";
    struct Case {
        std::string host, password, line;
    } cases[] = {
        {"127.0.0.1", "me@example.org\r\nMKD evil", badPassword},
        {"127.0.0.1", "me@example.org\nMKD evil", badPassword},
        {"127.0.0.1", "me@example.org\rMKD evil", badPassword},
        {"127.0.0.1", "me@example.org\tevil", badPassword},
        {"127.0.0.1", "me@example.org\x7F" "evil", badPassword},
        {"127.0.0.1:" + port + "#", "me@example.org", badHost},
        {"127.0.0.1:" + port + "/", "me@example.org", badHost},
        {"evil@127.0.0.1:" + port + "#", "me@example.org", badHost},
        {"127.0.0.1\r\n", "me@example.org", badHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " / " + c.password);
        EasyPrefs::SetPrefString("FTPHost", c.host);
        EasyPrefs::SetPrefString("FTPPassword", c.password);
        report.status.clear();
        report.messages.clear();
        EXPECT_EQ(Run(), Result::LogonFailed);
        EXPECT_EQ(report.messages, (Names{"Logon to Norvail FTP server failed"}));
        EXPECT_TRUE(report.HasShown(c.line));
        EXPECT_EQ(server.Received(), QStringList());
        for (const auto& line : report.status) {
            EXPECT_EQ(line.first.find("evil"), std::string::npos) << line.first;
            EXPECT_EQ(line.first.find("Connecting to"), std::string::npos) << line.first;
        }
        EXPECT_TRUE(FolderNames(folder).empty());
    }

    EasyPrefs::SetPrefString("FTPHost", "127.0.0.1");
    EasyPrefs::SetPrefString("FTPPassword", "me@example.org");
    EXPECT_EQ(Run(), Result::Done);
    EXPECT_TRUE(server.Received().contains("PASS me@example.org"));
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
