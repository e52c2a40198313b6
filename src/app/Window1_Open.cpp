// The main window's opening: the program's start-up, from the preferences to the first look
// at the radio.
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

#include "app/AppReporter.h"
#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "platform/Time.h"
#include "terminal/Terminal.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/initWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

// While start-up runs, the main window stands here, out of sight behind the busy notice.
const int kOffScreenTop = 10000;

std::string ShortVersion() {
    std::string v;
    if (platform::Application::Instance()) v = platform::Application::Instance()->ShortVersion();
    return v.empty() ? std::string(Q7_VERSION) : v;
}

int ToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool SameText(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    };
    lower(a);
    lower(b);
    return a == b;
}

// "Folder/Sub" made when missing; its absolute path ending with "/".
std::string EnsureFolder(const QDir& parent, const QString& name) {
    parent.mkpath(name);  // the outcome shows later, when the folder is used
    return QDir::cleanPath(parent.absoluteFilePath(name)).toStdString() + "/";
}

// Reads one family of numbered keys into its array: prefix + n + suffix for n = 1..count.
void ReadFamily(std::vector<std::string>& array, const std::string& prefix, const std::string& suffix,
                int count, bool labelled) {
    array.clear();
    for (int n = 1; n <= count; ++n) {
        const std::string key = prefix + std::to_string(n) + suffix;
        array.push_back(
            EasyPrefs::GetPrefString(key, labelled ? "Macro " + std::to_string(n) : std::string()));
    }
}

}  // namespace

void Window1::Event_Open() {
    // From here on what the radio engines report shows in this window and the dialogs.
    AppReporter::Install();
    platform::Application* app = platform::Application::Instance();
    // A quit while start-up lets events run ends the start-up there.
    auto quitting = [this, app] { return IsClosed() || (app && app->Quitting()); };

    if (app) app->SetAutoQuit(true);
    Globals::mstartup = true;
    SetTitle("Norvail Q7 Zadovuv Revision " + ShortVersion());
    initKeycodes();
    EasyPrefs::InitPrefFile("Q7ZovuPrefs");
    m_Port = -1;

    // ---- Preferences -------------------------------------------------------------------
    m_PortName = EasyPrefs::GetPrefString("PortName", "");
    Globals::m_FolderPath = EasyPrefs::GetPrefString("FolderPath", "");
    Globals::m_ConfigFolderPath = EasyPrefs::GetPrefString("ConfigFolderPath", "");

    Globals::m_Verbose = EasyPrefs::GetPrefBoolean("Verbose", false);
    if (auto* item = ViewVerboseLogging()) item->SetChecked(Globals::m_Verbose);
    Globals::m_TabPanel = EasyPrefs::GetPrefNumber("Tab", 0);

    // Ticking a box runs its own handling, which does no more than arm things during start-up.
    struct Box {
        const char* key;
        platform::CheckBox* box;
    };
    for (const Box& b :
         {Box{"MCUChecked", MCUcheck}, Box{"DSP1Checked", DSP1check}, Box{"DSP2Checked", DSP2check},
          Box{"FPFChecked", FPFcheck}, Box{"CheckQ6", AutoAlertCheck}}) {
        if (EasyPrefs::GetPrefBoolean(b.key, false) && b.box) b.box->SetValue(true);
    }

    Globals::m_AdvancedMode = EasyPrefs::GetPrefBoolean("AdvancedMode", false);
    Globals::m_TraceMode = EasyPrefs::GetPrefBoolean("TraceMode", false);
    Globals::m_FirmwareStatus = "Unknown";
    if (auto* item = ViewAdvancedMode()) item->SetChecked(Globals::m_AdvancedMode);
    if (auto* item = ViewTrace()) item->SetChecked(Globals::m_TraceMode);
    SetAdvancedControls(Globals::m_AdvancedMode);

    ReadFamily(mCommandMacroButtonText, "Macro", "Button", 32, true);
    ReadFamily(mCommandMacroCommandText, "Macro", "Command", 32, false);
    ReadFamily(mCWmemoriesButtonText, "CW", "Button", 16, true);
    ReadFamily(mCWmemoriesCommandText, "CW", "Command", 16, false);
    ReadFamily(mRTTYmemoriesButtonText, "RTTY", "Button", 16, true);
    ReadFamily(mRTTYmemoriesCommandText, "RTTY", "Command", 16, false);
    ReadFamily(mPSKmemoriesButtonText, "PSK", "Button", 16, true);
    ReadFamily(mPSKmemoriesCommandText, "PSK", "Command", 16, false);
    for (size_t i = 0; i < 32 && i < CommandMacroButton.size(); ++i)
        if (CommandMacroButton[i]) CommandMacroButton[i]->SetCaption(mCommandMacroButtonText[i]);

    SetLeft(ToInt(EasyPrefs::GetPrefNumber("winLEFT", Left())));
    SetWidth(ToInt(EasyPrefs::GetPrefNumber("winWIDTH", Width())));
    SetTop(ToInt(EasyPrefs::GetPrefNumber("winTOP", Top())));
    SetHeight(ToInt(EasyPrefs::GetPrefNumber("winHEIGHT", Height())));

    Globals::m_ANT = EasyPrefs::GetPrefNumber("mANT", 1);
    m_DataMode = EasyPrefs::GetPrefNumber("DataMode", 0);
    Terminal::m_dwIdleTimeout = static_cast<uint32_t>(EasyPrefs::GetPrefNumber("IdleTimeout", 3000));
    Terminal::m_termStyle = EasyPrefs::GetPrefString("TermStyle", "Regular");

    if (OutputText) {
        OutputText->SetTextFont(EasyPrefs::GetPrefString("TermFont", "System"));
        OutputText->SetTextSize(ToInt(EasyPrefs::GetPrefNumber("TermSize", 13)));
        if (InputText) {
            InputText->SetTextFont(EasyPrefs::GetPrefString("TermFont", "System"));
            InputText->SetTextSize(OutputText->TextSize());
        }
    }

    struct Style {
        const char* name;
        bool bold, italic;
    };
    for (const Style& s : {Style{"Regular", false, false}, Style{"Bold", true, false},
                           Style{"Italic", false, true}, Style{"Bold Italic", true, true}}) {
        if (!SameText(Terminal::m_termStyle, s.name)) continue;
        for (platform::TextArea* area : {OutputText, InputText}) {
            if (!area) continue;
            area->SetBold(s.bold);
            area->SetItalic(s.italic);
        }
    }

    // The mode buttons' own handling does nothing during start-up, so the mode is set here.
    const std::vector<std::string>* labels = &mPSKmemoriesButtonText;
    if (m_DataMode == Terminal::CW) {
        if (CWButton) CWButton->SetValue(true);
        if (CWModeText) CWModeText->SetVisible(true);
        labels = &mCWmemoriesButtonText;
    } else if (m_DataMode == Terminal::RTTY) {
        if (RTTYButton) RTTYButton->SetValue(true);
        if (CWModeText) CWModeText->SetVisible(false);
        labels = &mRTTYmemoriesButtonText;
    } else {
        if (PSKButton) PSKButton->SetValue(true);
        if (CWModeText) CWModeText->SetVisible(false);
    }
    for (size_t i = 0; i < 16 && i < MemButton.size(); ++i)
        if (MemButton[i]) MemButton[i]->SetCaption((*labels)[i]);

    // ---- First-run licence agreement ----------------------------------------------------
    m_savedTop = Top();
    if (EasyPrefs::GetPrefNumber("First", 0) == 0) {
        m_parkedOffScreen = true;
        SetTop(kOffScreenTop);
        LicenseAgreement* licence = LicenseAgreement::Instance();
        if (!licence->IsClosed()) licence->ShowModal();
        if (IsClosed()) {  // the program quit while the agreement was shown
            Globals::mstartup = false;
            m_parkedOffScreen = false;
            return;
        }
        SetTop(m_savedTop);
        m_parkedOffScreen = false;
        if (!m_Agree) {
            Globals::mstartup = false;
            if (app)
                app->Quit();
            else
                Close();
            return;
        }
    }

    // ---- Busy notice --------------------------------------------------------------------
    m_parkedOffScreen = true;
    SetTop(kOffScreenTop);
    initWin* notice = initWin::Instance();
    notice->SetLeft(Left() + 200);
    notice->StaticText1->SetText("Initializing...");
    notice->Show();
    platform::DoEvents(0);

    auto finish = [this] {
        Globals::mstartup = false;
        if (initWin::HasInstance()) initWin::Instance()->Close();
        if (!IsClosed()) SetTop(m_savedTop);
        m_parkedOffScreen = false;
    };
    if (quitting()) return finish();

    initMorse();

    // ---- Working folders ----------------------------------------------------------------
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataFolder.isEmpty()) {
        QDir data(dataFolder);
        data.mkpath(QStringLiteral("Norvail"));
        const QDir norvail(data.absoluteFilePath(QStringLiteral("Norvail")));
        const std::string firmware = EnsureFolder(norvail, QStringLiteral("Q7 Firmware"));
        if (Globals::m_FolderPath.empty()) Globals::m_FolderPath = firmware;
        const std::string config = EnsureFolder(norvail, QStringLiteral("Q7 Configuration"));
        if (Globals::m_ConfigFolderPath.empty()) Globals::m_ConfigFolderPath = config;
        Globals::m_TxGainFolderPath = EnsureFolder(norvail, QStringLiteral("Q7 Tx Gain"));
    }
    // Paths are kept in the system's own "/" form, so the field shows them as they are.
    if (FolderPath) FolderPath->SetText(Globals::m_FolderPath);

    // ---- Activity log, serial port, radio -----------------------------------------------
    Globals::SetStatusText(VersionLine(), false);
    if (quitting()) return finish();
    GetOSVersion();
    if (quitting()) return finish();

    OpenStoredPort();
    if (quitting()) return finish();
    // Text-to-terminal output off; no reply is awaited.
    if (Serial1.IsOpen()) Serial1.Write("tt0;");

    Checklocalfiles();
    if (quitting()) return finish();

    if (m_Port >= 0) {
        if (CheckQ7Revisions() && !quitting()) CheckNewRevisions();
        if (quitting()) return finish();
        if (TabPanel1) {
            // A stored tab that does not exist shows the Port tab.
            const int count = TabPanel1->PanelCount();
            if (Globals::m_TabPanel < 0 || Globals::m_TabPanel >= count) Globals::m_TabPanel = Globals::kTabPort;
            TabPanel1->SetValue(static_cast<int>(Globals::m_TabPanel));
        }
    } else {
        if (TabPanel1) TabPanel1->SetValue(0);
        // The routing follows the tab actually shown, also when the Port tab already was.
        Globals::m_TabPanel = Globals::kTabPort;
    }
    ListenForTab(Globals::m_TabPanel);

    finish();
}
