#pragma once
// Every preference the program keeps, declared once with its key, its type and its default, for
// reading at start-up and writing when the main window closes.
#include <cstdint>
#include <string>
#include <vector>

#include "app/EasyPrefs.h"

namespace PrefKeys {

struct Text {
    const char* name;
    const char* fallback;
};
struct Number {
    const char* name;
    int64_t fallback;
};
struct Flag {
    const char* name;
    bool fallback;
};
// A numbered family of keys: prefix + n + suffix for n = 1..count. A missing button label reads
// as "Macro n"; a missing text as empty.
struct Family {
    const char* prefix;
    const char* suffix;
    int count;
    bool labelled;
};

// Start-up and the window.
inline constexpr Number First{"First", 0};  // 1 once the licence was accepted
inline constexpr Number Tab{"Tab", 0};
// The window's place and size; missing, the window keeps its design values.
inline constexpr Number WinLeft{"winLEFT", 0};
inline constexpr Number WinTop{"winTOP", 0};
inline constexpr Number WinWidth{"winWIDTH", 0};
inline constexpr Number WinHeight{"winHEIGHT", 0};
// Serial port.
inline constexpr Text PortName{"PortName", ""};
inline constexpr Number Port{"Port", -1};
// Folders.
inline constexpr Text FolderPath{"FolderPath", ""};
inline constexpr Text ConfigFolderPath{"ConfigFolderPath", ""};
// Switches.
inline constexpr Flag Verbose{"Verbose", false};
inline constexpr Flag AdvancedMode{"AdvancedMode", false};
inline constexpr Flag TraceMode{"TraceMode", false};
// Firmware tab check boxes.
inline constexpr Flag AutoAlert{"CheckQ6", false};
inline constexpr Flag MCUChecked{"MCUChecked", false};
inline constexpr Flag FPFChecked{"FPFChecked", false};
inline constexpr Flag DSP1Checked{"DSP1Checked", false};
inline constexpr Flag DSP2Checked{"DSP2Checked", false};
// The maker's FTP server (no control sets them; the file may). TLS is used when offered.
inline constexpr Text FTPHost{"FTPHost", "ftp.norvail.com"};
inline constexpr Number FTPPort{"FTPPort", 21};
inline constexpr Number FTPTimeout{"FTPTimeout", 60};  // seconds without traffic
inline constexpr Text FTPPassword{"FTPPassword", "q7zadovuv@norvail.com"};  // anonymous logon's e-mail
inline constexpr Text FTPCAFile{"FTPCAFile", ""};  // certificates (PEM) trusted instead of the system's
// The page the program is installed from, named by the program version notices.
inline constexpr Text DownloadPage{"DownloadPage", "https://www.norvail.com/q7/software/"};
// Terminal.
inline constexpr Number Antenna{"mANT", 1};
inline constexpr Number DataMode{"DataMode", 0};
inline constexpr Number IdleTimeout{"IdleTimeout", 3000};
inline constexpr Text TermStyle{"TermStyle", "Regular"};
inline constexpr Text TermFont{"TermFont", "System"};
inline constexpr Number TermSize{"TermSize", 13};
// Command macros and terminal memories.
inline constexpr Family MacroButtons{"Macro", "Button", 32, true};
inline constexpr Family MacroCommands{"Macro", "Command", 32, false};
inline constexpr Family CWButtons{"CW", "Button", 16, true};
inline constexpr Family CWTexts{"CW", "Command", 16, false};
inline constexpr Family RTTYButtons{"RTTY", "Button", 16, true};
inline constexpr Family RTTYTexts{"RTTY", "Command", 16, false};
inline constexpr Family PSKButtons{"PSK", "Button", 16, true};
inline constexpr Family PSKTexts{"PSK", "Command", 16, false};

inline std::string Get(const Text& key) { return EasyPrefs::GetPrefString(key.name, key.fallback); }
inline int64_t Get(const Number& key) { return EasyPrefs::GetPrefNumber(key.name, key.fallback); }
// For the keys whose default is a value of the running program (the window's design size).
inline int64_t Get(const Number& key, int64_t fallback) { return EasyPrefs::GetPrefNumber(key.name, fallback); }
inline bool Get(const Flag& key) { return EasyPrefs::GetPrefBoolean(key.name, key.fallback); }

inline void Set(const Text& key, const std::string& value) { EasyPrefs::SetPrefString(key.name, value); }
inline void Set(const Number& key, int64_t value) { EasyPrefs::SetPrefNumber(key.name, value); }
inline void Set(const Flag& key, bool value) { EasyPrefs::SetPrefBoolean(key.name, value); }

inline std::string FamilyKey(const Family& family, int n) {
    return family.prefix + std::to_string(n) + family.suffix;
}

// The label a button of a labelled family has until the user gives it one.
inline std::string DefaultLabel(int n) { return "Macro " + std::to_string(n); }

inline std::vector<std::string> Get(const Family& family) {
    std::vector<std::string> values;
    for (int n = 1; n <= family.count; ++n)
        values.push_back(EasyPrefs::GetPrefString(FamilyKey(family, n),
                                                  family.labelled ? DefaultLabel(n) : std::string()));
    return values;
}

inline void Set(const Family& family, const std::vector<std::string>& values) {
    for (int n = 1; n <= family.count; ++n)
        EasyPrefs::SetPrefString(FamilyKey(family, n), size_t(n - 1) < values.size() ? values[size_t(n - 1)] : "");
}

}  // namespace PrefKeys
