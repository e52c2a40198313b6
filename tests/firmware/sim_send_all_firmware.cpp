// "Send All Firmware To Q7" as a user runs it: the real main window's handler (the radio check,
// the folder check, the panadapter check, then MCU, FPF, DSP1 and DSP2) with the real loaders,
// against the simulated radio at the line rate in both directions, on a healthy radio without a
// panadapter (which takes the check's "=" and ";" for a command it does not know). Every part
// must arrive intact and the radio must report the new revisions.
#include "LoaderTestSupport.h"
#include "app/App.h"
#include "app/AppReporter.h"
#include "platform/Timer.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

class SendAllFirmware : public AllFirmwareSimTest {
protected:
    radiotest::MsgBoxRecorder boxes;
    size_t boxesBefore = 0;
    Window1* w = nullptr;

    SendAllFirmware() : AllFirmwareSimTest(21) {}

    void SetUp() override {
        radiotest::EnsureMainWindow();
        AllFirmwareSimTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        Globals::m_AdvancedMode = false;
        Globals::mstartup = false;
        w->SetAdvancedControls(false);
    }

    // One send, pressed as the user does once the radio and the folder have been read.
    void SendAll() {
        OlderRadio();
        w->CheckQ7Revisions();
        w->Checklocalfiles();
        ASSERT_TRUE(w->SendQ7Button->Enabled());
        ASSERT_EQ(w->SendQ7Button->Caption(), "Send All Firmware To Q7");
        boxesBefore = boxes.Texts().size();
        sim.ClearLogs();
        w->SendQ7Button->Push();
    }

    // Every part arrived intact, the radio reports the new revisions, nobody was told of a failure.
    void ExpectAllLoaded() {
        const std::string log = w->StatusField->Text();
        EXPECT_EQ(boxes.Texts().size(), boxesBefore) << boxes.Texts().back();
        EXPECT_EQ(log.find("failed"), std::string::npos)
            << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        EXPECT_EQ(loaders.McuImage(0x0800, 0x0800 + uint32_t(mcu.size())), McuExpected(mcu));
        EXPECT_TRUE(loaders.McuLoadEnded());
        EXPECT_EQ(loaders.FpfImage(), fpf.expected);
        EXPECT_TRUE(loaders.FpfLoadEnded());
        Bytes dsp1Data = dsp1, dsp2Data = dsp2;
        dsp1Data.insert(dsp1Data.end(), table.begin(), table.end());
        dsp2Data.insert(dsp2Data.end(), table.begin(), table.end());
        EXPECT_EQ(loaders.DspBoot('D'), boot);
        EXPECT_EQ(loaders.DspErase('D'), 7);
        EXPECT_EQ(loaders.DspData('D'), dsp1Data);
        EXPECT_TRUE(loaders.DspLoadClosed('D'));
        EXPECT_EQ(loaders.DspBoot('A'), boot);
        EXPECT_EQ(loaders.DspData('A'), dsp2Data);
        EXPECT_TRUE(loaders.DspLoadClosed('A'));
        EXPECT_EQ(w->MCUinstalledText->Text(), "04.60");
        EXPECT_EQ(w->FPFinstalledText->Text(), "01.30");
        EXPECT_EQ(w->DSP1installedText->Text(), "03.10");
        EXPECT_EQ(w->DSP2installedText->Text(), "03.10");
        EXPECT_EQ(sim.Mode(), q7sim::FirmwareMode::Main);
        EXPECT_TRUE(w->TabPanel1->Enabled());
        EXPECT_TRUE(w->SendQ7Button->Enabled());
        EXPECT_FALSE(RadioLink::Busy());
        // The parts in their order, each once.
        std::vector<std::string> loads;
        for (const std::string& c : sim.Commands())
            if (c == "LDM;" || c == "LDF2;" || c == "LDD2;" || c == "LDA2;") loads.push_back(c);
        EXPECT_EQ(loads, (std::vector<std::string>{"LDM;", "LDF2;", "LDD2;", "LDA2;"}));
    }
};

// The protocols' long fixed waits shortened; several sends in a row.
TEST_F(SendAllFirmware, AHealthyRadioTakesEveryPartEveryTime) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        SendAll();
        ExpectAllLoaded();
        if (HasFailure()) break;
    }
}

// Quitting while a send runs is refused with the busy notice, while a part loads and between two
// parts alike, and the send goes on to its end.
TEST_F(SendAllFirmware, QuittingIsRefusedUntilTheSendEnds) {
    App app;
    w->Show();
    bool triedWhileLoading = false, triedBetweenParts = false, quitting = false, closed = false;
    std::vector<std::string> notices;
    platform::Timer timer;
    timer.SetPeriod(5);
    timer.Action = [&] {
        if (!w->m_FirmwareSendRunning || !ProgressWin::HasInstance()) return;
        bool& tried = RadioLink::Busy() ? triedWhileLoading : triedBetweenParts;
        if (tried) return;
        tried = true;
        app.Quit();
        for (int i = 0; i < 3; ++i) platform::DoEvents(0);
        quitting = quitting || app.Quitting();
        closed = closed || w->IsClosed();
        notices.push_back(radiotest::MessageWindowText());
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
    };
    timer.SetMode(platform::Timer::ModeMultiple);
    SendAll();
    timer.SetMode(platform::Timer::ModeOff);
    EXPECT_TRUE(triedWhileLoading);
    EXPECT_TRUE(triedBetweenParts);
    EXPECT_FALSE(quitting);
    EXPECT_FALSE(closed);
    const std::string refused =
        "The Q7 is busy with an operation. Please wait until it has finished before quitting.";
    EXPECT_EQ(notices, (std::vector<std::string>{refused, refused}));
    ExpectAllLoaded();
}

// At full speed: every restart and erase takes its real time.
TEST_F(SendAllFirmware, AtFullSpeed) {
    platform::SetTimeScale(1.0);
    SendAll();
    ExpectAllLoaded();
}

}  // namespace
