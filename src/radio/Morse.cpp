/*
 * Translates text to the radio's Morse codes and back through two lookup tables, both derived from
 * the one constant table here. Init must run first: until then the forward table is empty and
 * GetMorse knows just "~" and "|", whose codes are constants because both characters lie above the
 * table's range. Everything else goes through GetMorse or GetChar, so the validity test and the
 * text clean-up follow the same table.
 */
#include "radio/Morse.h"

#include <array>

namespace Morse {

namespace {

// Codes of the characters 32 (" ") to 95 ("_"); 0 where the character has none.
constexpr std::array<uint8_t, 64> kCharToMorse = {
    128, 40, 0,  0,   0,  34,  0,   0,  45, 0,  104, 42, 115, 97, 106, 41,  // space ! " # $ % & ' ( ) * + , - . /
    63,  62, 60, 56,  48, 32,  33,  35, 39, 47, 0,   0,  0,   49, 0,   76,  // 0-9 : ; < = > ?
    86,  6,  17, 21,  9,  2,   20,  11, 16, 4,  30,  13, 18,  7,  5,   15,  // @ A-O
    22,  27, 10, 8,   3,  12,  24,  14, 25, 29, 19,  0,  0,   0,  0,   26,  // P-Z [ \ ] ^ _
};

constexpr int kCodeTableSize = 120;
constexpr uint8_t kWordSpace = 128;
constexpr uint8_t kTilde = 133;
constexpr uint8_t kBar = 28;
constexpr uint8_t kEndOfText = 204;
constexpr uint8_t kErased = 255;

// One UTF-8 encoded character starting at text[i]; returns its code point and advances i.
// A malformed byte counts as one character of its own, above 126, so it is never kept.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? (b0 & 0x07) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x1F);
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        // A sequence that is cut short uses up its first byte alone, so the byte that broke it is
        // read again as a character: C3 41 drops C3 and still yields "A".
        if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
            i += 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    i = extra ? j : i + 1;
    return extra ? cp : 0xFFFD;
}

}  // namespace

void Init() {
    s_rgbCharToMorse.assign(kCharToMorse.begin(), kCharToMorse.end());

    std::vector<std::string> codeToChar(kCodeTableSize, std::string(1, '\0'));
    for (size_t i = 0; i < kCharToMorse.size(); ++i) {
        const uint8_t code = kCharToMorse[i];
        // The space's code, 128, lies beyond this table; GetChar answers it by range instead.
        if (code != 0 && code < kCodeTableSize) codeToChar[code] = std::string(1, char(32 + i));
    }
    s_rgcMorseToChar = std::move(codeToChar);
}

uint8_t GetMorse(const std::string& ch) {
    if (ch.empty()) return 0;
    if (ch == "~") return kTilde;
    if (ch == "|") return kBar;
    int c = static_cast<unsigned char>(ch[0]);
    // Folding comes before the range test: "a" is 97, becomes 65, index 33, code 6 (binary 110:
    // dot, dash, length mark).
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c < 32 || c > 95) return 0;
    const size_t index = size_t(c - 32);
    return index < s_rgbCharToMorse.size() ? s_rgbCharToMorse[index] : 0;
}

std::string GetChar(uint8_t code) {
    // Must precede the word-space test, since 133 is above 128 and would come back as " ".
    if (code == kTilde) return "~";
    if (code == kBar) return "|";
    if (code >= kWordSpace) return " ";
    if (code >= s_rgcMorseToChar.size()) return " ";
    const std::string& s = s_rgcMorseToChar[code];
    if (s.empty() || s[0] == '\0') return " ";
    return s;
}

std::string MorseToCString(const std::vector<uint8_t>& codes, int64_t last) {
    std::string text;
    for (int64_t i = 0; i <= last && i < int64_t(codes.size()); ++i) {
        const uint8_t code = codes[size_t(i)];
        if (code == kEndOfText || code == kErased) break;
        text += GetChar(code);
    }
    return text;
}

bool IsValidChar(const std::string& ch) { return GetMorse(ch) != 0; }

std::string CleanseText(const std::string& text) {
    std::string kept;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, i);
        // Tested before the cast to char, which would cut U+0141 down to 41 hex and keep it as
        // "A".
        if (cp > 126) continue;
        if (cp >= 'a' && cp <= 'z') cp -= 32;
        const std::string ch(1, char(cp));
        if (IsValidChar(ch)) kept += ch;
    }
    return kept;
}

}  // namespace Morse
