// The timer-paced request engine against a scripted radio: commands go to the script, and
// its reply reaches the engine on the next pacing tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "app/Globals.h"
#include "platform/Time.h"
#include "radio/asyncCommand.h"

namespace AC = asyncCommand;

namespace {

// Runs the request engine with a scripted radio behind its hooks. The engine sends through
// WriteCommand, which logs the command and puts the script's answer in pending; TakeReply hands
// that answer over once and empties it. A test calls a Begin function, pumps events until
// OnRequestComplete has counted a completion, and then collects the result with the matching End.
// Hooks, Globals and engine state outlive a single test, so the fixture sets them up before each
// one.
class ScriptedRadio {
public:
    int autoInfo = 1;
    bool ignoreAutoInfoSet = false;
    bool silent = false;
    int corruptWrites = 0;  // this many "LDPW" store value ^ 1
    std::map<int, uint8_t> eeprom;  // bank * 256 + address
    std::vector<std::string> sent;
    std::string pending;

    std::string Reply(const std::string& c) {
        // The hook logs a command before it asks for the reply, so a silent radio still shows how
        // often the engine tried.
        if (silent) return {};
        if (c == "AI;") return "AI" + std::to_string(autoInfo) + ";";
        // A set such as "AI0;" gets no reply, so the engine has to ask with "AI;" to learn whether
        // it took effect.
        if (c.size() == 4 && c.rfind("AI", 0) == 0) {
            if (!ignoreAutoInfoSet) autoInfo = c[2] - '0';
            return {};
        }
        if (c == "Q7;") return "Q71;";
        int bank, address, value;
        // sscanf returns 2 once both numbers are read, whether or not the semicolon follows. The
        // length check asks for the full 12 characters, as in "LDPR004.010;".
        if (std::sscanf(c.c_str(), "LDPR%3d.%3d;", &bank, &address) == 2 && c.size() == 12) {
            char buf[32];
            // Looking up an address that was never written creates its entry with value 0, so it
            // reads as 000.
            std::snprintf(buf, sizeof buf, "LDPR%03d.%03d.%03d;", bank, address, eeprom[bank * 256 + address]);
            return buf;
        }
        if (std::sscanf(c.c_str(), "LDPW%3d.%3d.%3d;", &bank, &address, &value) == 3) {
            if (corruptWrites > 0) {
                --corruptWrites;
                // Flipping the lowest bit makes the stored byte differ from the one sent whatever
                // its value: 7 becomes 6, 200 would become 201.
                value ^= 1;
            }
            eeprom[bank * 256 + address] = uint8_t(value);
            return {};
        }
        return "?;";
    }
};

class AsyncEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::TimeIntervalNoResponse = 1;
        Globals::TimeIntervalNormal = 2;
        Globals::TimeIntervalRetry = 1;
        Globals::m_LastError = 0;
        AC::WriteCommand = [this](const std::string& c) {
            radio.sent.push_back(c);
            const std::string r = radio.Reply(c);
            // A command without an answer leaves pending alone, so it does not wipe out a reply
            // that has not been taken yet.
            if (!r.empty()) radio.pending = r;
        };
        AC::TakeReply = [this] { return std::exchange(radio.pending, std::string()); };
        AC::OnRequestComplete = [this] { ++completions; };
        AC::Reset();
    }
    void TearDown() override {
        AC::Reset();
        // The hooks capture this fixture but live longer than it does. Left in place, they would
        // point to a destroyed object.
        AC::WriteCommand = {};
        AC::TakeReply = {};
        AC::OnRequestComplete = {};
    }
    // Lets the pacing timer run until the request completes (or a generous limit passes).
    bool RunToCompletion() {
        // 20 seconds in microseconds. A request that never completes makes the function return
        // false instead of hanging the test run.
        const int64_t end = platform::Microseconds() + 20'000'000;
        while (completions == 0 && platform::Microseconds() < end) platform::DoEvents(1);
        return completions > 0;
    }
    int Count(const std::string& command) const {
        return int(std::count(radio.sent.begin(), radio.sent.end(), command));
    }

    ScriptedRadio radio;
    int completions = 0;
};

TEST_F(AsyncEngine, GetSetVerifyThenRestoreVerifyPutsTheSettingBack) {
    ASSERT_TRUE(AC::BeginGetSetVerifyAutoInfo());
    ASSERT_TRUE(RunToCompletion());
    std::string kept;
    EXPECT_TRUE(AC::EndGetSetVerifyAutoInfo(kept));
    EXPECT_EQ(kept, "AI1;");
    EXPECT_EQ(radio.autoInfo, 0);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"AI;", "AI0;", "AI;"}));

    radio.sent.clear();
    // RunToCompletion returns at once while completions is above 0, so the counter must be cleared
    // before a further request.
    completions = 0;
    ASSERT_TRUE(AC::BeginRestoreVerifyAutoInfo("Restore Auto Info", kept));
    ASSERT_TRUE(RunToCompletion());
    EXPECT_TRUE(AC::EndRestoreVerify());
    EXPECT_EQ(Globals::m_LastError, 0);
    EXPECT_EQ(radio.autoInfo, 1);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"AI1;", "AI;"}));
}

TEST_F(AsyncEngine, NothingToChangeMeansNothingToPutBack) {
    radio.autoInfo = 0;
    ASSERT_TRUE(AC::BeginGetSetVerifyAutoInfo());
    ASSERT_TRUE(RunToCompletion());
    // Starting from a text that is not empty shows that End overwrites it when there is nothing to
    // restore.
    std::string kept = "x";
    EXPECT_TRUE(AC::EndGetSetVerifyAutoInfo(kept));
    EXPECT_EQ(kept, "");
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"AI;"}));

    // A restore of nothing completes inside its Begin, without an exchange.
    radio.sent.clear();
    completions = 0;
    ASSERT_TRUE(AC::BeginRestoreVerifyAutoInfo("Restore Auto Info", kept));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(radio.sent.empty());
    EXPECT_TRUE(AC::EndRestoreVerify());
}

TEST_F(AsyncEngine, RetryLimits) {
    // A restore whose verification never matches: the kept reply is sent 15 times.
    radio.ignoreAutoInfoSet = true;
    // The radio ignores the set and keeps answering "AI1;", which does not match the "AI0;" to be
    // restored.
    ASSERT_TRUE(AC::BeginRestoreVerifyAutoInfo("Restore Auto Info", "AI0;"));
    ASSERT_TRUE(RunToCompletion());
    EXPECT_FALSE(AC::EndRestoreVerify());
    EXPECT_EQ(Globals::m_LastError, AC::kErrVerify);
    EXPECT_EQ(Count("AI0;"), 15);

    // A get that never sees its reply: sent 16 times.
    radio.sent.clear();
    radio.silent = true;
    completions = 0;
    ASSERT_TRUE(AC::BeginGetQ7());
    ASSERT_TRUE(RunToCompletion());
    std::string reply;
    EXPECT_FALSE(AC::EndGetQ7(reply));
    EXPECT_EQ(Globals::m_LastError, AC::kErrNoResponse);
    EXPECT_EQ(Count("Q7;"), 16);
}

TEST_F(AsyncEngine, PromRangeReadNeedsAgreeingReads) {
    radio.eeprom[4 * 256 + 10] = 0x41;
    radio.eeprom[4 * 256 + 11] = 0x42;
    radio.eeprom[4 * 256 + 12] = 0xCC;
    // Three bytes from bank 4, starting at address 10. The final 2 is the number of reads per
    // byte, so six commands go out.
    ASSERT_TRUE(AC::BeginGetPromRange("Read CW memory", 3, 4, 10, 2));
    ASSERT_TRUE(RunToCompletion());
    EXPECT_TRUE(AC::EndGetPromRange());
    // The buffer is filled from index 0 whatever the start address: address 10 lands in [0] and
    // address 12 in [2].
    EXPECT_EQ(Globals::m_pbBuffer[0], 0x41);
    EXPECT_EQ(Globals::m_pbBuffer[1], 0x42);
    EXPECT_EQ(Globals::m_pbBuffer[2], 0xCC);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"LDPR004.010;", "LDPR004.010;", "LDPR004.011;", "LDPR004.011;",
                                                   "LDPR004.012;", "LDPR004.012;"}));
}

TEST_F(AsyncEngine, PromRangeWriteVerifiesEachByteAndWritesAgainOnMismatch) {
    Globals::m_pbBuffer[0] = 7;
    Globals::m_pbBuffer[1] = 200;
    radio.corruptWrites = 1;
    ASSERT_TRUE(AC::BeginSetVerifyPromRange("Write CW memory", 2, 5, 0));
    ASSERT_TRUE(RunToCompletion());
    std::string last;
    EXPECT_TRUE(AC::EndSetVerifyPromRange(last));
    EXPECT_EQ(Globals::m_LastError, 0);
    EXPECT_EQ(radio.eeprom[5 * 256 + 0], 7);
    EXPECT_EQ(radio.eeprom[5 * 256 + 1], 200);
    // The first write of 7 is stored as 6, so its read back fails and only that byte is written
    // again. The engine moves on to address 1 after 7 has read back correctly.
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"LDPW005.000.007;", "LDPR005.000;", "LDPW005.000.007;",
                                                   "LDPR005.000;", "LDPW005.001.200;", "LDPR005.001;"}));

    // A byte that never reads back as written: 15 writes, then the verify error.
    radio.sent.clear();
    radio.corruptWrites = 1000;
    completions = 0;
    // Bank 5, address 9, value 3. Each write is stored as 2, so no read back can match.
    ASSERT_TRUE(AC::BeginSetVerifyProm("Write", 5, 9, 3));
    ASSERT_TRUE(RunToCompletion());
    EXPECT_FALSE(AC::EndSetVerifyProm(last));
    EXPECT_EQ(Globals::m_LastError, AC::kErrVerify);
    EXPECT_EQ(Count("LDPW005.009.003;"), 15);
}

TEST_F(AsyncEngine, RefusalsAndEarlyEnd) {
    // Empty range: complete at once; ranges past 255 or outside the map are refused.
    EXPECT_TRUE(AC::BeginGetPromRange("none", 0, 4, 0, 1));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(AC::EndGetPromRange());
    // Two bytes from address 255 would need address 256, one past the end of the bank.
    EXPECT_FALSE(AC::BeginGetPromRange("past", 2, 4, 255, 1));
    EXPECT_EQ(Globals::m_LastError, AC::kErrReadRange);
    EXPECT_FALSE(AC::BeginSetVerifyPromRange("past", 2, 4, 255));
    EXPECT_EQ(Globals::m_LastError, AC::kErrWriteRange);
    EXPECT_FALSE(AC::BeginGetPromRange("unmapped", 1, 121, 0, 1));
    EXPECT_EQ(Globals::m_LastError, AC::kErrReadRange);
    EXPECT_TRUE(radio.sent.empty());

    completions = 0;
    // While a request waits: End refuses, Begin refuses with the busy codes.
    ASSERT_TRUE(AC::BeginSetTextToTerminal());
    // An End that comes too early does not cancel the request: it stays in progress and completes
    // further down.
    EXPECT_FALSE(AC::EndSet());
    EXPECT_EQ(Globals::m_LastError, AC::kErrNotComplete);
    EXPECT_TRUE(AC::m_fRequestInProgress);
    EXPECT_FALSE(AC::BeginGetPromRange("busy", 1, 4, 0, 1));
    EXPECT_EQ(Globals::m_LastError, AC::kErrReadBusy);
    EXPECT_FALSE(AC::BeginSetVerifyProm("busy", 4, 0, 1));
    EXPECT_EQ(Globals::m_LastError, AC::kErrWriteBusy);
    EXPECT_FALSE(AC::BeginGetQ7());
    ASSERT_TRUE(RunToCompletion());
    EXPECT_TRUE(AC::EndSet());
    // Only the waiting request was sent, so the refused Begins left nothing behind. The script
    // answers "TT0;" with "?;", and EndSet still reports success.
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"TT0;"}));
}

}  // namespace
