// The terminal engine's text rules: the per-mode character filter, the CW prosigns, the bracket
// macros of memory texts, the parsing of the radio's text-buffer reports, and the idle time-out
// as typed.
#include <gtest/gtest.h>

#include <QLocale>
#include <ctime>

#include "platform/Serial.h"
#include "platform/Time.h"
#include "terminal/Terminal.h"

namespace {

class TerminalText : public ::testing::Test {
protected:
    int64_t mode = Terminal::CW;
    void SetUp() override {
        Terminal::Screen screen;
        screen.dataMode = &mode;
        Terminal::Attach(screen);
        Terminal::InitializeTerminal();
        Terminal::m_strInput.clear();
        Terminal::m_strOutput.clear();
        Terminal::m_TBdata.clear();
        Terminal::m_fTxOn = Terminal::m_fTxOff = false;
        Terminal::m_pollsAwaited.clear();
        Terminal::m_staleReports = 0;
    }
    void TearDown() override {
        Terminal::SetClockForTesting({});
        Terminal::Attach({});
    }
    // `count` polls written just now whose reports have not come yet.
    static void PollsAwaited(size_t count) {
        Terminal::m_pollsAwaited.assign(count, platform::Microseconds());
    }

    std::string Filter(int64_t m, const std::string& text) {
        mode = m;
        return Terminal::SubstituteCharacters(text);
    }
};

TEST_F(TerminalText, EachModeSendsItsOwnCharacters) {
    struct Case {
        std::string in, cw, rtty, psk;
    };
    const std::string del(1, char(127));
    const Case cases[] = {
        {"a;b", "a,b", "a,b", "a,b"},
        {"\r", " ", "\r\n", "\n"},
        {"\n", "", "\n", "\n"},
        {"%*@_", "%*@_", "", "%*@_"},
        {"#$&')!:", "!", "#$&')!:", "#$&')!:"},
        {"\"<>[]{}^\\`~|\t\b", "", "", "\"<>[]{}^\\`~|\t\b"},
        {std::string(1, '\0'), "", "", ""},
        {"\x07", "", "\x07", "\x07"},
        {"\x04", "", "", "\x04"},
        {"Hello World?", "Hello World?", "Hello World?", "Hello World?"},
        {"=+(", "=+(", "=+(", "=+("},
        {del, del, del, del},
        // A character above 127 takes the rule of its low seven bits: e acute (233) as "i".
        {"\xE9", "\xE9", "\xE9", "\xE9"},
        {"\xBB", ",", ",", ","},  // 187: low seven bits 59, the semicolon's rule
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Filter(Terminal::CW, c.in), c.cw);
        EXPECT_EQ(Filter(Terminal::RTTY, c.in), c.rtty);
        EXPECT_EQ(Filter(Terminal::PSK31, c.in), c.psk);
        EXPECT_EQ(Filter(7, c.in), c.psk);  // an unknown mode filters as PSK31
    }
}

TEST_F(TerminalText, ProsignsAreHeldByTheirTwoLetters) {
    EXPECT_EQ(Terminal::ReplaceProsigns("_+%=(*!"), "AAARASBTKNSKVE");
    EXPECT_EQ(Terminal::ReplaceProsigns("a=b"), "aBTb");
    EXPECT_EQ(Terminal::ReplaceProsigns("cq de k1abc @"), "cq de k1abc @");
}

TEST_F(TerminalText, BracketMacrosActOnTheirFirstOccurrenceInAnyCase) {
    struct Case {
        std::string in, out;
        bool txOn, txOff;
    };
    const Case cases[] = {
        {"[TXON]cq[crlf]de[TxOff]", "cq\rde", true, true}, {"a[CRLF]b[CRLF]", "a\rb[CRLF]", false, false},
        {"a[nl]b[NL]c", "a\rb[NL]c", false, false},        {"[txoff][txoff]", "[txoff]", false, true},
        {"no macros", "no macros", false, false},          {"[TXON", "[TXON", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Terminal::m_fTxOn = Terminal::m_fTxOff = false;
        EXPECT_EQ(Terminal::ReplaceBracketMacros(c.in), c.out);
        EXPECT_EQ(Terminal::m_fTxOn, c.txOn);
        EXPECT_EQ(Terminal::m_fTxOff, c.txOff);
    }
    // A text without "[TXOFF]" leaves an earlier request standing.
    Terminal::m_fTxOff = true;
    Terminal::ReplaceBracketMacros("plain");
    EXPECT_TRUE(Terminal::m_fTxOff);
}

TEST_F(TerminalText, TextBufferReports) {
    struct Case {
        const char* name;
        std::string pending, data, output, tail;
    };
    const Case cases[] = {
        {"received text, then the echo of what was pending", "xy", "TB004RYRY;", "RYRYXY", ""},
        {"the sent part of the pending text", "cq de", "TB300;", "CQ", ""},
        {"more waiting than pending", "ab", "TB500;", "", ""},
        {"nothing", "", "TB000;", "", ""},
        {"an incomplete report waits", "", "TB003AB", "", "TB003AB"},
        {"a decoded semicolon ends the text", "", "TB004A;BC;", "A", ""},
        {"a count larger than the text", "", "TB009AB;", "AB", ""},
        {"other replies are ignored", "", "?;AI0;tb002hi;", "hi", ""},
        {"an unreadable count is 0", "", "TBx0zABC;", "", ""},
        // Two reports in one event: the decoded text of both, the echo of the last only.
        {"two reports", "abc", "TB002HI;TB002YO;", "HIYOABC", ""},
        {"two reports, the last still sending", "abc", "TB002HI;TB100;", "HIAB", ""},
        {"the received text of a report still sending is not shown", "abc", "TB102HI;", "AB", ""},
        // A device that never ends a report: only its newest bytes wait.
        {"a report that never ends keeps its newest bytes", "", std::string(40000, 'x') + "TB0", "",
         std::string(platform::Serial::kReceiveLimit - 3, 'x') + "TB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal::m_strInput = c.pending;
        Terminal::m_strOutput.clear();
        Terminal::m_TBdata = c.data;
        Terminal::processTBdata();
        EXPECT_EQ(Terminal::m_strOutput, c.output);
        EXPECT_EQ(Terminal::m_TBdata, c.tail);
        EXPECT_EQ(Terminal::m_strInput, c.pending);  // only the matching takes from it
    }
}

// A poll written before a "KY" is answered with the buffer as it was before that text: its
// "nothing waiting" must not show the text as sent.
TEST_F(TerminalText, AReportPolledBeforeTheLastKyEchoesNothing) {
    Terminal::m_strInput = "ab";
    PollsAwaited(2);
    Terminal::m_staleReports = 1;
    Terminal::m_TBdata = "TB002HI;";
    Terminal::processTBdata();
    EXPECT_EQ(Terminal::m_strOutput, "HI");
    EXPECT_EQ(Terminal::m_staleReports, 0);
    EXPECT_EQ(Terminal::m_pollsAwaited.size(), 1u);
    Terminal::m_TBdata = "TB100;";
    Terminal::processTBdata();
    EXPECT_EQ(Terminal::m_strOutput, "A");
    EXPECT_EQ(Terminal::m_pollsAwaited.size(), 0u);
    // Both in one event: the decoded text of the first, the echo of the second.
    PollsAwaited(1);
    Terminal::m_staleReports = 1;
    Terminal::m_TBdata = "TB002HI;TB000;";
    Terminal::processTBdata();
    EXPECT_EQ(Terminal::m_strOutput, "HIAB");
}

// A poll whose report has not come within its wait is no longer awaited, so the reports that do
// come are taken for the polls they answer.
TEST_F(TerminalText, ALostReportIsForgottenOnceItsWaitIsOver) {
    struct Case {
        const char* name;
        int64_t lostAgoUs;  // the first poll, written this long ago, is still awaited
        size_t stale;       // polls written before the last "KY", the first of them first
        std::string output;
    };
    const int64_t wait = Terminal::ReportWaitUs();
    const Case cases[] = {
        {"lost before the KY: the second poll's report is fresh", wait + 1, 1, "AB"},
        {"lost after the KY", wait + 1, 0, "AB"},
        {"both before the KY", wait + 1, 2, ""},
        {"still within its wait: the report answers the first poll, from before the KY", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t now = platform::Microseconds();
        Terminal::m_pollsAwaited = {now - c.lostAgoUs, now};
        Terminal::m_staleReports = c.stale;
        Terminal::m_strInput = "ab";
        Terminal::m_TBdata = "TB000;";
        Terminal::processTBdata();
        EXPECT_EQ(Terminal::m_strOutput, c.output);
        EXPECT_EQ(Terminal::m_staleReports, 0u);
        EXPECT_EQ(Terminal::m_pollsAwaited.size(), c.lostAgoUs > wait ? 0u : 1u);
    }
}

TEST_F(TerminalText, AReportSplitOverTwoEventsShowsOnce) {
    Terminal::m_TBdata = "TB003AB";
    Terminal::processTBdata();
    EXPECT_EQ(Terminal::m_strOutput, "");
    Terminal::m_TBdata += "C;";
    Terminal::processTBdata();
    EXPECT_EQ(Terminal::m_strOutput, "ABC");
    EXPECT_EQ(Terminal::m_TBdata, "");
}

TEST_F(TerminalText, EchoMatchingTakesWhatTheRadioSent) {
    struct Case {
        const char* name;
        std::string pending, output, left;
    };
    const Case cases[] = {
        {"upper-case echo of lower-case text", "cq", "CQ", ""},
        {"a pending blank the radio left out", "a b", "AB", ""},
        {"whitespace the radio added", "x", "\r\n", "x"},
        {"a different character is received text", "ab", "Z", "ab"},
        {"whitespace of another kind", "\r\n", " \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal::m_strInput = c.pending;
        Terminal::m_strOutput = c.output;
        Terminal::Match();
        EXPECT_EQ(Terminal::m_strOutput, "");
        EXPECT_EQ(Terminal::m_strInput, c.left);
    }
}

TEST_F(TerminalText, IdleTimeoutAsTyped) {
    struct Case {
        std::string typed;
        bool taken;
        uint32_t value;
    };
    const Case cases[] = {
        {"3000", true, 3000},
        {"2500", true, 2500},
        {"1500.9", true, 1500},
        {"", true, 0},
        {"letters", true, 0},
        {"  42  ", true, 42},
        {"120ms", true, 120},
        {"0", true, 0},
        {"2147483647", true, 2147483647u},
        {"2147483648", false, 0},
        {"4294967297", false, 0},
        {"-1", false, 0},
        {"-0.5", true, 0},
        {"1e12", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        uint32_t value = 777;
        EXPECT_EQ(Terminal::ParseIdleTimeout(c.typed, value), c.taken);
        EXPECT_EQ(value, c.taken ? c.value : 777u);
    }
    EXPECT_TRUE(Terminal::IdleTimeoutInRange(0));
    EXPECT_TRUE(Terminal::IdleTimeoutInRange(2147483647));
    EXPECT_FALSE(Terminal::IdleTimeoutInRange(-1));
    EXPECT_FALSE(Terminal::IdleTimeoutInRange(2147483648LL));
}

TEST_F(TerminalText, ElapsedTimeSurvivesTheClockWrapping) {
    const uint32_t stamp = 4294967000u;  // 296 ms before the clock wraps past 2^32
    uint32_t now = 4294967295u;
    Terminal::SetClockForTesting([&] { return now; });
    EXPECT_EQ(Terminal::ElapsedTicks(stamp), 295u);
    now = 704;  // past the wrap
    EXPECT_EQ(Terminal::ElapsedTicks(stamp), 1000u);
    EXPECT_EQ(Terminal::ElapsedTicks(704), 0u);
}

// The terminal's clock counts from the computer's start, as the system's monotonic clock does,
// not from the program's.
TEST_F(TerminalText, TheMillisecondClockCountsFromTheComputersStart) {
    const auto sinceBootMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
    };
    const uint32_t before = sinceBootMs();
    const uint32_t ms = Terminal::Milliseconds();
    const uint32_t after = sinceBootMs();
    // Between the two readings, a millisecond either way for the rounding.
    EXPECT_LE(uint32_t(ms - (before - 1)), uint32_t(after - before) + 2)
        << ms << " not within " << before << " to " << after;
}

TEST_F(TerminalText, InitialisingLeavesTextInFlight) {
    Terminal::m_strInput = "ab";
    Terminal::m_cpInputUnsent = 4;
    Terminal::m_strOutput = "x";
    Terminal::m_fTransmitAllowed = true;
    Terminal::m_fDiagnosticSpew = true;
    Terminal::InitializeTerminal();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    EXPECT_FALSE(Terminal::m_fDiagnosticSpew);
    EXPECT_EQ(Terminal::m_strInput, "ab");
    EXPECT_EQ(Terminal::m_cpInputUnsent, 4);
    EXPECT_EQ(Terminal::m_strOutput, "x");
    EXPECT_EQ(Terminal::m_charFormatEcho, 0x009900u);
    EXPECT_EQ(Terminal::m_charFormatProtected, 0x7F7F7Fu);
    Terminal::m_cpInputUnsent = 0;
    Terminal::m_strOutput.clear();
}

}  // namespace
