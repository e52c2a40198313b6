// The CW memory store against the simulated radio, on both firmware paths: reading the eight
// memories, writing the changed characters and the terminators, and what refused, garbled and
// missing replies, a radio falling silent and a stop request do to a transfer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editors/cw-memories/CWMemoryStore.h"

using editortest::CountOf;
namespace store = CWMemoryStore;

namespace {

class CWStore : public editortest::EditorSimTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        EditorSimTest::SetUp();
        UseFirmware(GetParam());
    }
    bool Blocks() const { return GetParam() >= 383; }
    // The write command of this path.
    std::string WriteLetters() const { return Blocks() ? "EW" : "LDPW"; }

    store::ReadResult ReadAll(const std::function<bool()>& stop = [] { return false; }) {
        return store::Read(codes, stop, nullptr);
    }

    // Edits of every memory as the radio holds it now, all unchanged.
    store::Edits AsRead() {
        store::Edits edits;
        for (int m = 0; m < store::kMemories; ++m) {
            const std::string text = q7sim::CWMemory(sim, m);
            edits[size_t(m)] = {text, text, true};
        }
        return edits;
    }

    std::array<store::Codes, store::kMemories> codes{};
};

INSTANTIATE_TEST_SUITE_P(Paths, CWStore,
                         ::testing::Values(editortest::kByteFirmware, editortest::kBlockFirmware),
                         editortest::PathName);

const std::string k250(250, 'E');

}  // namespace

TEST_P(CWStore, ReadsEveryMemoryAsTheRadioHoldsIt) {
    const std::vector<std::string> texts = {"CQ CQ DE Q7", "", "5NN TU", "~|_+%=(*!", "ABC", "73", "=", k250};
    for (int m = 0; m < 8; ++m) q7sim::SetCWMemory(sim, m, texts[size_t(m)]);
    sim.SetEeprom(5, 250, 255);  // an erased memory reads empty too
    const store::ReadResult result = ReadAll();
    EXPECT_EQ(result.ending, store::Ending::Finished);
    for (int m = 0; m < 8; ++m) {
        EXPECT_TRUE(result.complete[size_t(m)]) << m;
        EXPECT_EQ(store::Decode(codes[size_t(m)]), texts[size_t(m)]) << m;
    }
    const auto cmds = Commands();
    if (Blocks()) {
        EXPECT_EQ(CountOf(cmds, "ER"), 32);  // four blocks a memory
        EXPECT_EQ(CountOf(cmds, "LDPR"), 0);
    } else {
        // Up to and including each memory's end code, each byte read twice.
        EXPECT_EQ(CountOf(cmds, "LDPR"), 2 * (12 + 1 + 7 + 10 + 4 + 3 + 2 + 251));
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_P(CWStore, WritesTheChangedCharactersAndEachTerminator) {
    struct Case {
        const char* name;
        std::string before, after;
        std::string readBack;  // as the radio then shows it
        int writes;            // byte writes the save sends for this memory
        int end;               // address of the end code afterwards
    } cases[] = {
        {"emptied", "ABCDE", "", "", 1, 250},
        {"shortened", "ABCDE", "ABC", "ABC", 1, 247},
        {"lengthened", "ABC", "ABCXY", "ABCXY", 3, 245},
        {"one replaced", "ABCDE", "ABQDE", "ABQDE", 2, 245},
        {"IM in the middle", "ABCDE", "AB|DE", "AB|", 2, 247},
        {"lower case", "", "cq de", "CQ DE", 6, 245},
        {"250 characters", "", k250, k250, 251, 0},
        {"unchanged", "73 TU", "73 tu", "73 TU", 1, 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q7sim::SetCWMemory(sim, 2, c.before);
        sim.ClearLogs();
        store::Edits edits = AsRead();
        edits[2].current = c.after;
        for (int m = 0; m < 8; ++m)
            if (m != 2) edits[size_t(m)].writable = false;
        int progress = 0;
        const store::WriteResult result = store::Write(
            edits, [] { return false; }, [&] { ++progress; });
        EXPECT_EQ(result.ending, store::Ending::Finished);
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(q7sim::CWMemory(sim, 2), c.readBack);
        EXPECT_EQ(q7sim::CWMemoryEnd(sim, 2), c.end);
        EXPECT_EQ(CountOf(Commands(), WriteLetters()), c.writes);
        if (!Blocks()) {
            EXPECT_FALSE(sim.HiddenMode());
        }
    }
    // Shortening left the old fifth character below the end code.
    q7sim::SetCWMemory(sim, 3, "ABCDE");
    store::Edits edits = AsRead();
    edits[3].current = "ABC";
    store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(sim.Eeprom(7, 246), q7sim::SimMorseCode('E'));
}

TEST_P(CWStore, SavingWithoutChangesWritesOnlyTheEightTerminators) {
    store::Edits edits = AsRead();
    EXPECT_EQ(store::CountChanged(edits), 0);
    const store::WriteResult result = store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(result.ending, store::Ending::Finished);
    EXPECT_EQ(CountOf(Commands(), WriteLetters()), 8);
}

TEST_P(CWStore, AMemoryNotReadIsNeverWritten) {
    store::Edits edits = AsRead();
    edits[0] = {"", "", false};
    edits[0].current = "XYZ";
    store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(q7sim::CWMemory(sim, 0), "CQ CQ CQ DE Q7 Q7 K");
    EXPECT_EQ(CountOf(Commands(), WriteLetters()), 7);
}

TEST_P(CWStore, OutsideMainFirmwareNothingIsSent) {
    Globals::m_FirmwareStatus = "BootLoader";
    EXPECT_EQ(ReadAll().ending, store::Ending::NotMain);
    store::Edits edits = AsRead();
    edits[1].current = "NEW";
    const store::WriteResult result = store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(result.ending, store::Ending::NotMain);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.notWritten, std::vector<int>{1});
    EXPECT_TRUE(Written().empty());
}

TEST_P(CWStore, AStopRequestEndsTheReadBeforeItsNextCommand) {
    // Stops once the radio has answered three blocks, or two bytes (each read twice).
    const std::string read = Blocks() ? "ER" : "LDPR";
    const int enough = Blocks() ? 3 : 4;
    const store::ReadResult result = ReadAll([&] { return CountOf(sim.Commands(), read) >= enough; });
    EXPECT_EQ(result.ending, store::Ending::Cancelled);
    EXPECT_EQ(CountOf(Commands(), read), enough);
    EXPECT_FALSE(result.complete[1]);
    if (!Blocks()) {
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_P(CWStore, AStopRequestLetsTheMemoryInHandFinishAndEndsTheWriteBeforeTheNext) {
    store::Edits edits = AsRead();
    for (auto& e : edits) e.current = "NEW TEXT";
    edits[6].current = edits[6].original;  // nothing to save there
    int written = 0;
    // Asked for after the fifth byte, in the middle of memory 0.
    const store::WriteResult result = store::Write(
        edits, [&] { return written >= 5; }, [&] { ++written; });
    EXPECT_EQ(result.ending, store::Ending::Cancelled);
    // Memory 0's eight characters and its terminator, nothing of memory 1.
    EXPECT_EQ(CountOf(Commands(), WriteLetters()), 9);
    EXPECT_EQ(q7sim::CWMemory(sim, 0), "NEW TEXT");
    EXPECT_EQ(q7sim::CWMemory(sim, 1), "TU 73 ~ SK");
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(result.notWritten, (std::vector<int>{1, 2, 3, 4, 5, 7}));
    if (!Blocks()) {
        Settle();
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_P(CWStore, ARadioFallingSilentEndsTheReadInBoundedTime) {
    // Memories 0 and 1 come, then nothing more.
    const int replies = Blocks() ? 8 : 2 * (20 + 11);
    q7sim::SilentAfterReplies(sim, replies);
    const store::ReadResult result = ReadAll();
    EXPECT_EQ(result.ending, store::Ending::Silent);
    EXPECT_TRUE(result.complete[0]);
    EXPECT_TRUE(result.complete[1]);
    for (int m = 2; m < 8; ++m) EXPECT_FALSE(result.complete[size_t(m)]) << m;
    const auto cmds = Commands();
    if (Blocks()) {
        EXPECT_EQ(CountOf(cmds, "ER"), 8 + 11);  // the unanswered block with its resends, no more
    } else {
        EXPECT_EQ(CountOf(cmds, "LDPR007"), 0);  // nothing of memory 3
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_P(CWStore, ARadioFallingSilentEndsTheWrite) {
    store::Edits edits = AsRead();
    for (auto& e : edits) e.current = "AB";
    // Memory 0's two characters and terminator are confirmed, then nothing more.
    const int replies = Blocks() ? 3 : 3 * 2;
    q7sim::SilentAfterReplies(sim, replies);
    const store::WriteResult result = store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(result.ending, store::Ending::Silent);
    // Memory 1 was begun and not confirmed; nothing was sent for the others.
    EXPECT_EQ(result.failed, std::vector<int>{1});
    EXPECT_EQ(result.notWritten, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // Memory 1's first write went unanswered and was the last.
    EXPECT_EQ(CountOf(Commands(), WriteLetters()), 4);
}

TEST_P(CWStore, AnUnconfirmedCharacterStopsItsMemoryBeforeTheTerminator) {
    // The radio refuses memory 3's second character ("E" at address 249), or (byte path) its
    // read-back comes garbled every time.
    struct Case {
        const char* name;
        std::function<void()> fault;
    } cases[] = {
        {"refused",
         [&] {
             if (Blocks())
                 q7sim::RefuseBlockWrite(sim, 7, 249);
             else
                 q7sim::RefuseByteWrite(sim, 7, 249);
         }},
        {"garbled", [&] { sim.AddFault(q7sim::Fault::Corrupt(Blocks() ? "EW07F9" : "LDPR007.249", -1, 7)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        q7sim::RefuseBlockWrite(sim, 7, 249, 0);
        q7sim::RefuseByteWrite(sim, 7, 249, 0);
        q7sim::SetCWMemory(sim, 3, "OLD TEXT");
        q7sim::SetCWMemory(sim, 4, "");
        store::Edits edits = AsRead();
        edits[3].current = "NEW";
        edits[4].current = "FIVE";
        c.fault();
        const store::WriteResult result = store::Write(
            edits, [] { return false; }, nullptr);
        // Its terminator was not written after the failed character: the old text's end stays.
        EXPECT_EQ(q7sim::CWMemoryEnd(sim, 3), 250 - 8);
        EXPECT_EQ(sim.Eeprom(7, 250), q7sim::SimMorseCode('N'));
        EXPECT_EQ(sim.Eeprom(7, 247), q7sim::SimMorseCode(' '));
        // The fault is this memory's: the radio still answers, so the save goes on.
        EXPECT_EQ(result.ending, store::Ending::Finished);
        EXPECT_EQ(result.failed, std::vector<int>{3});
        EXPECT_EQ(q7sim::CWMemory(sim, 4), "FIVE");
        if (!Blocks()) {
            Settle();
            EXPECT_FALSE(sim.HiddenMode());
        }
    }
}

// The block path's own faults: garbled and refused replies.
using CWStoreBlocks = CWStore;
INSTANTIATE_TEST_SUITE_P(Blocks, CWStoreBlocks, ::testing::Values(editortest::kBlockFirmware));

TEST_P(CWStoreBlocks, AGarbledBlockIsAskedAgain) {
    sim.AddFault(q7sim::Fault::Corrupt("ER0540", 2));
    const store::ReadResult result = ReadAll();
    EXPECT_EQ(result.ending, store::Ending::Finished);
    EXPECT_TRUE(result.complete[1]);
    EXPECT_EQ(store::Decode(codes[1]), "TU 73 ~ SK");
    EXPECT_EQ(CountOf(Commands(), "ER0540"), 3);
}

TEST_P(CWStoreBlocks, ABlockThatNeverPassesLeavesOnlyItsMemoryUnread) {
    q7sim::RefuseBlockRead(sim, 6, 0xC0);
    const store::ReadResult result = ReadAll();
    EXPECT_EQ(result.ending, store::Ending::Finished);
    for (int m = 0; m < 8; ++m) EXPECT_EQ(result.complete[size_t(m)], m != 2) << m;
    EXPECT_EQ(CountOf(Commands(), "ER06C0"), 11);
}

TEST_P(CWStoreBlocks, AGarbledWriteReplyIsNotTakenForAConfirmation) {
    store::Edits edits = AsRead();
    edits[5].current = "QRZ";
    sim.AddFault(q7sim::Fault::Corrupt("EW09F9", 1));
    const store::WriteResult result = store::Write(
        edits, [] { return false; }, nullptr);
    EXPECT_EQ(result.failed, std::vector<int>{5});
    // Nothing after the unconfirmed byte: neither "Z" nor the terminator.
    EXPECT_EQ(CountOf(Commands(), "EW09F8"), 0);
    EXPECT_EQ(CountOf(Commands(), "EW09F7"), 0);
}

// The byte path's own fault: a byte that never reads.
using CWStoreBytes = CWStore;
INSTANTIATE_TEST_SUITE_P(Bytes, CWStoreBytes, ::testing::Values(editortest::kByteFirmware));

TEST_P(CWStoreBytes, AByteThatCannotBeReadLeavesOnlyItsMemoryUnread) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    } cases[] = {
        {"refused", [&] { q7sim::RefuseByteRead(sim, 5, 248); }},
        {"garbled", [&] { sim.AddFault(q7sim::Fault::Corrupt("LDPR005.248", -1, 7)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        q7sim::RefuseByteRead(sim, 5, 248, 0);
        sim.ClearLogs();
        c.fault();
        const store::ReadResult result = ReadAll();
        EXPECT_EQ(result.ending, store::Ending::Finished);
        for (int m = 0; m < 8; ++m) EXPECT_EQ(result.complete[size_t(m)], m != 1) << m;
        EXPECT_EQ(store::Decode(codes[0]), "CQ CQ CQ DE Q7 Q7 K");
        const auto cmds = Commands();
        EXPECT_EQ(CountOf(cmds, "LDPR005.247"), 0);  // nothing more of memory 1
        EXPECT_GT(CountOf(cmds, "LDPR011.250"), 0);  // the last memory was read
        EXPECT_FALSE(sim.HiddenMode());
    }
}
