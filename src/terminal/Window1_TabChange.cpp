// The main window's tab change: remembers the tab, starts the terminal with the radio when the
// Terminal tab is shown and stops it when another tab is, and prepares the tab now shown.
#include <QMainWindow>
#include <QTimer>

#include "app/Globals.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTab.h"
#include "ui/mainwindow/Window1.h"

namespace {

void startTimer(platform::Timer& t) { t.SetMode(platform::Timer::ModeMultiple); }

// The terminal's stop waits for the radio's last bytes and lets events run meanwhile. The tab
// shown again in that time must not start the terminal on the link being given up: the start
// waits for the stop to end and is made then, afresh.
bool gStopping = false;
bool gStartAfterStop = false;

}  // namespace

void Window1::TabPanel1_Change() {
    // First, so serial data arriving from here on goes to the new tab's reader.
    Globals::m_TabPanel = TabPanel1->Value();
    ListenForTab(Globals::m_TabPanel);
    TerminalTab::Attach(*this);

    if (Globals::m_TabPanel == Globals::kTabTerminal) {
        StartTerminal();
    } else {
        StopTerminal();
    }

    if (Globals::m_TabPanel == Globals::kTabCommandTester) {
        const bool main = Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main);
        for (size_t i = 0; i < CommandMacroButton.size(); ++i) {
            if (!CommandMacroButton[i]) continue;
            if (i >= 16) CommandMacroButton[i]->SetVisible(Globals::m_AdvancedMode);
            CommandMacroButton[i]->SetEnabled(main);
        }
        arrangeTesterTab(Globals::m_AdvancedMode);
        EditMacrosButton->SetEnabled(main);
        ClearTextButton->SetEnabled(main);
        TesterField->SetEnabled(main);
        if (main) TesterField->SetFocus();
    } else if (Globals::m_TabPanel == Globals::kTabFirmware) {
        StatusField->SetFocus();
    }
}

void Window1::StartTerminal() {
    TerminalTab::Attach(*this);
    if (gStopping) {
        gStartAfterStop = true;
        return;
    }
    if (m_TerminalActive) return;
    if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) {
        Terminal::EnableControls(false);
        return;
    }
    // The terminal's exchanges are its own while it runs: nothing else lands between a "KY" and
    // a "TB;". Another operation holding the radio gets the busy notice, and the terminal stays
    // stopped until the tab is shown again.
    if (!Terminal::TakeLink([this](platform::Serial& port) { PassTerminalData(port); })) {
        Terminal::EnableControls(false);
        return;
    }
    Terminal::SetRunning(true);
    Terminal::m_pollsAwaited.clear();
    Terminal::m_staleReports = 0;
    Terminal::m_fCommunicating = true;
    DisplayStatus->SetText("Ready");
    DisplayStatus->SetVisible(true);
    m_TerminalActive = true;
    Terminal::SetXmitAllowed(false);
    if (Globals::m_dwMcuRevision >= Terminal::kTextBufferRevision) {
        Terminal::WriteToRadio("AI0;");
        startTimer(TerminalTBtimer);
    } else {
        // Should the program end without stopping the terminal, the radio still stops sending
        // its decoded text by itself: kept before the radio starts.
        RadioLink::SetLastStep("terminal text", "TT0;");
        Terminal::WriteToRadio("TT1;AI0;");
    }
    Terminal::EnableControls(true);
    Terminal::InitializeTerminal();
    startTimer(TerminalTimer);
    // Its first tick takes the keys pressed from now on, none pressed on another tab before.
    platform::TakeKeyPresses();
    startTimer(TerminalKeyboardTimer);
}

void Window1::StopTerminal() {
    if (!m_TerminalActive) return;
    m_TerminalActive = false;
    gStopping = true;
    gStartAfterStop = false;
    TerminalTab::Attach(*this);
    // The radio is never left keyed: a transmission still on is ended first.
    Terminal::StopTransmitting();
    Terminal::SetRunning(false);
    // Nothing of the terminal acts while the radio's last bytes are awaited below.
    TerminalTBtimer.SetMode(platform::Timer::ModeOff);
    TerminalTimer.SetMode(platform::Timer::ModeOff);
    TerminalKeyboardTimer.SetMode(platform::Timer::ModeOff);
    // Still under the terminal's hold: what the radio sends meanwhile is read and dropped here,
    // not left for the next user of the link.
    Terminal::SetLinkHandler({});
    if (Globals::m_dwMcuRevision < Terminal::kTextBufferRevision) {
        // Written, it is no longer owed; not written, it stays the program's last step.
        if (Terminal::WriteToRadio("TT0;", "terminal text")) Serial1.XmitWait();
        // The radio's last text is awaited, unless its line was pulled.
        if (Serial1.Live()) platform::DoEvents(25);
        if (Serial1.IsOpen()) Serial1.ReadAll();
    } else {
        // A poll's report may still be on its way.
        Terminal::DropLateReports();
    }
    DisplayStatus->SetVisible(false);
    Terminal::DropLink();
    gStopping = false;
    if (gStartAfterStop) {
        gStartAfterStop = false;
        // From the event loop, once the handler that stopped has returned; only if the tab still
        // shows the terminal and the window stays (a stop for the window's closing starts nothing).
        QTimer::singleShot(0, widget(), [this] {
            if (!IsClosed() && Globals::m_TabPanel == Globals::kTabTerminal) StartTerminal();
        });
    }
}
