#pragma once
// The radio's record of a command macro. Macros 1 to 16 (index 0 to 15) lie in EEPROM banks
// 117 to 124, two to a bank: index i in bank 117 + i / 2 from address (i % 2) * 128. A record
// is 128 bytes: the caption slot (8 bytes: at most 7 characters, then a 0 byte) and the text slot
// (120 bytes: at most 119 characters, then a 0 byte). A write sets a slot up to its 0 byte and
// no further, so a reader takes each slot up to its first 0 byte.
//
// Below MCU revision 3.83 the radio's memory map has no banks 121 to 124: only macros 1 to 8
// can be transferred, one byte at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "radio/PromIO.h"

namespace MacroRecord {

constexpr int kRadioMacros = 16;
constexpr int kByteCommandMacros = 8;  // below 3.83
constexpr int kRecordBytes = 128;
constexpr int kCaptionSlot = 8;
constexpr int kTextSlot = 120;
constexpr int kMaxCaption = 7;
constexpr int kMaxText = 119;

PromIO::EEPromBank BankOf(int macro);
uint8_t RecordAddress(int macro);

// The record the block write sends: the caption padded with blanks to 7 characters, a 0 byte,
// the text cut to 119 characters, a 0 byte; every letter upper-cased (9 to 128 bytes).
std::vector<uint8_t> BlockRecord(const std::string& caption, const std::string& text);

// The slots the byte write sends: the characters (a caption cut to 15, a text to 119) and a
// 0 byte; nothing is padded or upper-cased.
std::vector<uint8_t> CaptionSlot(const std::string& caption);
std::vector<uint8_t> TextSlot(const std::string& text);

// A slot's text as the block read shows it: its bytes up to the first 0 byte, each the
// character of its code. A caption loses its leading and trailing blanks, a text keeps them.
std::string CaptionText(const std::vector<uint8_t>& slot);
std::string CommandText(const std::vector<uint8_t>& slot);

}  // namespace MacroRecord
