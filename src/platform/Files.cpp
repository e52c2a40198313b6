#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/Internal.h"

namespace platform {

using detail::qs;
using detail::ss;

namespace {
void setError(std::string* error, const QString& text) {
    if (error) *error = ss(text);
}
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    if (path.empty()) {
        setError(error, "No file name");
        return false;
    }
    QSaveFile f(qs(path));
    // Unbuffered, so a short write shows here and not as a silently truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, f.errorString());
        return false;
    }
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        setError(error, f.errorString());
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

bool WriteLinesAtomic(const std::string& path, const std::vector<std::string>& lines, const std::string& eol,
                      std::string* error) {
    std::string all;
    for (const auto& l : lines) {
        all += l;
        all += eol;
    }
    return WriteFileAtomic(path, all, error);
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error) {
    bytes.clear();
    QFile f(qs(path));
    if (QFileInfo(f).isDir()) {
        setError(error, "Is a folder");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, f.errorString());
        return false;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        setError(error, f.errorString());
        return false;
    }
    bytes.assign(data.constData(), size_t(data.size()));
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string* error) {
    if (!ReadFileBytes(path, text, error)) return false;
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

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string* error) {
    std::string text;
    lines.clear();
    if (!ReadTextFile(path, text, error)) return false;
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
