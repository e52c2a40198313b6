#pragma once
// Configuration restore: a configuration file back into the radio's configuration memory
// (EEPROM banks 0 to 3), then a restart of the radio's MCU.
//
// The whole file is read and checked before anything is sent: its CRC line, the form and
// range of every data line, the serial-number line against the radio's serial number, and
// that every address of each bank it holds is there exactly once. Only then is the radio
// touched; every byte written is verified, and "Configuration was restored" means every byte
// is in the radio.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SaveRestoreQ7Config {

// The file, read whole when the restore opens it.
struct ConfigInstream {
    std::string data;
    size_t pos = 0;
    bool open = false;
};
inline ConfigInstream FileInstream;
inline std::string strLine;  // the line being handled, without line end
inline bool m_fCrcLineFound = false;
inline bool m_fCrcVerified = false;
inline bool m_fErrorStop = false;
// Values of the data lines, [bank][address], and which addresses the file gave.
inline std::array<std::array<uint8_t, 256>, 4> m_bytearray{};
inline std::array<std::array<bool, 256>, 4> m_fAddressGiven{};
inline std::array<uint8_t, 4> m_maxOffset{};

// Asks for the file; empty text means cancelled.
using RestorePathChooser = std::function<std::string()>;

// The whole restore with the "Select Q7Config file" dialog; true when every byte was written
// and the MCU was restarted.
bool Restore();
bool Restore(const RestorePathChooser& choosePath);
// The restore of the file at `path` (the part after the file was chosen and its name checked).
bool RestoreFromPath(const std::string& path);

// One pass: false checks the file (nothing is sent), true writes what the check gathered.
bool RestoreData(bool write);

// Line reading and sorting.
bool GetLine();
bool IsSerialNumber();
bool IsCrc32();
bool IsMem();
bool DoSerialNumberLine(bool write);
bool DoCrcLine();
bool DoMemLine(bool write);
bool ParseMemLine(uint8_t& bank, uint8_t& address, uint8_t& value);
bool ParseByte(const std::string& field, uint8_t& value);

// A line of a file as a message may quote it: at most `maxChars` characters, printable, each
// control character and each byte that is no UTF-8 text written as an escape ("\x00", "\xFF",
// "\u202E"), and "…" after it when the line goes on.
std::string LineExcerpt(const std::string& line, size_t maxChars);

// Restarts the radio's MCU ("LDD20000;").
void ResetMcu();

}  // namespace SaveRestoreQ7Config
