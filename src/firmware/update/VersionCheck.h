#pragma once
// The program version file "Q7VuridudVersionInfo.txt": the lowest program version that can
// install the latest firmware ("OSX_M") and the newest published one ("OSX_C").
#include <string>

namespace VersionCheck {

// The most the file may hold; a real version file is a few lines.
inline constexpr size_t kMaxFileBytes = 64 * 1024;

struct Keys {
    std::string required;   // "OSX_M"
    std::string available;  // "OSX_C"
};

// Key lines are `key = version ;` (blanks, letter case and a note after the ";" allowed); a key
// given on more than one line takes its last value.
Keys Parse(const std::string& text);

// Reads the whole file; false when it is no regular file, cannot be read or holds more than
// kMaxFileBytes.
bool ReadFile(const std::string& path, Keys& keys);

// Compares two dot-separated versions field by field as numbers (a missing or non-numeric field
// is 0): negative when a is older than b, 0 when equal, positive when newer. "1.10.0" is newer
// than "1.9.12.3", and "2.0" newer than both.
int Compare(const std::string& a, const std::string& b);

// The address of the page the program is installed from.
std::string DownloadPage();

}  // namespace VersionCheck
