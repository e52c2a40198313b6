#include "platform/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Internal.h"

namespace platform {

using detail::qs;
using detail::ss;

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The system's reason for errno, as a sentence.
std::string systemReason(int err) { return std::string(std::strerror(err)) + "."; }

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A name nobody can guess, so nothing can be planted at it beforehand.
std::string randomSuffix() {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 12; ++i) s += kDigits[rd() % (sizeof kDigits - 1)];
    return s;
}

// Links followed in a chain before it counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

// The folder part of a path, with its last "/"; empty for a bare name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What the symbolic link at `path` holds, or false with errno set.
bool readLink(const std::string& path, std::string& to) {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return false;
        if (size_t(n) < buf.size()) {
            to.assign(buf.data(), size_t(n));
            if (!to.empty()) return true;
            errno = ENOENT;
            return false;
        }
        if (buf.size() >= 65536) {
            errno = ENAMETOOLONG;
            return false;
        }
        buf.resize(buf.size() * 2);
    }
}

// A user's name, or their number where the system knows no name.
std::string userName(uid_t uid) {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? size_t(hint) : 1024);
    for (;;) {
        passwd pw{};
        passwd* found = nullptr;
        const int err = ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
        if (err == ERANGE && buf.size() < 65536) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (err == 0 && found && found->pw_name && *found->pw_name) return found->pw_name;
        return "user ID " + std::to_string(uid);
    }
}

// Why this process may not write the regular file; empty when it may. An ordinary user gets the
// kernel's own answer. The superuser would pass every check, yet a read-only file is its user's
// (or an administrator's) protection, and a file of another user would become root's once
// replaced: root writes only its own files, and those only as their permission bits allow it.
std::string writeRefusal(const std::string& file, const struct stat& st) {
    static const std::string kProtected = "It is write-protected.";
    if (::geteuid() != 0) {
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return {};
        return errno == EACCES || errno == EPERM ? kProtected : systemReason(errno);
    }
    if (st.st_uid != ::geteuid()) return "It belongs to another user (" + userName(st.st_uid) + ").";
    return (st.st_mode & S_IWUSR) ? std::string() : kProtected;
}

// The target of a write: the file written, its name and folder, and what is there now. False,
// with the reason, when nothing may be written there.
struct Target {
    std::string file, base, folder;
    bool keepMode = false;  // a regular file is there, whose permission bits the new one takes
    struct stat old {};
};

bool examineTarget(const std::string& path, AtLink atLink, Target& t, std::string* error) {
    t.file = path;
    for (int links = 0;; ++links) {
        if (::lstat(t.file.c_str(), &t.old) != 0) {
            if (errno != ENOENT) {
                setError(error, systemReason(errno));
                return false;
            }
            break;  // nothing there: a new file (also where a link that names nothing points)
        }
        if (S_ISLNK(t.old.st_mode) && atLink == AtLink::Follow) {
            if (links == kMaxLinks) {
                setError(error, "Its symbolic links form a loop or a chain longer than " +
                                    std::to_string(kMaxLinks) + ".");
                return false;
            }
            std::string to;
            if (!readLink(t.file, to)) {
                setError(error, systemReason(errno));
                return false;
            }
            // A relative link is relative to the folder that holds it.
            t.file = to.front() == '/' ? to : folderOf(t.file) + to;
            continue;
        }
        if (S_ISDIR(t.old.st_mode)) {
            setError(error, "It is a folder.");
            return false;
        }
        if (S_ISREG(t.old.st_mode)) {
            const std::string refusal = writeRefusal(t.file, t.old);
            if (!refusal.empty()) {
                setError(error, refusal);
                return false;
            }
            t.keepMode = true;
        } else if (!S_ISLNK(t.old.st_mode)) {
            setError(error, "It is not a regular file.");
            return false;
        }
        break;
    }
    t.folder = folderOf(t.file);
    t.base = t.file.substr(t.folder.size());
    if (t.base.empty() || t.base == "." || t.base == "..") {
        setError(error, "No file name.");
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size, int& err) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

int CreateNewFile(const std::string& stem, const std::string& suffix, unsigned mode, std::string& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        path = stem + randomSuffix() + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              mode_t(mode & 0777));
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) break;
    }
    const int err = errno;
    path.clear();
    errno = err;
    return -1;
}

bool CanWriteFile(const std::string& path, AtLink atLink, std::string* error) {
    Target t;
    if (!examineTarget(path, atLink, t, error)) return false;
    const std::string folder = t.folder.empty() ? std::string(".") : t.folder;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        setError(error, systemReason(errno));
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, AtLink atLink, std::string* error,
                     unsigned newFileMode) {
    Target t;
    if (!examineTarget(path, atLink, t, error)) return false;

    // Short enough for any file system's name limit, hidden, next to the target.
    std::string temp;
    const int fd = CreateNewFile(t.folder + "." + t.base.substr(0, 200) + ".", ".tmp",
                                 t.keepMode ? 0600 : newFileMode, temp);
    if (fd < 0) {
        setError(error, systemReason(errno));
        return false;
    }

    int err = 0;
    bool ok = true;
    if (t.keepMode && ::fchmod(fd, t.old.st_mode & 0777) != 0) err = errno, ok = false;
    if (ok) ok = writeAll(fd, bytes.data(), bytes.size(), err);
    if (ok && ::fsync(fd) != 0) err = errno, ok = false;
    if (::close(fd) != 0 && ok) err = errno, ok = false;
    if (ok && ::rename(temp.c_str(), t.file.c_str()) != 0) err = errno, ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        setError(error, systemReason(err));
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(t.folder.empty() ? "." : t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string SizeText(size_t bytes) {
    constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

ReadResult ReadFileBounded(const std::string& path, size_t limit, std::string& bytes, std::string* error) {
    bytes.clear();
    auto fail = [&](ReadResult r, const std::string& why) {
        bytes.clear();
        setError(error, why);
        return r;
    };
    if (path.empty()) return fail(ReadResult::Missing, "No file name.");
    // Looked at before it is opened: opening a pipe waits for a writer, opening a device may
    // do something to it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int e = errno;
        return fail(e == ENOENT || e == ENOTDIR ? ReadResult::Missing : ReadResult::Failed, systemReason(e));
    }
    if (S_ISDIR(st.st_mode)) return fail(ReadResult::NotAFile, "It is a folder.");
    if (!S_ISREG(st.st_mode)) return fail(ReadResult::NotAFile, "It is not a regular file.");
    const std::string tooLarge = "It is larger than " + SizeText(limit) + ".";
    if (uint64_t(st.st_size) > uint64_t(limit)) return fail(ReadResult::TooLarge, tooLarge);

    // Non-blocking, so something swapped in since the look above cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(ReadResult::Failed, systemReason(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ReadResult::NotAFile, "It is not a regular file.");
    }
    // The size is a hint only: the file may grow while it is read, and never past limit + 1.
    const size_t cap = limit + 1;
    bytes.resize(std::min<uint64_t>(uint64_t(st.st_size) + 1, cap));
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= cap) break;
            bytes.resize(std::min(cap, std::max<size_t>(bytes.size() * 2, 64 * 1024)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return fail(ReadResult::Failed, systemReason(e));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > limit) return fail(ReadResult::TooLarge, tooLarge);
    bytes.resize(got);
    return ReadResult::Read;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error, size_t limit) {
    return ReadFileBounded(path, limit, bytes, error) == ReadResult::Read;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string* error, size_t limit) {
    if (!ReadFileBytes(path, text, error, limit)) return false;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string* error, size_t limit) {
    std::string text;
    lines.clear();
    if (!ReadTextFile(path, text, error, limit)) return false;
    lines = SplitLines(text);
    return true;
}

bool FileExists(const std::string& path) {
    const QFileInfo fi(qs(path));
    return fi.exists() && !fi.isDir();
}

bool FolderExists(const std::string& path) { return !path.empty() && QFileInfo(qs(path)).isDir(); }

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    return QDir().mkpath(qs(path));
}

bool DeleteFile(const std::string& path) {
    const QString p = qs(path);
    const QFileInfo fi(p);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isDir() && !fi.isSymLink()) return QDir().rmdir(p);
    return QFile::remove(p);
}

// Made when missing, so a file can be written there at once.
std::string PreferencesFolder() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QDir().mkpath(p);
    return withSlash(ss(p));
}

std::string AppDataFolder() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(p);
    return withSlash(ss(p));
}

}  // namespace platform
