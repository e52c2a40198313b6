/*
 * Reads a configuration file, checks all of it, and only then writes its bytes to the radio's
 * EEPROM and resets the radio. Restore gets a path and hands it to RestoreFromPath, which loads
 * the text into FileInstream and calls RestoreData twice. The first call takes the file line by
 * line through GetLine and the line handlers into m_bytearray, m_fAddressGiven and s_order. The
 * second writes from those tables, so it must follow a successful first call with nothing reset in
 * between. The handlers share the current line in strLine and the running CRC in
 * Globals::m_dwCrc32.
 */
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"

#include <QChar>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "app/Globals.h"
#include "platform/Files.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/ConfigDialogs.h"
#include "radio/ConfigFile.h"
#include "radio/PromIO.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"

namespace SaveRestoreQ7Config {

namespace {

constexpr int kResetWaitMs = 5500;
// A write that does not take is sent again this many times in all before the restore stops.
constexpr int kWriteAttempts = 3;
// A configuration file is about 20 KB; anything far larger is not one.
constexpr size_t kMaxFileBytes = size_t(1) << 20;
// Characters of a damaged line the message shows.
constexpr size_t kExcerptChars = 72;

const char* const kEol = "\n";

// Where the check pass found the first line it cannot accept (0: none).
int s_lineNumber = 0;
int s_damagedLine = 0;
std::string s_damagedText;
// The data lines in file order, for the byte-by-byte write.
std::vector<std::pair<uint8_t, uint8_t>> s_order;

std::string HexNoZeros(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    return buf;
}

// Keeps the first damaged line and shows nothing yet. The pass goes on to the CRC line, so a file
// changed after it was written is reported as modified rather than damaged; CheckGatheredFile
// shows the kept line when the CRC fits.
void NoteDamagedLine() {
    if (s_damagedLine == 0) {
        s_damagedLine = s_lineNumber;
        s_damagedText = strLine;
    }
}

// Belongs at the start of the check pass only. The write pass uses m_bytearray, m_fAddressGiven
// and s_order as the check left them, so a call between the two would lose the data to restore.
void ResetPassState() {
    Globals::m_dwCrc32 = 0;
    m_fCrcLineFound = false;
    m_fCrcVerified = false;
    m_fErrorStop = false;
    for (auto& bank : m_bytearray) bank.fill(0);
    for (auto& bank : m_fAddressGiven) bank.fill(false);
    m_maxOffset.fill(0);
    FileInstream.pos = 0;
    s_lineNumber = 0;
    s_damagedLine = 0;
    s_damagedText.clear();
    s_order.clear();
}

void ShowIncomplete(const std::string& detail) {
    std::string text = std::string("The configuration file is incomplete.") + kEol + kEol;
    if (!detail.empty()) text += detail + kEol + kEol;
    Report::Message(text + "Cannot restore Q7 from an incomplete configuration file.");
}

// What the whole file must satisfy once every line has been read.
bool CheckGatheredFile() {
    // Also the result for a file cut off inside its CRC line, because a last line without a line
    // end is not taken.
    if (!m_fCrcLineFound) {
        ShowIncomplete({});
        return false;
    }
    // A CRC that differs has already stopped the pass in RestoreData. This is reached when a MEM
    // line follows the CRC line and has cleared the flag.
    if (!m_fCrcVerified) {
        Report::Message(std::string("The configuration file has been modified since it was written.") + kEol +
                         kEol + "Cannot  restore Q7 from a modified configuration file.");
        return false;
    }
    if (s_damagedLine != 0) {
        Report::Message("Line " + std::to_string(s_damagedLine) + " of the configuration file is not valid:" +
                        kEol + LineExcerpt(s_damagedText, kExcerptChars) + kEol + kEol +
                        "Cannot restore Q7 from a damaged configuration file.");
        return false;
    }
    if (s_order.empty()) {
        ShowIncomplete("It holds no configuration memory.");
        return false;
    }
    // A bank the file holds must be there whole: a partial bank would leave the radio with
    // a mixture of two configurations.
    GetMemoryByteCount();
    for (int64_t i = 0; i < s_iRangeCount; ++i) {
        const MEMORYRANGE& range = s_range[size_t(i)];
        const auto& given = m_fAddressGiven[range.Bank];
        // A bank with no line in the file is not an error; it is skipped here and in
        // WriteByBlocks, and so stays as it is in the radio.
        if (std::none_of(given.begin(), given.end(), [](bool b) { return b; })) continue;
        for (int a = range.bFirst; a <= range.bLast; ++a) {
            if (!given[size_t(a)]) {
                ShowIncomplete("EEPROM address " + EepromAddressText(range.Bank, a) + " is missing.");
                return false;
            }
        }
    }
    return true;
}

std::string NotCompletely() {
    return std::string(kEol) + kEol + "The configuration was not completely restored.";
}

// Below 3.83: one "LDPW" per byte in hidden command mode, each read back.
bool WriteByBytes() {
    // The mode is still on when this returns, on failure too; RestoreFromPath ends it through
    // LeaveHiddenCommandMode.
    EnterHiddenCommandMode();
    for (const auto& [bank, address] : s_order) {
        const uint8_t value = m_bytearray[bank][address];
        bool written = false;
        // Only a byte that reads back differently leads to another attempt. A write reported as
        // failed ends the loop, and a failed read ends the whole restore.
        for (int attempt = 1; attempt <= kWriteAttempts && !written; ++attempt) {
            if (!PromIO::Write(bank, address, value)) break;
            bValue = 255;
            if (!PromIO::ReadByte(bank, address, bValue)) {
                // ReadByte has already tried five times: the radio is not answering.
                Report::Message("The Q7 is not responding. Could not verify EEPROM address " +
                                 EepromAddressText(bank, address) + "." + NotCompletely());
                return false;
            }
            written = bValue == value;
        }
        if (!written) {
            Report::Message("Could not change  EEPROM address " + EepromAddressText(bank, address) + " from " +
                             RadioText::zeroPadded(bValue, 3) + " to " + RadioText::zeroPadded(value, 3) +
                             NotCompletely());
            return false;
        }
        AdvanceProgress(1);
    }
    return true;
}

enum class BlockResult { Written, Failed, Silent };

// One "EW" block, its reply checked and its bytes read back with "ER".
BlockResult WriteBlock(uint8_t bank, uint8_t start, const std::vector<uint8_t>& data, std::string& failure) {
    const auto count = uint8_t(data.size());
    const std::string command = FormatEWCommand(bank, start, count, data);
    const std::string reply = SendCommandGetResponse(command);
    if (reply.empty()) return BlockResult::Silent;
    if (!ParseWriteResponse(bank, start, count, command, reply)) {
        failure = "Could not write EEPROM address " + EepromAddressText(bank, start);
        return BlockResult::Failed;
    }
    const std::string read = FormatERCommand(bank, start, count);
    const std::string back = SendCommandGetResponse(read);
    if (back.empty()) return BlockResult::Silent;
    if (!ParseResponse(bank, count, start, read, back)) {
        failure = "Could not verify EEPROM address " + EepromAddressText(bank, start);
        return BlockResult::Failed;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        uint8_t got = 0;
        // The data follows eight characters of reply header, two hex digits per byte, so byte 3
        // stands at positions 14 and 15. ParseResponse must have accepted the reply before it is
        // indexed like this.
        HexPairToBin(back.substr(8 + 2 * i, 2), got);
        if (got != data[i]) {
            failure = "Could not change  EEPROM address " + EepromAddressText(bank, int(start + i)) + " from " +
                      RadioText::zeroPadded(got, 3) + " to " + RadioText::zeroPadded(data[i], 3);
            return BlockResult::Failed;
        }
    }
    return BlockResult::Written;
}

// From 3.83: each bank the file holds, in blocks of up to 64 bytes.
bool WriteByBlocks() {
    GetMemoryByteCount();
    for (int64_t i = 0; i < s_iRangeCount; ++i) {
        const MEMORYRANGE& range = s_range[size_t(i)];
        const auto& given = m_fAddressGiven[range.Bank];
        if (std::none_of(given.begin(), given.end(), [](bool b) { return b; })) continue;
        // start is an int so that it can step past a last address of 255 and end the loop. With
        // 64-byte blocks, a range from 0 to 99 goes out as 64 bytes from 0 and 36 bytes from 64.
        for (int start = range.bFirst; start <= range.bLast;) {
            const int count = std::min(kMaxBlockBytes, range.bLast - start + 1);
            // These bytes all come from the file: CheckGatheredFile refused a bank with gaps, so
            // no zero filled in by ResetPassState is sent.
            const std::vector<uint8_t> data(m_bytearray[range.Bank].begin() + start,
                                            m_bytearray[range.Bank].begin() + start + count);
            std::string failure;
            BlockResult result = BlockResult::Failed;
            for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
                result = WriteBlock(range.Bank, uint8_t(start), data, failure);
                // Only Failed is tried again, and it comes with a text in failure. Silent, an
                // empty reply, ends the restore without another attempt.
                if (result != BlockResult::Failed) break;
            }
            if (result == BlockResult::Silent) {
                Report::Message("The Q7 is not responding. Could not write EEPROM address " +
                                 EepromAddressText(range.Bank, start) + "." + NotCompletely());
                return false;
            }
            if (result == BlockResult::Failed) {
                Report::Message(failure + NotCompletely());
                return false;
            }
            AdvanceProgress(count);
            start += count;
        }
    }
    return true;
}

}  // namespace

// Makes a damaged line fit to show: printable characters stay, while control characters and bytes
// that are not valid UTF-8 become visible escapes. An escape counts with its full length against
// maxChars; a tab turns into \x09 and uses 4.
std::string LineExcerpt(const std::string& line, size_t maxChars) {
    auto escape = [](const char* form, uint32_t value) {
        char buf[16];
        std::snprintf(buf, sizeof buf, form, static_cast<unsigned>(value));
        return std::string(buf);
    };
    std::string out;
    size_t shown = 0;
    size_t i = 0;
    while (i < line.size()) {
        const auto b = static_cast<unsigned char>(line[i]);
        // One character of valid UTF-8: its length and code point (0 length: not valid).
        size_t len = 0;
        uint32_t cp = 0;
        // The first byte gives the length, and its low bits start the code point. Continuation
        // bytes, 0xC0, 0xC1 and 0xF5 upward cannot begin a character; they match no branch and len
        // stays 0.
        if (b < 0x80) {
            len = 1, cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07;
        }
        for (size_t k = 1; len && k < len; ++k) {
            const auto c = static_cast<unsigned char>(i + k < line.size() ? line[i + k] : 0);
            if ((c & 0xC0) != 0x80) {
                len = 0;
                break;
            }
            // Each further byte adds six bits: E2 80 A6 goes from 0x2 to 0x80 to 0x2026.
            cp = (cp << 6) | (c & 0x3F);
        }
        // The byte pattern can fit and the character still be invalid: E0 80 80 spends three bytes
        // on code point 0. Such forms, surrogates and values above 0x10FFFF are shown as bytes.
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) len = 0;

        std::string piece;
        size_t width = 1;
        if (len == 0) {
            piece = escape("\\x%02X", b);  // a byte that is no text
            width = piece.size();
            // Only the one bad byte is used up, so the next byte is tried as a new start and a
            // valid character right behind it still appears as text.
            len = 1;
        } else if (cp < 0x80 ? (cp >= 0x20 && cp < 0x7F) : QChar::isPrint(char32_t(cp))) {
            piece = line.substr(i, len);
        } else {
            piece = cp < 0x80 ? escape("\\x%02X", cp) : escape("\\u%04X", cp);  // control characters
            width = piece.size();
        }
        // A piece goes in whole or not at all: with 70 of 72 used, a 4-character escape ends the
        // excerpt. The ellipsis comes on top of maxChars.
        if (shown + width > maxChars) {
            out += "\xE2\x80\xA6";  // the line goes on
            break;
        }
        out += piece;
        shown += width;
        i += len;
    }
    return out;
}

// Takes exactly three digits; callers pass up to four characters so that a fourth digit is
// noticed. "017 " gives 17, while "17", "1234" and "256" fail and leave value at 255.
bool ParseByte(const std::string& field, uint8_t& value) {
    value = 255;
    if (field.size() < 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!isDigit(field.substr(i, 1))) return false;
    if (field.size() > 3 && isDigit(field.substr(3, 1))) return false;
    const int n = (field[0] - '0') * 100 + (field[1] - '0') * 10 + (field[2] - '0');
    if (n > 255) return false;
    value = uint8_t(n);
    return true;
}

// Works on fixed columns of strLine: in "MEM 002.017 = 128" the bank starts at 4, the address at 8
// and the value at 14. Past the end, the helpers give empty text or a zero character, so a short
// line fails instead of throwing.
bool ParseMemLine(uint8_t& bank, uint8_t& address, uint8_t& value) {
    bank = address = value = 255;
    auto field = [](size_t from) { return from < strLine.size() ? strLine.substr(from, 4) : std::string(); };
    auto at = [](size_t i) { return i < strLine.size() ? strLine[i] : '\0'; };
    if (!ParseByte(field(4), bank) || at(7) != '.') return false;
    if (!ParseByte(field(8), address) || at(11) != ' ' || at(12) != '=' || at(13) != ' ') return false;
    return ParseByte(field(14), value);
}

// Moves the next line into strLine without its line end; false means the data ran out before a
// line feed. Carriage returns are dropped wherever they stand, so a line feed alone also ends a
// line.
bool GetLine() {
    strLine.clear();
    bool ended = false;
    const std::string& data = FileInstream.data;
    while (FileInstream.pos < data.size()) {
        const char c = data[FileInstream.pos++];
        if (c == '\r') continue;
        if (c == '\n') {
            ended = true;
            break;
        }
        strLine += c;
    }
    // The CRC line carries the sum and cannot be part of it. Lines that no handler knows are still
    // counted, so a change in one of them shows up as a CRC mismatch.
    if (!IsCrc32()) CalcCrc32(strLine);
    return ended;
}

bool IsSerialNumber() {
    return strLine.size() > 15 && RadioText::equalsNoCase(strLine.substr(0, 16), "Q7 Serial Number");
}

bool IsCrc32() { return strLine.size() > 5 && RadioText::equalsNoCase(strLine.substr(0, 6), "CRC32 "); }

bool IsMem() { return strLine.size() > 3 && RadioText::equalsNoCase(strLine.substr(0, 4), "MEM "); }

// The return value tells whether the line is well formed. Whether the restore must stop is in
// m_fErrorStop, which RestoreData checks instead. With write set, a different number is accepted
// without a question.
bool DoSerialNumberLine(bool write) {
    m_fErrorStop = false;
    // "Q7 Serial Number = " and the number's digits, nothing else.
    const bool formOk = strLine.size() > 19 && strLine.substr(16, 3) == " = " && strLine.size() - 19 <= 18 &&
                        std::all_of(strLine.begin() + 19, strLine.end(), RadioText::isDecimalDigit);
    if (!formOk) {
        NoteDamagedLine();
        return false;
    }
    // Between 1 and 18 digits got this far, and eighteen nines fit in int64_t, so stoll does not
    // throw.
    const int64_t number = std::stoll(strLine.substr(19));
    if (number == Globals::m_SerialNumber || write) return true;
    if (!Globals::m_AdvancedMode) {
        Report::Message(std::string("The Serial Number within the restore file") + kEol +
                         "does not match the Serial Number of your Q7." + kEol + "Restore cannot continue.");
        m_fErrorStop = true;
        return true;
    }
    if (!AskRestoreDespiteSerialNumber()) m_fErrorStop = true;
    return true;
}

// On false, m_fCrcLineFound tells RestoreData which message fits: it is still false when the line
// is malformed, and true when its number was read but differs.
bool DoCrcLine() {
    m_fCrcVerified = false;
    m_fCrcLineFound = false;
    if (strLine.size() < 11 || !RadioText::equalsNoCase(strLine.substr(6, 4), "= 0x")) return false;
    const std::string digits = strLine.substr(10, 8);
    uint32_t value = 0;
    for (char c : digits) {
        uint8_t nibble = 0;
        if (!NibbleToBin(std::string(1, c), nibble)) return false;
        value = (value << 4) | nibble;
    }
    m_fCrcLineFound = true;
    // The line carries the complement of the CRC-32 of every line before it.
    const uint32_t expected = ~Globals::m_dwCrc32;
    if (value == expected) {
        m_fCrcVerified = true;
        return true;
    }
    Report::Message("CRC compare failure, expected 0x" + HexNoZeros(value) + ", computed 0x" +
                     HexNoZeros(expected));
    return false;
}

bool DoMemLine(bool /*write*/) {
    uint8_t bank = 255, address = 255, value = 255;
    // IsValidAddress has to come before m_fAddressGiven is indexed with numbers taken from the
    // file. A second line for the same address counts as damaged, which keeps each address in
    // s_order once.
    if (!ParseMemLine(bank, address, value) || !IsValidAddress(bank, address) ||
        m_fAddressGiven[bank][address]) {
        NoteDamagedLine();
        return false;
    }
    m_bytearray[bank][address] = value;
    m_fAddressGiven[bank][address] = true;
    m_maxOffset[bank] = std::max(m_maxOffset[bank], address);
    s_order.emplace_back(bank, address);
    return true;
}

void ResetMcu() { RadioLink::Port().Write("LDD20000;"); }

bool RestoreData(bool write) {
    if (write) {
        const bool written = UsesBlockCommands() ? WriteByBlocks() : WriteByBytes();
        if (!written) return false;
        Report::ProgressMaximum(0);
        Report::ProgressLine("Resetting MCU");
        // Reached only when the writer has read back and matched what it sent; a failed write
        // returns above without a reset.
        ResetMcu();
        platform::Sleep(platform::ScaledMs(kResetWaitMs));
        RadioLink::Port().Flush();
        return true;
    }

    ResetPassState();
    for (;;) {
        const bool ended = GetLine();
        ++s_lineNumber;
        // A last line without its line end is counted in the CRC but not taken.
        if (!ended) break;
        if (IsSerialNumber()) {
            DoSerialNumberLine(false);
            if (m_fErrorStop) return false;
        } else if (IsCrc32()) {
            if (!DoCrcLine()) {
                if (m_fCrcLineFound)
                    Report::Message(std::string("The configuration file has been modified since it") + kEol +
                                     "was written. Cannot restore Q7 from a modified " + kEol +
                                     "configuration file.");
                else
                    Report::Message(std::string("The configuration file is incomplete.") + kEol +
                                     "Cannot restore Q7 from an incomplete " + kEol + "configuration file.");
                return false;
            }
        } else if (IsMem()) {
            // Data behind the CRC line is not covered by it, so a MEM line takes back an earlier
            // match. The CRC line must follow the last MEM line.
            m_fCrcVerified = false;
            DoMemLine(false);
        }
    }
    return CheckGatheredFile();
}

bool RestoreFromPath(const std::string& path) {
    bool settingsChanged = false;
    bool result = false;
    bool windowShown = false;
    FileInstream = {};

    if (IsMainFirmware()) {
        // A device or a pipe is refused unopened, and no more than the limit is ever read.
        std::string reason;
        switch (platform::ReadFileBounded(path, kMaxFileBytes, FileInstream.data, &reason)) {
            case platform::ReadResult::Read:
                FileInstream.open = true;
                break;
            case platform::ReadResult::TooLarge:
                Report::Message(std::string("This is not a valid Q7Config file!") + kEol +
                                "Restore canceled.");
                break;
            default:
                Report::Message("The configuration file could not be opened." + std::string(kEol) + reason);
                break;
        }
    }

    if (FileInstream.open) {
        Globals::SetStatusText("Verifying configuration file", true);
        Report::ProgressOpen("Restoring Configuration");
        Report::ProgressLine("Verifying configuration file");
        Report::ProgressValue(0);
        windowShown = true;

        // Nothing goes to the radio before the whole file has been accepted.
        if (RestoreData(false)) {
            // Must come before the two commands below, which change the settings that are put back
            // at the end.
            KeepOriginalSettings();
            platform::Serial& port = RadioLink::Port();
            port.Write("TT0;");
            port.Write("AI0;");
            port.Flush();
            settingsChanged = true;

            Globals::SetStatusText("Restoring configuration", false);
            Report::ProgressValue(0);
            Report::ProgressLine("Restoring configuration");
            // One step per byte in the file: WriteByBytes advances by 1, WriteByBlocks by the size
            // of the block.
            Report::ProgressMaximum(int(s_order.size()));
            result = RestoreData(true);
        }
    }

    // The radio's auto-information and extended mode go back as they were, but only when
    // they were changed.
    if (settingsChanged) LeaveHiddenCommandMode();
    FileInstream = {};
    if (windowShown) Report::ProgressClose();
    Globals::SetStatusText(result ? "Configuration was restored" : "Configuration was not restored", false);
    return result;
}

// A missing chooser and a cancelled dialog end alike: the path is empty and the result is false,
// with no message and no new status text.
bool Restore(const RestorePathChooser& choosePath) {
    const std::string path = choosePath ? choosePath() : std::string();
    if (path.empty()) return false;
    const QFileInfo info(QString::fromStdString(path));
    // Stored before the name is checked, so the next file dialog opens in this folder even when
    // the file is refused.
    Globals::m_ConfigFolderPath = QDir(info.absolutePath()).absolutePath().toStdString() + "/";
    const std::string name = info.fileName().toStdString();
    // Compares the last eight characters without regard to case and asks for no dot: "my.q7config"
    // and "Q7Config" both pass.
    if (name.size() < 8 || !RadioText::equalsNoCase(name.substr(name.size() - 8), "Q7Config")) {
        Report::Message(std::string("This is not a valid Q7Config file!") + kEol + "Restore canceled.");
        return false;
    }
    return RestoreFromPath(info.absoluteFilePath().toStdString());
}

bool Restore() { return Restore([] { return ChooseConfigRestorePath(); }); }

}  // namespace SaveRestoreQ7Config
