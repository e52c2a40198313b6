/*
 * Lists a folder's item names, picks the name with the greatest revision from such a list, and
 * turns revision texts into numbers and display text. The choosing works on the list passed in and
 * never touches the disk, so an index it gives back is a position in that same list. Revisions are
 * compared through one numeric conversion in which 0 stands for no revision. Nothing is remembered
 * between calls.
 */
#include "firmware/update/FolderScan.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>

#include "radio/RadioText.h"

namespace FolderScan {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

bool StartsWith(const std::string& s, const std::string& head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text between the prefix and the ending: taken from the trimmed name, its length counted
// on the name as listed.
std::string Between(const std::string& name, size_t prefixLength, size_t endingLength) {
    // Sizes are unsigned, so a shorter name would wrap the subtraction below. For hdsp452.hex with
    // 4 and 4, 11 - 8 leaves 3 characters from position 4: "452".
    if (name.size() < prefixLength + endingLength) return {};
    const size_t length = name.size() - prefixLength - endingLength;
    const std::string trimmed = Trim(name);
    // Trimming can shorten the name, and substr throws when its start lies past the end.
    if (prefixLength >= trimmed.size()) return {};
    return trimmed.substr(prefixLength, length);
}

// Keeps the next step, v * 10 + 9, far inside int64_t. All numbers above it collapse to this value
// and therefore tie.
constexpr int64_t kMaxValue = 999'999'999;

struct Choice {
    std::string revision;  // "" when nothing was chosen
    int64_t value = 0;
    int64_t index = 0;
};

// The newest name beginning with `prefix` and ending with `ending` (both lower case; names in any
// case): greater value wins, ties keep the earlier name, value 0 is never chosen.
Choice Newest(const std::vector<std::string>& names, const std::string& prefix, const std::string& ending) {
    Choice best;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string lower = RadioText::lower(names[i]);
        if (!StartsWith(lower, prefix) || !EndsWith(lower, ending)) continue;
        const std::string rev = Between(names[i], prefix.size(), ending.size());
        const int64_t value = RevisionValue(rev);
        // The strict comparison against an initial 0 rejects value 0 and keeps the earlier of
        // equals: after "0452", a later "452" changes nothing.
        if (value > best.value) best = {rev, value, static_cast<int64_t>(i)};
    }
    return best;
}

}  // namespace

std::vector<std::string> ListFolder(const std::string& folderPath) {
    std::vector<std::string> names;
    const QDir dir(QString::fromStdString(folderPath));
    // Sorting by name makes positions and tie results repeatable for the same folder contents.
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

int64_t RevisionValue(const std::string& text) {
    int64_t v = 0;
    for (char c : text) {
        // "0452a" gives 452, while "a452" gives 0.
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > kMaxValue) return kMaxValue;
    }
    return v;
}

std::string FormatRevision(const std::string& text) {
    const int64_t v = RevisionValue(text);
    char buf[32];
    // 452 splits into 4 and 52. The cap limits the text to "9999999.99", well within the buffer.
    std::snprintf(buf, sizeof buf, "%02lld.%02lld", static_cast<long long>(v / 100),
                  static_cast<long long>(v % 100));
    return buf;
}

double DataTableFileRevision(const std::string& revisionText) {
    return static_cast<double>(RevisionValue(revisionText)) / 100.0;
}

std::string GetNewestRevision(const std::string& prefix, const std::vector<std::string>& names, int64_t& index) {
    const Choice best = Newest(names, prefix, ".hex");
    // Without this test a failed search would overwrite the caller's index with 0, which is a
    // valid position.
    if (best.value > 0) index = best.index;
    return best.revision;
}

std::string GetNewestMCURevision(const std::string& variant, const std::vector<std::string>& names,
                                 int64_t& index, std::string* revA, std::string* revO) {
    if (RadioText::lower(variant) == "b") {
        // The longer ending takes the letter off too, so hmcu0452b.hex yields "0452". revA and
        // revO are not written on this path.
        const Choice best = Newest(names, "hmcu", "b.hex");
        index = best.index;
        return best.revision;
    }

    std::string plain, a;
    int64_t plainValue = 0, aValue = 0, plainIndex = 0, aIndex = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string lower = RadioText::lower(names[i]);
        if (!StartsWith(lower, "hmcu") || !EndsWith(lower, ".hex")) continue;
        // Only "hmcu" and ".hex" are cut, so a variant letter stays in the text and selects the
        // group below.
        const std::string middle = Between(names[i], 4, 4);
        const std::string middleLower = RadioText::lower(middle);
        if (middleLower.find('b') != std::string::npos) continue;
        if (middleLower.find('a') != std::string::npos) {
            // Drops the last character, the letter in "0452a", leaving "0452" to compare with
            // plain revisions.
            const std::string rev = middle.empty() ? middle : middle.substr(0, middle.size() - 1);
            const int64_t value = RevisionValue(rev);
            if (value > aValue) {
                a = rev;
                aValue = value;
                aIndex = static_cast<int64_t>(i);
            }
        } else {
            const int64_t value = RevisionValue(middle);
            if (value > plainValue) {
                plain = middle;
                plainValue = value;
                plainIndex = static_cast<int64_t>(i);
            }
        }
    }
    if (revA) *revA = a;
    if (revO) *revO = plain;
    // Also covers no match at all: 0 >= 0 returns the empty text with index 0.
    if (plainValue >= aValue) {
        index = plainIndex;
        return plain;
    }
    index = aIndex;
    return a;
}

std::string DefaultFolder(bool create) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty base would make QDir resolve the path against the current directory.
    if (data.isEmpty()) return {};
    const QString path = QDir(data).absoluteFilePath(QStringLiteral("Norvail/Q7 Firmware"));
    if (create) QDir().mkpath(path);
    // cleanPath drops a trailing separator, so the result ends with exactly one.
    return QDir::cleanPath(path).toStdString() + "/";
}

std::string WithSeparator(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string FindVersionFile(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string trimmed = Trim(name);
        if (RadioText::lower(trimmed) == RadioText::lower(kVersionFileName)) return trimmed;
    }
    return {};
}

}  // namespace FolderScan
