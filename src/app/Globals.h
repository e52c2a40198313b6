#pragma once
// Process-wide shared state. Everything here is read and written directly by name.
// Folder paths are absolute and end with "/" so file names can be appended directly.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Globals {

// Radio state, firmware revisions and identity. A revision is major * 100 + minor.
inline std::string m_FirmwareStatus;  // "Unknown", "Main" or "BootLoader"; empty before start-up
enum class FirmwareStatus { Unknown, Main, BootLoader };
// The status word as it is stored and shown.
const char* FirmwareStatusText(FirmwareStatus status);
// True when m_FirmwareStatus is that status (without regard to case).
bool FirmwareStatusIs(FirmwareStatus status);
inline double m_dwBaudRate = 0;
inline double m_dwMcuRevision = 0;
inline std::string m_strMcuRevision;
inline double m_dwFpfRevision = 0;
inline std::string m_strFpfRevision;
inline double m_dwDspRevision = 0;
inline std::string m_strDspRevision;
inline double m_dwauxRevision = 0;
inline std::string m_strauxRevision;
inline double m_dwDvrRevision = 0;
inline std::string m_strDvrRevision;
inline double m_dwDtbl1Revision = 0;
inline double m_dwDtbl2Revision = 0;
inline std::string m_strDtbl1Revision;
inline std::string m_strDtbl2Revision;
inline std::string m_strOptionModules;
inline bool m_isQ7 = false;
inline int64_t m_SerialNumber = 0;
inline uint32_t m_dwCrc32 = 0;

// Folders and files.
inline std::string m_FolderPath;        // firmware folder
inline std::string m_ConfigFolderPath;  // folder of the configuration file last saved or opened
inline std::string m_TxGainFolderPath;
inline std::string appHelpFolder;       // the "Help" folder; empty = none
inline std::string fileToDisplay;       // RTF document the viewer shows

// Switches and run state.
inline bool m_Verbose = false;
inline bool m_TraceMode = false;
inline bool m_AdvancedMode = false;
// The main window's tab pages, by their index.
enum TabPage : int64_t {
    kTabPort = 0,
    kTabFirmware = 1,
    kTabConfiguration = 2,
    kTabCalibration = 3,
    kTabCommandTester = 4,
    kTabTerminal = 5,
};
inline int64_t m_TabPanel = kTabPort;  // the tab shown
inline int64_t m_ANT = 0;
inline bool mstartup = false;
inline bool hasFocus = false;

// Window-open flags.
inline bool m_TxCalActive = false;
inline bool m_bTxCalActive = false;
inline bool m_RFGainCalActive = false;
inline bool m_CWmemEditActive = false;  // the CW memory editor is open

// Result and parameter channels between windows.
inline std::string m_MessageWindowResponse;
inline bool m_LoadDataTable = false;
inline std::string m_strOMCommandResponse;
inline std::string m_MethodName;

// FTP download handshake.
inline bool FTPDone = false;
inline bool FTPError = false;
inline std::string FTPFile;
inline bool mRETR = false;

// Clock values, shared with the clock-reading thread: take m_ClockMutex around every access.
inline std::mutex m_ClockMutex;
inline std::string m_Q7Time;
inline std::string m_Q7Date;
inline std::string m_DateMode = "US";
inline bool m_updateDate = true;
inline bool m_SetTimeActive = false;

// Status line.
inline std::string mTIMESTAMP;
inline std::string m_StatusMsg;

// Receiver and mode numbers.
inline const int64_t MainReceiver = 0;
inline const int64_t SubReceiver = 1;
inline const int64_t ModeCW = 0;
inline const int64_t ModeLSB = 1;
inline const int64_t ModeUSB = 2;
inline const int64_t ModeData = 3;
inline const int64_t ModeAM = 4;
inline const int64_t ModeFM = 5;

// Pacing intervals of the step machines, in milliseconds.
inline int64_t TimeIntervalMinimum = 0;
inline int64_t TimeIntervalNoResponse = 0;
inline int64_t TimeIntervalNormal = 0;
inline int64_t TimeIntervalRetry = 0;
inline int64_t TimeIntervalPowerSample = 0;
inline int64_t TimeIntervalStartTune = 0;
inline int64_t TimeIntervalDSResponse = 0;
inline int64_t TimeIntervalStopTune = 0;
inline int64_t TimeIntervalBandChange = 0;
inline int64_t TimeIntervalExitMenu = 0;
inline int64_t TimeIntervalSetZEB6 = 0;

// Shared buffer and error code of the asynchronous request engine.
inline std::vector<uint8_t> m_pbBuffer = std::vector<uint8_t>(257, 0);
inline int64_t m_LastError = 0;

// Enumerations without member names: plain integers.
using State1 = int64_t;           // transmit gain wizard step numbers
using State4 = int64_t;           // CW memory editor request machine states
using CalibrationType = int64_t;  // 0 5 W "LP", 1 50 W "HP", 2 1 mW "MW"

// Appends a time-stamped line to the activity log (verbose-only lines only while
// m_Verbose is on) and then processes pending events once.
void SetStatusText(const std::string& text, bool verboseOnly = false);

}  // namespace Globals

// Declared configuration file types.
namespace FileTypes1 {
struct FileType {
    std::string name, extension, macType, macCreator;
};
inline const FileType pQ7Config{"Q7 Configuration File", "Q7Config", "TEXT", "Q7U1"};
inline const FileType pWindowsQ7Config{"Windows Q7 Config File", "Q7Config", "????", "????"};
}  // namespace FileTypes1
