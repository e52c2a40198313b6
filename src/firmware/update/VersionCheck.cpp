/*
 * Reads the version file into two version texts and orders versions by number. ReadFile loads the
 * text within a size limit and hands it to Parse, which goes through it line by line. Compare
 * splits both versions with Fields and walks the numbers in step.
 */
#include "firmware/update/VersionCheck.h"

#include <cctype>
#include <vector>

#include "app/PrefKeys.h"
#include "platform/Files.h"
#include "radio/RadioText.h"

namespace VersionCheck {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A field's value is its leading digits, so "1.10b.x" gives 1, 10, 0. The result holds at least
// one number, even for empty text.
std::vector<long long> Fields(const std::string& version) {
    std::vector<long long> out;
    size_t start = 0;
    for (;;) {
        const size_t dot = version.find('.', start);
        const std::string field = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        long long v = 0;
        for (char c : Trim(field)) {
            if (c < '0' || c > '9') break;
            // Digits after the tenth significant one are dropped, which keeps a long run of digits
            // from overflowing the number.
            if (v < 1'000'000'000LL) v = v * 10 + (c - '0');
        }
        out.push_back(v);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

Keys Parse(const std::string& text) {
    Keys keys;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        const bool current = RadioText::startsWithNoCase(line, "OSX_C");
        if (current || RadioText::startsWithNoCase(line, "OSX_M")) {
            // The note goes first, so an "=" inside it cannot be taken for the key's: "OSX_M = 1.9
            // ; a=b" leaves "1.9".
            std::string value = Trim(line.substr(0, line.find(';')));
            const size_t eq = value.find('=');
            if (eq != std::string::npos) value = Trim(value.substr(eq + 1));
            (current ? keys.available : keys.required) = value;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return keys;
}

bool ReadFile(const std::string& path, Keys& keys) {
    // Never a pipe (it would hold the open until something writes to it) nor a device.
    std::string text;
    // On failure the caller's keys stay as they were.
    if (platform::ReadFileBounded(path, kMaxFileBytes, text) != platform::ReadResult::Read) return false;
    keys = Parse(text);
    return true;
}

int Compare(const std::string& a, const std::string& b) {
    const std::vector<long long> fa = Fields(a), fb = Fields(b);
    for (size_t i = 0; i < fa.size() || i < fb.size(); ++i) {
        // The shorter version is padded with zeros, so "2" and "2.0" are equal.
        const long long x = i < fa.size() ? fa[i] : 0;
        const long long y = i < fb.size() ? fb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string DownloadPage() { return PrefKeys::Get(PrefKeys::DownloadPage); }

}  // namespace VersionCheck
