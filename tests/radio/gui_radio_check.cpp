// The main window's identification check, its "not a Q7" report and the communication test,
// driven through the window's own handlers against the simulated radio.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RadioTestSupport.h"
#include "app/AppReporter.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using radiotest::SimRadioTest;

namespace {

const std::string kVersion = Q7_VERSION;

class RadioCheck : public SimRadioTest {
protected:
    Window1* w = nullptr;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        ASSERT_NE(w->StatusField, nullptr);
        w->StatusField->SetText("");
        Globals::m_TxGainFolderPath = folder.path().toStdString() + "/";
        // The port menu shows the simulated radio's device under a name of our choosing.
        ASSERT_NE(w->SerialPortMenu, nullptr);
        Globals::mstartup = true;
        w->SerialPortMenu->DeleteAllRows();
        w->SerialPortMenu->AddRow("ttySim0");
        w->SerialPortMenu->SetListIndex(0);
        Globals::mstartup = false;
        for (platform::Label* label : Labels()) {
            ASSERT_NE(label, nullptr);
            label->SetText("??.??");
        }
        for (platform::PushButton* b : ToolButtons()) ASSERT_NE(b, nullptr);
        ASSERT_NE(w->TxGainSummaryButton, nullptr);
        ASSERT_NE(w->SendQ7Button, nullptr);
        ASSERT_NE(w->SendQ7AllButton, nullptr);
    }
    void TearDown() override {
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        for (int i = 0; i < 3; ++i) platform::DoEvents(0);
        SimRadioTest::TearDown();
    }

    std::vector<platform::Label*> Labels() const {
        return {w->MCUinstalledText, w->DSP1installedText, w->DSP2installedText, w->DVRinstalledText,
                w->FPFinstalledText};
    }
    // The eight radio tool buttons of the Configuration and Calibration tabs.
    std::vector<platform::PushButton*> ToolButtons() const {
        return {w->SaveConfigButton, w->RestoreConfigButton,  w->EditFiltersButton, w->CalibrateButton,
                w->EditBannerButton, w->EditCWMemoriesButton, w->SetTimeButton,     w->CalibrateRFButton};
    }
    void SetAllButtons(bool on) {
        for (platform::PushButton* b : ToolButtons()) b->SetEnabled(on);
        w->SendQ7Button->SetEnabled(on);
        w->SendQ7AllButton->SetEnabled(on);
        w->TxGainSummaryButton->SetEnabled(on);
    }
    std::string Log() const { return w->StatusField->Text(); }
    std::string MessageWindowText() const {
        return MyMsgBoxWin::HasInstance() ? MyMsgBoxWin::Instance()->MyMsgBoxText->Text() : "";
    }
    void ExpectIdleWindow() {
        for (platform::Label* label : Labels()) EXPECT_EQ(label->Text(), "--");
        EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv Revision " + kVersion);
        for (platform::PushButton* b : ToolButtons()) EXPECT_FALSE(b->Enabled()) << b->Name();
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(RadioCheck, MainFirmwareIdentifiesFromTheOptionReply) {
    struct Case {
        std::string options;
        bool q7;
    };
    const Case cases[] = {
        {"OM A--S-----D--;", true},
        {"OM A--S-----D-5;", false},
        {"OM A--S---", false},  // too short
        {"", false},
    };
    Globals::m_FirmwareStatus = "main";
    for (const Case& c : cases) {
        Globals::m_strOptionModules = c.options;
        Globals::m_isQ7 = !c.q7;
        sim.ClearLogs();
        EXPECT_EQ(w->isQ7(), c.q7) << c.options;
        EXPECT_EQ(Globals::m_isQ7, c.q7);
        EXPECT_EQ(Written(), "") << "no exchange in main firmware";
    }
}

TEST_F(RadioCheck, BootLoaderIdentifiesByQuery) {
    struct Case {
        std::string ident;  // the boot loader's reply to "I;"
        bool q7;
    };
    const Case cases[] = {
        {"Q7A;", true}, {"Q7B;", true}, {"I;", true}, {"q7b;", true}, {"Q5A;", false}, {"?;", false},
    };
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    Globals::m_FirmwareStatus = "BootLoader";
    for (const Case& c : cases) {
        sim.SetBootLoaderIdent(c.ident);
        sim.ClearLogs();
        EXPECT_EQ(w->isQ7(), c.q7) << c.ident;
        EXPECT_EQ(Globals::m_isQ7, c.q7);
        EXPECT_EQ(Commands(), std::vector<std::string>{"I;"});
    }
}

TEST_F(RadioCheck, StrayBytesBeforeTheIdentMakeItNoQ7) {
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    Globals::m_FirmwareStatus = "BootLoader";
    sim.SetBootLoaderIdent("xxQ7A;");
    EXPECT_FALSE(w->isQ7());
}

TEST_F(RadioCheck, NoIdentReplyIsNoQ7) {
    sim.SetPresent(false);
    Globals::m_FirmwareStatus = "Unknown";
    Globals::m_isQ7 = true;
    EXPECT_FALSE(w->isQ7());
    EXPECT_FALSE(Globals::m_isQ7);
}

TEST_F(RadioCheck, TraceWritesTheQueryAndTheReply) {
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    sim.SetBootLoaderVariant(q7sim::BootLoaderVariant::B);
    Globals::m_FirmwareStatus = "BootLoader";
    EXPECT_TRUE(w->isQ7());
    EXPECT_EQ(Log(), "");

    Globals::m_TraceMode = true;
    EXPECT_TRUE(w->isQ7());
    const std::string log = Log();
    EXPECT_NE(log.find("Send \"I;\""), std::string::npos) << log;
    EXPECT_NE(log.find("Response \"Q7B;\" "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(RadioCheck, DeviceNotQ7DisablesTheRadioTools) {
    SetAllButtons(true);
    radiotest::MsgBoxRecorder closer;
    w->DeviceNotQ7();
    ASSERT_EQ(closer.Count(), 1);
    EXPECT_EQ(closer.Texts()[0], "Connected device does not appear\n to be a Norvail Q7");
    EXPECT_NE(Log().find("Connected device does not appear to be a Norvail Q7"), std::string::npos);
    for (platform::Label* label : Labels()) EXPECT_EQ(label->Text(), "N/A");
    EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv Revision " + kVersion);
    for (platform::PushButton* b : ToolButtons()) EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_FALSE(w->SendQ7Button->Enabled());
    EXPECT_FALSE(w->SendQ7AllButton->Enabled());
    EXPECT_TRUE(w->TxGainSummaryButton->Enabled());  // not touched
}

TEST_F(RadioCheck, TestWithTheRadioSwitchedOff) {
    sim.SetPresent(false);
    SetAllButtons(true);
    w->TestCommsButton_Action();
    EXPECT_EQ(MessageWindowText(), "Q7 is not responding.");
    EXPECT_EQ(Log(), "");
    ExpectIdleWindow();
}

TEST_F(RadioCheck, TestWithTheBootLoader) {
    sim.SetMode(q7sim::FirmwareMode::BootLoader);
    SetAllButtons(true);
    w->TestCommsButton_Action();
    const std::string text = "Q7 boot loader is ready for MCU firmware load. RS-232 38400 bps.";
    EXPECT_EQ(MessageWindowText(), text);
    EXPECT_NE(Log().find(text), std::string::npos);
    ExpectIdleWindow();
}

TEST_F(RadioCheck, TestInMainFirmware) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        radiotest::ResetRadioGlobals();
        Globals::m_Verbose = verbose;
        w->StatusField->SetText("");
        SetAllButtons(false);
        Port().SetBaud(38400);
        sim.SetSerialNumber(123);
        sim.SetRevision('M', 452);

        w->TestCommsButton_Action();
        EXPECT_EQ(MessageWindowText(), "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
        const bool logged = Log().find("Q7 MCU revision 04.52. RS-232 speed 38400 bps.") != std::string::npos;
        EXPECT_EQ(logged, verbose);
        EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
        EXPECT_EQ(w->DSP1installedText->Text(), "02.31");
        EXPECT_EQ(w->DVRinstalledText->Text(), "01.05");
        EXPECT_EQ(w->FPFinstalledText->Text(), "01.22");
        EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + kVersion + " - S/N 00123 on TTYSIM0 at 38400 bps");
        for (platform::PushButton* b : ToolButtons()) EXPECT_TRUE(b->Enabled()) << b->Name();
        EXPECT_FALSE(Globals::mstartup);
    }
}

// Logging programs rely on the radio's auto-information: testing the link of a radio below 3.83,
// which reads the serial number in hidden command mode, leaves it as the radio had it.
TEST_F(RadioCheck, TestBelow383LeavesAutoInformationAsItWas) {
    for (int autoInfo : {1, 2}) {
        SCOPED_TRACE(autoInfo);
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetRevision('M', 382);
        sim.SetSerialNumber(123);
        sim.SetAutoInfo(autoInfo);
        sim.SetQ7Mode(0);
        w->TestCommsButton_Action();
        EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + kVersion + " - S/N 00123 on TTYSIM0 at 38400 bps");
        Settle();
        EXPECT_EQ(sim.AutoInfo(), autoInfo);
        EXPECT_EQ(sim.Q7Mode(), 0);
        EXPECT_FALSE(sim.HiddenMode());
    }
}

TEST_F(RadioCheck, TransmitCalibrationGate) {
    struct Case {
        int revision;
        bool before, after;
    };
    // Below 2.45 the button keeps its state; from 2.45 it is enabled.
    const Case cases[] = {{244, false, false}, {244, true, true}, {245, false, true}};
    for (const Case& c : cases) {
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetRevision('M', c.revision);
        w->CalibrateButton->SetEnabled(c.before);
        w->TestCommsButton_Action();
        EXPECT_EQ(w->CalibrateButton->Enabled(), c.after) << c.revision << " " << c.before;
        EXPECT_TRUE(w->SaveConfigButton->Enabled());
    }
    // Any failed test disables it.
    sim.SetPresent(false);
    w->TestCommsButton_Action();
    EXPECT_FALSE(w->CalibrateButton->Enabled());
}

TEST_F(RadioCheck, AnotherModelEndsTheTest) {
    sim.SetIsQ7(false);
    SetAllButtons(true);
    radiotest::MsgBoxRecorder closer;
    w->TestCommsButton_Action();
    ASSERT_EQ(closer.Count(), 1);
    for (platform::Label* label : Labels()) EXPECT_EQ(label->Text(), "N/A");
    for (platform::PushButton* b : ToolButtons()) EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(w->TxGainSummaryButton->Enabled());
    EXPECT_EQ(MessageWindowText(), "");  // no message of the test's own
}

TEST_F(RadioCheck, SummaryButtonFollowsTheFile) {
    Globals::m_SerialNumber = 1234;
    sim.SetPresent(false);
    w->TxGainSummaryButton->SetEnabled(true);
    w->TestCommsButton_Action();
    EXPECT_FALSE(w->TxGainSummaryButton->Enabled());

    // The serial number of the last radio read names the file, even with no radio answering.
    QFile file(folder.path() + "/Q7 Tx Gain SN 01234.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    w->TestCommsButton_Action();
    EXPECT_TRUE(w->TxGainSummaryButton->Enabled());
}

namespace {

// The port menu filled as "Refresh Port List" fills it, with the simulated radio and a device
// that can be unplugged (a link to the radio's line), and the test's endings by the port chosen
// on the Port tab.
class ChosenPortCheck : public RadioCheck {
protected:
    void SetUp() override {
        RadioCheck::SetUp();
        ASSERT_TRUE(adapter.Plug(sim));
        w->RefreshPortButton_Action();
        ASSERT_EQ(w->SerialPortMenu->ListIndex(), -1);
    }
    void TearDown() override {
        // The manual entry as the design has it.
        w->PortCheck->SetValue(false);
        w->PortField->SetText("/dev/ttyUSB0");
        RadioCheck::TearDown();
    }

    // The user's choice in the port menu; the port opens.
    void Choose(int row) {
        w->SerialPortMenu->SetListIndex(-1);
        w->SerialPortMenu->SetListIndex(row);
    }
    // The start-up's port opening with this name stored in the preferences.
    void StartWithStoredName(const std::string& name) {
        w->m_PortName = name;
        w->m_Port = -1;
        Globals::mstartup = true;
        w->OpenStoredPort();
        Globals::mstartup = false;
    }
    // The user's choice by the manual entry.
    void ChooseByName(const std::string& name) {
        w->PortCheck->SetValue(false);
        w->PortField->SetText(name);
        w->PortCheck->SetValue(true);
    }

    // Nothing known of a radio yet; the one on the line runs 4.52 with serial number 04321.
    void FreshRadio() {
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetRevision('M', 452);
        sim.SetSerialNumber(4321);
    }

    radiotest::UnpluggableAdapter adapter;
};

}  // namespace

TEST_F(ChosenPortCheck, EndingsByTheChosenPort) {
    const std::string read = "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.";
    const std::string noneChosen =
        "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port tab.";
    struct Case {
        std::string what;
        std::function<void()> arrange;
        std::function<std::string()> message;  // the test's box
        bool logged;                           // the box's text is also an ordinary line of the activity log
        bool openAfter;                        // the port is open on the radio after the test
        bool radioAsked;                       // the radio was probed
    };
    const Case cases[] = {
        {"the menu's port, closed since (it failed to open at start)",
         [this] {
             Choose(adapter.simRow);
             Port().Close();
         },
         [&] { return read; }, false, true, true},
        {"the manual entry's port, closed since",
         [this] {
             ChooseByName(sim.SlavePath());
             Port().Close();
         },
         [&] { return read; }, false, true, true},
        {"the menu's adapter, unplugged",
         [this] {
             Choose(adapter.adapterRow);
             Port().Close();
             ASSERT_TRUE(adapter.Unplug());
         },
         [this] { return "Unable to open serial port " + adapter.name + ": No such device"; }, true, false,
         false},
        {"a manual name of no device", [this] { ChooseByName("/dev/ttyQ7nosuch"); },
         [] { return std::string("Unable to open serial port /dev/ttyQ7nosuch: No such device"); }, true,
         false, false},
        {"nothing chosen in the menu since its refresh",
         [this] {
             Choose(adapter.simRow);
             Port().Close();
             w->RefreshPortButton_Action();
         },
         [&] { return noneChosen; }, false, false, false},
        {"the port left by clearing the manual entry",
         [this] {
             Choose(adapter.simRow);
             ChooseByName(sim.SlavePath());
             w->PortCheck->SetValue(false);
         },
         [&] { return noneChosen; }, false, false, false},
        {"the menu's port, open and silent",
         [this] {
             Choose(adapter.simRow);
             sim.SetPresent(false);
         },
         [] { return std::string("Q7 is not responding."); }, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        radiotest::ResetRadioGlobals();
        Port().SetBaud(38400);
        sim.SetPresent(true);
        sim.SetRevision('M', 452);
        {
            radiotest::MsgBoxRecorder menuBoxes;  // a choice that does not open says so itself
            c.arrange();
        }
        // A radio read before: a test that reaches no radio shows it as not read.
        AssumeMain();
        Globals::m_strMcuRevision = "04.52";
        SetAllButtons(true);
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        w->StatusField->SetText("");
        sim.ClearLogs();

        radiotest::MsgBoxRecorder plainBoxes;
        w->TestCommsButton_Action();

        const std::string message = c.message();
        EXPECT_EQ(MessageWindowText(), message);
        EXPECT_EQ(plainBoxes.Count(), 0);
        EXPECT_EQ(Log().find(message) != std::string::npos, c.logged) << Log();
        EXPECT_EQ(Port().IsOpen(), c.openAfter);
        if (c.openAfter) {
            EXPECT_EQ(Port().Path(), sim.SlavePath());
        }
        if (c.radioAsked)
            EXPECT_FALSE(Written().empty());
        else
            ExpectRadioUntouched();
        if (message == read) {
            EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
            for (platform::PushButton* b : ToolButtons()) EXPECT_TRUE(b->Enabled()) << b->Name();
        } else {
            EXPECT_TRUE(Globals::FirmwareStatusIs(Globals::FirmwareStatus::Unknown))
                << Globals::m_FirmwareStatus;
            EXPECT_EQ(Globals::m_dwBaudRate, 0);
            ExpectIdleWindow();
        }
    }
}

// "Refresh Port List" with the port open, however it was opened: the refresh says nothing and
// leaves the port open, the menu shows no row, and the test's title names the open port.
TEST_F(ChosenPortCheck, RefreshWithThePortOpenSaysNothingAndTheTitleNamesTheOpenPort) {
    const std::string simName = w->SerialPortMenu->List(adapter.simRow);
    struct Case {
        std::string what;
        std::function<void()> open;
        std::function<std::string()> path, name;  // of the open port
    };
    const Case cases[] = {
        {"the stored port, opened at start",
         [&] {
             Port().Close();
             StartWithStoredName(simName);
         },
         [this] { return sim.SlavePath(); }, [&] { return simName; }},
        {"the menu's port", [this] { Choose(adapter.simRow); }, [this] { return sim.SlavePath(); },
         [&] { return simName; }},
        // The menu shows the radio's row, the manual entry opened the adapter.
        {"the manual entry's port",
         [this] {
             Choose(adapter.simRow);
             ChooseByName(adapter.path);
         },
         [this] { return adapter.path; }, [this] { return adapter.name; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRadio();
        c.open();
        ASSERT_TRUE(Port().IsOpen());
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        const std::string portName = w->m_PortName;
        const int64_t port = w->m_Port;

        radiotest::MsgBoxRecorder plainBoxes;
        w->RefreshPortButton_Action();
        EXPECT_EQ(radiotest::MessageWindowText(), "");
        EXPECT_EQ(plainBoxes.Count(), 0);
        EXPECT_TRUE(Port().IsOpen());
        EXPECT_EQ(Port().Path(), c.path());
        EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
        EXPECT_EQ(w->m_PortName, portName);
        EXPECT_EQ(w->m_Port, port);
        EXPECT_FALSE(Globals::mstartup);

        w->TestCommsButton_Action();
        EXPECT_EQ(MessageWindowText(), "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
        EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + kVersion + " - S/N 04321 on " +
                                  RadioText::upper(c.name()) + " at 38400 bps");
        EXPECT_EQ(Port().Path(), c.path());
        EXPECT_EQ(plainBoxes.Count(), 0);
    }
}

// Until the user chooses a port, the test looks the stored name up again: an adapter plugged in
// after start is opened; one still missing is named as not connected.
TEST_F(ChosenPortCheck, TheStoredPortIsLookedUpAgain) {
    const std::string read = "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.";
    struct Case {
        std::string what;
        std::function<std::string()> stored;  // the stored name
        std::function<void()> afterStart;
        std::function<std::string()> message;
        bool logged;
    };
    const Case cases[] = {
        {"still missing", [this] { return adapter.name; }, [] {},
         [this] {
             return "The serial port " + adapter.name +
                    " is not connected. Plug it in or choose another port in the menu.";
         },
         true},
        {"plugged in after start", [this] { return adapter.name; },
         [this] { ASSERT_TRUE(adapter.Plug(sim)); }, [&] { return read; }, false},
        {"plugged in after start, the list refreshed", [this] { return adapter.name; },
         [this] {
             ASSERT_TRUE(adapter.Plug(sim));
             w->RefreshPortButton_Action();
         },
         [&] { return read; }, false},
        // Found as start-up finds it, whatever the letter case.
        {"stored in capitals, plugged in after start", [this] { return RadioText::upper(adapter.name); },
         [this] { ASSERT_TRUE(adapter.Plug(sim)); }, [&] { return read; }, false},
        {"no stored name", [] { return std::string(); }, [this] { ASSERT_TRUE(adapter.Plug(sim)); },
         [] {
             return std::string(
                 "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port "
                 "tab.");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRadio();
        Port().Close();
        if (QFile::exists(QString::fromStdString(adapter.path))) {
            ASSERT_TRUE(adapter.Unplug());
        }
        radiotest::MsgBoxRecorder plainBoxes;
        StartWithStoredName(c.stored());
        ASSERT_FALSE(Port().IsOpen());
        ASSERT_EQ(w->m_Port, -1);
        c.afterStart();
        SetAllButtons(true);
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        w->StatusField->SetText("");
        sim.ClearLogs();

        w->TestCommsButton_Action();
        const std::string message = c.message();
        EXPECT_EQ(MessageWindowText(), message);
        EXPECT_EQ(Log().find(message) != std::string::npos, c.logged) << Log();
        EXPECT_EQ(plainBoxes.Count(), 0);
        // The menu and the stored name stay as they were: the stored port is still the user's.
        EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
        EXPECT_EQ(w->m_Port, -1);
        EXPECT_EQ(w->m_PortName, c.stored());
        if (message == read) {
            EXPECT_TRUE(Port().IsOpen());
            EXPECT_EQ(Port().Path(), adapter.path);
            EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + kVersion + " - S/N 04321 on " +
                                      RadioText::upper(adapter.name) + " at 38400 bps");
        } else {
            EXPECT_FALSE(Port().IsOpen());
            ExpectRadioUntouched();
            ExpectIdleWindow();
        }
    }
}

// After a radio answered on a port, every way that port changes, closes or goes away brings
// back the idle title, and it stays until a radio on the open port has answered; a refresh or a
// reopening that leaves the same device open keeps the title.
TEST_F(ChosenPortCheck, TheTitleNamesNoPortThatIsNoLongerOpen) {
    const std::string simName = w->SerialPortMenu->List(adapter.simRow);
    // A second radio whose line can go away (its pseudo-terminal closed, as an adapter pulled
    // out), listed beside the others.
    std::unique_ptr<q7sim::Simulator> far;
    int farRow = -1;
    std::string farName;
    // The program's clock follows the radio it talks to (see SimRadioTest).
    auto talkTo = [](q7sim::Simulator& radio) {
        radio.SetProgramClockStandsWhileAnswering(true);
        Port().Written = [&radio](const std::string& bytes) { radio.ProgramWrote(bytes.size()); };
    };
    auto plugFar = [&] {
        far = std::make_unique<q7sim::Simulator>();
        far->SetSerialNumber(4321);
        far->SetWithheldReplyHook([](bool held) {
            if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        });
        setenv("Q7_SERIAL_PORTS", (sim.SlavePath() + ":" + adapter.path + ":" + far->SlavePath()).c_str(), 1);
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].path == far->SlavePath()) {
                farRow = static_cast<int>(i);
                farName = ports[i].name;
            }
        ASSERT_GE(farRow, 0);
        w->RefreshPortButton_Action();
        talkTo(*far);
        Choose(farRow);
    };
    auto unplugFar = [&] {
        far.reset();
        talkTo(sim);
        setenv("Q7_SERIAL_PORTS", (sim.SlavePath() + ":" + adapter.path).c_str(), 1);
    };
    auto radioTitle = [](const std::string& name) {
        return "Norvail Q7 Zadovuv v" + kVersion + " - S/N 04321 on " + RadioText::upper(name) +
               " at 38400 bps";
    };
    const std::string idle = "Norvail Q7 Zadovuv Revision " + kVersion;

    struct Case {
        std::string what;
        std::function<void()> start;  // opens the port the radio answers on
        std::function<std::string()> startName;
        std::function<void()> change;
        bool ends;                              // the title goes back to the idle title
        std::function<std::string()> nextName;  // the port a test afterwards names; "" for none
    };
    const auto none = [] { return std::string(); };
    const Case cases[] = {
        {"another port chosen in the menu", [this] { Choose(adapter.simRow); }, [&] { return simName; },
         [this] { Choose(adapter.adapterRow); }, true, [this] { return adapter.name; }},
        {"the open port chosen again in the menu", [this] { Choose(adapter.simRow); },
         [&] { return simName; }, [this] { Choose(adapter.simRow); }, true, [&] { return simName; }},
        {"a port chosen in the menu that does not open", [this] { Choose(adapter.simRow); },
         [&] { return simName; },
         [this] {
             ASSERT_TRUE(adapter.Unplug());
             radiotest::MsgBoxRecorder boxes;
             Choose(adapter.adapterRow);
             EXPECT_EQ(boxes.Count(), 1);
             EXPECT_FALSE(Port().IsOpen());
         },
         true, none},
        {"another port by the manual entry", [this] { Choose(adapter.simRow); }, [&] { return simName; },
         [this] { ChooseByName(adapter.path); }, true, [this] { return adapter.name; }},
        {"the manual entry cleared", [this] { ChooseByName(sim.SlavePath()); }, [&] { return simName; },
         [this] {
             w->PortCheck->SetValue(false);
             EXPECT_FALSE(Port().IsOpen());
         },
         true, none},
        {"Refresh Port List with the port still there", [this] { Choose(adapter.adapterRow); },
         [this] { return adapter.name; }, [this] { w->RefreshPortButton_Action(); }, false,
         [this] { return adapter.name; }},
        {"Refresh Port List with the port's device removed", [this] { Choose(adapter.adapterRow); },
         [this] { return adapter.name; },
         [this] {
             ASSERT_TRUE(adapter.Unplug());
             w->RefreshPortButton_Action();
         },
         true, none},
        // As a load's speed change reopens the port.
        {"a reopening of the same device", [this] { Choose(adapter.adapterRow); },
         [this] { return adapter.name; }, [] { ASSERT_TRUE(Port().Reset()); }, false,
         [this] { return adapter.name; }},
        {"a reopening that fails, the device gone", [this] { Choose(adapter.adapterRow); },
         [this] { return adapter.name; },
         [this] {
             ASSERT_TRUE(adapter.Unplug());
             EXPECT_FALSE(Port().Reset());
             // Not closed by the reopening: the port's owner lets it go, from the event loop.
             EXPECT_TRUE(Port().IsOpen());
         },
         true, none},
        {"the radio's line goes away", plugFar, [&] { return farName; }, unplugFar, true, none},
        {"the radio's line goes away, then Refresh Port List at once", plugFar, [&] { return farName; },
         [&] {
             unplugFar();
             w->RefreshPortButton_Action();
             EXPECT_EQ(w->Title(), idle) << "told by the refresh itself";
         },
         true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshRadio();
        if (!QFile::exists(QString::fromStdString(adapter.path))) {
            ASSERT_TRUE(adapter.Plug(sim));
        }
        w->RefreshPortButton_Action();
        c.start();
        ASSERT_TRUE(Port().IsOpen());
        w->TestCommsButton_Action();
        ASSERT_EQ(w->Title(), radioTitle(c.startName()));

        c.change();
        if (c.ends) {
            // A device that goes away is heard through the event loop.
            for (int waited = 0; w->Title() != idle && waited < 5000; waited += 10) platform::DoEvents(10);
            EXPECT_EQ(w->Title(), idle);
            // A port whose device went away is held no longer.
            for (int waited = 0; Port().IsOpen() && Port().Gone() && waited < 5000; waited += 10)
                platform::DoEvents(10);
            EXPECT_FALSE(Port().IsOpen() && Port().Gone());
        } else {
            for (int i = 0; i < 5; ++i) platform::DoEvents(0);
            EXPECT_EQ(w->Title(), radioTitle(c.startName()));
        }
        if (!c.nextName().empty()) {
            w->TestCommsButton_Action();
            EXPECT_EQ(w->Title(), radioTitle(c.nextName()));
        }
        if (far) unplugFar();
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        w->PortCheck->SetValue(false);
        Port().Close();
        Port().Open(sim.SlavePath());
    }
    talkTo(sim);
}
