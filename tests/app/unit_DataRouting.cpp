// Printable form of received bytes, and the cutting of transmit gain replies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/DataRouting.h"
#include "platform/Serial.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The rows pin both edges of the range that stays as it is: 0x20 and 0x7E pass, 0x1F and 0x7F are
// escaped. Hex digits are uppercase and unpadded, so a line feed before B and the single byte 0xAB
// give the same text, which therefore can't be turned back into bytes.
TEST(HighAsciiToHex, EscapesBytesOutsidePrintableAscii) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"FA00001900000;", "FA00001900000;"},
        {"\r\n", "\\xD\\xA"},
        {"\nB", "\\xAB"},  // escapes have no fixed width
        {"\xAB", "\\xAB"},
        {" ~", " ~"},
        {"\x1F\x7F", "\\x1F\\x7F"},
        {"\xC8", "\\xC8"},
        {std::string("\0", 1), "\\x0"},
        {"\xFF", "\\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Window1::HighAsciiToHex(c.in), c.out);
}

// A cut moves the first reply out of pending and leaves the rest there. A question mark counts as
// a reply only at the front: "?;" gives "?" and leaves ";", while "X?;" is cut whole at its
// semicolon.
TEST(CutReply, TakesAQuestionMarkAloneOrUpToTheFirstSemicolon) {
    struct Case {
        std::string pending;
        bool cut;
        std::string reply, rest;
    };
    const Case cases[] = {
        {"", false, "", ""},
        {"PC0", false, "", "PC0"},
        {"PC005;", true, "PC005;", ""},
        {"FA1;IF2;", true, "FA1;", "IF2;"},
        {"?;", true, "?", ";"},
        {";", true, ";", ""},
        {"X?;", true, "X?;", ""},
    };
    for (const Case& c : cases) {
        // CutReply changes pending in place, so each row works on a copy. The filler "old" shows
        // that a cut replaces what reply held.
        std::string pending = c.pending, reply = "old";
        EXPECT_EQ(DataRouting::CutReply(pending, reply), c.cut) << c.pending;
        EXPECT_EQ(pending, c.rest) << c.pending;
        // Without a cut the content of reply is left open, so a caller has to go by the return
        // value.
        if (c.cut) {
            EXPECT_EQ(reply, c.reply);
        }
    }
}

// A run in progress on a line that brings bytes without ever a ";": what waits for the rest of a
// reply keeps its newest bytes, and a reply that ends is still cut and handed on.
TEST(RouteTxGainReplies, AReplyThatNeverEndsKeepsItsNewestBytes) {
    std::string pending, current;
    std::vector<std::string> handed;
    std::string arriving;
    DataRouting::TxGainTarget t;
    // The exchange empties arriving as it is read, so a second read in the same call finds nothing
    // instead of the same bytes again.
    t.readAll = [&arriving] { return std::exchange(arriving, std::string()); };
    t.requestInProgress = [] { return true; };
    t.pending = &pending;
    t.current = &current;
    t.lastTraceMicros = [] { return 0.0; };
    t.appendTrace = [](const std::string&) {};
    t.action = [&] { handed.push_back(current); };
    // The passes bring 64 times 64 KiB, 4 MiB in all, and the limit has to hold after each one,
    // not just at the end.
    for (int i = 0; i < 64; ++i) {
        arriving = std::string(64 * 1024, 'x');
        DataRouting::RouteTxGainReplies(t);
        ASSERT_LE(pending.size(), platform::Serial::kReceiveLimit);
    }
    EXPECT_TRUE(handed.empty());
    arriving = "PC005;";
    DataRouting::RouteTxGainReplies(t);
    ASSERT_EQ(handed.size(), 1u);
    // The kept bytes and the new "PC005;" share one limit, so the oldest x's give way and the
    // terminator survives at the end.
    EXPECT_EQ(handed[0].size(), platform::Serial::kReceiveLimit);
    EXPECT_EQ(handed[0].substr(handed[0].size() - 6), "PC005;");
    EXPECT_EQ(pending, "");
}

// The value is rounded to one decimal, 1234.56 becoming 1234.6, and a whole part of zero is left
// out, so 0 prints as ".0".
TEST(FormatElapsedMs, OneDecimalWithoutLeadingZero) {
    EXPECT_EQ(DataRouting::FormatElapsedMs(0.5), ".5");
    EXPECT_EQ(DataRouting::FormatElapsedMs(12.34), "12.3");
    EXPECT_EQ(DataRouting::FormatElapsedMs(1234.56), "1234.6");
    EXPECT_EQ(DataRouting::FormatElapsedMs(0), ".0");
}

// A running wizard as the route sees it, recording what its step machine was handed.
struct FakeWizard {
    // The route asks for this through requestInProgress, so a test can end the run from inside the
    // action.
    bool inProgress = true;
    std::string pending, current;
    std::vector<std::string> arrivals;  // what each read returns, in turn
    std::vector<std::string> traced, handed;
    // Called after the reply is recorded, so the reply that ends a run still appears in handed.
    std::function<void()> onAction;

    // The target holds this and pointers to members, so the wizard must outlive it and stay in
    // place. Because pending lives in the wizard, an unfinished reply carries over to a target
    // made later.
    DataRouting::TxGainTarget Target() {
        DataRouting::TxGainTarget t;
        t.readAll = [this] {
            // An empty string stands for a line with no bytes waiting.
            if (arrivals.empty()) return std::string();
            std::string s = arrivals.front();
            arrivals.erase(arrivals.begin());
            return s;
        };
        t.requestInProgress = [this] { return inProgress; };
        t.pending = &pending;
        t.current = &current;
        t.lastTraceMicros = [] { return 0.0; };
        t.appendTrace = [this](const std::string& line) { traced.push_back(line); };
        t.action = [this] {
            // This copies current at the moment of the call, before the next cut overwrites it.
            handed.push_back(current);
            if (onAction) onAction();
        };
        return t;
    }
};

TEST(TxGainRoute, CutsRepliesDropsIFAndKeepsAnIncompleteOnePending) {
    FakeWizard w;
    w.arrivals = {"FA00001900000;IF00014070000;PC0"};
    DataRouting::RouteTxGainReplies(w.Target());
    EXPECT_EQ(w.handed, std::vector<std::string>{"FA00001900000;"});
    ASSERT_EQ(w.traced.size(), 2u);
    // rfind with position 0 is a prefix test; the elapsed time that follows varies from run to
    // run.
    EXPECT_EQ(w.traced[0].rfind("Response 'FA00001900000;' ", 0), 0u);
    EXPECT_EQ(w.traced[1].rfind("Response 'IF00014070000;' ", 0), 0u);
    EXPECT_EQ(w.traced[1].substr(w.traced[1].size() - 5), " msec");
    EXPECT_EQ(w.pending, "PC0");

    // The new bytes join the "PC0" still pending, and only then is there a semicolon to cut at.
    w.arrivals = {"05;"};
    DataRouting::RouteTxGainReplies(w.Target());
    EXPECT_EQ(w.handed.back(), "PC005;");
    EXPECT_EQ(w.pending, "");
}

TEST(TxGainRoute, AQuestionMarkAndItsSemicolonAreTwoReplies) {
    FakeWizard w;
    w.arrivals = {"?;"};
    DataRouting::RouteTxGainReplies(w.Target());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(w.handed, (std::vector<std::string>{"?", ";"}));
}

TEST(TxGainRoute, RepliesLeftWhenTheRunEndsStayPendingUntraced) {
    FakeWizard w;
    w.arrivals = {"FA1;FA2;FA3;"};
    // The run ends while "FA1;" is being handled, so the route has to ask again before it cuts
    // "FA2;".
    w.onAction = [&] { w.inProgress = false; };
    DataRouting::RouteTxGainReplies(w.Target());
    EXPECT_EQ(w.handed, std::vector<std::string>{"FA1;"});
    EXPECT_EQ(w.traced.size(), 1u);
    EXPECT_EQ(w.pending, "FA2;FA3;");
}

TEST(TxGainRoute, NothingIsReadWithoutARunInProgress) {
    FakeWizard w;
    w.inProgress = false;
    w.arrivals = {"FA1;"};
    DataRouting::RouteTxGainReplies(w.Target());
    // The arrival is still queued, which shows that the read function was not called.
    EXPECT_EQ(w.arrivals.size(), 1u);
    EXPECT_TRUE(w.handed.empty());
}

TEST(TxGainRoute, ATraceLineQuotesTheReplyInPrintableForm) {
    FakeWizard w;
    w.arrivals = {"PC\r005;"};
    DataRouting::RouteTxGainReplies(w.Target());
    ASSERT_EQ(w.traced.size(), 1u);
    EXPECT_EQ(w.traced[0].rfind("Response 'PC\\xD005;' ", 0), 0u);
}

}  // namespace
