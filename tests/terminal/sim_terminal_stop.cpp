// Every way of leaving the terminal while it transmits, in each mode (also after the mode button
// was changed on the air) and on both kinds of firmware: the last thing the program writes is the
// mode's stop sequence (in RTTY and PSK31 the end-of-transmission "KY" after the text), "TT0;"
// where the radio sends text by itself, and nothing after it; the radio, once it has sent what it
// holds, is not keyed. And every way a data transmission can end while the tab stays shown leaves
// the radio unkeyed, sending its text by itself exactly while the tab shows a running terminal,
// and the user told.
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "app/App.h"
#include "terminal/TerminalTestSupport.h"

namespace terminaltest {
namespace {

enum class Way { StopButton, TabChange, CloseWindow, Quit, IdleTimeout };

const char* Name(Way way) {
    switch (way) {
        case Way::StopButton:
            return "Stop pressed";
        case Way::TabChange:
            return "tab change";
        case Way::CloseWindow:
            return "window closed";
        case Way::Quit:
            return "quit";
        case Way::IdleTimeout:
            return "idle time-out";
    }
    return "";
}

std::string Shown(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == 4)
            out += "<EOT>";
        else if (c == 127)
            out += "<DEL>";
        else
            out += c;
    }
    return out;
}

enum class Ending {
    ModeButtonToCw,
    BegunInCw,
    RadioStopsAnswering,
    BackDuringTheStop,
    BackDuringAStopChosenInCode
};

const char* Name(Ending ending) {
    switch (ending) {
        case Ending::ModeButtonToCw:
            return "mode button changed to CW";
        case Ending::BegunInCw:
            return "begun in CW, mode button changed to this mode, idle time-out";
        case Ending::RadioStopsAnswering:
            return "the radio stops answering";
        case Ending::BackDuringTheStop:
            return "the tab shown again while the terminal stops";
        case Ending::BackDuringAStopChosenInCode:
            return "the tab shown again while a stop chosen in code runs";
    }
    return "";
}

// The commands the radio took since the last ClearLogs, without the running terminal's polls.
std::vector<std::string> WithoutPolls(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c != "TB;") out.push_back(Shown(c));
    return out;
}

class TerminalStop : public TerminalTest {
protected:
    // A data transmission in `mode` ends in the way given, while the Terminal tab stays shown.
    void End(int64_t mode, double revision, Ending ending) {
        if (ending == Ending::BegunInCw)
            StartTransmittingThenSwitch(Terminal::CW, mode, revision);
        else
            StartTransmitting(mode, revision);
        if (!transmitting_) return;  // a row of its own: earlier rows' failures do not end it
        const bool textToTerminal = revision < 389;
        std::vector<std::string> expected{Shown("KY " + kEot + ";")};

        switch (ending) {
            case Ending::ModeButtonToCw:
                ASSERT_TRUE(SendAndEcho());
                // The button only: the radio goes on in the mode the transmission began in.
                w->CWButton->SetValue(true);
                ASSERT_EQ(w->m_DataMode, Terminal::CW);
                sim.ClearLogs();
                Terminal::m_dwIdleTimeout = 2000;
                platform::AdvanceClockForTesting(2000);
                ASSERT_TRUE(WaitFor([] { return !Terminal::m_fTransmitAllowed; }));
                break;
            case Ending::BegunInCw:
                ASSERT_TRUE(SendAndEcho());
                sim.ClearLogs();
                Terminal::m_dwIdleTimeout = 2000;
                platform::AdvanceClockForTesting(2000);
                ASSERT_TRUE(WaitFor([] { return !Terminal::m_fTransmitAllowed; }));
                break;
            case Ending::RadioStopsAnswering:
                // It neither sends the text nor answers a poll; with a short idle time-out it is
                // given ten seconds.
                sim.AddFault(q7sim::Fault::NoReply("TB"));
                Terminal::m_dwIdleTimeout = 2000;
                platform::AdvanceClockForTesting(10000);
                ASSERT_TRUE(WaitFor([] { return !Terminal::m_fTransmitAllowed; }));
                EXPECT_EQ(w->DisplayStatus->Text(), "The radio stopped answering: transmit switched off");
                sim.ClearFaults();
                break;
            case Ending::BackDuringTheStop:
            case Ending::BackDuringAStopChosenInCode:
                // From 3.89 the stop waits for the report of a poll; it is kept back meanwhile.
                if (!textToTerminal) {
                    sim.AddFault(q7sim::Fault::Hold("TB", 1));
                    ASSERT_TRUE(WaitFor([&] { return sim.HoldsReplies(); }));
                }
                sim.ClearLogs();
                // The user clicks the Port tab, and the Terminal tab again while the stop lets
                // events run; the kept report comes after that click.
                QTimer::singleShot(0, [this] { ClickTab(Globals::kTabTerminal); });
                QTimer::singleShot(0, [this] { sim.ReleaseHeld(); });
                // The Port tab is clicked, or chosen by the program itself.
                if (ending == Ending::BackDuringTheStop)
                    ClickTab(Globals::kTabPort);
                else
                    Leave();
                ASSERT_TRUE(WaitFor([&] { return w->m_TerminalActive && Terminal::Running(); }));
                if (textToTerminal) {
                    for (const char* c : {"TT0;", "TT1;", "AI0;"}) expected.push_back(c);
                } else {
                    expected.push_back("AI0;");
                }
                EXPECT_TRUE(w->DisplayStatus->Visible());
                EXPECT_TRUE(w->InputText->Enabled());
                break;
        }
        platform::DoEvents(600);  // every timer of the terminal has had its turn
        EXPECT_EQ(WithoutPolls(Commands()), expected);
        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
        EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());

        // The tab shows a running terminal, and the radio is in the state that goes with it: the
        // terminal holds it and sends what is typed.
        EXPECT_EQ(Globals::m_TabPanel, Globals::kTabTerminal);
        EXPECT_EQ(w->TabPanel1->Value(), Globals::kTabTerminal);
        EXPECT_EQ(qobject_cast<QTabWidget*>(w->TabPanel1->widget())->currentIndex(), Globals::kTabTerminal);
        EXPECT_TRUE(Terminal::HoldsLink());
        EXPECT_EQ(sim.TextToTerminal(), textToTerminal ? 1 : 0);
        SetMode(mode);
        const size_t before = radio.KyTexts().size();
        TypeText("cd");
        w->TransmitButton->Push();
        ASSERT_TRUE(WaitForKy(before + 1));
        EXPECT_EQ(radio.LastKyText(), "cd");

        // Leaving ends it all.
        Leave();
        testutil::DrainEvents();
        Settle();
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());
        EXPECT_EQ(sim.TextToTerminal(), 0);
        EXPECT_FALSE(RadioLink::Busy());
    }

    // A click on a tab of the main window's tab panel.
    void ClickTab(int tab) {
        auto* tabs = qobject_cast<QTabWidget*>(w->TabPanel1->widget());
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(tab);
    }

    // Shows the Terminal tab on a freshly opened main window with transmit on and "ab" handed to
    // the radio, which has not sent it yet.
    void StartTransmitting(int64_t mode, double revision) {
        transmitting_ = false;
        w = testutil::MainWindow();
        if (!Port().IsOpen()) {
            ASSERT_TRUE(Port().Open(sim.SlavePath()));
        }
        AssumeMain(revision);
        sim.SetRevision('M', static_cast<int>(revision));
        ResetTerminalState();
        Terminal::m_dwIdleTimeout = 600000;
        w->InputText->SetText("");
        SetMode(mode);
        w->Show();
        Enter();
        ASSERT_TRUE(w->m_TerminalActive);
        const size_t before = radio.KyTexts().size();
        TypeText("ab");
        w->TransmitButton->Push();
        ASSERT_TRUE(WaitForKy(before + 1));
        ASSERT_EQ(radio.LastKyText(), "ab");
        Settle();
        sim.ClearLogs();
        transmitting_ = true;
    }

    // As StartTransmitting in `from`, and the radio sends "ab"; then the mode button is changed to
    // `to` and "cd" handed to the radio, which has not sent it yet. A radio told to send data text
    // sends it in that mode; one that sends RTTY or PSK31 goes on doing so after a change to CW.
    void StartTransmittingThenSwitch(int64_t from, int64_t to, double revision) {
        StartTransmitting(from, revision);
        if (!transmitting_) return;
        transmitting_ = false;
        ASSERT_TRUE(SendAndEcho());
        platform::RadioButton* button = to == Terminal::CW     ? w->CWButton
                                        : to == Terminal::RTTY ? w->RTTYButton
                                                               : w->PSKButton;
        button->SetValue(true);
        ASSERT_EQ(w->m_DataMode, to);
        if (to != Terminal::CW)
            radio.SetMode(to == Terminal::RTTY ? q7sim::SimTerminal::Mode::RTTY
                                               : q7sim::SimTerminal::Mode::PSK31);
        const size_t before = radio.KyTexts().size();
        TypeText("cd");
        // Below 3.89 each key goes out as it is typed.
        const auto sentSince = [&] {
            std::string text;
            const auto ky = radio.KyTexts();
            for (size_t i = before; i < ky.size(); ++i) text += ky[i];
            return text;
        };
        ASSERT_TRUE(WaitFor([&] { return sentSince() == "cd"; })) << sentSince();
        Settle();
        sim.ClearLogs();
        transmitting_ = true;
    }
    bool transmitting_ = false;
};

// Also after the mode button was changed in the middle of the transmission, with text after the
// change: data text has gone out either way, so it ends as a data transmission does.
TEST_F(TerminalStop, EveryWayOfLeavingEndsTheTransmission) {
    constexpr int64_t kNoSwitch = -1;
    struct Case {
        int64_t mode;
        double revision;
        Way way;
        int64_t switchTo;
    };
    const Way kWays[] = {Way::StopButton, Way::TabChange, Way::CloseWindow, Way::Quit, Way::IdleTimeout};
    std::vector<Case> cases;
    for (int64_t mode : {Terminal::CW, Terminal::RTTY, Terminal::PSK31})
        for (double revision : {452.0, 388.0})
            for (Way way : kWays)
                if (!(mode == Terminal::CW && way == Way::IdleTimeout))  // CW has no idle stop
                    cases.push_back({mode, revision, way, kNoSwitch});
    struct Switch {
        int64_t from, to;
        double revision;
    };
    for (const Switch& sw :
         {Switch{Terminal::CW, Terminal::RTTY, 452}, Switch{Terminal::CW, Terminal::PSK31, 388},
          Switch{Terminal::RTTY, Terminal::CW, 388}, Switch{Terminal::PSK31, Terminal::CW, 452}})
        for (Way way : kWays) cases.push_back({sw.from, sw.revision, way, sw.to});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) +
                     (c.switchTo == kNoSwitch ? std::string() : " then " + std::to_string(c.switchTo)) +
                     ", firmware " + std::to_string(int(c.revision)) + ", " + Name(c.way));
        if (c.switchTo == kNoSwitch)
            StartTransmitting(c.mode, c.revision);
        else
            StartTransmittingThenSwitch(c.mode, c.switchTo, c.revision);
        if (HasFatalFailure()) return;
        const bool dataMode = c.mode != Terminal::CW || c.switchTo != kNoSwitch;
        const bool textToTerminal = c.revision < 389;

        std::unique_ptr<App> app;
        switch (c.way) {
            case Way::StopButton:
                w->TransmitButton->Push();
                break;
            case Way::TabChange:
                Leave();
                break;
            case Way::CloseWindow:
                w->Close();
                break;
            case Way::Quit:
                app = std::make_unique<App>();
                app->Quit();
                break;
            case Way::IdleTimeout:
                ASSERT_TRUE(SendAndEcho());
                sim.ClearLogs();
                Terminal::m_dwIdleTimeout = 3000;
                platform::AdvanceClockForTesting(3001);
                ASSERT_TRUE(WaitFor([] { return !Terminal::m_fTransmitAllowed; }));
                break;
        }
        // Long enough for every timer of the terminal to have had its turn.
        platform::DoEvents(600);
        testutil::DrainEvents();

        std::vector<std::string> expected;
        // Stop and the idle stop leave the terminal running.
        const bool terminalStops = c.way != Way::IdleTimeout && c.way != Way::StopButton;
        if (dataMode) expected.push_back("KY " + kEot + ";");
        if (textToTerminal && terminalStops) expected.push_back("TT0;");
        const std::vector<std::string> commands = Commands();
        // Polls before the stop are the running terminal's; where the terminal goes on running,
        // its polls go on after it too (they send nothing).
        size_t first = 0;
        while (first < commands.size() && commands[first] == "TB;") ++first;
        std::vector<std::string> written;
        for (size_t i = first; i < commands.size(); ++i)
            if (terminalStops || commands[i] != "TB;") written.push_back(Shown(commands[i]));
        for (auto& e : expected) e = Shown(e);
        EXPECT_EQ(written, expected);

        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());
        if (c.way == Way::IdleTimeout || c.way == Way::TabChange || c.way == Way::StopButton) {
            EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
        }
        if (c.way == Way::CloseWindow || c.way == Way::Quit) {
            EXPECT_FALSE(Window1::HasInstance());  // the close went on
        }
        if (terminalStops) {
            EXPECT_FALSE(RadioLink::Busy());
            if (textToTerminal) {
                EXPECT_EQ(sim.TextToTerminal(), 0);
            }
        }

        // Back to the Port tab with a stopped terminal for the next case.
        if (Window1::HasInstance()) Leave();
        app.reset();
        testutil::DrainEvents();
    }
}

TEST_F(TerminalStop, EveryEndingOfADataTransmissionLeavesTheRadioAsTheTabShows) {
    for (int64_t mode : {Terminal::RTTY, Terminal::PSK31})
        for (double revision : {452.0, 388.0})
            for (Ending ending : {Ending::ModeButtonToCw, Ending::BegunInCw, Ending::RadioStopsAnswering,
                                  Ending::BackDuringTheStop, Ending::BackDuringAStopChosenInCode}) {
                SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", firmware " +
                             std::to_string(int(revision)) + ", " + Name(ending));
                End(mode, revision, ending);
                // A stopped terminal on the Port tab for the next row, also after a failed one.
                sim.ClearFaults();
                sim.ReleaseHeld();
                if (Window1::HasInstance()) Leave();
                testutil::DrainEvents();
            }
}

// The main window closing stops the terminal; tabs clicked while that stop lets events run start
// nothing once the window is gone: the radio is left unkeyed, not sending text by itself, and free.
TEST_F(TerminalStop, TabsClickedWhileTheWindowClosesStartNothing) {
    for (double revision : {388.0, 452.0}) {
        SCOPED_TRACE(revision);
        StartTransmitting(Terminal::RTTY, revision);
        if (!transmitting_) return;
        if (revision >= 389) {
            sim.AddFault(q7sim::Fault::Hold("TB", 1));
            ASSERT_TRUE(WaitFor([&] { return sim.HoldsReplies(); }));
        }
        QTimer::singleShot(0, [this] {
            ClickTab(Globals::kTabPort);
            ClickTab(Globals::kTabTerminal);
        });
        QTimer::singleShot(0, [this] { sim.ReleaseHeld(); });
        w->Close();
        testutil::DrainEvents();
        platform::DoEvents(300);
        testutil::DrainEvents();
        EXPECT_FALSE(Window1::HasInstance());
        EXPECT_FALSE(Terminal::HoldsLink());
        EXPECT_FALSE(RadioLink::Busy());
        EXPECT_EQ(sim.TextToTerminal(), 0);
        std::vector<std::string> expected{Shown("KY " + kEot + ";")};
        if (revision < 389) expected.push_back("TT0;");
        EXPECT_EQ(WithoutPolls(Commands()), expected);
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());
    }
}

// A mode button changed to CW in the middle of an RTTY transmission: the radio still transmits
// in RTTY, so stopping still ends it.
TEST_F(TerminalStop, ChangingTheModeButtonDuringADataTransmissionStillEndsIt) {
    StartTransmitting(Terminal::RTTY, 452);
    SetMode(Terminal::CW);
    radio.SetMode(q7sim::SimTerminal::Mode::RTTY);  // the radio itself is still in RTTY
    w->TransmitButton->Push();
    std::vector<std::string> written;
    for (const auto& c : Commands())
        if (c != "TB;") written.push_back(c);
    EXPECT_EQ(written, (std::vector<std::string>{"KY " + kEot + ";"}));
    radio.Drain();
    EXPECT_FALSE(radio.Keyed());
}

// Below 3.89 the radio sends text by itself until "TT0;"; a stop that could not write it (nor the
// end of transmission) leaves both to the program's last words.
TEST_F(TerminalStop, WhatAStopCouldNotWriteIsLeftToTheLastWords) {
    StartTransmitting(Terminal::RTTY, 380);
    ASSERT_TRUE(transmitting_);
    const std::string path = Port().Path();
    Port().Close();
    Leave();
    testutil::DrainEvents();
    ASSERT_FALSE(w->m_TerminalActive);
    ASSERT_TRUE(Port().Open(path));
    sim.ClearLogs();
    RadioLink::WriteLastSteps();
    // In the order the steps were set: "TT0;" when the terminal started.
    EXPECT_EQ(WithoutPolls(Commands()), (std::vector<std::string>{"TT0;", Shown("KY " + kEot + ";")}));
    radio.Drain();
    EXPECT_FALSE(radio.Keyed());
    EXPECT_EQ(sim.TextToTerminal(), 0);
}

}  // namespace
}  // namespace terminaltest
