// The main window's opening: the program's start-up, from the preferences to the first look
// at the radio.
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

#include "app/AppReporter.h"
#include "app/EasyPrefs.h"
#include "app/PrefKeys.h"
#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "platform/Time.h"
#include "radio/RadioText.h"
#include "terminal/Terminal.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/initWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

// While start-up runs, the main window stands here, out of sight behind the busy notice.
const int kOffScreenTop = 10000;

int ToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// "Folder/Sub" made when missing; its absolute path ending with "/".
std::string EnsureFolder(const QDir& parent, const QString& name) {
    parent.mkpath(name);  // the outcome shows later, when the folder is used
    return QDir::cleanPath(parent.absoluteFilePath(name)).toStdString() + "/";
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
    SetTitle(IdleTitle());
    initKeycodes();
    EasyPrefs::InitPrefFile("Q7ZovuPrefs");
    if (!EasyPrefs::prefProblem.empty())
        Globals::SetStatusText("The preferences file \"" + EasyPrefs::prefFile + "\" could not be read: " +
                                   EasyPrefs::prefProblem +
                                   " The default settings are used, and the file is left as it is.",
                               false);
    m_Port = -1;

    // ---- Preferences -------------------------------------------------------------------
    m_PortName = PrefKeys::Get(PrefKeys::PortName);
    Globals::m_FolderPath = PrefKeys::Get(PrefKeys::FolderPath);
    Globals::m_ConfigFolderPath = PrefKeys::Get(PrefKeys::ConfigFolderPath);

    Globals::m_Verbose = PrefKeys::Get(PrefKeys::Verbose);
    if (auto* item = ViewVerboseLogging()) item->SetChecked(Globals::m_Verbose);
    Globals::m_TabPanel = PrefKeys::Get(PrefKeys::Tab);

    // Ticking a box runs its own handling, which does no more than arm things during start-up.
    struct Box {
        const PrefKeys::Flag& key;
        platform::CheckBox* box;
    };
    for (const Box& b : {Box{PrefKeys::MCUChecked, MCUcheck}, Box{PrefKeys::DSP1Checked, DSP1check},
                         Box{PrefKeys::DSP2Checked, DSP2check}, Box{PrefKeys::FPFChecked, FPFcheck},
                         Box{PrefKeys::AutoAlert, AutoAlertCheck}}) {
        if (PrefKeys::Get(b.key) && b.box) b.box->SetValue(true);
    }

    Globals::m_AdvancedMode = PrefKeys::Get(PrefKeys::AdvancedMode);
    Globals::m_TraceMode = PrefKeys::Get(PrefKeys::TraceMode);
    Globals::m_FirmwareStatus = Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown);
    if (auto* item = ViewAdvancedMode()) item->SetChecked(Globals::m_AdvancedMode);
    if (auto* item = ViewTrace()) item->SetChecked(Globals::m_TraceMode);
    SetAdvancedControls(Globals::m_AdvancedMode);

    mCommandMacroButtonText = PrefKeys::Get(PrefKeys::MacroButtons);
    mCommandMacroCommandText = PrefKeys::Get(PrefKeys::MacroCommands);
    mCWmemoriesButtonText = PrefKeys::Get(PrefKeys::CWButtons);
    mCWmemoriesCommandText = PrefKeys::Get(PrefKeys::CWTexts);
    mRTTYmemoriesButtonText = PrefKeys::Get(PrefKeys::RTTYButtons);
    mRTTYmemoriesCommandText = PrefKeys::Get(PrefKeys::RTTYTexts);
    mPSKmemoriesButtonText = PrefKeys::Get(PrefKeys::PSKButtons);
    mPSKmemoriesCommandText = PrefKeys::Get(PrefKeys::PSKTexts);
    for (size_t i = 0; i < 32 && i < CommandMacroButton.size(); ++i)
        if (CommandMacroButton[i]) CommandMacroButton[i]->SetCaption(mCommandMacroButtonText[i]);

    // The stored place as it was left, unless it leaves the title bar on no screen (the place of
    // a monitor since unplugged): the menus, Set To Default Position with them, are inside the
    // window, so nothing could bring it back. Then it opens at its design place.
    const int designLeft = Left(), designTop = Top();
    SetLeft(ToInt(PrefKeys::Get(PrefKeys::WinLeft, Left())));
    SetWidth(ToInt(PrefKeys::Get(PrefKeys::WinWidth, Width())));
    SetTop(ToInt(PrefKeys::Get(PrefKeys::WinTop, Top())));
    SetHeight(ToInt(PrefKeys::Get(PrefKeys::WinHeight, Height())));
    if (!TitleBarOnAScreen()) {
        SetLeft(designLeft);
        SetTop(designTop);
    }

    Globals::m_ANT = PrefKeys::Get(PrefKeys::Antenna);
    m_DataMode = PrefKeys::Get(PrefKeys::DataMode);
    const int64_t idleTimeout = PrefKeys::Get(PrefKeys::IdleTimeout);
    Terminal::m_dwIdleTimeout = static_cast<uint32_t>(
        Terminal::IdleTimeoutInRange(idleTimeout) ? idleTimeout : PrefKeys::IdleTimeout.fallback);
    Terminal::m_termStyle = PrefKeys::Get(PrefKeys::TermStyle);

    if (OutputText) {
        OutputText->SetTextFont(PrefKeys::Get(PrefKeys::TermFont));
        OutputText->SetTextSize(ToInt(PrefKeys::Get(PrefKeys::TermSize)));
        if (InputText) {
            InputText->SetTextFont(PrefKeys::Get(PrefKeys::TermFont));
            InputText->SetTextSize(OutputText->TextSize());
        }
    }

    struct Style {
        const char* name;
        bool bold, italic;
    };
    for (const Style& s : {Style{"Regular", false, false}, Style{"Bold", true, false},
                           Style{"Italic", false, true}, Style{"Bold Italic", true, true}}) {
        if (!RadioText::equalsNoCase(Terminal::m_termStyle, s.name)) continue;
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
    if (PrefKeys::Get(PrefKeys::First) == 0) {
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
