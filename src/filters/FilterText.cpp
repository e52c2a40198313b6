/*
 * Converts whole Hz to the window's kHz text and back with integers only, so no floating-point
 * error enters. Writing goes through Hundredths, which rounds to 10 Hz, while reading goes through
 * ReadScaled, which cuts surplus digits. The bandwidth functions at the end fit a value to the
 * steps the radio can hold.
 */
#include "filters/FilterText.h"

#include <cstdlib>

namespace FilterText {

namespace {

// Far beyond every limit of the fields; keeps the arithmetic of a typed giant in range.
constexpr int64_t kSaturation = int64_t(1) << 40;

// Magnitude in hundredths (of kHz), rounded half away from zero, as "I.FF".
std::string Hundredths(int64_t thousandths) {
    // Expects a value of zero or more, so callers handle the sign: 2704 gives 270 and "2.70", 2705
    // gives 271 and "2.71".
    const int64_t hundredths = (thousandths + 5) / 10;
    std::string frac = std::to_string(hundredths % 100);
    if (frac.size() < 2) frac.insert(0, 1, '0');
    return std::to_string(hundredths / 100) + "." + frac;
}

// Reads "[blanks][sign]digits[.digits]" as a value scaled by 10^decimals, truncated toward zero.
int64_t ReadScaled(const std::string& text, int decimals) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t whole = 0;
    // Once the limit is reached, further digits are consumed but not added, which keeps the later
    // scaling by 1000 within 64 bits.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (whole < kSaturation) whole = whole * 10 + (text[i] - '0');
    int64_t fraction = 0;
    int taken = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (taken < decimals) {
                fraction = fraction * 10 + (text[i] - '0');
                ++taken;
            }
        }
    }
    // Pads a short fraction to full scale: "2.7" with three decimals turns 7 into 700, giving 2 *
    // 1000 + 700 = 2700.
    for (; taken < decimals; ++taken) fraction *= 10;
    int64_t scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    const int64_t value = whole * scale + fraction;
    return negative ? -value : value;
}

}  // namespace

std::string BandwidthText(int64_t hz) { return hz < 0 ? "-" + Hundredths(-hz) : Hundredths(hz); }

std::string OffsetText(int64_t hz) {
    const char sign = hz < 0 ? '-' : hz > 0 ? '+' : ' ';
    return std::string(1, sign) + Hundredths(std::llabs(hz));
}

std::string LossText(int64_t db) { return std::to_string(db); }

int64_t ReadKiloHertz(const std::string& text) { return ReadScaled(text, 3); }

int64_t ReadWhole(const std::string& text) { return ReadScaled(text, 0); }

int64_t AdjustHighBandwidth(int64_t hz, int64_t direction) {
    if (hz <= 12700) return hz;
    return direction < 0 ? 12700 : 13000;
}

int64_t StoredBandwidth(int64_t hz) {
    if (hz < 0 || hz > 13000) return hz;
    // 12749 / 50 is 254 and gives 12700, while 12750 / 50 is 255 and gives 13000; 13000 / 50 is
    // 260, so it is capped at 255.
    const int64_t code = hz / 50 > 255 ? 255 : hz / 50;
    return code == 255 ? 13000 : code * 50;
}

}  // namespace FilterText
