#pragma once
// The firmware folder's names and the newest file of each firmware family among them.
//
// A revision text is the part of a file name between its family prefix and ".hex" ("452" in
// hdsp452.hex); its value is the whole number it starts with (0 when none), so "452" and "0452"
// are the same revision, 4.52.
#include <cstdint>
#include <string>
#include <vector>

namespace FolderScan {

// The names of every item of the folder (files and subfolders), in one fixed order (by name).
std::vector<std::string> ListFolder(const std::string& folderPath);

// The whole number a revision text starts with; 0 when it starts with no digit. Very long digit
// runs are capped, so no name can overflow it.
int64_t RevisionValue(const std::string& text);

// A revision text shown as "00.00": "452" and "0452" give "04.52".
std::string FormatRevision(const std::string& text);

// The revision of the data-table file as a number (dtbl138.hex and dtbl0138.hex are 1.38).
double DataTableFileRevision(const std::string& revisionText);

// The newest file of a simple family (prefix in lower case, such as "hdsp"): its revision text, or
// "" when the names hold none; `index` is set to the chosen name's position on a choice, and kept
// otherwise. Greater value wins, ties keep the earlier name, value 0 is never chosen.
std::string GetNewestRevision(const std::string& prefix, const std::vector<std::string>& names, int64_t& index);

// The MCU choice. Variant "a": the newer of the plain files and the "a" files (a tie gives the
// plain one), with revA and revO set to the newest "a" and plain revision texts. Variant "b": the
// newest "b" file. `index` is always written (0 when nothing was chosen).
std::string GetNewestMCURevision(const std::string& variant, const std::vector<std::string>& names,
                                 int64_t& index, std::string* revA = nullptr, std::string* revO = nullptr);

// The first name that, without surrounding blanks, is the program version file (any case):
// that trimmed name, or "".
std::string FindVersionFile(const std::vector<std::string>& names);

// The default firmware folder, Norvail/Q7 Firmware in the user's application data, ending with
// "/" (made when `create` and missing); "" when the system gives no application-data folder.
std::string DefaultFolder(bool create);

// The folder path ending with "/" (an empty path stays empty).
std::string WithSeparator(std::string path);

inline constexpr const char* kVersionFileName = "Q7VuridudVersionInfo.txt";
inline constexpr const char* kReleaseNotesName = "hfwnotes.rtf";

}  // namespace FolderScan
