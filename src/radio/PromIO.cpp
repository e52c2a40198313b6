/*
 * Reads and writes single EEPROM bytes as text commands over the radio's serial port, in layers.
 * The lowest layer builds a command, sends it, collects the reply up to ";" and checks it against
 * the command. Above it a double read asks twice and compares, and the retry layer repeats that,
 * probing with ";" between attempts. A write reads no reply, so its success is known only from a
 * read-back through the same layers. The command text builders at the end send nothing and are
 * gated by the range tables.
 */
#include "radio/PromIO.h"

#include <array>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/ConfigSave.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/SaveRestoreQ7Config.h"

namespace PromIO {

namespace {

// A silent radio costs an attempt one reply wait, not two, because the second reading is skipped
// when the first fails.
constexpr int kAttempts = 5;
constexpr int64_t kReplyUs = 1000000;

using RangeTable = std::array<ADDRESSRANGE, kAddressRangeCount>;

// The named ranges the byte command builders may address. Bank 131 holds two ranges and
// comes before bank 77; the macro banks 121 to 124 have no entry.
RangeTable MapEntries() {
    return {{
        {0, 0, 251, "GP config"},
        {1, 0, 255, "HF-6M working memories"},
        {2, 0, 255, "Transverter band working memories & config"},
        {3, 0, 253, "Filter config"},
        {4, 0, 255, "CW Memory 1"},
        {5, 0, 255, "CW Memory 2"},
        {6, 0, 255, "CW Memory 3"},
        {7, 0, 255, "CW Memory 4"},
        {8, 0, 255, "CW Memory 5"},
        {9, 0, 255, "CW Memory 6"},
        {10, 0, 255, "CW Memory 7"},
        {11, 0, 255, "CW Memory 8"},
        {131, 224, 246, "Power On Banner"},
        {131, 250, 251, "Serial Number"},
        {77, 0, 255, "RF Gain Calibration"},
        {117, 0, 255, "Macros1-2"},
        {118, 0, 255, "Macros3-4"},
        {119, 0, 255, "Macros5-6"},
        {120, 0, 255, "Macros7-8"},
    }};
}

// Both tables hold the same ranges. They gate the command text builders; the reads check just the
// bank number, and Write has its own, narrower address check.
const RangeTable kReadRanges = MapEntries();
const RangeTable kWriteRanges = MapEntries();

bool InTable(const RangeTable& table, EEPromBank bank, uint8_t address) {
    // The search goes on after an entry of the right bank that does not fit, because a bank may
    // have several ranges: 131 with address 250 fails 224 to 246 and then matches 250 to 251,
    // while 248 matches neither.
    for (const ADDRESSRANGE& r : table)
        if (r.Bank == bank && r.bFirst <= address && address <= r.bLast) return true;
    return false;
}

ADDRESSRANGE Entry(const RangeTable& table, int64_t position) {
    if (position < 0 || position >= kAddressRangeCount) return {};
    return table[size_t(position)];
}

bool BankInRange(EEPromBank bank) { return bank >= 0 && bank <= 255; }

// "LDPR" + bank + "." + address [+ "." + value] + ";"; empty for a bank outside 0 to 255,
// so a wrapped or negative bank never reaches the radio.
std::string ByteCommand(const char* letters, EEPromBank bank, uint8_t address, int value = -1) {
    if (!BankInRange(bank)) return {};
    std::string text = letters + RadioText::zeroPadded(bank, 3) + "." + RadioText::zeroPadded(address, 3);
    // A value of 0 is a real byte to send, so the absence of a value is marked by -1 and the test
    // must include 0.
    if (value >= 0) text += "." + RadioText::zeroPadded(value, 3);
    return text + ";";
}

// The checks both reply parsers share; the number read from the reply, or -1.
int ParsedNumber(const std::string& command, const std::string& reply) {
    // The reply repeats the command with its ";" replaced by "." and three digits. For
    // "LDPR003.045;" (12 characters) the reply "LDPR003.045.118;" (16) gives 118. Comparing the
    // repeated bank and address refuses a late reply that belongs to another read.
    if (command.size() != 12 || reply.size() != 16) return -1;
    if (!StartsWith(reply, command)) return -1;
    if (reply[11] != '.') return -1;
    for (size_t i = 12; i <= 14; ++i)
        if (!RadioText::isDecimalDigit(reply[i])) return -1;
    if (reply[15] != ';') return -1;
    const int n = (reply[12] - '0') * 100 + (reply[13] - '0') * 10 + (reply[14] - '0');
    // Three digits can reach 999. Without this limit the callers' cast to one byte would turn 300
    // into 44 and report it as read.
    return n <= 255 ? n : -1;
}

}  // namespace

// ---- EEPROM map ----------------------------------------------------------------------------

ADDRESSRANGE GetAddressRangeRead(int64_t position) { return Entry(kReadRanges, position); }
ADDRESSRANGE GetAddressRangeWrite(int64_t position) { return Entry(kWriteRanges, position); }
bool IsValidAddressRead(EEPromBank bank, uint8_t address) { return InTable(kReadRanges, bank, address); }
bool IsValidAddressWrite(EEPromBank bank, uint8_t address) { return InTable(kWriteRanges, bank, address); }

// ---- exchange and parsers ------------------------------------------------------------------

bool SendMainCommandReadToSemicolon(const std::string& command, std::string& reply) {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    // The deadline counts from the write, on the clock.
    const int64_t deadline = platform::Microseconds() + kReplyUs;
    port.Write(command);
    port.XmitWait();
    std::string collected;
    // Everything the port holds is taken at each look, so a reply that came during a long turn
    // of the events is whole at the look after it.
    const bool complete = ReplyWait::Until(
        deadline,
        [&] {
            // Returning false means "not complete yet", and the wait goes on. The characters taken
            // so far stay in the string outside the lambda, so a reply that arrives in two pieces
            // is joined across looks.
            for (;;) {
                const std::string c = port.Read(1);
                if (c.empty()) return false;
                if (c == ";") return true;
                collected += c;
            }
        },
        [] {
            // Events run while the reply is awaited, so another handler can start in the middle of
            // this exchange. Handlers that use the port must therefore respect PortLock.
            platform::DoEvents(0);
            platform::YieldThread();
        });
    // The loop takes the ";" without storing it, so it is put back here; the parsers count it in
    // the 16 characters. After a timeout the text stays without it and cannot pass them.
    reply = complete ? collected + ";" : collected;
    return complete;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    size_t n = prefix.size();
    // A command's closing ";" stands where its reply has ".", so comparing it would refuse every
    // good reply. An empty prefix, or ";" alone, matches any text.
    if (n > 0 && prefix[n - 1] == ';') --n;
    if (text.size() < n) return false;
    return RadioText::equalsNoCase(text.substr(0, n), prefix.substr(0, n));
}

bool ParseReadResponse(const std::string& command, const std::string& reply, uint8_t& value) {
    const int n = ParsedNumber(command, reply);
    // On failure the value is left as it was, so the 255 set by ReadByte3 remains.
    if (n < 0) return false;
    value = uint8_t(n);
    return true;
}

bool ParseReadSResponse(const std::string& command, const std::string& reply, int8_t& value) {
    const int n = ParsedNumber(command, reply);
    if (n < 0) {
        // Unlike the unsigned parser, this one reports a bad reply on the status line, without its
        // first three characters.
        Globals::SetStatusText(
            "Read EEPROM unexpected response " + (reply.size() > 3 ? reply.substr(3) : "") + ", retrying",
            false);
        return false;
    }
    // The radio sends signed bytes as 0 to 255, so 254 becomes -2.
    value = int8_t(uint8_t(n));
    return true;
}

bool TestSemicolonCommandResponse() {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    port.Write(";");
    if (!ReplyWait::PortLost()) platform::DoEvents(50);
    // One look at one character: anything else arriving first, such as the rest of a late reply,
    // makes this probe fail.
    return port.Read(1) == ";";
}

bool PollForSemicolon(int64_t probes) {
    // A radio whose line was pulled answers no probe: none is sent.
    for (int64_t i = 0; i < probes && !ReplyWait::PortLost(); ++i) {
        if (TestSemicolonCommandResponse()) {
            // The index equals the number of probes that failed before this one, so an answer to
            // the third probe reports 2. An answer to the first is not reported.
            if (i > 0)
                Globals::SetStatusText(
                    "Q7 responded to semicolon command after " + std::to_string(i) + " failed attempts",
                    true);
            return true;
        }
    }
    Globals::SetStatusText(
        "Q7 did not respond to semicolon command after " + std::to_string(probes) + " attempts", true);
    return false;
}

// ---- reads ---------------------------------------------------------------------------------

bool ReadByte3(EEPromBank bank, uint8_t address, uint8_t& value) {
    // Set before anything can fail, so a failed read does not leave the caller's old value looking
    // like a reading.
    value = 255;
    const std::string command = ByteCommand("LDPR", bank, address);
    if (command.empty()) return false;
    std::string reply;
    if (!SendMainCommandReadToSemicolon(command, reply)) return false;
    return ParseReadResponse(command, reply, value);
}

bool ReadSByte3(EEPromBank bank, uint8_t address, int8_t& value) {
    value = -1;  // 255 as a signed byte
    const std::string command = ByteCommand("LDPR", bank, address);
    if (command.empty()) return false;
    std::string reply;
    if (!SendMainCommandReadToSemicolon(command, reply)) return false;
    return ParseReadSResponse(command, reply, value);
}

bool ReadByte2(EEPromBank bank, uint8_t address, uint8_t& value) {
    value = 255;
    if (!BankInRange(bank)) return false;
    if (!ReadByte3(bank, address, value)) return false;
    uint8_t second = 255;
    // When the readings differ, the value still holds the first one, so callers must go by the
    // result and not by the value.
    return ReadByte3(bank, address, second) && second == value;
}

bool ReadSByte2(EEPromBank bank, uint8_t address, int8_t& value) {
    value = -1;
    if (!BankInRange(bank)) return false;
    if (!ReadSByte3(bank, address, value)) return false;
    int8_t second = -1;
    return ReadSByte3(bank, address, second) && second == value;
}

namespace {

// Up to five double reads; between attempts a short pause and ";" probes to get back in step.
template <class T, class DoubleRead>
bool ReadWithRetries(EEPromBank bank, uint8_t address, T& value, DoubleRead doubleRead) {
    // A refusal here leaves the caller's value untouched, which is why Verify and ReadBit set 255
    // themselves before calling.
    if (!SaveRestoreQ7Config::IsMainFirmware() || !BankInRange(bank)) return false;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (doubleRead(bank, address, value)) {
            if (attempt > 1)
                Globals::SetStatusText("Read EEPROM " + RadioText::zeroPadded(bank, 3) +
                                           RadioText::zeroPadded(address, 3) + " after " +
                                           std::to_string(attempt) + " attempts.",
                                       true);
            return true;
        }
        // Asking again gets nothing from a radio whose line was pulled.
        if (ReplyWait::PortLost()) break;
        platform::Sleep(25);
        // The probes' result is not used; the next double read decides whether the radio is back
        // in step.
        PollForSemicolon(5);
    }
    return false;
}

}  // namespace

// Even a read that succeeds at once costs two exchanges, so a byte-by-byte save of 1018 bytes
// takes at least 2036.
bool ReadByte(EEPromBank bank, uint8_t address, uint8_t& value) {
    return ReadWithRetries(bank, address, value, ReadByte2);
}

bool ReadSByte(EEPromBank bank, uint8_t address, int8_t& value) {
    return ReadWithRetries(bank, address, value, ReadSByte2);
}

// ---- writes --------------------------------------------------------------------------------

bool Write(EEPromBank bank, uint8_t address, uint8_t value) {
    // Building the command first also refuses banks outside 0 to 255, before the address check
    // narrows the bank to one byte, where 256 would become 0.
    const std::string command = ByteCommand("LDPW", bank, address, value);
    if (command.empty()) return false;
    // Only the configuration memory (banks 0 to 3) is written byte by byte.
    if (!SaveRestoreQ7Config::IsValidAddress(uint8_t(bank), address)) return false;
    platform::Serial& port = RadioLink::Port();
    port.Write(command);
    port.XmitWait();
    // True says that the command was handed to the port, not that the byte is stored; Verify finds
    // that out.
    return true;
}

bool Verify(EEPromBank bank, uint8_t address, uint8_t expected) {
    uint8_t value = 255;
    // The preset 255 cannot pass for a match when 255 is expected, because the read itself must
    // succeed first.
    return ReadByte(bank, address, value) && value == expected;
}

bool WriteS(EEPromBank bank, uint8_t address, int8_t value) {
    // The same raw byte is sent and compared, so -1 goes out as 255 and is checked as 255, with no
    // signed read needed.
    const uint8_t raw = uint8_t(value);
    return Write(bank, address, raw) && Verify(bank, address, raw);
}

bool ReadBit(EEPromBank bank, uint8_t address, uint8_t mask, bool& flag) {
    // Checked ahead of InHiddenCommandMode, so a read that would be refused anyway does not switch
    // the radio's mode.
    if (!SaveRestoreQ7Config::IsMainFirmware() || !BankInRange(bank)) return false;
    uint8_t value = 255;
    // A lone bit read, with no operation around it that kept the radio's settings: it keeps
    // them itself, so opening the filter window leaves auto-information as the radio had it.
    const bool ok = SaveRestoreQ7Config::InHiddenCommandMode([&] { return ReadByte(bank, address, value); });
    // With mask 8, a byte of 10 (binary 1010) gives true and 7 (binary 0111) false. A failed read
    // leaves the flag as the caller set it.
    if (ok) flag = (value & mask) == mask;
    return ok;
}

bool ReadHib2OptionEnable(bool& flag) { return ReadBit(BankGPConfig, 15, 8, flag); }

// ---- command texts -------------------------------------------------------------------------

std::string FormatReadByteCommand(EEPromBank bank, uint8_t address) {
    return IsValidAddressRead(bank, address) ? ByteCommand("LDPR", bank, address) : std::string();
}

std::string FormatWriteByteCommand(EEPromBank bank, uint8_t address, uint8_t value) {
    // This map is wider than what Write accepts: bank 77 gets a command text here, while Write
    // refuses it. Bank 121 has no entry and gives empty text.
    return IsValidAddressWrite(bank, address) ? ByteCommand("LDPW", bank, address, value) : std::string();
}

std::string FormatReadByteResponse(EEPromBank bank, uint8_t address, uint8_t value) {
    // Not gated by the map, so any bank from 0 to 255 gets a reply text.
    return ByteCommand("LDPR", bank, address, value);
}

std::string GetQ7HCommand() { return "Q7H;"; }

}  // namespace PromIO
