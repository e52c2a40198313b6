#pragma once
// The configuration file: a copy of the radio's configuration memory (EEPROM banks 0 to 3) as
// text lines ended by CR LF, a short header, one "MEM bbb.aaa = vvv" line per byte and a last
// line "CRC32 = 0x" + eight hex digits: the complement of the CRC-32 of every line before it.
//
// These are the writer's parts and the line forms both the save and the restore rely on.
#include <cstdint>
#include <string>

namespace SaveRestoreQ7Config {

// The file being written, built in memory. It is written to the chosen file, in one piece and
// through a temporary file, only when the whole save succeeded, so a failed save leaves the
// earlier file as it was.
struct ConfigOutstream {
    std::string data;
    bool open = false;
};
inline ConfigOutstream filestream;

// Reason shown when a save fails; each writer sets its own text before it writes.
inline std::string m_ErrorText;

// Adds a line's text to the running CRC-32 in Globals::m_dwCrc32 (standard CRC-32 of all
// texts since it was set to 0, joined without line ends).
void CalcCrc32(const std::string& text);
// The same CRC step on any starting value; CalcCrc32 is this on Globals::m_dwCrc32.
uint32_t Crc32Update(uint32_t crc, const std::string& text);

// Adds the text to the CRC, then writes it and CR LF to filestream; false when it is not open.
bool WriteLine(const std::string& text);

// Header writers; each sets m_ErrorText to its own reason first.
bool SaveCreationTime();          // lines 1 to 3
bool SaveQ7ZovuVersionInfo();     // "Q7 Zadovuv Revision = ..."
bool SaveFirmwareRevisionInfo();  // "MCU Revision = ..."
bool SaveQ7SerialNumber();        // reads the serial number again; no line when unreadable

// Line texts.
std::string FormatCreationTimeLine();  // from the local date and time now
std::string FormatMemLine(int bank, int address, int value);
// The CRC line for a running CRC: it carries the complement, eight upper-case digits.
std::string FormatCrcLine(uint32_t runningCrc);
// The CRC line after everything written so far.
bool WriteCrcLine();

}  // namespace SaveRestoreQ7Config
