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
#include "app/Globals.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "ui/mainwindow/Window1.h"

namespace {

void StoreFamily(const std::vector<std::string>& array, const std::string& prefix, const std::string& suffix,
                 size_t count) {
    for (size_t n = 1; n <= count; ++n)
        EasyPrefs::SetPrefString(prefix + std::to_string(n) + suffix,
                                 n - 1 < array.size() ? array[n - 1] : "");
}

void StoreBox(const char* key, const platform::CheckBox* box) {
    if (box) EasyPrefs::SetPrefBoolean(key, box->Value());
}

}  // namespace

bool Window1::Event_CancelClose() {
    if (!RadioLink::Busy()) return false;
    // Told once the close requests that came with this one have run: a quit from the menu asks
    // every window at once, and the message window must not be among those it then closes.
    QTimer::singleShot(0, widget(), [this] {
        RadioLink::TellUserBusy(
            "The Q7 is busy with an operation. Please wait until it has finished before quitting.");
    });
    return true;
}

void Window1::Event_Close() {
    // The check boxes may already have stored themselves; storing here makes the file hold
    // their state whatever order the controls close in.
    StoreBox("CheckQ6", AutoAlertCheck);
    StoreBox("MCUChecked", MCUcheck);
    StoreBox("FPFChecked", FPFcheck);
    StoreBox("DSP1Checked", DSP1check);
    StoreBox("DSP2Checked", DSP2check);

    EasyPrefs::SetPrefNumber("winLEFT", Left());
    EasyPrefs::SetPrefNumber("winWIDTH", Width());
    // A quit during start-up finds the window parked off screen: its place is the saved top.
    EasyPrefs::SetPrefNumber("winTOP", m_parkedOffScreen ? m_savedTop : Top());
    EasyPrefs::SetPrefNumber("winHEIGHT", Height());

    EasyPrefs::SetPrefBoolean("Verbose", Globals::m_Verbose);
    if (m_Agree) EasyPrefs::SetPrefNumber("First", 1);
    EasyPrefs::SetPrefNumber("Tab", Globals::m_TabPanel);

    EasyPrefs::SetPrefString("FolderPath", Globals::m_FolderPath);
    EasyPrefs::SetPrefString("ConfigFolderPath", Globals::m_ConfigFolderPath);
    EasyPrefs::SetPrefNumber("Port", m_Port);
    EasyPrefs::SetPrefString("PortName", m_PortName);
    EasyPrefs::SetPrefBoolean("AdvancedMode", Globals::m_AdvancedMode);
    EasyPrefs::SetPrefBoolean("TraceMode", Globals::m_TraceMode);

    StoreFamily(mCommandMacroButtonText, "Macro", "Button", 32);
    StoreFamily(mCommandMacroCommandText, "Macro", "Command", 32);
    StoreFamily(mCWmemoriesButtonText, "CW", "Button", 16);
    StoreFamily(mCWmemoriesCommandText, "CW", "Command", 16);
    StoreFamily(mRTTYmemoriesButtonText, "RTTY", "Button", 16);
    StoreFamily(mRTTYmemoriesCommandText, "RTTY", "Command", 16);
    StoreFamily(mPSKmemoriesButtonText, "PSK", "Button", 16);
    StoreFamily(mPSKmemoriesCommandText, "PSK", "Command", 16);

    EasyPrefs::SetPrefNumber("mANT", Globals::m_ANT);
    EasyPrefs::SetPrefNumber("DataMode", m_DataMode);
    EasyPrefs::SetPrefNumber("IdleTimeout", Terminal::m_dwIdleTimeout);
    EasyPrefs::SetPrefString("TermStyle", Terminal::m_termStyle);
    // The receive area's font as shown (the font panel may have changed it).
    std::string fontName = "System";
    int64_t fontSize = 13;
    if (OutputText && OutputText->widget()) {
        const QFont f = OutputText->widget()->font();
        // The system's own face is stored by the name that asks for it.
        fontName = f.family() == QApplication::font().family() ? "System" : f.family().toStdString();
        fontSize = f.pixelSize() > 0 ? f.pixelSize() : static_cast<int64_t>(std::trunc(f.pointSizeF()));
    }
    EasyPrefs::SetPrefString("TermFont", fontName);
    EasyPrefs::SetPrefNumber("TermSize", fontSize);
    EasyPrefs::WritePrefsFile();

    Serial1.Close();
}
