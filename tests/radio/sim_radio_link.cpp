// The radio link: one user at a time, who receives the bytes the radio sends unasked, and the
// last steps the radio is told should the program end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RadioTestSupport.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "support/NoDrain.h"

using radiotest::SimRadioTest;

namespace {

class RadioLinkTest : public SimRadioTest {
protected:
    // Sends bytes unasked and lets the port's data event run until they have arrived and been
    // handed out (or left alone).
    void Arrive(const std::string& bytes) {
        const size_t before = Port().BytesAvailable();
        sim.Send(bytes);
        const int64_t end = platform::Microseconds() + 2'000'000;
        while (platform::Microseconds() < end) {
            platform::DoEvents(5);
            if (Port().BytesAvailable() >= before + bytes.size() || got_ >= 1) break;
        }
        platform::DoEvents(20);
    }
    // A handler that takes everything and notes who took it.
    RadioLink::Handler Taker(const std::string& who) {
        return [this, who](platform::Serial& port) {
            taken_.push_back(who + ":" + port.ReadAll());
            ++got_;
        };
    }
    void Reset() {
        taken_.clear();
        got_ = 0;
        Port().Flush();
    }
    std::vector<std::string> taken_;
    int got_ = 0;

    // What the port has put on the line since `written` (a TotalWritten), once the radio has it.
    std::string HeardSince(uint64_t written, uint64_t receivedBefore) {
        const uint64_t count = Port().TotalWritten() - written;
        EXPECT_TRUE(sim.WaitUntilReceived(receivedBefore + count, 10000));
        const std::string all = sim.ReceivedBytes();
        return all.substr(all.size() - std::min<size_t>(all.size(), count));
    }
};

const std::string kEot = std::string("KY ") + char(4) + ";";

TEST_F(RadioLinkTest, OneUserAtATime) {
    struct Case {
        const char* name;
        RadioLink::WhenBusy whenBusy;
        size_t notices;  // what the user is told when refused
    };
    for (const Case& c : {Case{"a user's command", RadioLink::WhenBusy::Tell, 1},
                          Case{"a timer's turn", RadioLink::WhenBusy::Skip, 0}}) {
        SCOPED_TRACE(c.name);
        report.notices.clear();
        {
            RadioLink::Hold first;
            ASSERT_TRUE(first.Held());
            EXPECT_TRUE(RadioLink::Busy());
            RadioLink::Hold second(c.whenBusy);
            EXPECT_FALSE(second.Held());
            RadioLink::Request request;
            EXPECT_FALSE(request.Begin(c.whenBusy));
            EXPECT_FALSE(request.Active());
            EXPECT_EQ(report.notices.size(), 2 * c.notices);
        }
        EXPECT_FALSE(RadioLink::Busy());
        {
            RadioLink::Request request;
            ASSERT_TRUE(request.Begin(RadioLink::WhenBusy::Skip));
            RadioLink::Hold refused(c.whenBusy);
            EXPECT_FALSE(refused.Held());
            request.End();
            EXPECT_FALSE(RadioLink::Busy());
            RadioLink::Hold now;
            EXPECT_TRUE(now.Held());
        }
        if (c.notices) {
            EXPECT_EQ(report.notices.front(), RadioLink::kBusyMessage);
        }
    }
    // A request that goes out of scope lets the link go.
    {
        RadioLink::Request request;
        ASSERT_TRUE(request.Begin(RadioLink::WhenBusy::Skip));
    }
    EXPECT_FALSE(RadioLink::Busy());
}

TEST_F(RadioLinkTest, UnaskedBytesGoToTheNewestListenerOrWaitInThePort) {
    // Nobody listens: the bytes wait for the exchange that polls for them.
    Reset();
    Arrive("FA1;");
    EXPECT_TRUE(taken_.empty());
    EXPECT_EQ(Port().LookAhead(), "FA1;");

    RadioLink::Listener tester, terminal;
    tester.Listen(Taker("tester"));
    Reset();
    Arrive("FA2;");
    EXPECT_EQ(taken_, std::vector<std::string>{"tester:FA2;"});

    terminal.Listen(Taker("terminal"));
    Reset();
    Arrive("TB3;");
    EXPECT_EQ(taken_, std::vector<std::string>{"terminal:TB3;"});

    // The newest stops: the one before it takes over again.
    terminal.Stop();
    EXPECT_FALSE(terminal.Listening());
    Reset();
    Arrive("FA4;");
    EXPECT_EQ(taken_, std::vector<std::string>{"tester:FA4;"});
}

TEST_F(RadioLinkTest, AnOperationKeepsItsRepliesFromTheListeners) {
    RadioLink::Listener tester;
    tester.Listen(Taker("tester"));

    // A synchronous exchange polls for its own replies: nobody is handed them.
    {
        RadioLink::Hold hold;
        Reset();
        Arrive("ER1;");
        EXPECT_TRUE(taken_.empty());
        EXPECT_EQ(Port().LookAhead(), "ER1;");
    }
    // A request with its own handler receives them; one without leaves them in the port.
    {
        RadioLink::Request request;
        ASSERT_TRUE(request.Begin(RadioLink::WhenBusy::Skip, Taker("wizard")));
        Reset();
        Arrive("PC5;");
        EXPECT_EQ(taken_, std::vector<std::string>{"wizard:PC5;"});
    }
    {
        RadioLink::Request request;
        ASSERT_TRUE(request.Begin(RadioLink::WhenBusy::Skip));
        Reset();
        Arrive("AI0;");
        EXPECT_TRUE(taken_.empty());
        EXPECT_EQ(Port().LookAhead(), "AI0;");
    }
    // Free again: the listener has them.
    Reset();
    Arrive("FA6;");
    EXPECT_EQ(taken_, std::vector<std::string>{"tester:FA6;"});
}

// A last step goes out each time the last steps are written, or, set Once (an end of
// transmission), only from whichever writes it first: the last steps or its user's WriteStep.
TEST_F(RadioLinkTest, LastStepsGoOutAsOftenAsTheyAreOwed) {
    using RadioLink::Repeat;
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string heard;
    };
    const Case cases[] = {
        {"an Always step, at each writing",
         [] {
             RadioLink::SetLastStep("tune", "RX;");
             RadioLink::WriteLastSteps();
             RadioLink::WriteLastSteps();
         },
         "RX;RX;"},
        {"a Once step written by the last steps, not by its user again",
         [] {
             RadioLink::SetLastStep("terminal", kEot, Repeat::Once);
             RadioLink::WriteLastSteps();
             RadioLink::WriteLastSteps();
             EXPECT_TRUE(RadioLink::WriteStep("terminal", kEot));
             RadioLink::WriteLastSteps();
         },
         kEot},
        {"a Once step written by its user, not by the last steps again",
         [] {
             RadioLink::SetLastStep("terminal", kEot, Repeat::Once);
             EXPECT_TRUE(RadioLink::WriteStep("terminal", kEot));
             RadioLink::WriteLastSteps();
         },
         kEot},
        {"a Once step set again (a new text), owed again",
         [] {
             RadioLink::SetLastStep("terminal", kEot, Repeat::Once);
             RadioLink::WriteLastSteps();
             RadioLink::SetLastStep("terminal", kEot, Repeat::Once);
             RadioLink::WriteLastSteps();
         },
         kEot + kEot},
        {"an Always step written by its user is cleared",
         [] {
             RadioLink::SetLastStep("tune", "RX;");
             EXPECT_TRUE(RadioLink::WriteStep("tune", "RX;"));
             RadioLink::WriteLastSteps();
         },
         "RX;"},
        {"a user's WriteStep that cannot go out leaves its step owed",
         [] {
             RadioLink::SetLastStep("tune", "RX;");
             const std::string path = Port().Path();
             Port().Close();
             EXPECT_FALSE(RadioLink::WriteStep("tune", "RX;"));
             ASSERT_TRUE(Port().Open(path));
             RadioLink::WriteLastSteps();
         },
         "RX;"},
        {"a user's WriteStep with no step set still writes",
         [] { EXPECT_TRUE(RadioLink::WriteStep("terminal", kEot)); }, kEot},
        {"each step in the order set, a Once one among them once",
         [] {
             RadioLink::SetLastStep("terminal text", "TT0;");
             RadioLink::SetLastStep("terminal", kEot, Repeat::Once);
             RadioLink::WriteLastSteps();
             RadioLink::WriteLastSteps();
         },
         "TT0;" + kEot + "TT0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t written = Port().TotalWritten();
        const uint64_t received = sim.TotalReceived();
        c.run();
        EXPECT_EQ(HeardSince(written, received), c.heard);
        for (const char* user : {"tune", "terminal", "terminal text"}) RadioLink::SetLastStep(user, "");
    }
}

// The final steps are the port's last words: nothing written after them reaches the radio, from
// this thread or another, and a Once step among them is not written again by its user.
TEST_F(RadioLinkTest, TheFinalStepsAreThePortsLastWords) {
    RadioLink::SetLastStep("tune", "RX;");
    RadioLink::SetLastStep("terminal", kEot, RadioLink::Repeat::Once);
    const uint64_t written = Port().TotalWritten();
    const uint64_t received = sim.TotalReceived();
    EXPECT_TRUE(RadioLink::WriteFinalSteps(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    const uint64_t afterFinal = Port().TotalWritten();
    EXPECT_FALSE(Port().Write("TX;"));
    bool otherThread = true;
    std::thread([&otherThread] { otherThread = Port().Write("TX;"); }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(RadioLink::WriteStep("terminal", kEot)) << "the radio has had it";
    EXPECT_FALSE(RadioLink::WriteStep("tune", "RX;"));
    RadioLink::WriteLastSteps();
    EXPECT_EQ(Port().TotalWritten(), afterFinal);
    EXPECT_EQ(HeardSince(written, received), "RX;" + kEot);
    for (const char* user : {"tune", "terminal"}) RadioLink::SetLastStep(user, "");
    // The next test gets a port of its own.
    RadioLink::Shutdown();
}

// Steps the end of the run could not write go with the link, but the final steps after it (a stop
// signal during the rest of the end) do not take them for written: they tell why they did not go
// out. A link made afresh owes nothing.
TEST_F(RadioLinkTest, StepsTheEndCouldNotWriteAreNotToldWritten) {
    RadioLink::SetLastStep("tune", "RX;");
    Port().Close();
    RadioLink::Shutdown();
    std::string why;
    EXPECT_FALSE(
        RadioLink::WriteFinalSteps(std::chrono::steady_clock::now() + std::chrono::seconds(2), &why));
    EXPECT_EQ(why, "Port not open");
    RadioLink::Port();
    EXPECT_TRUE(RadioLink::WriteFinalSteps(std::chrono::steady_clock::now() + std::chrono::seconds(2), &why));
    // The next test gets a port of its own.
    RadioLink::Shutdown();
}

// Another thread waiting inside a drain that never ends (a line that takes the bytes but never
// reports them sent) does not keep the final steps from going out: the radio hears them, and
// they give up waiting for their own drain at their deadline, while the other thread still waits.
TEST_F(RadioLinkTest, TheFinalStepsGoOutPastADrainThatNeverEnds) {
    RadioLink::SetLastStep("tune", "RX;");
    const uint64_t written = Port().TotalWritten();
    const uint64_t received = sim.TotalReceived();
    std::atomic<bool> waiterDone{false};
    std::thread waiter;
    {
        testsupport::NoDrain noDrain;
        waiter = std::thread([&waiterDone] {
            (void)Port().XmitWait(std::chrono::steady_clock::now() + std::chrono::seconds(60));
            waiterDone = true;
        });
        ASSERT_TRUE(testsupport::NoDrain::WaitUntilWaiting(1));
        std::string why;
        EXPECT_FALSE(RadioLink::WriteFinalSteps(
            std::chrono::steady_clock::now() + std::chrono::milliseconds(500), &why));
        EXPECT_EQ(why, "The port had not sent them by the deadline");
        EXPECT_FALSE(waiterDone) << "the final steps waited for the other thread's drain";
        EXPECT_EQ(HeardSince(written, received), "RX;");
    }
    waiter.join();
    RadioLink::SetLastStep("tune", "");
    // The next test gets a port of its own.
    RadioLink::Shutdown();
}

}  // namespace
