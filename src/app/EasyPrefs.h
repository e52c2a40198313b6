#pragma once
// The preferences store: key and value texts loaded once from a file in the user's
// preferences folder and written back whole. Keys match without regard to letter case and
// the first match wins; a missing key gives the caller's default.
//
// File format: a key line followed by its value line, one pair per entry, "\n" line ends.
// Texts are stored byte for byte, except a text holding a line break (or starting with the
// byte 0xFF, which no UTF-8 text does): it is written as 0xFF followed by the text with
// "\\", "\n" and "\r" escaped, so it stays on one line and never shifts the pairs after it.
#include <cstdint>
#include <string>
#include <vector>

namespace EasyPrefs {

// Path of the preferences file; empty until InitPrefFile has run.
inline std::string prefFile;
// Why InitPrefFile could not read the file that is there ("It is larger than 1 MiB."); empty
// when it read it or there was none.
inline std::string prefProblem;
// A preferences file is a few kilobytes; anything larger is not one.
inline constexpr size_t kMaxFileBytes = size_t(1) << 20;
// Parallel lists of keys and values. Position 0 is an unused placeholder.
inline std::vector<std::string> prefNames{std::string()};
inline std::vector<std::string> prefItems{std::string()};

// Binds the named file in the preferences folder and appends its pairs to the lists;
// creates the file empty, readable by its owner only, when it does not exist. A file that is
// no regular file or is larger than kMaxFileBytes is not read (see prefProblem).
void InitPrefFile(const std::string& fileName);

std::string GetPrefString(const std::string& key, const std::string& defaultValue);
int64_t GetPrefNumber(const std::string& key, int64_t defaultValue);
bool GetPrefBoolean(const std::string& key, bool defaultValue);

void SetPrefString(const std::string& key, const std::string& value);
void SetPrefNumber(const std::string& key, int64_t value);
void SetPrefBoolean(const std::string& key, bool value);

// The pairs a file's content holds, appended to the lists (what InitPrefFile does with the file).
void AppendFileContent(const std::string& content);
// The file's content for every entry (what WritePrefsFile writes).
std::string FileContent();

// Replaces the file's content with every entry. The new content goes to a temporary file
// that is renamed into place, so a failed write leaves the previous file. The file keeps its
// mode; a new one is readable by its owner only; a link stays a link, the file it names
// replaced. A file the user may not write is left as it is. False on failure, with the reason
// in *error; false without writing, and no reason, when InitPrefFile could not read the file
// that is there (prefProblem, told at start).
bool WritePrefsFile(std::string* error = nullptr);

// The number at the start of a text, truncated toward zero; 0 when the text does not start
// with a number. Leading blanks are skipped.
int64_t TextToInteger(const std::string& text);

// One stored line for a text, and the text back from a stored line.
std::string EncodeLine(const std::string& text);
std::string DecodeLine(const std::string& line);

}  // namespace EasyPrefs
