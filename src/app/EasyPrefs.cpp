#include "app/EasyPrefs.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

#include "platform/Files.h"
#include "radio/RadioText.h"

namespace EasyPrefs {

namespace {

const char kEscapeMark = '\xFF';

// It holds the FTP password: only its owner may read a new one.
constexpr unsigned kNewFileMode = 0600;

// Position of the first entry whose key matches, or 0 when none does.
size_t Find(const std::string& key) {
    for (size_t i = 1; i < prefNames.size() && i < prefItems.size(); ++i)
        if (RadioText::equalsNoCase(prefNames[i], key)) return i;
    return 0;
}

}  // namespace

std::string EncodeLine(const std::string& text) {
    const bool needsEscape =
        text.find_first_of("\r\n") != std::string::npos || (!text.empty() && text[0] == kEscapeMark);
    if (!needsEscape) return text;
    std::string out(1, kEscapeMark);
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string DecodeLine(const std::string& line) {
    if (line.empty() || line[0] != kEscapeMark) return line;
    std::string out;
    out.reserve(line.size());
    for (size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            if (n == 'n')
                out += '\n';
            else if (n == 'r')
                out += '\r';
            else
                out += n;  // "\\" and anything unexpected: the character itself
        } else {
            out += c;
        }
    }
    return out;
}

void InitPrefFile(const std::string& fileName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (folder.isEmpty()) {
        prefFile.clear();
        return;
    }
    QDir().mkpath(folder);
    prefFile = QDir(folder).filePath(QString::fromStdString(fileName)).toStdString();
    prefProblem.clear();

    std::string all, reason;
    switch (platform::ReadFileBounded(prefFile, kMaxFileBytes, all, &reason)) {
        case platform::ReadResult::Read:
            AppendFileContent(all);
            break;
        case platform::ReadResult::Missing:
            // A missing file is no error: start with an empty one.
            platform::WriteFileAtomic(prefFile, std::string(), platform::AtLink::Follow, nullptr,
                                      kNewFileMode);
            break;
        default:
            // Every key takes its default; the caller tells the user.
            prefProblem = reason;
            break;
    }
}

void AppendFileContent(const std::string& all) {
    // Split on "\n"; a "\r" before it (a file edited elsewhere) is not part of the line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        size_t len = end - start;
        if (len > 0 && all[start + len - 1] == '\r') --len;
        lines.push_back(all.substr(start, len));
        start = end + 1;
    }
    // A key line that is the file's last line gets the empty value.
    for (size_t i = 0; i < lines.size(); i += 2) {
        prefNames.push_back(DecodeLine(lines[i]));
        prefItems.push_back(i + 1 < lines.size() ? DecodeLine(lines[i + 1]) : std::string());
    }
}

std::string GetPrefString(const std::string& key, const std::string& defaultValue) {
    const size_t i = Find(key);
    return i ? prefItems[i] : defaultValue;
}

int64_t GetPrefNumber(const std::string& key, int64_t defaultValue) {
    return TextToInteger(GetPrefString(key, std::to_string(defaultValue)));
}

bool GetPrefBoolean(const std::string& key, bool defaultValue) {
    return RadioText::equalsNoCase(GetPrefString(key, defaultValue ? "true" : "false"), "true");
}

void SetPrefString(const std::string& key, const std::string& value) {
    if (const size_t i = Find(key)) {
        prefItems[i] = value;
        return;
    }
    // Keep the two lists parallel even if something shortened one of them.
    prefNames.resize(std::min(prefNames.size(), prefItems.size()));
    prefItems.resize(prefNames.size());
    if (prefNames.empty()) {
        prefNames.emplace_back();
        prefItems.emplace_back();
    }
    prefNames.push_back(key);
    prefItems.push_back(value);
}

void SetPrefNumber(const std::string& key, int64_t value) { SetPrefString(key, std::to_string(value)); }

void SetPrefBoolean(const std::string& key, bool value) { SetPrefString(key, value ? "true" : "false"); }

bool WritePrefsFile(std::string* error) {
    if (error) error->clear();
    // A file that is there but could not be read may still be the user's settings: it is left
    // as it is rather than replaced by the defaults.
    if (prefFile.empty() || !prefProblem.empty()) return false;
    const size_t slash = prefFile.rfind('/');
    if (slash != std::string::npos) platform::CreateFolders(prefFile.substr(0, slash));
    // An existing file keeps its mode; a new one is the owner's alone. A link (a dotfile manager
    // keeps the file elsewhere) stays, and the file it names takes the preferences.
    return platform::WriteFileAtomic(prefFile, FileContent(), platform::AtLink::Follow, error, kNewFileMode);
}

std::string FileContent() {
    std::string content;
    for (size_t i = 1; i < prefNames.size() && i < prefItems.size(); ++i)
        content += EncodeLine(prefNames[i]) + '\n' + EncodeLine(prefItems[i]) + '\n';
    return content;
}

int64_t TextToInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only the whole part counts: truncation toward zero drops the fraction.
    const int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (limit - digit) / 10) {
            value = limit;  // too large for an integer: hold at the largest
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace EasyPrefs
