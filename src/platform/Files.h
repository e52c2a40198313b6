#pragma once
// Files and folders. Paths are UTF-8. Every file written for the user goes through
// WriteFileAtomic: a temporary file renamed into place, so a failure keeps the old file.
// Folder paths returned here end with "/".
#include <string>
#include <vector>

namespace platform {

// Writes the bytes to a temporary file next to `path` and renames it over `path`.
// false (with the reason in *error) leaves any existing file untouched.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);
// The lines joined with `eol` after each one.
bool WriteLinesAtomic(const std::string& path, const std::vector<std::string>& lines,
                      const std::string& eol = "\n", std::string* error = nullptr);

// Reads a whole file as bytes; false with the reason in *error.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr);
// As ReadFileBytes, without a leading UTF-8 byte-order mark.
bool ReadTextFile(const std::string& path, std::string& text, std::string* error = nullptr);
// Lines ended by LF, CR LF or CR (the terminators removed); a last line without one counts.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string* error = nullptr);
std::vector<std::string> SplitLines(const std::string& text);

bool FileExists(const std::string& path);  // a file (not a folder)
bool FolderExists(const std::string& path);
bool CreateFolders(const std::string& path);  // with every missing parent; true when it exists
bool DeleteFile(const std::string& path);     // true when it is gone

// Standard folders: preferences (QStandardPaths::ConfigLocation) and the user's
// application data (QStandardPaths::GenericDataLocation); made when missing.
std::string PreferencesFolder();
std::string AppDataFolder();

}  // namespace platform
