#pragma once
// The radio's configuration memory: the EEPROM block commands "ER" (read) and "EW" (write)
// of 1 to 64 bytes, the send-and-wait exchange they travel on, the radio's hidden command
// mode, the one-byte read used for the serial number, the serial number itself, and the
// four configuration ranges (banks 0 to 3) that a configuration file covers.
//
// The configuration save and restore, the file format and its CRC belong to this module too
// and join it with the configuration files.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SaveRestoreQ7Config {

// --- Hidden command mode ------------------------------------------------------------------

// The radio's replies to "AI;" and "Q7;", kept before hidden command mode is entered and sent
// back when it is left. Only well-formed setting replies are ever sent back.
inline std::string m_strOriginalAutoInfo;
inline std::string m_strOriginalQ7;

// Value of the last byte read by ReadPromByte; 255 during a read and after a failed one.
inline uint8_t bValue = 0;

// Writes "Q7H;"; reads nothing.
void EnterHiddenCommandMode();
// Writes the kept "Q7" reply followed by the kept "AI" reply in one write ("Q70;" and
// "AI0;" when nothing usable was kept).
void LeaveHiddenCommandMode();

// True when the reply is a setting reply the radio can take back as a command: the letters
// ("AI" or "Q7", any case), one or more digits and ";", nothing else.
bool IsSettingReply(const std::string& reply, const std::string& letters);
// Asks the radio for "AI;" and "Q7;" and keeps the replies that are well-formed; a missing
// or malformed reply is kept as empty text, so leaving sends the default instead. "Q7;" is
// not asked when "AI;" got no reply. True when both were answered.
bool KeepOriginalSettings();

// Runs `work` in hidden command mode and leaves it with the radio's own "AI" and "Q7" settings,
// asked for first; the settings kept by an operation around it stay kept. False, the mode never
// entered, when the radio does not answer those questions; otherwise what `work` returned.
bool InHiddenCommandMode(const std::function<bool()>& work);

// One "LDPR" read in hidden command mode into bValue; true when the echo and the value are
// right.
bool ReadPromByte(uint8_t bank, uint8_t address);

// Reads the serial number (bank 131, addresses 250 high and 251 low) into
// Globals::m_SerialNumber; 0 unless it succeeds. Below the block commands' revision the radio's
// "AI" and "Q7" settings are asked first and given back when hidden command mode is left; a radio
// that leaves them unanswered is not taken into hidden command mode.
bool GetSerialNumber();

// True for a text that is one of "0" to "9".
bool isDigit(const std::string& text);

// --- Block commands -----------------------------------------------------------------------

// "ER" + bank, address, count + check byte + ";", every byte as two upper-case hex digits.
std::string FormatERCommand(uint8_t bank, uint8_t address, uint8_t count);
// "EW" + bank, address, count + data + check byte + ";"; empty text when `data` holds fewer
// than `count` bytes.
std::string FormatEWCommand(uint8_t bank, uint8_t address, uint8_t count, const std::vector<uint8_t>& data);
// Elements 0 to count - 1 as two hex digits each.
std::string ByteArrayToHex(const std::vector<uint8_t>& data, uint8_t count);

// Flushes the port, writes the command and returns everything received once it ends with
// ";" (about 10 s at most; empty text when nothing ending in ";" came).
std::string SendCommandGetResponse(const std::string& command);

// True when `reply` is the valid answer to the "ER" command for bank, address and count:
// the echo matches the request, every pair is two hex digits, the check byte is right and the
// reply ends with its ";".
bool ParseResponse(uint8_t bank, uint8_t count, uint8_t address, const std::string& command,
                   const std::string& reply);
// True when `reply` acknowledges the "EW" command: the echo matches the request, the check byte
// is right and the reply ends with its ";".
bool ParseWriteResponse(uint8_t bank, uint8_t address, uint8_t count, const std::string& command,
                        const std::string& reply);

// Exactly two hex digits (first high, second low) into `value`; false, value unchanged, for
// anything else.
bool HexPairToBin(const std::string& pair, uint8_t& value);
// One hex digit (the first character); false, value unchanged, for anything else.
bool NibbleToBin(const std::string& digit, uint8_t& value);

// One block exchange of 1 to 64 bytes. Reporting and retrying are the caller's.
bool ReadEEPromBlock(uint8_t bank, uint8_t address, uint8_t count, std::vector<uint8_t>& data);
bool WriteEEPromBlock(uint8_t bank, uint8_t address, const std::vector<uint8_t>& data);

// A range within one bank of any length, split into consecutive blocks of at most 64 bytes
// from its first address; stops at the first block that fails.
bool ReadEEPromRange(uint8_t bank, uint8_t first, int count, std::vector<uint8_t>& data);
bool WriteEEPromRange(uint8_t bank, uint8_t first, const std::vector<uint8_t>& data);

constexpr int kMaxBlockBytes = 64;

// From this MCU revision (3.83) the radio takes the block commands; below it EEPROM bytes go one at
// a time with "LDPR" and "LDPW" in hidden command mode.
constexpr double kBlockCommandRevision = 383;
// True when the radio's MCU firmware takes the block commands.
bool UsesBlockCommands();

// --- Configuration ranges -----------------------------------------------------------------

struct MEMORYRANGE {
    uint8_t Bank = 0;
    uint8_t bFirst = 0;
    uint8_t bLast = 0;
    std::string pszName;
};

inline std::array<MEMORYRANGE, 6> s_range{};
inline int64_t s_iRangeCount = 0;

// True when the address lies in the configuration range of that bank.
bool IsValidAddress(uint8_t bank, uint8_t address);
// Fills the four configuration ranges and answers their byte count, 1018.
int64_t GetMemoryByteCount();

}  // namespace SaveRestoreQ7Config
