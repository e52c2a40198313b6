// The panadapter check on a line shared by the simulated radio and a simulated D8: present at an
// old or new revision, absent, switched off, an echoing line, odd revision replies.
#include <gtest/gtest.h>

#include "SimPanadapter.h"
#include "Simulator.h"
#include "firmware/update/Panadapter.h"
#include "platform/Serial.h"
#include "platform/Time.h"

namespace {

using Heard = std::vector<std::string>;

class PanadapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        port.SetBaud(38400);
        ASSERT_TRUE(port.Open(sim.SlavePath())) << port.LastError();
        // The program's clock stands while the line works on what the check wrote: an answer a
        // busy machine is slow to bring still comes within the check's waits.
        sim.SetProgramClockStandsWhileAnswering(true);
        port.Written = [this](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
    }
    void TearDown() override {
        port.Written = nullptr;
        sim.SetProgramClockStandsWhileAnswering(false);
        port.Close();
    }

    // Runs the check; `answers` are the user's choices at the dialog, true for "Retry".
    bool Check(std::vector<bool> answers = {}) {
        asked = 0;
        return Panadapter::detectD8(port, [&] {
            const bool retry = asked < int(answers.size()) && answers[asked];
            if (onAsk) onAsk(asked);
            ++asked;
            return retry;
        });
    }

    // What the D8 heard once the line has taken every byte the program wrote.
    Heard HeardAfterSettling() {
        EXPECT_TRUE(sim.WaitUntilReceived(port.TotalWritten(), 10000));
        sim.WaitUntilSent(2000);
        return d8.Heard();
    }

    q7sim::Simulator sim;
    q7sim::Panadapter d8{sim};
    platform::Serial port;
    int asked = 0;
    std::function<void(int)> onAsk;
};

TEST_F(PanadapterTest, NoD8OnTheLineGoesOn) {
    const int64_t start = platform::Microseconds();
    EXPECT_FALSE(Check());
    EXPECT_EQ(asked, 0);
    EXPECT_GE(platform::Microseconds() - start, 1'900'000);  // the full wait for "D8"
    EXPECT_EQ(HeardAfterSettling(), (Heard{"=", ";"}));
}

TEST_F(PanadapterTest, ANewD8IsPutInPassThrough) {
    for (int revision : {37, 137}) {
        d8.SetOn(true);
        d8.SetRevision(revision);
        EXPECT_FALSE(Check()) << revision;
        HeardAfterSettling();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(d8.PassThrough());
    }
    EXPECT_EQ(HeardAfterSettling(), (Heard{"=", "#RVM;", "#PT;", "=", "#RVM;", "#PT;"}));
}

TEST_F(PanadapterTest, AnOldD8MustBeSwitchedOff) {
    d8.SetOn(true);
    d8.SetRevision(36);
    // Cancel stops the send.
    EXPECT_TRUE(Check({false}));
    EXPECT_EQ(asked, 1);
    // Retry while it is still on asks again; Retry after it was switched off goes on.
    onAsk = [&](int n) {
        if (n == 1) d8.SetOn(false);
    };
    EXPECT_FALSE(Check({true, true}));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(d8.PassThrough());
}

TEST_F(PanadapterTest, AnEchoingLineGoesOnAtOnce) {
    d8.SetEcho(true);
    const int64_t start = platform::Microseconds();
    EXPECT_FALSE(Check());
    EXPECT_LT(platform::Microseconds() - start, 1'500'000);
    EXPECT_EQ(HeardAfterSettling(), (Heard{"=", ";"}));
}

// The revision reply must be exactly ten characters; anything else ends the check with ";".
TEST_F(PanadapterTest, OddRevisionRepliesGoOn) {
    d8.SetOn(true);
    for (const char* reply : {"#RVM00.36;X", "#RVM0.36;", ""}) {
        d8.SetRevisionReply(reply);
        EXPECT_FALSE(Check()) << reply;
        EXPECT_EQ(asked, 0) << reply;
        HeardAfterSettling();
    }
    EXPECT_EQ(HeardAfterSettling(), (Heard{"=", "#RVM;", ";", "=", "#RVM;", ";", "=", "#RVM;", ";"}));
}

// Whatever the check ends with, the radio's answer to it (without a D8 the radio takes "=" and
// ";" for a command it does not know) is not left waiting for the send that follows.
TEST_F(PanadapterTest, NothingIsLeftUnreadForTheNextStep) {
    struct Case {
        const char* what;
        bool on;
        bool echo;
        std::string revisionReply;
        Heard heard;
    } cases[] = {
        {"no D8", false, false, "", {"=", ";"}},
        {"an echoing line", false, true, "", {"=", ";"}},
        {"a new D8", true, false, "#RVM01.37;", {"=", "#RVM;", "#PT;"}},
        {"an odd revision reply", true, false, "#RVM0.37;", {"=", "#RVM;", ";"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d8.SetOn(c.on);
        d8.SetEcho(c.echo);
        d8.SetRevisionReply(c.revisionReply);
        const size_t before = d8.Heard().size();
        EXPECT_FALSE(Check());
        const Heard all = HeardAfterSettling();
        EXPECT_EQ(Heard(all.begin() + std::ptrdiff_t(before), all.end()), c.heard);
        EXPECT_EQ(port.ReadAll(), "");
    }
    // The radio answered the check's own lines where it heard them, and the next command gets
    // its own reply.
    port.Write("RVM;");
    std::string reply;
    for (int i = 0; i < 200 && reply.find(';') == std::string::npos; ++i) {
        port.WaitForData(10);
        reply += port.ReadAll();
    }
    EXPECT_EQ(reply, "RVM04.52;");
}

// A hello that arrives in two pieces is joined before it is compared.
TEST_F(PanadapterTest, AHelloInPiecesIsJoined) {
    d8.SetOn(true);
    d8.SetRevision(36);
    d8.SetSplitHello(300);
    EXPECT_TRUE(Check({false}));
    EXPECT_EQ(asked, 1);
}

}  // namespace
