// The main window's closing: the last steps the radio is still owed go out first (the closing
// sends it nothing else), then every preference goes to the file in one write, then the port is
// let go; once it ends the program, it has a bound (SignalQuit::Closing). A radio
// operation that holds the port keeps the window open (and the program running) until it has
// finished; the windows that hold the radio only while they are open (the clock window, the
// calibration wizards) are closed first, as their Cancel closes them.
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <string>

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "app/PrefKeys.h"
#include "app/SignalQuit.h"
#include "calibration/RFWizard.h"
#include "calibration/WizardWindow1.h"
#include "clock/SetTime.h"
#include "firmware/update/FirmwareDownload.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "ui/mainwindow/Window1.h"

namespace {

void StoreBox(const PrefKeys::Flag& key, const platform::CheckBox* box) {
    if (box) PrefKeys::Set(key, box->Value());
}

template <typename W>
W* OpenWindow() {
    if (!W::HasInstance()) return nullptr;
    W* w = W::Instance();
    return w && !w->IsClosed() ? w : nullptr;
}

bool WizardOpen() { return OpenWindow<WizardWindow1>() || OpenWindow<RFWizard>(); }

// Closes the clock window and the wizards as their Cancel and close box do: the clock window sends
// its closing commands (unless it is setting the radio's clock, which it finishes first), a wizard
// puts the radio back. False while a wizard is still open: it is ending a step or a run and
// closes itself once the radio is back as it was.
bool CloseToolWindows() {
    if (SetTime* clock = OpenWindow<SetTime>()) clock->Close();
    if (WizardWindow1* wizard = OpenWindow<WizardWindow1>()) wizard->Close();
    if (RFWizard* wizard = OpenWindow<RFWizard>()) wizard->Close();
    return !WizardOpen();
}

// The quit waits for a wizard that is putting the radio back, and goes on once it has closed.
QPointer<QTimer> gQuitAfterWizard;

void QuitOnceTheWizardHasClosed() {
    if (gQuitAfterWizard) return;
    // Owned by the application: the main window goes away in the quit this timer makes.
    auto* timer = new QTimer(QCoreApplication::instance());
    gQuitAfterWizard = timer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (WizardWindow1* wizard = OpenWindow<WizardWindow1>()) {
            // A run that its transmit-test check let start while the quit waited is cancelled
            // too; once the run is over the wizard closes now, not a second later by its timer.
            if (!wizard->m_fCheckingTxTest && (!wizard->m_fRequestInProgress || !wizard->m_fCancelRequested))
                wizard->Close();
            return;
        }
        if (WizardOpen()) return;
        timer->deleteLater();
        if (platform::Application* app = platform::Application::Instance()) app->Quit();
    });
    timer->start();
}

// A quit asked by a stop signal: a refusal says nothing (nobody asked at the keyboard), and the
// quit is tried again until it goes through.
bool gQuitForSignal = false;
QPointer<QTimer> gSignalQuitRetry;

}  // namespace

void Window1::QuitForStopSignal(const std::string& signalName) {
    platform::Application* app = platform::Application::Instance();
    if (!app || gQuitForSignal) return;
    gQuitForSignal = true;
    if (m_FirmwareSendRunning) {
        // A send cut off by the limit leaves the radio waiting for another: its cause goes on
        // record, here and in the session's own log.
        const std::string text = "Stop signal " + signalName +
                                 ": the program ends when the firmware send has ended, or within " +
                                 QString::number(SignalQuit::LimitMs() / 1000.0).toStdString() +
                                 " seconds. A send cut off then must be made again; the Q7 may wait in its "
                                 "boot loader for it.";
        Globals::SetStatusText(text, false);
        SignalQuit::Say(text);
    }
    app->Quit();
    if (app->Quitting() || gSignalQuitRetry) return;
    // Refused while an operation holds the radio: tried again as soon as it has let go. A wizard
    // putting the radio back quits by itself once it has closed; a clock being set, or an
    // exchange under way further up the call stack, is not asked again until it is done.
    auto* timer = new QTimer(QCoreApplication::instance());
    gSignalQuitRetry = timer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        platform::Application* app = platform::Application::Instance();
        if (!app || app->Quitting() || gQuitAfterWizard || RadioLink::InExchange()) return;
        if (SetTime* clock = OpenWindow<SetTime>(); clock && clock->Setting()) return;
        app->Quit();
        if (app->Quitting()) timer->stop();
    });
    timer->start();
}

bool Window1::Event_CancelClose() {
    // A running terminal ends its transmission and lets go of the radio first.
    StopTerminal();
    if (!CloseToolWindows()) {
        QuitOnceTheWizardHasClosed();
        return true;
    }
    // A firmware send holds the link only while a part loads, and runs on between two parts.
    if (!RadioLink::Busy() && !m_FirmwareSendRunning) return false;
    if (gQuitForSignal) return true;
    // Told from the event loop once this refusal has returned, so the notice window is not
    // among the windows a quit is about to ask.
    QTimer::singleShot(0, widget(), [] {
        RadioLink::TellUserBusy(
            "The Q7 is busy with an operation. Please wait until it has finished before quitting.");
    });
    return true;
}

void Window1::Event_Close() {
    // A firmware download under way ends now, its partial file removed: nothing may go on
    // working once the windows have gone.
    FirmwareDownload::Abort();
    // The quit is going through: a stop signal's has nothing left to try.
    gQuitForSignal = false;
    if (gSignalQuitRetry) gSignalQuitRetry->deleteLater();
    platform::Application* app = platform::Application::Instance();
    // The program's end has begun (unless another window of the program stays open): from here on
    // nothing may hold it for long, a port whose close waits on a line that takes nothing included.
    if (!app || app->Quitting() || !platform::Window::AnyOpen()) SignalQuit::Closing();

    // What the radio is still owed (an end of transmission whose write failed) goes out first,
    // within its time, before anything else the closing does; standard error tells when it could
    // not.
    const char* cause = "the main window closed";
    if (const int signal = SignalQuit::Received())
        cause = SignalQuit::Name(signal);
    else if (app && app->Quitting())
        cause = "Quit";
    SignalQuit::WriteLastStepsAtEnd(cause, false);

    // The check boxes may already have stored themselves; storing here makes the file hold
    // their state whatever order the controls close in.
    StoreBox(PrefKeys::AutoAlert, AutoAlertCheck);
    StoreBox(PrefKeys::MCUChecked, MCUcheck);
    StoreBox(PrefKeys::FPFChecked, FPFcheck);
    StoreBox(PrefKeys::DSP1Checked, DSP1check);
    StoreBox(PrefKeys::DSP2Checked, DSP2check);

    PrefKeys::Set(PrefKeys::WinLeft, Left());
    PrefKeys::Set(PrefKeys::WinWidth, Width());
    // A quit during start-up finds the window parked off screen: its place is the saved top.
    PrefKeys::Set(PrefKeys::WinTop, m_parkedOffScreen ? m_savedTop : Top());
    PrefKeys::Set(PrefKeys::WinHeight, Height());

    PrefKeys::Set(PrefKeys::Verbose, Globals::m_Verbose);
    if (m_Agree) PrefKeys::Set(PrefKeys::First, 1);
    PrefKeys::Set(PrefKeys::Tab, Globals::m_TabPanel);

    PrefKeys::Set(PrefKeys::FolderPath, Globals::m_FolderPath);
    PrefKeys::Set(PrefKeys::ConfigFolderPath, Globals::m_ConfigFolderPath);
    PrefKeys::Set(PrefKeys::Port, m_Port);
    PrefKeys::Set(PrefKeys::PortName, m_PortName);
    PrefKeys::Set(PrefKeys::AdvancedMode, Globals::m_AdvancedMode);
    PrefKeys::Set(PrefKeys::TraceMode, Globals::m_TraceMode);

    PrefKeys::Set(PrefKeys::MacroButtons, mCommandMacroButtonText);
    PrefKeys::Set(PrefKeys::MacroCommands, mCommandMacroCommandText);
    PrefKeys::Set(PrefKeys::CWButtons, mCWmemoriesButtonText);
    PrefKeys::Set(PrefKeys::CWTexts, mCWmemoriesCommandText);
    PrefKeys::Set(PrefKeys::RTTYButtons, mRTTYmemoriesButtonText);
    PrefKeys::Set(PrefKeys::RTTYTexts, mRTTYmemoriesCommandText);
    PrefKeys::Set(PrefKeys::PSKButtons, mPSKmemoriesButtonText);
    PrefKeys::Set(PrefKeys::PSKTexts, mPSKmemoriesCommandText);

    PrefKeys::Set(PrefKeys::Antenna, Globals::m_ANT);
    PrefKeys::Set(PrefKeys::DataMode, m_DataMode);
    PrefKeys::Set(PrefKeys::IdleTimeout, Terminal::m_dwIdleTimeout);
    PrefKeys::Set(PrefKeys::TermStyle, Terminal::m_termStyle);
    // The receive area's font as shown (the font panel may have changed it).
    std::string fontName = "System";
    int64_t fontSize = 13;
    if (OutputText && OutputText->widget()) {
        const QFont f = OutputText->widget()->font();
        // The system's own face is stored by the name that asks for it.
        fontName = f.family() == QApplication::font().family() ? "System" : f.family().toStdString();
        fontSize = f.pixelSize() > 0 ? f.pixelSize() : static_cast<int64_t>(std::trunc(f.pointSizeF()));
    }
    PrefKeys::Set(PrefKeys::TermFont, fontName);
    PrefKeys::Set(PrefKeys::TermSize, fontSize);
    std::string reason;
    if (!EasyPrefs::WritePrefsFile(&reason) && !reason.empty()) {
        // The window is gone: standard error is where this can still be read.
        SignalQuit::Say("The preferences were not saved to \"" + EasyPrefs::prefFile + "\": " + reason);
    }
    Serial1.Close();
}
