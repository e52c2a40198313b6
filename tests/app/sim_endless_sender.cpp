// A device on the chosen port that never stops sending and never ends a reply with ";" (a GPS
// receiver's sentences on the wrong port, a radio at another setting), while the program sits on
// the Port tab, where nobody takes what comes, or the Command Tester tab, which shows all of it:
// what the program keeps of it stays within its bound however much comes, and once the radio
// answers again the user's Test Communications or command works.
#include <malloc.h>

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <string>

#include "Simulator.h"
#include "StartupTestSupport.h"
#include "app/DataRouting.h"
#include "platform/Serial.h"
#include "terminal/TerminalText.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using namespace startup_test;

namespace {

const std::string kSentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Bytes the program holds on its heap: every arena's blocks in use and the large blocks mapped
// on their own.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The longest paragraph of a text area, which the area lays out again whenever text is added.
int LongestParagraph(const platform::TextArea* area) {
    int longest = 0;
    for (QTextBlock b = area->Document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    return longest;
}

std::string MessageWindowText() {
    if (!MyMsgBoxWin::HasInstance() || MyMsgBoxWin::Instance()->IsClosed()) return {};
    return MyMsgBoxWin::Instance()->MyMsgBoxText->Text();
}

class EndlessSender : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(PrefsPath());
        setenv("Q7_SERIAL_PORTS", sim_.SlavePath().c_str(), 1);
        for (const auto& port : platform::ListSerialPorts())
            if (port.path == sim_.SlavePath()) simName_ = port.name;
        ASSERT_FALSE(simName_.empty());
        sim_.SetRevision('M', 452);
    }
    void TearDown() override {
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        unsetenv("Q7_SERIAL_PORTS");
        QFile::remove(PrefsPath());
    }

    // The device sends `megabytes` of sentences while the program's event loop runs; gives the
    // most the program kept at any moment, by `kept`.
    template <typename Kept>
    size_t Flood(int megabytes, Kept kept) {
        std::string piece;
        while (piece.size() < 64 * 1024) piece += kSentence;
        size_t most = 0;
        for (size_t sent = 0; sent < size_t(megabytes) * 1024 * 1024; sent += piece.size()) {
            sim_.Send(piece);
            // The line takes it as fast as the program reads it.
            while (!sim_.WaitUntilSent(0)) {
                platform::DoEvents(0);
                most = std::max(most, kept());
            }
            sim_.ClearLogs();  // the radio's record of the line would hold all of it
        }
        for (int i = 0; i < 20; ++i) {
            platform::DoEvents(1);
            most = std::max(most, kept());
        }
        return most;
    }

    // Test Communications, with the program's clock standing while the radio answers, so a busy
    // machine's slowness in running the radio never makes a reply late.
    static void TestCommunications(Window1* w, q7sim::Simulator& sim) {
        sim.SetProgramClockStandsWhileAnswering(true);
        w->Serial1.Written = [&sim](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
        w->TestCommsButton->Push();
        w->Serial1.Written = nullptr;
        sim.SetProgramClockStandsWhileAnswering(false);
    }

    q7sim::Simulator sim_;
    std::string simName_;
};

// On the Port tab the bytes wait in the port, nobody asking for them: the port keeps the newest.
TEST_F(EndlessSender, OnThePortTabThePortKeepsItsNewestBytesAndTheRadioIsFoundAgain) {
    WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n0\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Serial1.IsOpen());
    const size_t most = Flood(1, [w] { return w->Serial1.BytesAvailable(); });
    EXPECT_LE(most, platform::Serial::kReceiveLimit);
    // The newest bytes are those kept: a reply that comes now is there whole, at the end.
    sim_.Send("RVM04.52;");
    for (int i = 0; i < 200 && !EndsWith(w->Serial1.LookAhead(), "RVM04.52;"); ++i) platform::DoEvents(5);
    EXPECT_TRUE(EndsWith(w->Serial1.LookAhead(), "RVM04.52;"));
    EXPECT_LE(w->Serial1.BytesAvailable(), platform::Serial::kReceiveLimit);
    TestCommunications(w, sim_);
    EXPECT_EQ(MessageWindowText(), "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
    EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
}

// On the Command Tester tab everything is shown: the reply area keeps its newest text, and a
// command typed then gets its reply shown after it.
TEST_F(EndlessSender, OnTheCommandTesterTabTheReplyAreaKeepsItsNewestTextAndACommandIsAnswered) {
    WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n4\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Globals::m_TabPanel, 4);
    const size_t most = Flood(1, [w] { return size_t(w->TesterTermField->Length()); });
    EXPECT_LE(most, size_t(DataRouting::kTesterRepliesKept + DataRouting::kTesterRepliesKept / 4));
    EXPECT_GE(size_t(w->TesterTermField->Length()), size_t(DataRouting::kTesterRepliesKept) / 2)
        << "the newest text is not kept";
    EXPECT_TRUE(EndsWith(w->TesterTermField->Text(), Window1::HighAsciiToHex(kSentence)));
    w->TesterField->SetText("RVM");
    w->TesterField_KeyDown(";", 0);
    for (int i = 0; i < 400 && !EndsWith(w->TesterTermField->Text(), "RVM04.52;"); ++i) platform::DoEvents(5);
    EXPECT_TRUE(EndsWith(w->TesterTermField->Text(), "\nRVM;RVM04.52;"));
}

// Whatever the device sends, the tab holds no more memory once its reply area is full, and no
// line the area lays out again with every reply grows long.
TEST_F(EndlessSender, OnTheCommandTesterTabTheProgramsMemoryStaysFlat) {
    WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n4\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Globals::m_TabPanel, 4);
    const auto area = [w] { return size_t(w->TesterTermField->Length()); };
    Flood(1, area);  // fills the area
    malloc_trim(0);
    const size_t full = HeapInUse();
    Flood(4, area);
    malloc_trim(0);
    const size_t after = HeapInUse();
    EXPECT_LT(after, full + 1024 * 1024) << "the heap grew from " << full << " to " << after << " bytes";
    EXPECT_LE(LongestParagraph(w->TesterTermField), TerminalText::kLongestLine);
}

}  // namespace
