// The main window's closing: every preference goes to the file in one write, then the port is
// let go. Nothing is sent to the radio. A radio operation that holds the port keeps the window
// open (and the program running) until it has finished.
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "app/EasyPrefs.h"
#include "app/PrefKeys.h"
#include "app/Globals.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "ui/mainwindow/Window1.h"

namespace {

void StoreBox(const PrefKeys::Flag& key, const platform::CheckBox* box) {
    if (box) PrefKeys::Set(key, box->Value());
}

}  // namespace

bool Window1::Event_CancelClose() {
    // A running terminal ends its transmission and lets go of the radio first.
    StopTerminal();
    // A firmware send holds the link only while a part loads, and runs on between two parts.
    if (!RadioLink::Busy() && !m_FirmwareSendRunning) return false;
    // Told from the event loop once this refusal has returned, so the notice window is not
    // among the windows a quit is about to ask.
    QTimer::singleShot(0, widget(), [] {
        RadioLink::TellUserBusy(
            "The Q7 is busy with an operation. Please wait until it has finished before quitting.");
    });
    return true;
}

void Window1::Event_Close() {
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
    EasyPrefs::WritePrefsFile();

    Serial1.Close();
}
