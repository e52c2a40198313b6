// The loaders end to end with the application's reporter: the real progress window (its log and
// bar), the main window's revision labels and the program's message boxes.
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "LoaderTestSupport.h"
#include "app/AppReporter.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

// Fixture for loads that run through the application's own reporter instead of a recording one.
// Each test puts a file in the folder, names it in RevisionedFilename, runs a loader against the
// simulated radio, then reads the result from the radio's memory, the window's log and bar, and
// the main window's labels.
class LoadersWithProgressWindow : public LoaderSimTest {
protected:
    radiotest::MsgBoxRecorder boxes;

    // The main window is made first because the reporter updates its labels. The reporter is
    // installed before ProgressOpen, so that this call already reaches the real progress window.
    void SetUp() override {
        radiotest::EnsureMainWindow();
        LoaderSimTest::SetUp();
        AppReporter::Install();
        Report::ProgressOpen("Loading Q7 Firmware");
    }
    // Undone in reverse: the progress window closes before the base fixture takes down what it set
    // up.
    void TearDown() override {
        Report::ProgressClose();
        LoaderSimTest::TearDown();
    }

    static std::string Log() { return ProgressWin::Instance()->ActivityLog->Text(); }
    static platform::ProgressBar* Bar() { return ProgressWin::Instance()->ProgressBar1; }
    static Window1* Main() { return Window1::Instance(); }
};

// At full speed: the 4 s restart into the boot loader and the 5.5 s restart after the load.
TEST_F(LoadersWithProgressWindow, McuLoadAtFullSpeed) {
    // Scale 1.0 lets the loader's waits run their full length; the elapsed-time check below
    // depends on it.
    platform::SetTimeScale(1.0);
    const Bytes image = McuImage(40, 21);
    Write("hmcu0453.hex", McuHex(image));
    RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
    // The undotted revision, which the MCU tests that expect success set beside the dotted one
    // given to SetAvailable.
    FirmwareRevisions::hMcuRevision = "0453";
    FirmwareRevisions::SetAvailable(Report::FirmwarePart::MCU, "04.53");
    EXPECT_EQ(Main()->MCUavailableText->Text(), "04.53");
    loaders.SetRevisionAfterLoad('M', 453);

    // Starts at the older revision, so that "04.53" after the load can only come from an update
    // made during it.
    Main()->MCUinstalledText->SetText("04.52");
    const int64_t start = NowMs();
    // On failure the first message box is printed as the reason. The empty check comes first
    // because indexing an empty list is undefined.
    ASSERT_TRUE(MCULoader::Load()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
    // 4 s + 5.5 s = 9.5 s, hence 9500 ms. Only a lower bound is checked, so a slow machine cannot
    // fail the test.
    EXPECT_GE(NowMs() - start, 9500);  // both restarts were waited for
    EXPECT_EQ(loaders.McuImage(0x0800, 0x0800 + uint32_t(image.size())), McuExpected(image));
    EXPECT_EQ(Main()->MCUinstalledText->Text(), "04.53");
    const std::string log = Log();
    for (const char* line :
         {"Preparing Q7 for MCU firmware download", "Sending firmware file \"hmcu0453.hex\" to MCU",
          "Verifying MCU firmware load", "MCU firmware load is complete"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(Bar()->Maximum(), 0);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LoadersWithProgressWindow, FpfLoadAtFullSpeedWithTrace) {
    platform::SetTimeScale(1.0);
    Globals::m_TraceMode = true;
    // 30 records at 43 characters each give the 1290 expected as the bar's final value; changing
    // the count here means changing it there.
    const FpfFile file = MakeFpf(30, 5);
    Write("hfpf0123.hex", file.text);
    RevisionedFilename::m_fstrpath = RevisionedFilename::m_strpath = "hfpf0123.hex";
    FirmwareRevisions::SetAvailable(Report::FirmwarePart::FPF, "01.23");
    // Written 123, not 0123, which C++ would read as octal 83. The label shows it as "01.23".
    loaders.SetRevisionAfterLoad('F', 123);
    ASSERT_TRUE(FPFLoader::Load()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
    Globals::m_TraceMode = false;
    EXPECT_EQ(loaders.FpfImage(), file.expected);
    EXPECT_EQ(Main()->FPFinstalledText->Text(), "01.23");
    const std::string log = Log();
    // The closing quote makes this match the bare command alone. The final block is searched for
    // without one, since more characters follow its prefix.
    EXPECT_NE(log.find("Send \"LDF2;\""), std::string::npos);
    EXPECT_NE(log.find("Send \"LDF29"), std::string::npos);  // the final block, traced
    EXPECT_NE(log.find("Response \"A\" "), std::string::npos);
    EXPECT_NE(log.find("FPF firmware load is complete"), std::string::npos);
    // The bar ends at the characters of the records sent, the log shows its last line.
    EXPECT_EQ(Bar()->Value(), 30 * 43);
    // qobject_cast gives null if the log's widget is not a QTextEdit, so the assertion has to
    // stand before the scroll bar is used.
    auto* edit = qobject_cast<QTextEdit*>(ProgressWin::Instance()->ActivityLog->widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
}

TEST_F(LoadersWithProgressWindow, DspLoadShowsItsStepsAndTheLabel) {
    // The two images differ in length and pattern, so boot code and firmware that changed places
    // would not compare equal.
    const Bytes boot = hexfiles::Pattern(200, 1), firmware = hexfiles::Pattern(2000, 2);
    WriteBinary("tboot0101.bin", boot);
    Write("hdsp0240.hex", DataHex(firmware));
    RevisionedFilename::m_tstrpath = "tboot0101.bin";
    RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = "hdsp0240.hex";
    FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP1, "02.40");
    loaders.SetRevisionAfterLoad('D', 240);
    ASSERT_TRUE(DSPLoader::Load2()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
    EXPECT_EQ(loaders.DspBoot('D'), boot);
    EXPECT_EQ(loaders.DspData('D'), firmware);
    EXPECT_EQ(Main()->DSP1installedText->Text(), "02.40");
    const std::string log = Log();
    // Each line is searched for from the start of the log, so this proves that it is present, not
    // that the steps came in this order.
    for (const char* line :
         {"Verifying file \"hdsp0240.hex\"", "\"hdsp0240.hex\" verification succeeded",
          "Sending firmware file \"tboot0101.bin\" to DSP1", "Waiting for MCU reset to complete",
          "Verifying DSP1 firmware load", " verification succeeded ", "DSP1 firmware load is complete"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// However quickly the radio answers, the window gets its turn between two blocks once 100 ms have
// passed on the program's clock: its timers fire and the bar moves. Each block's write moves that
// clock on by 100 ms, so the test does not depend on how fast the machine is.
struct TurnCase {
    // Both the test's name suffix and the choice of loader: "FPF" and "DSP" are compared by text,
    // and any other name runs the MCU load.
    const char* name;
    std::function<bool(const std::string& write)> isBlock;
    bool barMovesEveryBlock;
};

// The base is a plain fixture, so WithParamInterface supplies GetParam().
class EventTurnsBetweenBlocks : public LoadersWithProgressWindow,
                                public ::testing::WithParamInterface<TurnCase> {
protected:
    struct AtBlock {
        int timerFires;
        int bar;
    };
    std::vector<AtBlock> blocks;
    int fires = 0;

    // Runs the load with a zero-interval timer counting its fires, noting the fires and the bar at
    // every block's write.
    bool Watch(const std::function<bool()>& load) {
        // A zero-interval Qt timer fires only when the event loop runs, so a growing count proves
        // that the window had a turn.
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++fires; });
        timer.start();
        // The port's own handler is set aside, not called, during the load, and put back before
        // the result is returned.
        auto before = Port().Written;
        Port().Written = [this](const std::string& bytes) {
            if (!GetParam().isBlock(bytes)) return;
            // The note is taken before the clock moves. With fires at 3 for one block, the added
            // 100 ms make a turn due, and the next block must find 4 or more.
            blocks.push_back({fires, Bar()->Value()});
            platform::AdvanceClockForTesting(100);
        };
        const bool ok = load();
        Port().Written = before;
        return ok;
    }
};

TEST_P(EventTurnsBetweenBlocks, TheWindowHasItsTurnEvery100ms) {
    const std::string name = GetParam().name;
    bool ok = false;
    if (name == "FPF") {
        Write("hfpf0123.hex", MakeFpf(24, 3).text);
        RevisionedFilename::m_fstrpath = RevisionedFilename::m_strpath = "hfpf0123.hex";
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::FPF, "01.23");
        loaders.SetRevisionAfterLoad('F', 123);
        ok = Watch([] { return FPFLoader::Load(); });
    } else if (name == "DSP") {
        WriteBinary("tboot0101.bin", hexfiles::Pattern(600, 1));
        Write("hdsp0240.hex", DataHex(hexfiles::Pattern(400, 2)));
        RevisionedFilename::m_tstrpath = "tboot0101.bin";
        RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = "hdsp0240.hex";
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP1, "02.40");
        loaders.SetRevisionAfterLoad('D', 240);
        ok = Watch([] { return DSPLoader::Load2(); });
    } else {
        Write("hmcu0453.hex", McuHex(McuImage(24, 4)));
        RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
        FirmwareRevisions::hMcuRevision = "0453";
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::MCU, "04.53");
        loaders.SetRevisionAfterLoad('M', 453);
        ok = Watch([] { return MCULoader::Load(); });
    }
    ASSERT_TRUE(ok) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
    // Without this minimum, an isBlock that matched nothing would leave the loop below with no
    // pairs to compare, and the test would pass. Twenty blocks give at least 19 comparisons.
    ASSERT_GE(blocks.size(), 20u);
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_GT(blocks[i].timerFires, blocks[i - 1].timerFires) << "no turn before block " << i;
        // Only the FPF case demands a moving bar; for DSP and MCU the timer count alone is judged.
        if (GetParam().barMovesEveryBlock) {
            EXPECT_GT(blocks[i].bar, blocks[i - 1].bar) << "the bar stood still before block " << i;
        }
    }
}

// The length limits keep short commands out: "LDF2;" has 5 characters and is not counted as a
// block. An MCU block is known by its length of exactly 68 bytes alone, so a change in block size
// must be followed here.
INSTANTIATE_TEST_SUITE_P(
    Loads, EventTurnsBetweenBlocks,
    ::testing::Values(
        TurnCase{"FPF", [](const std::string& w) { return w.rfind("LDF2", 0) == 0 && w.size() > 9; }, true},
        TurnCase{"DSP", [](const std::string& w) { return w.rfind("LDD2", 0) == 0 && w.size() > 10; }, false},
        TurnCase{"MCU", [](const std::string& w) { return w.size() == 68; }, false}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// A broken file: one message box naming it, nothing sent, the label back to the radio's revision.
TEST_F(LoadersWithProgressWindow, ABrokenFileGetsOneMessageBox) {
    std::string text = McuHex(McuImage(4, 9));
    // Overwrites positions 30, 75, 120 and so on with a character that is no hex digit. However
    // many places are damaged, a single message is expected.
    for (size_t at = 30; at < text.size(); at += 45) text[at] = '#';
    Write("hmcu0453.hex", text);
    RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
    Main()->MCUinstalledText->SetText("04.52");
    EXPECT_FALSE(MCULoader::Load());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // rfind with position 0 tests the beginning only, which leaves the reason after the colon free
    // to change.
    EXPECT_EQ(boxes.Texts()[0].rfind("The firmware file \"hmcu0453.hex\" is damaged at line 2: ", 0), 0u)
        << boxes.Texts()[0];
    EXPECT_NE(Log().find("\"hmcu0453.hex\" verification failed"), std::string::npos);
    EXPECT_EQ(Main()->MCUinstalledText->Text(), "04.52");
    ExpectRadioUntouched();
}

}  // namespace
