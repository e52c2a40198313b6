// Start-up with the simulated radio as the stored port: the port opened by its name, "tt0;"
// sent, the stored tab shown, the port menu's choices, and incoming data routed by tab and
// state.
#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "Simulator.h"
#include "StartupTestSupport.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using namespace startup_test;

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class SimStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(PrefsPath());
        // A device that is listed but cannot be opened as a serial port.
        broken_ = dir_.filePath("broken").toStdString();
        std::ofstream(broken_) << "not a tty";
        setenv("Q7_SERIAL_PORTS", (sim_.SlavePath() + ":" + broken_).c_str(), 1);
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].path == sim_.SlavePath()) {
                simIndex_ = static_cast<int>(i);
                simName_ = ports[i].name;
            }
            if (ports[i].path == broken_) brokenIndex_ = static_cast<int>(i);
        }
        ASSERT_GE(simIndex_, 0);
        ASSERT_GE(brokenIndex_, 0);
    }
    void TearDown() override {
        if (!cwd_.isEmpty()) QDir::setCurrent(cwd_);
        unsetenv("Q7_SERIAL_PORTS");
        QFile::remove(PrefsPath());
    }

    // The radio's line listed as the only extra port, named "MoDeM" (a relative path, so the
    // name is the path itself); its index in the system's list.
    int ListAsModem() {
        cwd_ = QDir::currentPath();
        EXPECT_TRUE(QDir::setCurrent(dir_.path()));
        EXPECT_TRUE(QFile::link(QString::fromStdString(sim_.SlavePath()), "MoDeM"));
        setenv("Q7_SERIAL_PORTS", "MoDeM", 1);
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].name == "MoDeM") return static_cast<int>(i);
        return -1;
    }

    // The text of the program's message window, or "" when it is not open.
    static std::string MessageWindowText() {
        if (!MyMsgBoxWin::HasInstance() || MyMsgBoxWin::Instance()->IsClosed()) return {};
        return MyMsgBoxWin::Instance()->MyMsgBoxText->Text();
    }

    // Waits until the radio's bytes have reached the port's buffer.
    static bool WaitForBytes(Window1* w, size_t n) {
        for (int i = 0; i < 200; ++i) {
            if (w->Serial1.LookAhead().size() >= n) return true;
            platform::DoEvents(5);
        }
        return false;
    }
    // Waits until the tester's reply area ends with the text.
    static bool WaitForTester(Window1* w, const std::string& tail) {
        for (int i = 0; i < 200; ++i) {
            const std::string t = w->TesterTermField->Text();
            if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0)
                return true;
            platform::DoEvents(5);
        }
        return false;
    }

    QTemporaryDir dir_;
    QString cwd_;
    q7sim::Simulator sim_;
    std::string broken_;
    int simIndex_ = -1, brokenIndex_ = -1;
    std::string simName_;
};

TEST_F(SimStartupTest, TheStoredPortIsFoundByNameOpenedAndTheStoredTabShown) {
    // Letter case does not matter in the stored name.
    WriteAcceptedPrefs("PortName\n" + Upper(simName_) + "\nTab\n2\n");
    sim_.SetTextToTerminal(1);
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Serial1.IsOpen());
    EXPECT_EQ(w->Serial1.Path(), sim_.SlavePath());
    EXPECT_EQ(w->m_Port, simIndex_);
    EXPECT_EQ(w->SerialPortMenu->ListIndex(), simIndex_);
    EXPECT_EQ(w->SerialPortMenu->Text(), simName_);
    EXPECT_TRUE(sim_.WaitForCommand("tt0;", 2000));
    EXPECT_EQ(sim_.TextToTerminal(), 0);
    EXPECT_EQ(w->TabPanel1->Value(), 2);
    EXPECT_EQ(Globals::m_TabPanel, 2);
    EXPECT_TRUE(run.messages.empty());
}

// Merely starting the program leaves a radio below 3.83 at the auto-information it had, though
// its serial number is read in hidden command mode.
TEST_F(SimStartupTest, StartingBelow383LeavesTheRadiosAutoInformationAsItWas) {
    WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n2\n");
    sim_.SetRevision('M', 382);
    sim_.SetSerialNumber(321);
    sim_.SetAutoInfo(1);
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->Title().find("S/N 00321"), std::string::npos) << w->Title();
    const auto commands = sim_.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Q7H;"), commands.end());
    // Hidden command mode is left with the radio's own setting.
    EXPECT_TRUE(sim_.WaitForCommand("AI1;", 5000));
    EXPECT_EQ(sim_.AutoInfo(), 1);
    EXPECT_FALSE(sim_.HiddenMode());
}

TEST_F(SimStartupTest, AMissingStoredPortShowsThePortTabAndRoutesAsThePortTab) {
    WriteAcceptedPrefs("PortName\nttyNOSUCH\nTab\n4\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(w->m_Port, -1);
    EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
    EXPECT_EQ(w->TabPanel1->Value(), 0);
    EXPECT_EQ(Globals::m_TabPanel, 0);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(w->m_PortName, "ttyNOSUCH");  // kept until the user chooses a port
}

TEST_F(SimStartupTest, APortThatFailsToOpenIsReportedAndStartUpGoesOn) {
    WriteAcceptedPrefs("PortName\n" + platform::ListSerialPorts()[static_cast<size_t>(brokenIndex_)].name +
                       "\nTab\n3\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(run.messages, std::vector<std::string>{"Error opening serial port"});
    EXPECT_EQ(w->TabPanel1->Value(), 3);
}

TEST_F(SimStartupTest, PortMenuChoiceRefreshAndShutdownKeepTheChosenPort) {
    WriteAcceptedPrefs();
    {
        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->Serial1.IsOpen());

        w->SerialPortMenu->SetListIndex(brokenIndex_);
        EXPECT_FALSE(w->Serial1.IsOpen());
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0].rfind("Unable to open serial port ", 0), 0u);

        w->SerialPortMenu->SetListIndex(simIndex_);
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_EQ(w->Serial1.Path(), sim_.SlavePath());
        EXPECT_EQ(w->m_PortName, simName_);

        // Refreshing the list leaves the open port alone and selects nothing.
        w->RefreshPortButton->Push();
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
        EXPECT_EQ(w->m_PortName, simName_);
        EXPECT_FALSE(Globals::mstartup);

        w->SerialPortMenu->SetListIndex(simIndex_);
        w->TabPanel1->SetValue(5);
        w->Close();
        Settle();
        EXPECT_FALSE(w == nullptr);
    }
    const std::string file = ReadPrefsFile();
    EXPECT_NE(file.find("\nPortName\n" + simName_ + "\n"), std::string::npos);
    EXPECT_NE(file.find("\nPort\n" + std::to_string(simIndex_) + "\n"), std::string::npos);
    EXPECT_NE(file.find("\nTab\n5\n"), std::string::npos);

    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Serial1.IsOpen());
    EXPECT_EQ(w->TabPanel1->Value(), 5);
}

TEST_F(SimStartupTest, AStoredPortNamedModemIsSelectedButOnlyOpenedWhenChosen) {
    const int modemIndex = ListAsModem();
    ASSERT_GE(modemIndex, 0);

    WriteAcceptedPrefs("PortName\nmodem\nTab\n3\n");
    {
        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->Serial1.IsOpen());
        EXPECT_EQ(w->m_Port, modemIndex);
        EXPECT_EQ(w->SerialPortMenu->ListIndex(), modemIndex);
        EXPECT_EQ(w->TabPanel1->Value(), 3);  // found, so the stored tab is shown
        EXPECT_TRUE(run.messages.empty());

        // Chosen in the menu it opens like any other port.
        w->SerialPortMenu->SetListIndex(-1);
        w->SerialPortMenu->SetListIndex(modemIndex);
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_TRUE(run.messages.empty());
    }
}

TEST_F(SimStartupTest, TheManualPortEntryOpensANamedPortAndClosesWhenCleared) {
    WriteAcceptedPrefs();
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    w->PortField->SetText(sim_.SlavePath());
    w->PortCheck->SetValue(true);
    EXPECT_TRUE(w->Serial1.IsOpen());
    w->PortCheck->SetValue(false);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(w->m_Port, -1);  // the menu's choice is not touched
}

const char* const kNoPortChosen =
    "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port tab.";

// The program's first run with the simulated radio listed: the licence, then Test Communications
// before any port is chosen says where to choose one, and opens nothing.
TEST_F(SimStartupTest, TestCommunicationsBeforeAnyPortIsChosenSaysWhereToChooseOne) {
    ProgramRun run;
    Window1* w = run.Start(ProgramRun::Licence::Accept);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(run.licenceShown);
    ASSERT_EQ(w->SerialPortMenu->ListIndex(), -1);
    sim_.ClearLogs();
    w->TestCommsButton->Push();
    EXPECT_EQ(MessageWindowText(), kNoPortChosen);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(sim_.ReceivedBytes(), "");
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(w->MCUinstalledText->Text(), "--");
}

// A stored "modem" is selected but left closed at start-up, and the background checks leave it
// closed; the user's own checks of the radio, Test Communications and Check Revisions Now, open it
// and find the radio.
TEST_F(SimStartupTest, OnlyTheUsersChecksOpenAStoredModem) {
    const int modemIndex = ListAsModem();
    ASSERT_GE(modemIndex, 0);
    struct Press {
        const char* what;
        std::function<void(Window1*)> press;
        std::string told;  // in the message window
    };
    const Press presses[] = {
        {"Test Communications", [](Window1* w) { w->TestCommsButton->Push(); },
         "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps."},
        {"Check Revisions Now", [](Window1* w) { w->GetRevButton->Push(); }, ""},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        sim_.SetRevision('M', 452);
        WriteAcceptedPrefs("PortName\nmodem\nTab\n3\n");
        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->SerialPortMenu->ListIndex(), modemIndex);
        EXPECT_FALSE(w->Serial1.IsOpen());
        sim_.ClearLogs();
        w->CheckQ7Revisions();  // as the timer and the sends check the radio
        EXPECT_FALSE(w->Serial1.IsOpen());
        EXPECT_EQ(sim_.ReceivedBytes(), "");
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();

        // The program's clock stands while the radio answers, so a busy machine's slowness in
        // running the radio never makes a reply late.
        sim_.SetProgramClockStandsWhileAnswering(true);
        w->Serial1.Written = [this](const std::string& bytes) { sim_.ProgramWrote(bytes.size()); };
        p.press(w);
        w->Serial1.Written = nullptr;
        sim_.SetProgramClockStandsWhileAnswering(false);
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_EQ(w->Serial1.Path(), "MoDeM");
        EXPECT_EQ(MessageWindowText(), p.told);
        EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
        EXPECT_TRUE(run.messages.empty());
    }
}

// The user leaves the port by clearing the manual entry: the background checks and Test
// Communications all leave it closed, and the test says that no port is chosen.
TEST_F(SimStartupTest, APortLeftByTheManualEntryStaysClosed) {
    WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n0\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Serial1.IsOpen());
    w->PortField->SetText(sim_.SlavePath());
    w->PortCheck->SetValue(true);
    ASSERT_TRUE(w->Serial1.IsOpen());
    w->PortCheck->SetValue(false);
    ASSERT_FALSE(w->Serial1.IsOpen());
    sim_.ClearLogs();

    struct Check {
        const char* what;
        std::function<void()> run;
    };
    const Check checks[] = {
        {"Check Revisions Now", [w] { w->GetRevButton->Push(); }},
        {"the folder's Default", [w] { w->DefaultButton->Push(); }},
        {"the revision check of start-up, the timer and a firmware send", [w] { w->CheckQ7Revisions(); }},
        {"Test Communications", [w] { w->TestCommsButton->Push(); }},
    };
    for (const Check& c : checks) {
        c.run();
        EXPECT_FALSE(w->Serial1.IsOpen()) << c.what;
    }
    EXPECT_EQ(MessageWindowText(), kNoPortChosen);
    EXPECT_EQ(sim_.ReceivedBytes(), "");
    EXPECT_TRUE(run.messages.empty());
}

// The program's clock stands while the radio answers for the duration of `press`, so a busy
// machine's slowness in running the radio never makes a reply late.
void WithTheClockStandingWhileTheRadioAnswers(q7sim::Simulator& sim, Window1* w,
                                              const std::function<void()>& press) {
    sim.SetProgramClockStandsWhileAnswering(true);
    w->Serial1.Written = [&sim](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
    press();
    w->Serial1.Written = nullptr;
    sim.SetProgramClockStandsWhileAnswering(false);
}

// "Refresh Port List" with the stored port open says nothing and leaves it open with no row
// shown; a later check of the radio titles the window with the open port.
TEST_F(SimStartupTest, RefreshPortListWithThePortOpenSaysNothingAndTheTitleNamesThePort) {
    struct Press {
        const char* what;
        std::function<void(Window1*)> press;
    };
    const Press presses[] = {
        {"Test Communications", [](Window1* w) { w->TestCommsButton->Push(); }},
        {"Check Revisions Now", [](Window1* w) { w->GetRevButton->Push(); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        sim_.SetRevision('M', 452);
        sim_.SetSerialNumber(4321);
        WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n0\n");
        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->Serial1.IsOpen());
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();

        w->RefreshPortButton->Push();
        EXPECT_EQ(MessageWindowText(), "");
        EXPECT_TRUE(run.messages.empty());
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_EQ(w->Serial1.Path(), sim_.SlavePath());
        EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
        EXPECT_EQ(w->m_PortName, simName_);

        w->SetTitle("");
        WithTheClockStandingWhileTheRadioAnswers(sim_, w, [&] { p.press(w); });
        EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + std::string(Q7_VERSION) + " - S/N 04321 on " +
                                  Upper(simName_) + " at 38400 bps");
        EXPECT_TRUE(w->Serial1.IsOpen());
        EXPECT_TRUE(run.messages.empty());
    }
}

// The stored port's adapter is plugged in after start: the menu shows no row for it, and Test
// Communications says it is not connected until it is there, then opens it.
TEST_F(SimStartupTest, TestCommunicationsOpensAStoredPortPluggedInAfterStart) {
    const std::string later = dir_.filePath("ttyQ7later").toStdString();
    setenv("Q7_SERIAL_PORTS", (broken_ + ":" + later).c_str(), 1);
    // A device outside /dev is listed by its path.
    const std::string name = later;
    sim_.SetRevision('M', 452);
    sim_.SetSerialNumber(4321);
    WriteAcceptedPrefs("PortName\n" + name + "\nTab\n2\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
    EXPECT_EQ(w->TabPanel1->Value(), 0);
    EXPECT_TRUE(run.messages.empty());

    w->TestCommsButton->Push();
    const std::string notConnected =
        "The serial port " + name + " is not connected. Plug it in or choose another port in the menu.";
    EXPECT_EQ(MessageWindowText(), notConnected);
    EXPECT_NE(w->StatusField->Text().find(notConnected), std::string::npos);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(sim_.ReceivedBytes(), "");
    EXPECT_EQ(w->MCUinstalledText->Text(), "--");
    MyMsgBoxWin::Instance()->Close();

    ASSERT_TRUE(QFile::link(QString::fromStdString(sim_.SlavePath()), QString::fromStdString(later)));
    WithTheClockStandingWhileTheRadioAnswers(sim_, w, [&] { w->TestCommsButton->Push(); });
    EXPECT_TRUE(w->Serial1.IsOpen());
    EXPECT_EQ(w->Serial1.Path(), later);
    EXPECT_EQ(MessageWindowText(), "Q7 MCU revision 04.52. \nRS-232 speed 38400 bps.");
    EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
    EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv v" + std::string(Q7_VERSION) + " - S/N 04321 on " +
                              Upper(name) + " at 38400 bps");
    EXPECT_EQ(w->SerialPortMenu->ListIndex(), -1);
    EXPECT_EQ(w->m_PortName, name);
    EXPECT_TRUE(run.messages.empty());
}

// Incoming data by tab and state.
class RoutingTest : public SimStartupTest {
protected:
    void SetUp() override {
        SimStartupTest::SetUp();
        WriteAcceptedPrefs("PortName\n" + simName_ + "\nTab\n1\n");
        w_ = run_.Start();
        ASSERT_NE(w_, nullptr);
        ASSERT_TRUE(w_->Serial1.IsOpen());
        ASSERT_TRUE(sim_.WaitForCommand("tt0;", 2000));
        w_->Serial1.Flush();
    }
    void TearDown() override {
        Globals::m_TxCalActive = false;
        SimStartupTest::TearDown();
    }

    // Sends the bytes and raises the data event once they are in the port; true when the
    // handler left them all there.
    bool LeftInPort(const std::string& bytes) {
        w_->Serial1.Flush();
        sim_.Send(bytes);
        if (!WaitForBytes(w_, bytes.size())) return false;
        w_->Serial1_DataAvailable();
        platform::DoEvents(20);
        return w_->Serial1.LookAhead() == bytes;
    }

    ProgramRun run_;
    Window1* w_ = nullptr;
};

TEST_F(RoutingTest, TabsWithoutAReaderLeaveTheBytesForThePollingCode) {
    for (int tab : {0, 1, 2, 3}) {
        w_->TabPanel1->SetValue(tab);
        EXPECT_TRUE(LeftInPort("FA00014070000;")) << "tab " << tab;
    }
}

TEST_F(RoutingTest, TheTesterTabShowsRepliesInPrintableForm) {
    w_->TabPanel1->SetValue(4);
    ASSERT_EQ(Globals::m_TabPanel, 4);
    w_->Serial1.Flush();
    sim_.Send("FA00001900000;\r\n");
    // Raised by the port itself when the bytes arrive.
    EXPECT_TRUE(WaitForTester(w_, "FA00001900000;\\xD\\xA"));
    EXPECT_EQ(w_->Serial1.LookAhead(), "");
}

TEST_F(RoutingTest, TheTesterTabReadsNothingWhileTheMacroEditorIsOpenOrStartUpRuns) {
    w_->TabPanel1->SetValue(4);
    w_->mEditingMacros = true;
    EXPECT_TRUE(LeftInPort("MD3;"));
    w_->mEditingMacros = false;
    Globals::mstartup = true;
    EXPECT_TRUE(LeftInPort("MD3;"));
    Globals::mstartup = false;
    // Once free again, the next event takes everything waiting, older bytes included.
    w_->TesterTermField->SetText("");
    sim_.Send("MD2;");
    EXPECT_TRUE(WaitForTester(w_, "MD3;MD2;"));
}

TEST_F(RoutingTest, TheTerminalTabTakesTheBytesOutsideStartUp) {
    w_->TabPanel1->SetValue(5);
    ASSERT_EQ(Globals::m_TabPanel, 5);
    // Only the routing is looked at here: the terminal's own polls would put their answers in
    // the port whenever a slow machine lets a timer fire between two checks.
    for (platform::Timer* t : {&w_->TerminalTBtimer, &w_->TerminalTimer, &w_->TerminalKeyboardTimer})
        t->SetMode(platform::Timer::ModeOff);
    platform::DoEvents(20);
    w_->Serial1.Flush();
    for (double revision : {389.0, 388.0}) {
        Globals::m_dwMcuRevision = revision;
        EXPECT_FALSE(LeftInPort("TB0000;")) << revision;
        EXPECT_EQ(w_->Serial1.LookAhead(), "") << revision;
    }
    Globals::mstartup = true;
    EXPECT_TRUE(LeftInPort("TB0000;"));
    Globals::mstartup = false;
}

TEST_F(RoutingTest, ARunningTransmitGainCalibrationTakesTheReplies) {
    WizardWindow1* wizard = WizardWindow1::Instance();  // its opening asks the radio for its options
    ASSERT_TRUE(Globals::m_TxCalActive);
    w_->Serial1.Flush();
    EXPECT_TRUE(LeftInPort("PC005;"));  // the wizard is open between runs

    wizard->m_stateCurrent = 105;  // a step number without a step: the replies are only cut
    wizard->m_fRequestInProgress = true;
    wizard->m_strPendingResponses.clear();
    EXPECT_FALSE(LeftInPort("FA00001900000;PC0"));
    EXPECT_EQ(w_->Serial1.LookAhead(), "");
    EXPECT_EQ(wizard->m_strCurrentResponse, "FA00001900000;");
    EXPECT_EQ(wizard->m_strPendingResponses, "PC0");
    wizard->m_fRequestInProgress = false;
    wizard->Close();
    Settle();
}

// The wizard holds the radio from its opening to its closing: over the tester tab, the tester
// takes nothing while it is open, and its replies wait in the port; once it has closed the tester
// shows the radio's bytes again.
TEST_F(RoutingTest, TheTesterTabTakesNothingWhileTheWizardIsOpen) {
    w_->TabPanel1->SetValue(4);
    WizardWindow1* wizard = WizardWindow1::Instance();
    ASSERT_TRUE(Globals::m_TxCalActive);
    w_->TesterTermField->SetText("");
    EXPECT_TRUE(LeftInPort("PC005;"));
    EXPECT_EQ(w_->TesterTermField->Text(), "");
    wizard->Close();
    Settle();
    w_->Serial1.Flush();
    sim_.Send("PC005;");
    EXPECT_TRUE(WaitForTester(w_, "PC005;"));
}

}  // namespace
