#pragma once
// The texts of the crystal filter window's value fields and their reading back: bandwidth and
// frequency offset in kHz with two decimals (the offset with a sign, or a blank at zero), loss
// compensation in whole dB. Reading truncates toward zero and is exact for any text the window
// writes itself. No locale: the window writes and reads "." as the decimal point.
#include <cstdint>
#include <string>

namespace FilterText {

// 2700 Hz -> "2.70", 13000 -> "13.00", 0 -> "0.00".
std::string BandwidthText(int64_t hz);
// -270 Hz -> "-0.27", 0 -> " 0.00", 250 -> "+0.25".
std::string OffsetText(int64_t hz);
// 3 dB -> "3".
std::string LossText(int64_t db);

// A field's text in kHz as whole Hz, truncated toward zero ("2.705" -> 2705, "+0.25" -> 250,
// " 0.00" -> 0). Leading blanks and a sign are taken; reading stops at the first character
// that is not part of the number; text without a number reads 0.
int64_t ReadKiloHertz(const std::string& text);
// A field's text as a whole number, truncated toward zero ("3.9" -> 3, "-1" -> -1).
int64_t ReadWhole(const std::string& text);

// A bandwidth above 12700 Hz becomes 12700 going down and 13000 otherwise; others unchanged.
int64_t AdjustHighBandwidth(int64_t hz, int64_t direction);

// The bandwidth the radio will hold for a value within 0 to 13000 Hz: on the 50 Hz grid, with
// 12750 Hz and more stored as the code that stands for 13000 Hz. A value outside those limits,
// which is never stored, is given back unchanged.
int64_t StoredBandwidth(int64_t hz);

}  // namespace FilterText
