#pragma once
// What the EEPROM editors (CW memories, power-on banner, command macros) share of the radio
// link: the firmware-status test, the confirmed one-byte write, and the texts of the radio's
// byte characters. Hidden command mode and the settings kept around it are the radio module's
// (SaveRestoreQ7Config).
//
// A radio text byte is the character whose code is the byte (0 to 255); the program's texts are
// UTF-8, and a character goes to the radio as the low eight bits of its code.
#include <cstdint>
#include <string>
#include <vector>

#include "radio/PromIO.h"

namespace EditorLink {

// True when the radio runs its main firmware; only then are its memories read or written.
bool RadioInMainFirmware();

// How one exchange ended: a good reply, a reply that was refused, garbled or wrong, or nothing
// ending in ";" before the deadline.
enum class Answer { Good, Bad, None };

// "LDPW" + bank, address and value as three decimal digits each (at least three).
std::string ByteWriteCommand(int64_t bank, int64_t address, int64_t value);
// Writes a command to the radio and waits until it has gone out. Reads nothing.
void SendAndDrain(const std::string& command);
// Reads the byte back in hidden command mode (PromIO::ReadByte, with its attempts): true when
// the radio holds `value` there.
bool ByteHolds(PromIO::EEPromBank bank, uint8_t address, uint8_t value);

// The characters of a UTF-8 text as their codes.
std::vector<uint32_t> Codes(const std::string& text);
// The number of characters of a UTF-8 text.
int64_t CharCount(const std::string& text);
// The radio byte of a character: the low eight bits of its code.
inline uint8_t RadioByte(uint32_t code) { return uint8_t(code & 0xFF); }
// The radio bytes of a text, one per character.
std::vector<uint8_t> RadioBytes(const std::string& text);
// The character of a radio byte, as UTF-8.
std::string CharOf(uint8_t byte);
// The text of radio bytes, one character each.
std::string TextOf(const std::vector<uint8_t>& bytes);
// Upper-case of a character of the radio's byte set: a-z and the Latin-1 small letters; any
// other code is kept.
uint32_t UpperCode(uint32_t code);

// Numbers for a message, with runs of three or more folded: "1, 3, 9 to 16".
std::string NumberList(const std::vector<int>& numbers);

}  // namespace EditorLink
