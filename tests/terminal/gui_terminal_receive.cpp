// The receive area during a long reception, fed as the serial data event feeds the engine: the
// radio's text reaches it whole and in order, a line the radio never ends is kept in paragraphs
// of one line of the area each (so an append never lays out a long paragraph again), the echo
// and the received text keep their colours, and the area keeps only its newest lines.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "terminal/Terminal.h"
#include "terminal/TerminalTab.h"
#include "terminal/TerminalTestSupport.h"
#include "terminal/TerminalText.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace terminaltest {
namespace {

constexpr uint32_t kEcho = 0x009900;
constexpr uint32_t kBlack = 0x000000;

class ReceiveArea : public ::testing::Test {
protected:
    Window1* w = nullptr;

    void SetUp() override {
        w = testutil::MainWindow();
        w->TabPanel1->SetValue(Globals::kTabPort);
        w->Show();
        ResetTerminalState();
        Terminal::InitializeTerminal();  // the colours
        TerminalTab::Attach(*w);
        w->OutputText->SetText("");
        w->AutoscrollCB->SetValue(true);
    }
    void TearDown() override {
        w->TabPanel1->SetValue(Globals::kTabPort);
        w->OutputText->SetText("");
        w->AutoscrollCB->SetValue(true);
        Terminal::m_strInput.clear();
        testutil::DrainEvents();
    }

    // One serial data event's text, as the radio sends it by itself before firmware 3.89.
    static void Arrives(const std::string& text) {
        Terminal::m_strOutput = text;
        Terminal::Match();
    }

    QTextDocument* Area() const { return w->OutputText->Document(); }
    std::string LineText(int number) const { return Area()->findBlockByNumber(number).text().toStdString(); }
};

// Words of a reception that never ends its line, each one different.
std::string LongLine(size_t length) {
    std::string text;
    for (int i = 0; text.size() < length; ++i) text += "w" + std::to_string(i) + ' ';
    return text;
}

TEST_F(ReceiveArea, ALineTheRadioNeverEndsArrivesWholeInParagraphsOfOneLineEach) {
    struct Case {
        const char* name;
        bool shown;  // the area shown on its tab, so it wraps at its width
        size_t chunk;
    };
    const Case cases[] = {
        {"shown, a report's worth at a time", true, 99},
        {"shown, one character at a time", true, 1},
        {"shown, a whole burst at once", true, 5000},
        {"not shown", false, 99},
    };
    // Two long lines, the radio ending the first.
    const std::string text = LongLine(2500) + "\r" + LongLine(2500);
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->TabPanel1->SetValue(c.shown ? Globals::kTabTerminal : Globals::kTabPort);
        w->OutputText->SetText("");
        for (size_t at = 0; at < text.size(); at += c.chunk) Arrives(text.substr(at, c.chunk));
        // The area's text, and what the user copies of it, has the radio's line break only.
        EXPECT_EQ(w->OutputText->Text(), shown);
        w->OutputText->SelectAll();
        w->OutputText->Copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), shown);
        EXPECT_EQ(w->OutputText->SelText(), shown);
        EXPECT_GT(Area()->blockCount(), 5000 / TerminalText::kLongestLine);
        w->OutputText->LineCount();  // lays the whole area out
        for (QTextBlock b = Area()->begin(); b.isValid(); b = b.next()) {
            EXPECT_LE(b.length() - 1, TerminalText::kLongestLine) << b.blockNumber();
            if (c.shown) {
                EXPECT_EQ(b.layout()->lineCount(), 1) << b.blockNumber();
            }
        }
        for (int i = 0; i < w->OutputText->Length(); i += 613)
            EXPECT_EQ(TerminalText::ColourAt(w->OutputText, i), kBlack);
    }
}

TEST_F(ReceiveArea, TheEchoAndTheReceivedTextOfOnePassKeepTheirColours) {
    struct Case {
        std::string pending, arrived, shown;
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {"xy", "RYRYXY", "RYRYXY", {kBlack, kBlack, kBlack, kBlack, kEcho, kEcho}},
        {"ab", "QABZ", "QABZ", {kBlack, kEcho, kEcho, kBlack}},
        {"a b", "A\rB", "A\nB", {kEcho, kEcho, kEcho}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrived);
        w->OutputText->SetText("");
        Terminal::m_strInput = c.pending;
        Arrives(c.arrived);
        EXPECT_EQ(w->OutputText->Text(), c.shown);
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(TerminalText::ColourAt(w->OutputText, int(i)), c.colours[i]) << i;
        EXPECT_EQ(Terminal::m_strInput, "");
    }
}

// Bytes the program holds on its heap: every arena's blocks in use and the large blocks mapped
// on their own.
size_t HeapInUse() {
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// However long the reception, the area holds its newest lines, the end of what came, and no
// more memory once it is full; a view the user scrolled up stays on the text it showed while the
// oldest lines go.
TEST_F(ReceiveArea, TheAreaKeepsItsNewestLinesOnly) {
    constexpr int kKept = Terminal::kReceiveAreaLines;
    constexpr int kMost = kKept + kKept / 8;
    w->TabPanel1->SetValue(Globals::kTabTerminal);
    // The lines are made from their numbers: the test holds none of them.
    const auto line = [](size_t n) {
        return "line " + std::to_string(n) + " of a long reception, kept or dropped";
    };
    size_t sent = 0;
    int most = 0;
    const auto arrive = [&](int lines) {
        std::string chunk;
        for (int i = 0; i < lines; ++i) chunk += line(sent++) + "\r\n";
        Arrives(chunk);
        // The event loop's turn between two data events.
        platform::DoEvents(0);
        most = std::max(most, Area()->blockCount() - 1);  // the empty line after the last break
    };
    while (sent < size_t(2 * kKept)) arrive(7);
    const size_t full = HeapInUse();
    while (sent < size_t(6 * kKept)) arrive(7);
    const size_t after = HeapInUse();
    EXPECT_LT(after, full + 256 * 1024) << "the heap grew from " << full << " to " << after << " bytes";
    EXPECT_LE(most, kMost);
    const int lines = Area()->blockCount() - 1;
    EXPECT_GE(lines, kKept);
    std::string tail;
    for (size_t i = sent - size_t(lines); i < sent; ++i) tail += line(i) + "\n";
    EXPECT_EQ(w->OutputText->Text(), tail);

    w->AutoscrollCB->SetValue(false);
    w->OutputText->SetScrollPosition(lines - 50);
    const std::string seen = LineText(w->OutputText->ScrollPosition());
    const int before = Area()->blockCount();
    for (int i = 0; i < kKept && Area()->blockCount() >= before; ++i) arrive(1);
    ASSERT_LT(Area()->blockCount(), before);
    EXPECT_EQ(LineText(w->OutputText->ScrollPosition()), seen);
}

}  // namespace
}  // namespace terminaltest
