#pragma once
// Single EEPROM bytes through the radio's hidden command mode: "LDPR" reads one byte and
// "LDPW" writes one (bank, address and value as three decimal digits). Also the EEPROM map
// of named ranges that gates the command text builders.
//
// The synchronous reads and the writes need the radio in hidden command mode
// (SaveRestoreQ7Config::EnterHiddenCommandMode / LeaveHiddenCommandMode); only ReadBit
// enters and leaves it itself. A bank outside 0 to 255 is refused before any command is
// built: the operations return false (or empty text) and send nothing.
#include <cstdint>
#include <string>

namespace PromIO {

// A bank number; its value is the number the EEPROM commands carry.
using EEPromBank = int64_t;

// The banks the program uses.
constexpr EEPromBank BankGPConfig = 0;
constexpr EEPromBank BankHFMemories = 1;
constexpr EEPromBank BankTransverter = 2;
constexpr EEPromBank BankFilterConfig = 3;
constexpr EEPromBank BankCWMemory1 = 4;  // CW memories 1 to 8: banks 4 to 11
constexpr EEPromBank BankRFGain = 77;
constexpr EEPromBank BankMacros1 = 117;  // command macros 1 to 16: banks 117 to 124, two a bank
constexpr EEPromBank BankBannerSerial = 131;

// One named range of the EEPROM map.
struct ADDRESSRANGE {
    EEPromBank Bank = -1;
    uint8_t bFirst = 0;
    uint8_t bLast = 0;
    std::string pszName;
};

constexpr int64_t kAddressRangeCount = 19;

// --- EEPROM map ----------------------------------------------------------------------------

// Copies of the entries of the read and write tables (positions 0 to 18); a position outside
// the table gives a range of bank -1, which matches no bank.
ADDRESSRANGE GetAddressRangeRead(int64_t position);
ADDRESSRANGE GetAddressRangeWrite(int64_t position);
bool IsValidAddressRead(EEPromBank bank, uint8_t address);
bool IsValidAddressWrite(EEPromBank bank, uint8_t address);

// --- Synchronous reads (main firmware only) -------------------------------------------------

// Up to five attempts of a double read; true when two readings agreed.
bool ReadByte(EEPromBank bank, uint8_t address, uint8_t& value);
// Two single reads that must both succeed and agree; the value is the first one's.
bool ReadByte2(EEPromBank bank, uint8_t address, uint8_t& value);
// One "LDPR" exchange.
bool ReadByte3(EEPromBank bank, uint8_t address, uint8_t& value);
bool ReadSByte(EEPromBank bank, uint8_t address, int8_t& value);
bool ReadSByte2(EEPromBank bank, uint8_t address, int8_t& value);
bool ReadSByte3(EEPromBank bank, uint8_t address, int8_t& value);

// Flushes, writes the command, waits until it has been sent and reads one character at a
// time until ";" (true) or 60 ticks have passed (false, with what was collected).
bool SendMainCommandReadToSemicolon(const std::string& command, std::string& reply);

// Checks an "LDPR" reply against its command and takes the value from it.
bool ParseReadResponse(const std::string& command, const std::string& reply, uint8_t& value);
bool ParseReadSResponse(const std::string& command, const std::string& reply, int8_t& value);

// Case-blind prefix test; a prefix ending in ";" is compared without it.
bool StartsWith(const std::string& text, const std::string& prefix);

// The ";" probe and its repetition.
bool TestSemicolonCommandResponse();
bool PollForSemicolon(int64_t probes);

// --- Writes ---------------------------------------------------------------------------------

// Sends "LDPW" for an address inside the configuration ranges (banks 0 to 3); reads no reply.
bool Write(EEPromBank bank, uint8_t address, uint8_t value);
// Reads the byte back and compares it.
bool Verify(EEPromBank bank, uint8_t address, uint8_t expected);
// Write of a signed byte followed by a read-back.
bool WriteS(EEPromBank bank, uint8_t address, int8_t value);

// Reads the byte inside hidden command mode (giving the radio back its own auto-information and
// extended mode) and sets `flag` when all bits of `mask` are set.
bool ReadBit(EEPromBank bank, uint8_t address, uint8_t mask, bool& flag);
// The HIB2 sub receiver option: bank 0, address 15, bit 3.
bool ReadHib2OptionEnable(bool& flag);

// --- Command texts for the request engines --------------------------------------------------

// The "LDPR" / "LDPW" command for an address inside the EEPROM map, otherwise empty text.
std::string FormatReadByteCommand(EEPromBank bank, uint8_t address);
std::string FormatWriteByteCommand(EEPromBank bank, uint8_t address, uint8_t value);
// The reply a read of that value gives ("LDPR077.005.007;").
std::string FormatReadByteResponse(EEPromBank bank, uint8_t address, uint8_t value);
std::string GetQ7HCommand();

}  // namespace PromIO
