#pragma once
// The main window. Declared once here; member functions are defined in the folder of the
// subsystem that owns their behaviour.
#include <memory>
#include <string>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/MenuBar1Items.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "platform/Control.h"
#include "platform/MenuBar.h"
#include "platform/Serial.h"
#include "platform/Timer.h"
#include "ui/mainwindow/CommandMacroButton.h"
#include "ui/mainwindow/DragStrip.h"
#include "ui/mainwindow/MemButton.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"

class Window1 : public platform::Window, public MenuBar1Items {
public:
    static Window1* Instance();  // created on first use
    static bool HasInstance();
    // True once the main window made by Instance() has closed, until Instance() makes a new one:
    // the program is shutting down, and nothing may make the window again by asking for it.
    static bool HasClosed();

    Window1();
    ~Window1() override;

    // The serial port to the radio: the radio link's one port, under the main window's name.
    platform::Serial& Serial1;

    // Activity log on the Firmware tab.
    platform::TextArea* StatusField = nullptr;

    // Dialog result channels.
    int64_t m_ChoicePressed = 0;          // 0 Yes, 1 Cancel
    bool m_MyYesWindowResponse = false;   // true on Yes
    bool m_Agree = false;                 // licence accepted

    // Activity log lines.
    void UpdateTimeStamp();
    void SetStatus();
    void StatusField_Open();
    void StatusField_TextChange();
    bool StatusField_MouseDown(int x, int y, bool contextual);
    bool StatusField_KeyDown(const std::string& key, int qtKey);

    // The program's own non-modal message window.
    void MyMsgBox(const std::string& text);

    // Opens the firmware release notes; false when the file is missing.
    bool ShowReleaseNotes();

    // Radio identification and the communication test (app/Window1_RadioCheck.cpp).
    bool isQ7();
    void DeviceNotQ7();
    // Asks isQ7 unless the radio is not answering: true when a device answered that is not a Q7.
    // A radio that stops answering while it is asked is no other device; it is left not
    // responding.
    bool AnotherDeviceAnswers();
    // Compares the installed revisions with the firmware folder's newest files.
    void CheckNewRevisions();
    // True when the transmit gain summary file of the radio's serial number exists.
    bool TxGainSummaryAvailable();
    // After a reading of the radio: the status line saying what answered, and the installed
    // revision labels (the revisions read, or "--" when the reading failed).
    void LogRadioStatus();
    void ShowInstalledRevisions(bool read);
    // The title naming the radio's serial number, port and speed. It lasts while that port
    // stays open: a change of port, its closing or its device going away brings back the idle
    // title until a radio on the open port has answered.
    void ShowRadioTitle();
    void EndRadioTitle();
    // The idle title once the port the title names is no longer the open one; a port whose
    // device went away is let go of (LetGoOfGonePort) and the user told why (PortGoneMessage),
    // unless a firmware send runs, which tells it with what it sent.
    void Serial1_Disconnected();
    // The open port's device went away (an adapter pulled, its far end closed): the terminal
    // ends as it ends for another tab, then the port is closed, so the device is held no longer
    // and every wait on it ends at once, the title goes back to idle and the activity log says
    // so. True when it let go of a port now. Whoever waits on the radio meets a closed port and
    // ends by its own failure path; "Check Revisions Now" and Test Communications open the chosen
    // port again once it is back.
    bool LetGoOfGonePort();
    // LetGoOfGonePort, and the user told in a box (unless a firmware send runs). Also asked before
    // an engine's failure box, so that the cause comes first.
    void TellIfPortGone();
    // How many times a port was let go of because its device went away, since the start.
    int m_PortsLost = 0;
    // The terminal was transmitting in RTTY or PSK31 when it went: the radio may still be.
    bool m_LostWhileOnTheAir = false;
    // The name and the text that tell that a port went away: "The serial port ttyUSB0 went away
    // (the radio's cable or adapter was unplugged)." The last port let go of is the one named.
    std::string m_LostPortName;
    static std::string PortGoneMessage(const std::string& portName);
    // What to do once it is back, said after PortGoneMessage.
    static std::string PortGoneAdvice();
    // The port at `path` as the port menu names it ("ttyUSB0"), also once it is listed no more.
    std::string PortNameOf(const std::string& path);

    // ---- Window design -------------------------------------------------------------------
    // Construction hooks: the menu bar and the window's own design, the controls in their
    // fixed creation order (five stages), and the menu handlers by item name.
    void Layout();
    bool _CreateControls0();
    bool _CreateControls1();
    bool _CreateControls2();
    bool _CreateControls3();
    bool _CreateControls4();
    void AddMenuHandlers();
    void removeMenuHandlers();  // as the window goes: nothing may call into it any more

    // Firmware files in the firmware folder: revision digits as in the file names. The MCU
    // file's (and the B-board file's) are kept where the MCU loader reads them.
    std::string& hMcuRevision = FirmwareRevisions::hMcuRevision;
    std::string hDspRevision;
    std::string hauxRevision;
    std::string tbootRevision;
    int64_t m_Port = 0;  // index of the chosen port in the port menu; negative: none
    std::string Dtbl1Revision;
    bool newMCUavailable = false;
    bool newDSP1available = false;
    bool newDSP2available = false;
    std::string Dtbl2Revision;
    bool newDTBL1available = false;
    std::string zovuVersion;
    std::vector<std::string> mCommandMacroButtonText;
    std::vector<std::string> mCommandMacroCommandText;
    bool bPortFieldChange = false;
    std::string hFpfRevision;
    bool newFPFavailable = false;
    std::vector<std::string> mCWmemoriesButtonText;
    std::vector<std::string> mCWmemoriesCommandText;
    std::vector<std::string> mRTTYmemoriesButtonText;
    std::vector<std::string> mRTTYmemoriesCommandText;
    std::vector<std::string> mPSKmemoriesButtonText;
    std::vector<std::string> mPSKmemoriesCommandText;
    int64_t m_editmode = 0;  // memory set being edited: 1 CW, 2 RTTY, 3 PSK31
    int64_t m_DataMode = 0;  // terminal mode: CW 0, RTTY 1, PSK31 2
    bool m_TerminalActive = false;
    bool m_keypressed = false;
    bool m_controlpressed = false;
    bool mEditingMacros = false;
    std::string m_PortName;
    std::string& hMcuRevisionB = FirmwareRevisions::hMcuRevisionB;
    std::string hMcuRevisionA;
    std::string hMcuRevisionO;
    int64_t m_Mouse_initY = 0;

    // Controls, in creation order. Port tab.
    platform::TabPanel* TabPanel1 = nullptr;
    platform::Label* StaticText18 = nullptr;
    platform::PopupMenu* SerialPortMenu = nullptr;
    platform::CheckBox* PortCheck = nullptr;
    platform::TextField* PortField = nullptr;
    // Firmware tab.
    platform::Label* StaticText1 = nullptr;
    platform::GroupBox* GroupBox2 = nullptr;
    platform::PushButton* DefaultButton = nullptr;
    platform::PushButton* BrowseButton = nullptr;
    platform::TextField* FolderPath = nullptr;
    platform::Label* StaticText21 = nullptr;
    platform::Label* StaticText22 = nullptr;
    platform::GroupBox* CheckNewFilesGroup = nullptr;
    platform::CheckBox* AutoAlertCheck = nullptr;
    platform::PushButton* GetRevButton = nullptr;
    platform::PushButton* CopyNewFilesButton = nullptr;
    platform::Label* FirmwareRevisionstext = nullptr;
    platform::GroupBox* DownloadGroup = nullptr;
    platform::PushButton* SendQ7Button = nullptr;
    platform::PushButton* SendQ7AllButton = nullptr;
    platform::Label* LoadMCUText = nullptr;
    platform::Label* LoadFPFText = nullptr;
    platform::Label* LoadDSP1Text = nullptr;
    platform::Label* LoadDSP2Text = nullptr;
    platform::CheckBox* DSP2check = nullptr;
    platform::CheckBox* DSP1check = nullptr;
    platform::CheckBox* FPFcheck = nullptr;
    platform::CheckBox* MCUcheck = nullptr;
    platform::Label* DSP2availableText = nullptr;
    platform::Label* DSP1availableText = nullptr;
    platform::Label* FPFavailableText = nullptr;
    platform::Label* MCUavailableText = nullptr;
    platform::Label* StaticText6 = nullptr;
    platform::Label* DVRinstalledText = nullptr;
    platform::Label* DSP2installedText = nullptr;
    platform::Label* DSP1installedText = nullptr;
    platform::Label* FPFinstalledText = nullptr;
    platform::Label* MCUinstalledText = nullptr;
    platform::Label* StaticText5 = nullptr;
    platform::Label* StaticText17 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::Label* StaticText3 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::Label* StaticText20 = nullptr;
    platform::CheckBox* DataTableCheck = nullptr;
    platform::Label* StaticText23 = nullptr;
    platform::GroupBox* GroupBox1 = nullptr;
    // (StatusField, the activity log, is declared above.)
    // Command Tester tab. The arrays are indexed by member index (0-31, 0-15).
    platform::GroupBox* MacroButtonGroup = nullptr;
    std::vector<::CommandMacroButton*> CommandMacroButton;
    platform::Label* StaticText19 = nullptr;
    platform::TextArea* TesterTermField = nullptr;
    platform::TextField* TesterField = nullptr;
    // Terminal tab.
    platform::RadioButton* CWButton = nullptr;
    platform::RadioButton* RTTYButton = nullptr;
    platform::RadioButton* PSKButton = nullptr;
    platform::TextArea* OutputText = nullptr;
    platform::TextArea* InputText = nullptr;
    // Calibration tab.
    platform::BevelButton* EnterTCXOBUTTON = nullptr;
    platform::Label* CWModeText = nullptr;
    platform::PushButton* RefreshPortButton = nullptr;
    platform::PushButton* TestCommsButton = nullptr;
    // Configuration tab.
    platform::PushButton* SaveConfigButton = nullptr;
    platform::PushButton* RestoreConfigButton = nullptr;
    platform::PushButton* EditFiltersButton = nullptr;
    platform::PushButton* EditCWMemoriesButton = nullptr;
    platform::PushButton* EditBannerButton = nullptr;
    platform::PushButton* SetTimeButton = nullptr;
    // Calibration tab.
    platform::PushButton* CalibrateRFButton = nullptr;
    platform::PushButton* CalibrateButton = nullptr;
    platform::PushButton* TxGainSummaryButton = nullptr;
    // Command Tester tab.
    platform::PushButton* EditMacrosButton = nullptr;
    platform::PushButton* ClearTextButton = nullptr;
    // Terminal tab.
    platform::PushButton* TransmitButton = nullptr;
    platform::PushButton* EditMemoriesButton = nullptr;
    platform::PushButton* ClearButton = nullptr;
    platform::PushButton* OptionsButton = nullptr;
    std::vector<::MemButton*> MemButton;
    platform::CheckBox* AutoscrollCB = nullptr;
    DragStrip* TermSeparator = nullptr;
    // On no tab: the terminal's status line, the shell, the timers (the serial port
    // Serial1 is declared above).
    platform::Label* DisplayStatus = nullptr;
    struct Shell {  // never run: nothing in the program launches commands through it
        int TimeOut = 0;
        int Mode = 0;
        std::string Arguments;
        std::function<void()> Completed;
        std::function<void()> DataAvailable;
    } MyShell;
    platform::Timer TerminalTBtimer;
    platform::Timer killTimer;
    platform::Timer TerminalTimer;
    platform::Timer TerminalKeyboardTimer;
    platform::Timer Timer1;

    // Control event handlers.
    void TabPanel1_Change();
    // The terminal with the radio, started and stopped with the Terminal tab (terminal/).
    void StartTerminal();
    void StopTerminal();
    void SerialPortMenu_Open();
    void SerialPortMenu_Change();
    void SerialPortMenu_Close();
    void PortCheck_Action();
    void PortCheck_Open();
    void PortField_Open();
    void PortField_TextChange();
    void PortField_LostFocus();
    void DefaultButton_Action();
    void BrowseButton_Action();
    bool FolderPath_KeyDown(const std::string& key, int qtKey);
    void AutoAlertCheck_Close();
    void AutoAlertCheck_Action();
    void GetRevButton_Action();
    void CopyNewFilesButton_Action();
    void SendQ7Button_Action();
    void SendQ7AllButton_Action();
    void DSP2check_Action();
    void DSP2check_Close();
    void DSP1check_Action();
    void DSP1check_Close();
    void FPFcheck_Action();
    void FPFcheck_Close();
    void MCUcheck_Close();
    void MCUcheck_Action();
    void DataTableCheck_Open();
    void CommandMacroButton_Action(int index);
    // Sends macro `index` (0-31) as stored and echoes it into the reply area.
    void ProcessCommandMacro(int index);
    void StaticText19_Open();
    bool TesterTermField_MouseDown(int x, int y, bool contextual);
    bool TesterTermField_KeyDown(const std::string& key, int qtKey);
    bool TesterField_KeyDown(const std::string& key, int qtKey);
    void TesterField_Open();
    void CWButton_Action();
    void RTTYButton_Action();
    void PSKButton_Action();
    bool OutputText_MouseDown(int x, int y, bool contextual);
    bool OutputText_KeyDown(const std::string& key, int qtKey);
    bool InputText_KeyDown(const std::string& key, int qtKey);
    bool InputText_MouseDown(int x, int y, bool contextual);
    void EnterTCXOBUTTON_Action();
    void RefreshPortButton_Action();
    void TestCommsButton_Action();
    void SaveConfigButton_Action();
    void RestoreConfigButton_Action();
    void EditFiltersButton_Action();
    void EditCWMemoriesButton_Action();
    void EditBannerButton_Action();
    void SetTimeButton_Action();
    void CalibrateRFButton_Action();
    void CalibrateButton_Action();
    void TxGainSummaryButton_Action();
    void EditMacrosButton_Action();
    void ClearTextButton_Action();
    void TransmitButton_Action();
    void EditMemoriesButton_Action();
    void ClearButton_Action();
    void OptionsButton_Action();
    void MemButton_Action(int index);
    void TermSeparator_MouseEnter();
    void TermSeparator_MouseExit();
    void TermSeparator_MouseDrag(int x, int y);
    bool TermSeparator_MouseDown(int x, int y);
    void DisplayStatus_Open();
    void MyShell_Completed();
    void MyShell_DataAvailable();
    void TerminalTBtimer_Action();
    void killTimer_Action();
    void TerminalTimer_Action();
    void TerminalKeyboardTimer_Action();
    void Timer1_Action();
    // The port's data event: hands what arrived to whoever listens on the radio link.
    void Serial1_DataAvailable();
    // The readers of unasked bytes while their tab is shown (app/Window1_DataRouting.cpp).
    void ListenForTab(int64_t tab);
    void ShowTesterReplies(platform::Serial& port);
    void PassTerminalData(platform::Serial& port);
    RadioLink::Listener m_TesterListener;

    // (The menu items of the shared bar, by name, come from MenuBar1Items.)

    // Window events.
    void Event_Open();
    // True refuses the close (and with it a quit) while a radio operation holds the port.
    bool Event_CancelClose();
    // The quit a stop signal asks for (`signalName` "SIGTERM", ...): tried at once and, while an
    // operation holds the radio, again as soon as it lets go.
    void QuitForStopSignal(const std::string& signalName);
    void Event_Close();
    bool Event_KeyDown(const std::string& key, int qtKey);
    void Event_EnableMenuItems();

    // Menu handlers; true when the command was handled.
    bool _HelpAboutQ7Zovu_Action();
    bool _HelpReleaseNotes_Action();
    bool _HelpQ7ZovuHelp_Action();
    bool _ViewVerboseLogging_Action();
    bool _FileExit_Action();
    bool _ViewAdvancedMode_Action();
    bool _EditCommandMacros_Action();
    bool _EditCWTerminalMemories_Action();
    bool _EditRTTYTerminalMemories_Action();
    bool _EditPSKTerminalMemories_Action();
    bool _ViewTrace_Action();
    bool _BrowserHelp_Action();
    bool _WindowMinimize_Action();
    bool _WindowZoom_Action();
    bool _WindowSetToDefaultPosition_Action();

    // Shows or hides the advanced-mode firmware controls and settles the send button.
    void SetAdvancedControls(bool on);

    // The Command Tester tab's layout: macro buttons 17-32, their group's height and the
    // reply area's top, for advanced mode on or off.
    void arrangeTesterTab(bool advanced);

    // ---- Start-up, shutdown, serial port, data routing (app/) ------------------------------
    // Writes the operating-system line into the log in use (a calibration wizard's or the
    // activity log).
    void GetOSVersion();
    // "Norvail Q7 Zadovuv for <system> Revision <version>", the line logged before it.
    static std::string VersionLine();
    // The program's own version ("1.0.0").
    static std::string ProgramVersion();
    // The title without a radio ("Norvail Q7 Zadovuv Revision <version>").
    static std::string IdleTitle();
    // The operating-system line itself, such as "Linux Version 6.1.0".
    static std::string OSVersionLine();
    // Received bytes in printable form: bytes outside 32..126 as "\x" + upper-case hex.
    static std::string HighAsciiToHex(const std::string& text);
    // Start-up's port opening: lists the ports, finds the stored one by name and opens it.
    void OpenStoredPort();
    // The port chosen on the Port tab (the menu's row, or the manual entry in use; before any
    // choice, the stored port looked up again), opened when it is closed. Only the user's own
    // test of the link and "Check Revisions Now" ask for this; the background checks use the
    // port as it is.
    enum class ChosenPort { Open, NoneChosen, NotConnected, OpenFailed };
    // On NotConnected `name` is the stored port's name, which the system does not list now; on
    // OpenFailed it is the port's name and Serial1.LastError() the reason.
    ChosenPort OpenChosenPort(std::string& name);
    // OpenChosenPort, and the user told in the message window why a port could not be opened
    // (NotConnected and OpenFailed also in the activity log). The caller holds the link.
    ChosenPort OpenChosenPortTelling();
    // "Check Revisions Now" asks for the chosen port as the test of the link does: a closed one is
    // opened (OpenChosenPortTelling) while nobody else uses the radio. False when it stays closed
    // and the user has been told why; true when it is open, or another user holds the radio.
    bool OpenClosedChosenPort();
    // Start-up helpers filled by the subsystems that own them.
    void initKeycodes();
    void initMorse();
    void Checklocalfiles();
    bool CheckQ7Revisions();
    // What CheckQ7Revisions shows after its reading, `refreshed` being its result: the revision
    // rows, the title, the radio tools and the part selection.
    void ShowRevisionCheck(bool refreshed);

    // ---- Firmware update (firmware/update/) ------------------------------------------------
    // True when every file a firmware load needs is in the folder (as the last scan found it).
    bool HasRequiredFiles();
    // Tells the user when this program is too old for the latest firmware, or a newer one is out.
    void VuridudVersionCheck();
    // One download from the maker's server, then the folder and the radio read again.
    void DoMacDownload();
    // The 6-hour timer's download.
    void GetRevisions();
    // Takes the folder path typed into FolderPath, creating the folder on request.
    void CheckFolderPath();
    // True when an old panadapter on the line stops a firmware send.
    bool detectD8();
    // The folder scan found a firmware family (or the version file) missing.
    bool m_FirmwareFilesMissing = false;
    // A firmware send sequence is running (the timers leave the port and the folder alone).
    bool m_FirmwareSendRunning = false;
    // The top edge to store while start-up holds the window off screen.
    int m_savedTop = 0;
    bool m_parkedOffScreen = false;

private:
    void CreateControls();
};
