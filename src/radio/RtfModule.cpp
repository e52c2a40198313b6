/*
 * Formats a number as hexadecimal text, lowest digit first.
 */
#include "radio/RtfModule.h"

namespace RtfModule {

std::string Hex2(int64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    uint64_t v = uint64_t(value);
    // Runs once even for 0, which gives "00".
    do {
        text.insert(text.begin(), digits[v % 16]);
        v /= 16;
    } while (v != 0);
    return value < 16 ? "0" + text : text;
}

}  // namespace RtfModule
