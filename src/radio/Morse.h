#pragma once
// Conversion between the program's characters and the radio's one-byte Morse codes, as the
// radio stores the characters of its CW message memories.
//
// A code of n elements is 2^n plus the elements as bits (first element in bit 0, dash = 1),
// so the single 1 bit above the last element marks the length. 128 is the word space, 133 "~";
// 204 and 255 end a memory's text; 0 means "no code".
#include <cstdint>
#include <string>
#include <vector>

namespace Morse {

// Entry i is the code of the character 32 + i (64 entries once filled).
inline std::vector<uint8_t> s_rgbCharToMorse;
// Entry k is the character whose code is k (120 entries once filled, NUL where none).
inline std::vector<std::string> s_rgcMorseToChar = std::vector<std::string>(121);

// Fills both tables; run once by the main window's opening.
void Init();

// The code of one character (lower-case letters folded); 0 when it has none.
uint8_t GetMorse(const std::string& ch);
// The character of a code; " " for codes without a character.
std::string GetChar(uint8_t code);
// The characters of codes[0..last], ended early by 204 or 255.
std::string MorseToCString(const std::vector<uint8_t>& codes, int64_t last);
bool IsValidChar(const std::string& ch);
// The text upper-cased, every character without a code removed.
std::string CleanseText(const std::string& text);

}  // namespace Morse
