/*
 * Formats and parses the short texts exchanged with the radio, without keeping any state. The
 * case-blind comparisons build on lower, which changes ASCII letters only.
 */
#include "radio/RadioText.h"

#include <cmath>
#include <cstdio>

namespace RadioText {

// A minus sign counts toward the width: -5 at width 3 gives "-05".
std::string zeroPadded(int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

std::string revisionText(double revision) {
    // Rounding first keeps a value such as 451.9999 from losing a step: it becomes 452, then 4 and
    // 52, "04.52".
    const int64_t n = std::llround(revision);
    char text[40];
    std::snprintf(text, sizeof text, "%02lld.%02lld", static_cast<long long>(n / 100),
                  static_cast<long long>(n % 100));
    return text;
}

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool equalsNoCase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // The size test comes first, so a text shorter than the prefix never matches; an empty prefix
    // always does.
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

int64_t leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Either sign is consumed, but only "-" negates: " -12;" gives -12.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
        // Checked before multiplying, so the next step cannot overflow; the remaining digits are
        // ignored.
        if (value > INT64_MAX / 10 - 10) break;  // absurdly long digit runs stop growing
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace RadioText
