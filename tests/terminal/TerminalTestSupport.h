#pragma once
// The Terminal tab against the simulated radio: the real main window on the simulator's port,
// the radio's terminal (SimTerminal) draining its transmit buffer only when the test says so,
// keys typed into the typing area as the keyboard sends them, and waits on the event loop for
// what the terminal's timers and the radio's replies bring.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SimTerminal.h"
#include "app/Globals.h"
#include "platform/Time.h"
#include "radio/RadioTestSupport.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalText.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/mainwindow/Window1.h"

namespace terminaltest {

inline const std::string kEot(1, '\x04');
inline const std::string kIdleFill = std::string(" ") + char(127);

// The engine's state as a new run has it.
inline void ResetTerminalState() {
    Terminal::m_strInput.clear();
    Terminal::m_cpInputUnsent = 0;
    Terminal::m_strOutput.clear();
    Terminal::m_TBdata.clear();
    Terminal::m_fTransmitAllowed = false;
    Terminal::m_fCharsSentAfterEot = false;
    Terminal::m_fTxOn = false;
    Terminal::m_fTxOff = false;
    Terminal::m_fDiagnosticSpew = false;
    // Activity just now: switching transmit on finds the idle time-out not yet passed, however
    // far earlier tests have moved the clock.
    Terminal::SetClockForTesting({});
    Terminal::m_dwTicksLastActivity = Terminal::Milliseconds();
    Terminal::m_dwTicksNonEmptyKyBuffer = 0;
    Terminal::m_echoAwaitedSince = Terminal::m_dwTicksLastActivity;
    Terminal::m_dwIdleTimeout = 3000;
    Terminal::m_pollsAwaited.clear();
    Terminal::m_staleReports = 0;
}

// Runs the event loop until `done` holds or `ms` real milliseconds have passed (on the machine's
// clock: the test clock, which a silent radio moves on, does not cut the wait short).
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        platform::DoEvents(5);
    }
    return true;
}

// Sends one key press and release to a widget, as the keyboard does.
inline void Key(QWidget* target, int qtKey, const QString& text,
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &up);
}

// Types text into a widget one key at a time ('\r' is Return).
inline void Type(QWidget* target, const std::string& text) {
    for (char c : text) {
        if (c == '\r') {
            Key(target, Qt::Key_Return, "\r");
            continue;
        }
        int qtKey = Qt::Key_unknown;
        if (c >= 'a' && c <= 'z') qtKey = Qt::Key_A + (c - 'a');
        if (c >= 'A' && c <= 'Z') qtKey = Qt::Key_A + (c - 'A');
        if (c >= '0' && c <= '9') qtKey = Qt::Key_0 + (c - '0');
        if (c == ' ') qtKey = Qt::Key_Space;
        Key(target, qtKey, QString(QChar(c)));
    }
}

// Holds keys down (or lets them go) as the key recorder sees them.
inline void Hold(QWidget* target, int qtKey, bool down, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods);
    QCoreApplication::sendEvent(target, &e);
}

// The simulated radio with its terminal, the main window on its port and the radio in its main
// firmware; the test shows the Terminal tab itself (Enter).
class TerminalTest : public radiotest::SimRadioTest {
protected:
    q7sim::SimTerminal radio{sim};
    Window1* w = nullptr;

    void SetUp() override {
        w = testutil::MainWindow();
        radiotest::SimRadioTest::SetUp();
        AssumeMain(452);
        ResetTerminalState();
        Globals::hasFocus = false;
        w->TabPanel1->SetValue(Globals::kTabPort);
        w->OutputText->SetText("");
        w->InputText->SetText("");
        w->m_controlpressed = w->m_keypressed = false;
        SetMode(Terminal::RTTY);
        w->Show();
    }

    void TearDown() override {
        Terminal::SetClockForTesting({});
        if (Window1::HasInstance() && !Window1::Instance()->IsClosed())
            Window1::Instance()->TabPanel1->SetValue(Globals::kTabPort);
        testutil::DrainEvents();
        Globals::hasFocus = false;
        radiotest::SimRadioTest::TearDown();
    }

    // The terminal's mode, chosen with its button (the radio is put in the same mode).
    void SetMode(int64_t mode) {
        platform::RadioButton* button = mode == Terminal::CW     ? w->CWButton
                                        : mode == Terminal::RTTY ? w->RTTYButton
                                                                 : w->PSKButton;
        if (button->Value()) button->SetValue(false);
        button->SetValue(true);
        radio.SetMode(mode == Terminal::CW     ? q7sim::SimTerminal::Mode::CW
                      : mode == Terminal::RTTY ? q7sim::SimTerminal::Mode::RTTY
                                               : q7sim::SimTerminal::Mode::PSK31);
    }

    // The terminal's millisecond clock stands at `ms` until the test moves it again, so the idle
    // rule sees exactly the times the test gives it, and a check repeated at one time does nothing
    // more than the first.
    void SetTerminalClock(uint32_t ms) {
        terminalClock_ = ms;
        Terminal::SetClockForTesting([this] { return terminalClock_; });
    }

    void Enter() { w->TabPanel1->SetValue(Globals::kTabTerminal); }
    void Leave() { w->TabPanel1->SetValue(Globals::kTabPort); }

    QWidget* Typing() const { return w->InputText->widget(); }
    void TypeText(const std::string& text) { Type(Typing(), text); }

    // The "KY" texts the radio took since the test began (once everything written has arrived).
    std::vector<std::string> Ky() {
        Settle();
        return radio.KyTexts();
    }
    // Waits until the radio has taken `count` "KY" commands in all.
    bool WaitForKy(size_t count, int ms = 5000) {
        return WaitFor([&] { return radio.KyTexts().size() >= count; }, ms);
    }

    // Runs the event loop until the radio has taken `command`.
    bool WaitForCommand(const std::string& command, int ms = 5000) {
        return WaitFor(
            [&] {
                const auto all = sim.Commands();
                return std::find(all.begin(), all.end(), command) != all.end();
            },
            ms);
    }

    // Lets the radio send everything it holds and waits until the terminal has seen the echo.
    bool SendAndEcho() {
        radio.Drain();
        return WaitFor([] { return Terminal::m_strInput.empty(); });
    }

    std::string Received() const { return w->OutputText->Text(); }
    uint32_t ReceivedColour(int pos) const { return TerminalText::ColourAt(w->OutputText, pos); }

private:
    uint32_t terminalClock_ = 0;
};

}  // namespace terminaltest
