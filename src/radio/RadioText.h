#pragma once
// Small text helpers shared by the radio link: number formats of the radio's commands and
// the case-blind comparisons every reply check uses.
#include <cstdint>
#include <string>

namespace RadioText {

// Decimal number with at least `width` digits, leading zeros ("000" format for width 3).
std::string zeroPadded(int64_t value, int width);

// Revision number major * 100 + minor as "00.00" (452 gives "04.52").
std::string revisionText(double revision);

// Lower-case copy (ASCII only; other bytes are kept).
std::string lower(const std::string& text);
std::string upper(const std::string& text);
bool equalsNoCase(const std::string& a, const std::string& b);
bool startsWithNoCase(const std::string& text, const std::string& prefix);

// Blanks (space, tab, CR, LF) removed from both ends.
std::string trimmed(const std::string& text);

// The number at the start of the text; 0 when it does not start with one.
int64_t leadingNumber(const std::string& text);

bool isDecimalDigit(char c);

}  // namespace RadioText
