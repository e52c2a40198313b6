#pragma once
// Files and folders. Paths are UTF-8. Every file written for the user goes through
// WriteFileAtomic: a temporary file renamed into place, so a failure keeps the old file.
// Every file read from outside goes through ReadFileBounded (or a reader built on it): only a
// regular file is opened, and no more than its limit is read.
// Folder paths returned here end with "/".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a write does with a symbolic link at its path.
enum class AtLink {
    // A user's own file (the preferences, a configuration, a summary), which a link may keep in
    // another folder: the link, or a chain of them, is followed to the file it names, and that
    // file is replaced in its own folder; the link stays. A link that names nothing creates the
    // file it names.
    Follow,
    // A folder the program fills itself: the link is replaced by the file, and what it points to
    // is never touched.
    Replace,
};

// Writes the bytes to a new temporary file next to the file written (created anew, never
// through a link), syncs it to the disk and renames it over that file. An existing regular file
// keeps its permission bits; a new file gets `newFileMode` less the umask. A file its user may
// not write (by its permission bits, judged as for an ordinary user, so the superuser too) is
// refused and left as it is, and so is, for the superuser, a file another user owns (replaced, it
// would become root's); so are a folder or any other kind of file. false (with the reason
// in *error) leaves any existing file untouched and no temporary file behind.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, AtLink atLink,
                     std::string* error = nullptr, unsigned newFileMode = 0666);
// Whether WriteFileAtomic could write `path` now: nothing but a regular file the user may write
// (or a link, as `atLink` takes it) is there, and its folder takes new files. false with the
// reason in *error.
bool CanWriteFile(const std::string& path, AtLink atLink, std::string* error = nullptr);
// A new file `stem` + a part nobody can foresee + `suffix`, created anew (never a file or a
// link that was there) with `mode` less the umask and open for writing; its descriptor, with its
// path in `path`, or -1 with errno set.
int CreateNewFile(const std::string& stem, const std::string& suffix, unsigned mode, std::string& path);

// What a bounded read found.
enum class ReadResult {
    Read,      // the whole file is in the bytes
    Missing,   // nothing at the path
    NotAFile,  // a folder, a device, a pipe, a socket: not opened at all
    TooLarge,  // more than the limit: nothing kept
    Failed,    // it could not be opened or read
};

// The limit of ReadFileBytes and the readers built on it.
inline constexpr size_t kDefaultReadLimit = size_t(16) << 20;

// Reads a whole regular file (a link to one counts) of at most `limit` bytes. What is not a
// regular file is refused before it is opened, so a pipe never blocks and a device never
// streams; no more than limit + 1 bytes are ever read. On anything but Read the bytes are
// empty and *error holds a sentence for the user ("It is not a regular file.").
ReadResult ReadFileBounded(const std::string& path, size_t limit, std::string& bytes,
                           std::string* error = nullptr);

// ReadFileBounded as true or false.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   size_t limit = kDefaultReadLimit);
// As ReadFileBytes, without a leading UTF-8 byte-order mark.
bool ReadTextFile(const std::string& path, std::string& text, std::string* error = nullptr,
                  size_t limit = kDefaultReadLimit);
// Lines ended by LF, CR LF or CR (the terminators removed); a last line without one counts.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string* error = nullptr,
               size_t limit = kDefaultReadLimit);
std::vector<std::string> SplitLines(const std::string& text);

// "1 MiB", "16 MiB", "64 KiB": a read limit as the messages name it.
std::string SizeText(size_t bytes);

bool FileExists(const std::string& path);  // a file (not a folder)
bool FolderExists(const std::string& path);
bool CreateFolders(const std::string& path);  // with every missing parent; true when it exists
bool DeleteFile(const std::string& path);     // true when it is gone

// Standard folders: preferences (QStandardPaths::ConfigLocation) and the user's
// application data (QStandardPaths::GenericDataLocation); made when missing.
std::string PreferencesFolder();
std::string AppDataFolder();

}  // namespace platform
