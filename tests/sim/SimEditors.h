#pragma once
// The simulated radio's memories that the EEPROM editors edit, in the radio's own encodings:
//   CW message memories 1 to 8: banks 4 to 11, one Morse code per character downward from
//     address 250, ended by 204 (a read also ends at 255); the Morse code of a character of n
//     elements is 2^n plus its elements as bits, the first in bit 0, a dash 1; 128 is a word
//     space, 133 "~" (half space), 28 "|" (IM).
//   Power-on banner: bank 131, one byte per character from address 224, ended by 0 (none
//     after 22 characters); an empty banner is 255 at address 224.
//   Command macros 1 to 16: banks 117 to 124, two 128-byte records a bank (the second from
//     address 128): caption slot of 8 bytes, text slot of 120 bytes, each ended by a 0 byte.
// Below MCU firmware 3.83 the radio's memory map has no banks 121 to 124: its byte commands for
// them are refused.
//
// Faults of these commands beyond the simulator's own rules: refused block reads, byte reads
// and byte writes. Garbled replies and silence come from the simulator's fault rules
// (Fault::Corrupt, Fault::NoReply with `skip`).
#include <string>
#include <vector>

#include "Simulator.h"

namespace q7sim {

// Factory contents (two CW memories and two macros filled, the rest empty, a banner) and the
// memory map of old firmware.
void InstallEditorMemories(Simulator& sim);

// The radio's Morse code of a character (letters in either case), 0 when it has none; and the
// character of a code, "#" when it stands for none.
uint8_t SimMorseCode(char c);
std::string SimMorseChar(uint8_t code);

// CW memory m (0 to 7): set from a text, and read back as text (up to its end code, letters
// upper-case). CWMemoryEnd is the address of its end code (-1 when it has none).
void SetCWMemory(Simulator& sim, int memory, const std::string& text);
std::string CWMemory(const Simulator& sim, int memory);
int CWMemoryEnd(const Simulator& sim, int memory);

void SetBanner(Simulator& sim, const std::string& text);
std::string Banner(const Simulator& sim);

// Macro index i (0 to 15): a record with this caption and text (each ended by a 0 byte), and
// the slots read back up to their 0 bytes.
void SetMacro(Simulator& sim, int macro, const std::string& caption, const std::string& text);
std::string MacroCaption(const Simulator& sim, int macro);
std::string MacroText(const Simulator& sim, int macro);

// Refusals ("?;", nothing read or stored) of the next `times` commands (-1: all) for one
// address: an "ER" block starting there, an "LDPR" byte read, an "LDPW" byte write.
void RefuseBlockRead(Simulator& sim, int bank, int address, int times = -1);
void RefuseByteRead(Simulator& sim, int bank, int address, int times = -1);
void RefuseByteWrite(Simulator& sim, int bank, int address, int times = -1);

// A radio that answers `replies` more commands and then nothing at all.
void SilentAfterReplies(Simulator& sim, int replies);

}  // namespace q7sim
