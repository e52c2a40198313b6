// "Send All Firmware To Q7" as a user runs it: the real main window's handler (the radio check,
// the folder check, the panadapter check, then MCU, FPF, DSP1 and DSP2) with the real loaders,
// against the simulated radio at the line rate in both directions, on a healthy radio without a
// panadapter (which takes the check's "=" and ";" for a command it does not know). Every part
// must arrive intact and the radio must report the new revisions.
#include <QFile>
#include <algorithm>

#include "LoaderTestSupport.h"
#include "app/App.h"
#include "app/AppReporter.h"
#include "platform/Timer.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/MessageWindow.h"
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
        // The user closes the new-firmware notice when it comes.
        closer.SetPeriod(20);
        closer.Action = [this] {
            if (MessageWindow::HasInstance() && MessageWindow::Instance()->IsModal()) {
                ++notices;
                MessageWindow::Instance()->CloseButton_Action();
            }
        };
        closer.SetMode(platform::Timer::ModeMultiple);
    }
    void TearDown() override {
        closer.SetMode(platform::Timer::ModeOff);
        AllFirmwareSimTest::TearDown();
    }

    platform::Timer closer;
    int notices = 0;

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
    // The MCU firmware went through the boot loader's download ("D"), after "LDM;" from the main
    // firmware unless the radio waited in its boot loader already.
    void ExpectAllLoaded(bool fromBootLoader = false) {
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
            if (c == "LDM;" || c == "D" || c == "LDF2;" || c == "LDD2;" || c == "LDA2;") loads.push_back(c);
        const std::vector<std::string> fromMain{"LDM;", "D", "LDF2;", "LDD2;", "LDA2;"};
        const std::vector<std::string> fromLoader{"D", "LDF2;", "LDD2;", "LDA2;"};
        EXPECT_EQ(loads, fromBootLoader ? fromLoader : fromMain);
    }

    // The loaders' waits for a radio that no longer answers pass at once on the program's clock.
    void SilenceEndsWaitsAtOnce() {
        sim.SetWithheldReplyHook([](bool held) {
            if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        });
    }

    std::string ProgressText() {
        return ProgressWin::HasInstance() ? ProgressWin::Instance()->ActivityLog->Text() : std::string();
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

// A radio waiting in its boot loader (its MCU firmware erased, or a load stopped halfway):
// "Send All New Firmware to Q7" is offered, and pressed it loads the MCU firmware through the boot
// loader, reads the radio it restarted into and sends the parts that are then newer.
TEST_F(SendAllFirmware, SendAllNewGivesARadioInItsBootLoaderItsFirmware) {
    OlderRadio();
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    w->GetRevButton_Action();  // "Check Revisions Now"
    ASSERT_NE(w->StatusField->Text().find("Q7 boot loader is waiting for MCU firmware load."),
              std::string::npos);
    ASSERT_TRUE(w->SendQ7AllButton->Enabled());
    boxesBefore = boxes.Texts().size();
    sim.ClearLogs();
    w->SendQ7AllButton->Push();
    ExpectAllLoaded(true);
    EXPECT_FALSE(w->SendQ7AllButton->Enabled());  // nothing newer is left
}

// The radio switched off as a send starts: it took the sensing and answers nothing after it, in
// its main firmware or in its boot loader. Both sends tell "Q7 is not responding." and show the
// revisions as not read, never that another device is connected; another model still is told so.
TEST_F(SendAllFirmware, ARadioSwitchedOffAsASendStartsIsNotResponding) {
    const std::string notQ7 = "Connected device does not appear to be a Norvail Q7";
    struct Case {
        const char* what;
        bool allNew;
        bool bootLoader;
        const char* offAt;  // the first command it does not take
        bool otherModel;
    } cases[] = {
        {"Send All Firmware, main firmware", false, false, "RVM", false},
        {"Send All New Firmware, main firmware", true, false, "RVM", false},
        {"Send All Firmware, boot loader", false, true, "I;", false},
        {"Send All New Firmware, boot loader", true, true, "I;", false},
        {"Send All Firmware, another model", false, false, "", true},
    };
    SilenceEndsWaitsAtOnce();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OlderRadio();
        sim.SetPresent(true);
        sim.SetIsQ7(!c.otherModel);
        w->CheckQ7Revisions();
        w->Checklocalfiles();
        if (c.otherModel) {
            w->SendQ7Button->SetEnabled(true);
        } else {
            w->CheckNewRevisions();
        }
        sim.SetMode(c.bootLoader ? q7sim::FirmwareMode::BootLoader : q7sim::FirmwareMode::Main);
        platform::PushButton* button = c.allNew ? w->SendQ7AllButton : w->SendQ7Button;
        ASSERT_TRUE(button->Enabled());
        sim.SwitchOffAtCommand(c.offAt);
        w->StatusField->SetText("");
        const size_t before = boxes.Texts().size();
        sim.ClearLogs();
        button->Push();

        const std::string log = w->StatusField->Text();
        const std::vector<std::string> told(boxes.Texts().begin() + std::ptrdiff_t(before),
                                            boxes.Texts().end());
        const bool toldNotQ7 = log.find(notQ7) != std::string::npos;
        EXPECT_EQ(toldNotQ7, c.otherModel) << log;
        EXPECT_EQ(
            std::count(told.begin(), told.end(), "Connected device does not appear\n to be a Norvail Q7"),
            c.otherModel ? 1 : 0);
        EXPECT_EQ(log.find("Q7 is not responding.") != std::string::npos, !c.otherModel) << log;
        EXPECT_EQ(w->MCUinstalledText->Text(), c.otherModel ? "N/A" : "--");
        EXPECT_TRUE(w->TabPanel1->Enabled());
        EXPECT_FALSE(RadioLink::Busy());
        for (const std::string& cmd : sim.Commands()) EXPECT_NE(cmd, "D") << "nothing is loaded";
        if (!c.otherModel && !c.allNew) {
            // Send All Firmware goes on to the MCU load, which finds no boot loader.
            EXPECT_NE(std::find(told.begin(), told.end(), "Q7 failed to enter MCU firmware load mode"),
                      told.end());
            EXPECT_TRUE(w->SendQ7Button->Enabled());
        }
        if (c.allNew) {
            EXPECT_TRUE(w->SendQ7AllButton->Enabled());
        }
        sim.SwitchOffAtCommand("");
    }
    sim.SetIsQ7(true);
    sim.SetPresent(true);
}

// A load that fails with the radio and its line gone (the radio switched off and its adapter
// pulled as the MCU load starts) leaves the port closed. With both back, "Check Revisions Now"
// opens the chosen port again, as Test Communications does, and reads the radio.
TEST_F(SendAllFirmware, CheckRevisionsNowFindsTheRadioAgainAfterALoadLostItsPort) {
    radiotest::UnpluggableAdapter adapter;
    ASSERT_TRUE(adapter.Plug(sim));
    w->RefreshPortButton_Action();
    w->SerialPortMenu->SetListIndex(-1);
    w->SerialPortMenu->SetListIndex(adapter.adapterRow);
    ASSERT_TRUE(Port().IsOpen());
    ASSERT_EQ(Port().Path(), adapter.path);
    SilenceEndsWaitsAtOnce();
    sim.SwitchOffAtCommand("LDM", [&] { adapter.Unplug(); });
    SendAll();
    ASSERT_FALSE(sim.Present());
    EXPECT_NE(w->StatusField->Text().find("MCU firmware load failed"), std::string::npos);
    EXPECT_FALSE(Port().IsOpen()) << "the load's end found the port gone";

    ASSERT_TRUE(adapter.Plug(sim));
    sim.SetPresent(true);
    w->StatusField->SetText("");
    w->GetRevButton_Action();
    const std::string log = w->StatusField->Text();
    EXPECT_TRUE(Port().IsOpen());
    EXPECT_EQ(Port().Path(), adapter.path);
    EXPECT_EQ(log.find("Q7 is not responding."), std::string::npos) << log;
    EXPECT_NE(log.find("Q7 MCU revision 04.52. RS-232 speed 38400 bps."), std::string::npos) << log;
    EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
    EXPECT_TRUE(w->SendQ7Button->Enabled());
    Port().Close();
}

// "Check Revisions Now" with a chosen port that cannot be opened, after a radio was read on it:
// the one thing told is why (as Test Communications tells it); no radio is probed on the closed
// port, so nothing says the Q7 is not responding, and the window shows no radio: the rows "--",
// the idle title, the radio tools and both send buttons disabled.
TEST_F(SendAllFirmware, CheckRevisionsNowOnAPortThatCannotBeOpenedTellsOnlyWhy) {
    radiotest::UnpluggableAdapter adapter;
    const std::string noneChosen =
        "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port tab.";
    struct Case {
        std::string what;
        std::function<void()> lose;  // the port, once the radio has been read on it
        std::function<std::string()> message;
        bool logged;
    };
    const Case cases[] = {
        {"the chosen adapter, unplugged", [&] { ASSERT_TRUE(adapter.Unplug()); },
         [&] { return "Unable to open serial port " + adapter.name + ": No such device"; }, true},
        {"nothing chosen since the menu's refresh", [&] { w->RefreshPortButton_Action(); },
         [&] { return noneChosen; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!adapter.path.empty()) adapter.Unplug();  // left by the case before
        ASSERT_TRUE(adapter.Plug(sim));
        w->RefreshPortButton_Action();
        w->SerialPortMenu->SetListIndex(-1);
        w->SerialPortMenu->SetListIndex(adapter.adapterRow);
        ASSERT_TRUE(Port().IsOpen());
        OlderRadio();
        w->GetRevButton_Action();
        ASSERT_EQ(w->MCUinstalledText->Text(), "04.52");
        ASSERT_TRUE(w->SaveConfigButton->Enabled());
        ASSERT_TRUE(w->SendQ7Button->Enabled());
        Port().Close();
        c.lose();
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        w->StatusField->SetText("");
        const int noticesBefore = notices;

        w->GetRevButton_Action();

        const std::string log = w->StatusField->Text();
        EXPECT_EQ(radiotest::MessageWindowText(), c.message());
        EXPECT_EQ(log.find(c.message()) != std::string::npos, c.logged) << log;
        EXPECT_EQ(log.find("Q7 is not responding."), std::string::npos) << log;
        EXPECT_FALSE(Port().IsOpen());
        EXPECT_TRUE(Globals::FirmwareStatusIs(Globals::FirmwareStatus::Unknown)) << Globals::m_FirmwareStatus;
        for (platform::Label* label : {w->MCUinstalledText, w->FPFinstalledText, w->DSP1installedText,
                                       w->DSP2installedText, w->DVRinstalledText})
            EXPECT_EQ(label->Text(), "--") << label->Name();
        EXPECT_EQ(w->Title(), Window1::IdleTitle());
        for (platform::PushButton* b :
             {w->SaveConfigButton, w->RestoreConfigButton, w->EditFiltersButton, w->CalibrateButton,
              w->EditBannerButton, w->EditCWMemoriesButton, w->SetTimeButton, w->CalibrateRFButton,
              w->SendQ7Button, w->SendQ7AllButton})
            EXPECT_FALSE(b->Enabled()) << b->Name();
        EXPECT_EQ(notices, noticesBefore);
        EXPECT_TRUE(w->GetRevButton->Enabled());
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
    }
}

// With no DSP2 file in the folder, both sends load the other parts and say, in the activity log
// and in the progress window, that DSP2 was not sent and why.
TEST_F(SendAllFirmware, APartWithoutAFileIsToldNotSent) {
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Globals::m_FolderPath + "haux0310.hex")));
    const std::string notSent = "DSP2 firmware not sent: no DSP2 file (haux*.hex) in the folder";
    Globals::m_TraceMode = true;  // the progress window stays open for the user to read
    for (const bool allNew : {true, false}) {
        SCOPED_TRACE(allNew ? "Send All New Firmware" : "Send All Firmware");
        OlderRadio();
        w->Checklocalfiles();
        w->TestCommsButton_Action();
        platform::PushButton* button = allNew ? w->SendQ7AllButton : w->SendQ7Button;
        ASSERT_TRUE(button->Enabled());
        w->StatusField->SetText("");
        sim.ClearLogs();
        button->Push();
        const std::string log = w->StatusField->Text();
        EXPECT_NE(log.find(notSent), std::string::npos) << log;
        EXPECT_NE(ProgressText().find(notSent), std::string::npos) << ProgressText();
        EXPECT_EQ(log.find("failed"), std::string::npos) << log;
        EXPECT_NE(log.rfind("Ready"), std::string::npos);
        std::vector<std::string> loads;
        for (const std::string& c : sim.Commands())
            if (c == "LDM;" || c == "LDF2;" || c == "LDD2;" || c == "LDA2;") loads.push_back(c);
        EXPECT_EQ(loads, (std::vector<std::string>{"LDM;", "LDF2;", "LDD2;"}));
        EXPECT_EQ(w->DSP1installedText->Text(), "03.10");
        EXPECT_EQ(w->DSP2installedText->Text(), "02.31");
        Report::ProgressClose();
    }
}

// Radio and folder on the same revisions but for the data tables, which the revision rows do not
// show: "Check Revisions Now" shows the new-firmware notice, names the newer tables in the activity
// log and offers "Send All New Firmware to Q7", which sends both DSPs again with the tables.
TEST_F(SendAllFirmware, NewerDataTablesAreNamedAndSent) {
    sim.SetRevision('M', 460);
    sim.SetRevision('F', 130);
    sim.SetRevision('D', 310);
    sim.SetRevision('A', 310);
    sim.SetDataTableRevision(0, 1, 37);
    sim.SetDataTableRevision(1, 1, 37);
    w->GetRevButton_Action();
    const std::string log = w->StatusField->Text();
    EXPECT_EQ(notices, 1);
    EXPECT_NE(log.find("New firmware is available for your Q7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The folder's DSP data tables 01.38 are newer than the Q7's 01.37\n"),
              std::string::npos)
        << log;
    // Every row the same on both sides.
    EXPECT_EQ(w->MCUinstalledText->Text(), w->MCUavailableText->Text());
    EXPECT_EQ(w->FPFinstalledText->Text(), w->FPFavailableText->Text());
    EXPECT_EQ(w->DSP1installedText->Text(), w->DSP1availableText->Text());
    EXPECT_EQ(w->DSP2installedText->Text(), w->DSP2availableText->Text());
    ASSERT_TRUE(w->SendQ7AllButton->Enabled());
    sim.ClearLogs();
    w->SendQ7AllButton->Push();
    std::vector<std::string> loads;
    for (const std::string& c : sim.Commands())
        if (c == "LDM;" || c == "LDF2;" || c == "LDD2;" || c == "LDA2;") loads.push_back(c);
    EXPECT_EQ(loads, (std::vector<std::string>{"LDD2;", "LDA2;"}));
    Bytes dsp1Data = dsp1, dsp2Data = dsp2;
    dsp1Data.insert(dsp1Data.end(), table.begin(), table.end());
    dsp2Data.insert(dsp2Data.end(), table.begin(), table.end());
    EXPECT_EQ(loaders.DspData('D'), dsp1Data);
    EXPECT_EQ(loaders.DspData('A'), dsp2Data);
    EXPECT_EQ(w->StatusField->Text().find("failed"), std::string::npos);
}

}  // namespace
