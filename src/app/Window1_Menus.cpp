// The main window's menu commands: about box, release notes, help, the three View modes and
// the Window commands. The main window is the only handler of the shared menu bar.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "app/Globals.h"
#include "app/MenuBar1.h"
#include "app/UniHelpGlobals.h"
#include "platform/Application.h"
#include "platform/HelpEngine.h"
#include "platform/MenuBar.h"
#include "platform/Services.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Flips an item's check mark and returns the new state.
bool flip(platform::MenuItem* item) {
    if (!item) return false;
    const bool on = !item->Checked();
    item->SetChecked(on);
    return on;
}

// The folder the program runs from (where its "Help" folder is installed).
std::string defaultFolder() {
    if (platform::Application::Instance()) return platform::Application::Instance()->ExecutableFolder();
    return QCoreApplication::applicationDirPath().toStdString();
}

}  // namespace

bool Window1::_HelpAboutQ7Zovu_Action() {
    AboutWindow::Instance()->Show();
    Event_EnableMenuItems();
    return true;
}

bool Window1::_HelpReleaseNotes_Action() { return ShowReleaseNotes(); }

bool Window1::_HelpQ7ZovuHelp_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("Q7Zovu.htm"));
    return true;
}

bool Window1::_ViewVerboseLogging_Action() {
    Globals::m_Verbose = flip(ViewVerboseLogging());
    return true;
}

bool Window1::_ViewTrace_Action() {
    Globals::m_TraceMode = flip(ViewTrace());
    return true;
}

bool Window1::_ViewAdvancedMode_Action() {
    Globals::m_AdvancedMode = flip(ViewAdvancedMode());
    SetAdvancedControls(Globals::m_AdvancedMode);
    // The Command Tester tab takes its layout when it is next selected.
    if (Globals::m_TabPanel != Globals::kTabCommandTester) return true;
    arrangeTesterTab(Globals::m_AdvancedMode);
    return true;
}

bool Window1::_WindowMinimize_Action() {
    Minimize();
    return true;
}

bool Window1::_WindowZoom_Action() {
    Maximize();
    return true;
}

bool Window1::_WindowSetToDefaultPosition_Action() {
    // Centred across the main screen's available width; a third of the window's own height
    // below the screen's top. The size stays.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return true;
    const double availableWidth = screen->availableGeometry().width();
    const double screenTop = screen->geometry().top();
    SetLeft(static_cast<int>((availableWidth - Width()) / 2.0));
    SetTop(static_cast<int>(screenTop + Height() / 3.0));
    return true;
}

bool Window1::_BrowserHelp_Action() {
    // The page in the "Help" folder of the program's own folder, whether or not it is there:
    // a missing page is the browser's to report. Handed over as a file: whatever its folder is
    // called (a blank, a "#"), the address is made from the path.
    const QString page =
        QDir(QDir(QString::fromStdString(defaultFolder())).filePath("Help")).filePath("Q7Zovu.htm");
    platform::OpenDocument(QDir::cleanPath(page).toStdString());
    return true;
}

// Registered under names that no item of the menu bar has: never chosen.
bool Window1::_FileExit_Action() { return false; }
bool Window1::_EditCommandMacros_Action() { return false; }
bool Window1::_EditCWTerminalMemories_Action() { return false; }
bool Window1::_EditRTTYTerminalMemories_Action() { return false; }
bool Window1::_EditPSKTerminalMemories_Action() { return false; }

// Every item enables itself.
void Window1::Event_EnableMenuItems() {}
