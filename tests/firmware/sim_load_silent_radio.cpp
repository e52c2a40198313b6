// A load against a radio that falls silent in the middle of it: the load keeps the protocols'
// retries and waits (shortened by the test time scale), while the window keeps its turn: a timer
// of the window fires at least every second, the progress window says the program is waiting for
// the radio, another radio user and quitting are refused with the busy notice, and the load ends
// with the loader's own messages once the retries are spent.
#include <QTextEdit>

#include "LoaderTestSupport.h"
#include "app/App.h"
#include "app/AppReporter.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Timer.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

const std::string kQuitRefused =
    "The Q7 is busy with an operation. Please wait until it has finished before quitting.";
constexpr const char* kWaitingLine = "Waiting for the Q7 to answer";

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t at = t.rfind('\n');
    return at == std::string::npos ? t : t.substr(at + 1);
}

class SilentRadioLoad : public LoaderSimTest {
protected:
    radiotest::MsgBoxRecorder boxes;
    Window1* w = nullptr;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        LoaderSimTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        // The sync characters' answer waits (120 ticks each) shortened; the block waits are not.
        platform::SetTimeScale(0.02);
        CloseNotice();
    }
    void TearDown() override {
        CloseNotice();
        Report::ProgressClose();
        LoaderSimTest::TearDown();
    }
    static void CloseNotice() {
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        for (int i = 0; i < 5; ++i) platform::DoEvents(0);
    }
};

TEST_F(SilentRadioLoad, TheWindowKeepsItsTurnAndTheLoadEndsAfterItsRetries) {
    // The MCU, front-panel and DSP1 files.
    Write("hmcu0453.hex", McuHex(McuImage(12, 1)));
    Write("hfpf0123.hex", MakeFpf(20, 2).text);
    Write("tboot0102.hex", DataHex(hexfiles::Pattern(200, 3)));
    Write("hdsp0240.hex", DataHex(hexfiles::Pattern(800, 4)));
    RevisionedFilename::m_mstrPath = "hmcu0453.hex";
    FirmwareRevisions::hMcuRevision = "0453";
    RevisionedFilename::m_fstrpath = "hfpf0123.hex";
    RevisionedFilename::m_tstrpath = "tboot0102.hex";
    RevisionedFilename::m_dstrPath = "hdsp0240.hex";

    struct Case {
        const char* what;
        const char* file;
        int silentAfter;  // block frames the radio takes before it falls silent
        std::function<bool()> load;
        std::string syncTail;  // what the program sent last: the unanswered sync characters
        std::vector<std::string> statusLines;
        std::vector<std::string> boxTexts;
    } cases[] = {
        {"MCU",
         "hmcu0453.hex",
         4,
         [] { return MCULoader::Load(); },
         std::string(68, '\xAA'),
         {"MCU Block write failed at address: " + std::to_string(0x0800 + 4 * 64),
          "MCU programming failed. Verify file source and revision."},
         {"MCU programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then "
          "re-try "
          "the firmware load."}},
        {"FPF",
         "hfpf0123.hex",
         5,
         [] { return FPFLoader::Load(); },
         std::string(120, ';'),
         {"Send FPF firmware failed at load address " + std::to_string(0x40 + 5 * 16)},
         {"FPF programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then "
          "re-try "
          "the firmware load."}},
        // The failed block, then the closing block, each with its ten attempts' first resynchronisation.
        {"DSP1",
         "hdsp0240.hex",
         3,
         [] { return DSPLoader::Load2(); },
         std::string(120, ';') + "LDD20000;" + std::string(120, ';'),
         {},
         {}},
    };
    App app;
    w->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseNotice();
        sim.SetMode(q7sim::FirmwareMode::Main);
        sim.SetPresent(true);
        Globals::m_FirmwareStatus = "Main";
        loaders.ClearFaults();
        loaders.SilentAfterFrames(c.silentAfter);
        RevisionedFilename::m_strpath = c.file;
        w->StatusField->SetText("");
        const size_t boxesBefore = boxes.Texts().size();
        sim.ClearLogs();
        Report::ProgressOpen("Loading Q7 Firmware");

        int64_t lastTickUs = 0, longestGapUs = 0;
        int silentTicks = 0;
        std::string waitingLine, quitNotice, userNotice;
        bool quitting = false, closed = false, busyMeanwhile = true;
        platform::Timer timer;
        timer.SetPeriod(50);
        timer.Action = [&] {
            const int64_t now = platform::Microseconds();
            if (lastTickUs) longestGapUs = std::max(longestGapUs, now - lastTickUs);
            lastTickUs = now;
            if (sim.Present()) return;
            busyMeanwhile = busyMeanwhile && RadioLink::Busy();
            switch (++silentTicks) {
                case 30:  // the radio has been silent for a while: the program says it waits
                    waitingLine = LastLine(ProgressWin::Instance()->ActivityLog->Text());
                    app.Quit();
                    break;
                case 33:
                    quitting = app.Quitting();
                    closed = w->IsClosed();
                    quitNotice = radiotest::MessageWindowText();
                    CloseNotice();
                    w->GetRevButton_Action();  // another radio user
                    userNotice = radiotest::MessageWindowText();
                    break;
                default:
                    break;
            }
        };
        timer.SetMode(platform::Timer::ModeMultiple);
        const bool loaded = c.load();
        timer.SetMode(platform::Timer::ModeOff);

        EXPECT_FALSE(loaded);
        EXPECT_GE(silentTicks, 33) << "the timer's turns while the radio was silent";
        EXPECT_LT(longestGapUs, 1'000'000) << "the window's timer waited that long for its turn";
        EXPECT_EQ(waitingLine, kWaitingLine);
        EXPECT_TRUE(busyMeanwhile);
        EXPECT_FALSE(quitting);
        EXPECT_FALSE(closed);
        EXPECT_EQ(quitNotice, kQuitRefused);
        EXPECT_EQ(userNotice, RadioLink::kBusyMessage);
        // The protocol's retries were spent: the last the radio was sent are the sync characters
        // of the resynchronisation that got no answer.
        const std::string written = Written();
        ASSERT_GE(written.size(), c.syncTail.size());
        EXPECT_EQ(written.substr(written.size() - c.syncTail.size()), c.syncTail);
        const std::string log = w->StatusField->Text();
        for (const std::string& line : c.statusLines)
            EXPECT_NE(log.find(" " + line + "\n"), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(std::vector<std::string>(boxes.Texts().begin() + std::ptrdiff_t(boxesBefore),
                                           boxes.Texts().end()),
                  c.boxTexts);
        EXPECT_FALSE(RadioLink::Busy());
        Report::ProgressClose();
    }
}

}  // namespace
