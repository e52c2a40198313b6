#include "radio/SaveRestoreQ7Config.h"

#include <algorithm>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/ConfigSave.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/Report.h"
#include "radio/RtfModule.h"

namespace SaveRestoreQ7Config {

namespace {

const char* const kDefaultAutoInfo = "AI0;";
const char* const kDefaultQ7 = "Q70;";

constexpr int64_t kReplyDeadlineUs = 10'000'000;

// The serial number's block read is sent at most this many times.
constexpr int kSerialNumberSends = 6;

struct RangeBounds {
    uint8_t bank, first, last;
    const char* name;
};

// The configuration memory a configuration file covers.
constexpr RangeBounds kConfigRanges[4] = {
    {0, 0, 251, "GP config"},
    {1, 0, 255, "HF-6M working memories"},
    {2, 0, 255, "Transverter band working memories & config"},
    {3, 0, 253, "Filter config"},
};

// The byte of the hex pair at `pos` (0-based), or -1 when the pair is not two hex digits.
int PairAt(const std::string& text, size_t pos) {
    if (pos + 2 > text.size()) return -1;
    uint8_t v = 0;
    return HexPairToBin(text.substr(pos, 2), v) ? int(v) : -1;
}

// The echo of a block command: bank, address and count as the request had them.
std::string BlockEcho(uint8_t bank, uint8_t address, uint8_t count) {
    return RtfModule::Hex2(bank) + RtfModule::Hex2(address) + RtfModule::Hex2(count);
}

}  // namespace

// ---- hidden command mode -------------------------------------------------------------------

void EnterHiddenCommandMode() { RadioLink::Port().Write("Q7H;"); }

bool IsSettingReply(const std::string& reply, const std::string& letters) {
    if (reply.size() < letters.size() + 2) return false;
    if (!RadioText::startsWithNoCase(reply, letters) || reply.back() != ';') return false;
    for (size_t i = letters.size(); i + 1 < reply.size(); ++i)
        if (!RadioText::isDecimalDigit(reply[i])) return false;
    return true;
}

void LeaveHiddenCommandMode() {
    // Radio text goes back to the radio as a command only when it is a plain setting reply.
    if (!IsSettingReply(m_strOriginalAutoInfo, "AI")) m_strOriginalAutoInfo = kDefaultAutoInfo;
    if (!IsSettingReply(m_strOriginalQ7, "Q7")) m_strOriginalQ7 = kDefaultQ7;
    RadioLink::Port().Write(m_strOriginalQ7 + m_strOriginalAutoInfo);
}

bool KeepOriginalSettings() {
    const std::string autoInfo = SendCommandGetResponse("AI;");
    m_strOriginalAutoInfo = IsSettingReply(autoInfo, "AI") ? autoInfo : std::string();
    m_strOriginalQ7.clear();
    // A radio that does not answer the first question is not kept waiting on the second.
    if (autoInfo.empty()) return false;
    const std::string q7 = SendCommandGetResponse("Q7;");
    m_strOriginalQ7 = IsSettingReply(q7, "Q7") ? q7 : std::string();
    return !q7.empty();
}

bool InHiddenCommandMode(const std::function<bool()>& work) {
    // The mode is left by sending settings back: the radio's own, asked for now, so that a mere
    // read changes nothing (a radio at "AI1;" stays there). An operation around this one (a
    // configuration save) has kept its own, which stay kept.
    const std::string outerAutoInfo = m_strOriginalAutoInfo;
    const std::string outerQ7 = m_strOriginalQ7;
    // Without the radio's answers there is nothing to leave the mode with.
    bool ok = KeepOriginalSettings();
    if (ok) {
        EnterHiddenCommandMode();
        ok = work();
        LeaveHiddenCommandMode();
    }
    m_strOriginalAutoInfo = outerAutoInfo;
    m_strOriginalQ7 = outerQ7;
    return ok;
}

bool isDigit(const std::string& text) { return text.size() == 1 && RadioText::isDecimalDigit(text[0]); }

bool ReadPromByte(uint8_t bank, uint8_t address) {
    bValue = 255;
    const std::string echo =
        "LDPR" + RadioText::zeroPadded(bank, 3) + "." + RadioText::zeroPadded(address, 3);
    if (!RadioState::SendReadCommand(16, echo + ";")) return false;
    // The reply must answer this very read: a late answer to an earlier read carries another
    // bank or address and is refused.
    const std::string& reply = RadioState::strReplyText;
    if (reply.size() != echo.size() + 4 || !RadioText::startsWithNoCase(reply, echo) ||
        reply[echo.size()] != '.')
        return false;
    const std::string value = RadioState::strResult.size() >= 3
                                  ? RadioState::strResult.substr(RadioState::strResult.size() - 3)
                                  : std::string();
    if (value.size() < 3) return false;
    for (char c : value)
        if (!isDigit(std::string(1, c))) return false;
    const int n = std::stoi(value);
    if (n > 255) return false;
    bValue = uint8_t(n);
    return true;
}

bool GetSerialNumber() {
    Globals::m_SerialNumber = 0;
    if (!IsMainFirmware()) return false;
    if (!UsesBlockCommands()) {
        uint8_t high = 0, low = 0;
        const bool ok = InHiddenCommandMode([&] {
            if (!ReadPromByte(131, 250)) return false;
            high = bValue;
            if (!ReadPromByte(131, 251)) return false;
            low = bValue;
            return true;
        });
        if (!ok) return false;
        Globals::m_SerialNumber = 256 * int64_t(high) + low;
        return true;
    }
    const std::string command = FormatERCommand(131, 250, 2);
    // Asked again only of a radio that can still be reached.
    for (int send = 1; send <= kSerialNumberSends && (send == 1 || !ReplyWait::PortLost()); ++send) {
        const std::string reply = SendCommandGetResponse(command);
        if (ParseResponse(131, 2, 250, command, reply)) {
            Globals::m_SerialNumber = 256 * int64_t(PairAt(reply, 8)) + PairAt(reply, 10);
            return true;
        }
    }
    Report::Message("The Q7 is not responding to Serial Number request");
    return false;
}

// ---- block commands ------------------------------------------------------------------------

bool UsesBlockCommands() { return Globals::m_dwMcuRevision >= kBlockCommandRevision; }

std::string FormatERCommand(uint8_t bank, uint8_t address, uint8_t count) {
    const unsigned sum = (unsigned(bank) + address + count) % 256;
    return "ER" + BlockEcho(bank, address, count) + RtfModule::Hex2((256 - sum) % 256) + ";";
}

std::string ByteArrayToHex(const std::vector<uint8_t>& data, uint8_t count) {
    std::string text;
    const size_t n = std::min<size_t>(count, data.size());
    for (size_t i = 0; i < n; ++i) text += RtfModule::Hex2(data[i]);
    return text;
}

std::string FormatEWCommand(uint8_t bank, uint8_t address, uint8_t count, const std::vector<uint8_t>& data) {
    if (data.size() < count) return {};
    unsigned sum = (unsigned(bank) + address + count) % 256;
    for (size_t i = 0; i < count; ++i) sum = (sum + data[i]) % 256;
    return "EW" + BlockEcho(bank, address, count) + ByteArrayToHex(data, count) +
           RtfModule::Hex2((256 - sum) % 256) + ";";
}

std::string SendCommandGetResponse(const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    // About ten seconds for a radio that does not answer, counted on the clock from the write,
    // so a busy machine neither stretches it nor lets a reply in after it.
    const int64_t deadline = platform::Microseconds() + kReplyDeadlineUs;
    port.Write(command);
    std::string seen;
    const bool arrived = ReplyWait::Until(
        deadline,
        [&] {
            seen = port.LookAhead();
            return !seen.empty() && seen.back() == ';';
        },
        [] {
            platform::DoEvents(10);
            platform::YieldThread();
        });
    return arrived ? port.Read(seen.size()) : std::string();
}

bool ParseResponse(uint8_t bank, uint8_t count, uint8_t address, const std::string& command,
                   const std::string& reply) {
    if (command.size() != 11 || reply.size() < 11 || reply.back() != ';') return false;
    if (!RadioText::equalsNoCase(reply.substr(0, 8), command.substr(0, 8))) return false;
    // The echo must be this request's, not just the command's.
    if (!RadioText::equalsNoCase(reply.substr(2, 6), BlockEcho(bank, address, count))) return false;
    if (reply.size() != 2 * size_t(count) + 11) return false;
    unsigned sum = unsigned(bank) + address + count;
    const int check = PairAt(reply, reply.size() - 3);
    if (check < 0) return false;
    sum += unsigned(check);
    for (size_t i = 0; i < count; ++i) {
        const int byte = PairAt(reply, 8 + 2 * i);
        if (byte < 0) return false;
        sum += unsigned(byte);
    }
    return sum % 256 == 0;
}

bool ParseWriteResponse(uint8_t bank, uint8_t address, uint8_t count, const std::string& command,
                        const std::string& reply) {
    if (command.size() < 11 || reply.size() != 11 || reply.back() != ';') return false;
    if (!RadioText::equalsNoCase(reply.substr(0, 8), command.substr(0, 8))) return false;
    if (!RadioText::equalsNoCase(reply.substr(2, 6), BlockEcho(bank, address, count))) return false;
    const int check = PairAt(reply, 8);
    if (check < 0) return false;
    return (unsigned(bank) + address + count + unsigned(check)) % 256 == 0;
}

bool NibbleToBin(const std::string& digit, uint8_t& value) {
    if (digit.empty()) return false;
    const char c = digit[0];
    if (c >= '0' && c <= '9')
        value = uint8_t(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = uint8_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = uint8_t(c - 'A' + 10);
    else
        return false;
    return true;
}

bool HexPairToBin(const std::string& pair, uint8_t& value) {
    uint8_t high = 0, low = 0;
    if (pair.size() != 2 || !NibbleToBin(pair.substr(0, 1), high) || !NibbleToBin(pair.substr(1), low))
        return false;
    value = uint8_t(high * 16 + low);
    return true;
}

bool ReadEEPromBlock(uint8_t bank, uint8_t address, uint8_t count, std::vector<uint8_t>& data) {
    if (count < 1 || count > kMaxBlockBytes || int(address) + count > 256) return false;
    const std::string command = FormatERCommand(bank, address, count);
    const std::string reply = SendCommandGetResponse(command);
    if (!ParseResponse(bank, count, address, command, reply)) return false;
    data.resize(count);
    for (size_t i = 0; i < count; ++i) data[i] = uint8_t(PairAt(reply, 8 + 2 * i));
    return true;
}

bool WriteEEPromBlock(uint8_t bank, uint8_t address, const std::vector<uint8_t>& data) {
    if (data.empty() || data.size() > size_t(kMaxBlockBytes) || address + data.size() > 256) return false;
    const uint8_t count = uint8_t(data.size());
    const std::string command = FormatEWCommand(bank, address, count, data);
    return ParseWriteResponse(bank, address, count, command, SendCommandGetResponse(command));
}

bool ReadEEPromRange(uint8_t bank, uint8_t first, int count, std::vector<uint8_t>& data) {
    data.clear();
    if (count < 1 || int(first) + count > 256) return false;
    for (int done = 0; done < count;) {
        const int size = std::min(kMaxBlockBytes, count - done);
        std::vector<uint8_t> block;
        if (!ReadEEPromBlock(bank, uint8_t(first + done), uint8_t(size), block)) return false;
        data.insert(data.end(), block.begin(), block.end());
        done += size;
    }
    return true;
}

bool WriteEEPromRange(uint8_t bank, uint8_t first, const std::vector<uint8_t>& data) {
    const int count = int(data.size());
    if (count < 1 || int(first) + count > 256) return false;
    for (int done = 0; done < count;) {
        const int size = std::min(kMaxBlockBytes, count - done);
        const std::vector<uint8_t> block(data.begin() + done, data.begin() + done + size);
        if (!WriteEEPromBlock(bank, uint8_t(first + done), block)) return false;
        done += size;
    }
    return true;
}

// ---- configuration ranges ------------------------------------------------------------------

bool IsValidAddress(uint8_t bank, uint8_t address) {
    GetMemoryByteCount();
    for (size_t i = 0; i < 4; ++i) {
        const MEMORYRANGE& r = s_range[i];
        if (r.Bank == bank && r.bFirst <= address && address <= r.bLast) return true;
    }
    return false;
}

int64_t GetMemoryByteCount() {
    int64_t bytes = 0;
    for (size_t i = 0; i < 4; ++i) {
        s_range[i] = {kConfigRanges[i].bank, kConfigRanges[i].first, kConfigRanges[i].last,
                      kConfigRanges[i].name};
        bytes += int64_t(s_range[i].bLast) - s_range[i].bFirst + 1;
    }
    s_iRangeCount = 4;
    return bytes;
}

}  // namespace SaveRestoreQ7Config
