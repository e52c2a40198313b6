// The MCU firmware load against the simulated boot loader: what the radio ends up holding, the
// board variants, the refusals before anything is sent, and recovery from line faults.
#include <QTimer>

#include "LoaderTestSupport.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioState.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

constexpr const char* kAFile = "hmcu0453.hex";
constexpr const char* kBFile = "hmcu0453b.hex";

class McuLoadTest : public LoaderSimTest {
protected:
    radiotest::MsgBoxRecorder boxes;
    Bytes aImage = McuImage(12, 1);
    Bytes bImage = McuImage(12, 2);

    void SetUp() override {
        LoaderSimTest::SetUp();
        Write(kAFile, McuHex(aImage));
        RevisionedFilename::m_mstrPath = kAFile;
        RevisionedFilename::m_strpath = kAFile;
        FirmwareRevisions::hMcuRevision = "0453";
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::MCU, "04.53");
        loaders.SetRevisionAfterLoad('M', 453);
    }

    void PrepareB() {
        Write(kBFile, McuHex(bImage));
        RevisionedFilename::m_mbstrpath = kBFile;
        FirmwareRevisions::hMcuRevisionB = "0453";
    }

    // A row starts on a quiet line whatever the row before left: no fault rule, no reply kept
    // back or still owed, nothing unread on the port, and a radio that listens.
    bool QuietLine() {
        sim.ClearFaults();
        sim.ReleaseHeld();
        if (!sim.WaitUntilAwake(5000)) return false;
        // The radio's last byte read on the port: all it sent before has been read as well.
        sim.Send("#");
        std::string read;
        for (int i = 0; i < 500 && (read.empty() || read.back() != '#'); ++i) {
            Port().WaitForData(10);
            read += Port().ReadAll();
        }
        return !read.empty() && read.back() == '#';
    }

    Bytes Held(size_t bytes) {
        return loaders.McuImage(MCULoader::kImageStart, MCULoader::kImageStart + uint32_t(bytes));
    }

    // The failure box always comes last.
    void ExpectFailureBox() {
        ASSERT_FALSE(report.messages.empty());
        EXPECT_EQ(
            report.messages.back(),
            "MCU programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then "
            "re-try the firmware load.");
    }
};

TEST_F(McuLoadTest, LoadsTheABoardImageAndConfirmsTheNewRevision) {
    ASSERT_TRUE(MCULoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(Held(aImage.size()), McuExpected(aImage));
    EXPECT_TRUE(loaders.McuLoadEnded());
    EXPECT_EQ(sim.Mode(), q7sim::FirmwareMode::Main);
    EXPECT_EQ(Globals::m_dwMcuRevision, 453);
    // The installed label shows "Loading" during the load, then the radio's revision.
    ASSERT_GE(report.labelHistory.size(), 2u);
    EXPECT_EQ(report.labelHistory[report.labelHistory.size() - 2], "Loading");
    EXPECT_EQ(report.Installed(Report::FirmwarePart::MCU), "04.53");
    // Restart into the boot loader, the probes, identification and download request, in order.
    const auto commands = sim.Commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], "LDM;");
    EXPECT_EQ(commands[1], ".");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "I;"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "D"), commands.end());
    EXPECT_TRUE(report.HasProgress("Loaded MCU firmware revision 04.53\nQ7 responded with revision 04.53"));
    EXPECT_TRUE(report.HasStatus("MCU firmware load is complete"));
    EXPECT_EQ(report.maxima.front(), 509);
    EXPECT_EQ(report.progressMaximum, 0);  // busy display once the blocks are sent
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_TRUE(report.messages.empty());
}

// Entering the boot loader at the line rate: nothing that was waiting on the line before the
// boot loader listens, and no answer that comes late to its probe, is taken for the answer to a
// later probe or to the identification; each probe has its 50 ms before the next.
TEST_F(McuLoadTest, TheBootLoaderEntryTakesNoStaleOrLateAnswer) {
    sim.SetPacing(true, true);
    struct Case {
        const char* what;
        bool inBootLoader;
        std::string waiting;  // on the line before the load
        // The radio keeps its answers to the probes back: the first comes while the second probe
        // waits and is taken as its answer; the second comes only after that, while the entry
        // waits for the line to fall quiet before "I;". No answer is kept back after it.
        bool lateAnswers;
    } cases[] = {
        {"a stale \"?;\" from an earlier exchange", false, "?;?;", false},
        {"late answers to the probes", false, "", true},
        {"already in the boot loader, stale bytes waiting", true, ".?;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report.messages.clear();
        ASSERT_TRUE(QuietLine());
        sim.SetMode(c.inBootLoader ? q7sim::FirmwareMode::BootLoader : q7sim::FirmwareMode::Main);
        Globals::m_FirmwareStatus = c.inBootLoader ? "BootLoader" : "Main";
        // Every probe answer is kept back until the test ends the rule: the radio may take the
        // second probe before the first answer is let go, and that answer then waits behind the
        // first without counting for the rule, so a rule for two answers would keep back a later
        // one (the restarted radio's "?;" to the ended probe, and everything after it).
        if (c.lateAnswers) sim.AddFault(q7sim::Fault::Hold("."));
        if (!c.waiting.empty()) {
            sim.Send(c.waiting);
            sim.WaitUntilSent(2000);
            for (int i = 0; i < 100 && Port().BytesAvailable() < c.waiting.size(); ++i)
                Port().WaitForData(10);
        }
        sim.ClearLogs();
        // The probes' spacing is taken where they leave the program: the simulator's own clock
        // would show two probes side by side whenever a busy machine kept its thread waiting.
        std::vector<int64_t> probes;
        bool identAsked = false;
        const auto before = Port().Written;
        Port().Written = [&](const std::string& bytes) {
            const bool probe = bytes == "." && !identAsked;
            identAsked = identAsked || bytes == "I;";
            // The first answer is let go as the second probe leaves: the program's clock stands
            // until it is on the line, so it is there when that probe's wait is over.
            if (c.lateAnswers && probe && probes.size() == 1) sim.ReleaseHeld(1);
            if (before) before(bytes);
            if (probe) probes.push_back(platform::Microseconds());
        };
        // The second answer is let go once the program has taken the first (it knows the boot
        // loader then), and is on the line before the program looks at the port again.
        QTimer late;
        late.setInterval(1);
        QObject::connect(&late, &QTimer::timeout, [&] {
            if (Globals::m_FirmwareStatus != "BootLoader" || !sim.HoldsReplies()) return;
            late.stop();
            sim.ClearFaults();
            sim.ReleaseHeld();
            EXPECT_TRUE(sim.WaitUntilSent(5000));
        });
        if (c.lateAnswers) late.start();
        EXPECT_TRUE(MCULoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
        Port().Written = before;
        if (c.lateAnswers) {
            EXPECT_FALSE(late.isActive()) << "the second answer was never let go";
            EXPECT_EQ(probes.size(), 2u) << "the first answer is the second probe's";
            EXPECT_FALSE(sim.HoldsReplies()) << "a reply after the probes' was kept back";
        }
        EXPECT_EQ(Held(aImage.size()), McuExpected(aImage));
        EXPECT_TRUE(report.messages.empty());
        ASSERT_FALSE(probes.empty());
        for (size_t i = 1; i < probes.size(); ++i)
            EXPECT_GE(probes[i] - probes[i - 1], 40'000) << "probe " << i + 1;
    }
}

TEST_F(McuLoadTest, ABoardAsksForTheBImageWhenItIsPrepared) {
    PrepareB();
    sim.SetBootLoaderVariant(q7sim::BootLoaderVariant::B);
    ASSERT_TRUE(MCULoader::Load());
    EXPECT_EQ(Held(bImage.size()), McuExpected(bImage));
    EXPECT_TRUE(report.HasStatus("Sending firmware file \"hmcu0453b.hex\" to MCU"));
}

// The image the boot loader does not ask for is never written.
TEST_F(McuLoadTest, TheOtherBoardsImageIsNeverSent) {
    struct Case {
        const char* what;
        q7sim::BootLoaderVariant variant;
        bool prepareB;
        std::string mainFile;
        std::string inMessage;
    };
    const Case cases[] = {
        {"B board, no B file", q7sim::BootLoaderVariant::B, false, kAFile, "has a B board"},
        {"B board, B file older than the chosen file", q7sim::BootLoaderVariant::B, true, kAFile,
         "has a B board"},
        {"A board, only a B file", q7sim::BootLoaderVariant::A, false, kBFile, "is for B boards"},
        {"older boot loader (\"I;\"), only a B file", q7sim::BootLoaderVariant::Legacy, false, kBFile,
         "is for B boards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report.messages.clear();
        sim.SetMode(q7sim::FirmwareMode::Main);
        sim.SetBootLoaderVariant(c.variant);
        sim.ClearLogs();
        Globals::m_FirmwareStatus = "Main";
        RevisionedFilename::m_mbstrpath = "-";
        FirmwareRevisions::hMcuRevisionB.clear();
        if (c.prepareB) {
            PrepareB();
            FirmwareRevisions::hMcuRevisionB = "0452";
        }
        Write(kBFile, McuHex(bImage));
        RevisionedFilename::m_mstrPath = c.mainFile;
        EXPECT_FALSE(MCULoader::Load());
        ASSERT_EQ(report.messages.size(), 2u);
        EXPECT_NE(report.messages[0].find(c.inMessage), std::string::npos) << report.messages[0];
        EXPECT_NE(report.messages[0].find("nothing was written"), std::string::npos);
        ExpectFailureBox();
        Settle();
        for (const auto& command : sim.Commands()) EXPECT_NE(command, "D") << "no download was requested";
        EXPECT_TRUE(loaders.McuBlocks().empty());
    }
}

TEST_F(McuLoadTest, RevisionsBefore117AreRefusedWithoutTouchingTheRadio) {
    Write("hmcu0116.hex", McuHex(aImage));
    RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0116.hex";
    EXPECT_FALSE(MCULoader::Load());
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_EQ(report.messages[0], "Unable to load MCU firmware Revisions earlier than 1.17.");
    ExpectFailureBox();
    ExpectRadioUntouched();
}

// Every broken file is refused before "LDM;", with one message naming it and its first bad line.
TEST_F(McuLoadTest, BrokenFilesAreRefusedBeforeTheRadioIsTouched) {
    auto lines = hexfiles::DataRecords(0x0800, aImage, 16);
    auto withEnd = [](std::vector<std::string> l) {
        l.push_back(hexfiles::Eof());
        return hexfiles::Join(l);
    };
    auto badChecksum = lines;
    badChecksum[5] = badChecksum[5].substr(0, badChecksum[5].size() - 2) + "00";
    auto badChars = lines;
    for (int i = 3; i < 9; ++i) badChars[size_t(i)][20] = 'x';
    auto misaligned = hexfiles::DataRecords(0x0810, aImage, 16);
    auto partial = lines;
    partial.resize(lines.size() - 1);
    struct Case {
        const char* what;
        std::string aText;
        bool bBroken;
        int line;
    };
    const Case cases[] = {
        {"record checksum", withEnd(badChecksum), false, 6},
        {"no end-of-file record", hexfiles::Join(lines), false, int(lines.size()) + 1},
        {"bad characters on many lines", withEnd(badChars), false, 4},
        {"blocks off the 64-byte boundary", withEnd(misaligned), false, 2},
        {"an image that ends inside a block", withEnd(partial), false, int(partial.size()) + 1},
        {"a broken B file", McuHex(aImage), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report.messages.clear();
        sim.ClearLogs();
        Write(kAFile, c.aText);
        if (c.bBroken) {
            PrepareB();
            Write(kBFile, hexfiles::Join({hexfiles::ExtLinear(0), "junk"}));
        }
        EXPECT_FALSE(MCULoader::Load());
        // The radio was never touched: no advice to switch it off and on.
        ASSERT_EQ(report.messages.size(), 1u);
        const std::string name = c.bBroken ? kBFile : kAFile;
        EXPECT_EQ(
            report.messages[0].rfind(
                "The firmware file \"" + name + "\" is damaged at line " + std::to_string(c.line) + ": ", 0),
            0u)
            << report.messages[0];
        EXPECT_NE(report.messages[0].find("Nothing was sent to the Q7."), std::string::npos);
        ExpectRadioUntouched();
        RevisionedFilename::m_mbstrpath = "-";
        FirmwareRevisions::hMcuRevisionB.clear();
    }
}

// Line faults are recovered by resynchronisation and the radio still holds the exact image.
// (A resynchronisation after a whole block makes a frame of filler bytes; after a lost byte the
// first filler byte completes the block's own frame. The faults below hit blocks 2, 6, 10 and 11.)
TEST_F(McuLoadTest, LostWrongAndGarbledBlocksAreRecovered) {
    platform::SetTimeScale(0.01);
    loaders.LoseAck(2);
    loaders.WrongAck(8, 'X');
    loaders.GarbleBlock(14);
    loaders.LoseByte(17);
    ASSERT_TRUE(MCULoader::Load()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(Held(aImage.size()), McuExpected(aImage));
    EXPECT_GE(MCULoader::m_dwTotalBlockRetries, 4u);
    int resynchronised = 0;
    for (const auto& s : report.status)
        if (s.first.rfind("Resynchronized at block ", 0) == 0) ++resynchronised;
    EXPECT_EQ(resynchronised, 4);
    EXPECT_TRUE(report.HasStatus("Total number of block retries was " +
                                 std::to_string(MCULoader::m_dwTotalBlockRetries)));
}

// A radio that stops answering ends the load in bounded time: the first unanswered block waits
// 2 s, then its resynchronisation sends 68 filler bytes and waits 120 ticks for each (here
// scaled by 0.05, 6 ticks each: about 10 s in all with the restart pause; unscaled about
// 140 s). The bound leaves a busy machine room and still catches unscaled waits.
TEST_F(McuLoadTest, ARadioThatGoesSilentEndsTheLoadInBoundedTime) {
    loaders.SilentAfterFrames(4);
    const int64_t start = NowMs();
    EXPECT_FALSE(MCULoader::Load());
    const int64_t took = NowMs() - start;
    EXPECT_LT(took, 40000);
    EXPECT_TRUE(report.HasStatus("MCU Block write failed at address: " + std::to_string(0x0800 + 4 * 64)));
    EXPECT_TRUE(report.HasStatus("MCU programming failed. Verify file source and revision."));
    EXPECT_TRUE(report.HasStatus("Turn the Q7 off and back on, then re-try the download."));
    ExpectFailureBox();
    // The program is usable again: the link is free and the label shows the last known revision.
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_EQ(report.Installed(Report::FirmwarePart::MCU), Globals::m_strMcuRevision);
}

TEST_F(McuLoadTest, ARefusedFinalChecksumTellsTheUserWhatToDo) {
    platform::SetTimeScale(0.01);
    loaders.RefuseFinalChecksum();
    EXPECT_FALSE(MCULoader::Load());
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_EQ(report.messages[0],
              "Q7 did not acknowledge end of download.  MCU programming failed. Verify file source and "
              "revision.Turn the Q7 off and back on, then re-try the download.");
    EXPECT_TRUE(report.HasStatus("Q7 did not acknowledge end of download"));
    EXPECT_EQ(MCULoader::m_dwCurrentBlockRetries, 5u);  // five tries of the end block
}

TEST_F(McuLoadTest, AnotherRevisionAfterTheRestartIsAMismatch) {
    loaders.SetRevisionAfterLoad('M', 452);
    EXPECT_FALSE(MCULoader::Load());
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_EQ(report.messages[0],
              "Downloaded MCU revision \"04.53\". Radio responded with revision \"04.52\"");
    EXPECT_TRUE(report.HasStatus("MCU verification failed"));
    EXPECT_EQ(report.Installed(Report::FirmwarePart::MCU), "04.52");
}

TEST_F(McuLoadTest, ImageChecksumWordFromTheFileOrComputed) {
    // A file that carries its own word is sent unchanged.
    const Bytes own = McuImage(8, 3, false);
    Write(kAFile, McuHex(own));
    ASSERT_TRUE(MCULoader::Load());
    EXPECT_EQ(Held(own.size()), own);
    EXPECT_TRUE(report.HasStatus("Adding all the words of the MCU load image results in 0"));

    // A zero word with words that add up to 0 is refused after the blocks, before the end block.
    Bytes zero = McuImage(8, 4, false);
    const uint16_t word1 = uint16_t(zero[2] * 256 + zero[3] + zero[0] * 256 + zero[1]);
    zero[2] = uint8_t(word1 >> 8);
    zero[3] = uint8_t(word1);
    zero[0] = zero[1] = 0;
    Write(kAFile, McuHex(zero));
    report.messages.clear();
    sim.SetMode(q7sim::FirmwareMode::Main);
    Globals::m_FirmwareStatus = "Main";
    EXPECT_FALSE(MCULoader::Load());
    ASSERT_EQ(report.messages.size(), 2u);
    EXPECT_EQ(report.messages[0],
              "Checksum is zero -- alert Norvail.\nNote: A checksum of zero is only valid during\nfirmware "
              "development.");
    EXPECT_FALSE(loaders.McuLoadEnded());
}

// While a load holds the link, a timer's turn is skipped and a user's command is refused.
TEST_F(McuLoadTest, TheLoadHoldsTheLinkFromFirstCommandToLast) {
    loaders.HoldAcks(true);
    // Looked at in the load's own event turns while it waits for the held answer, however long a
    // busy machine takes to get there, and let go at once.
    bool busySeen = false;
    bool released = false;
    QTimer releaser;
    releaser.setInterval(0);
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        if (released || loaders.HeldAcks() == 0) return;
        released = true;
        busySeen = RadioLink::Busy();
        loaders.HoldAcks(false);
        loaders.ReleaseAcks();
    });
    releaser.start();
    EXPECT_TRUE(MCULoader::Load()) << Log() << (boxes.Texts().empty() ? "" : boxes.Texts().back());
    releaser.stop();
    EXPECT_TRUE(released);
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(RadioLink::Busy());
    // Held by someone else, the load refuses at once and sends nothing.
    sim.ClearLogs();
    RadioLink::Hold other;
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(MCULoader::Load());
    EXPECT_EQ(report.notices.size(), 1u);
    ExpectRadioUntouched();
}

}  // namespace
