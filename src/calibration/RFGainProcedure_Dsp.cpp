// The DSP pass-through exchange, the hexadecimal converters, the gain table transfers to and
// from a receiver's DSP, the signal level check and the measurement steps.
//
// A DSP command is "!" (main receiver) or "@" (sub receiver), bytes as pairs of hexadecimal
// digits (the command byte first) and ";". The radio answers every pair it passes on with "(",
// the two digits of the byte the DSP gave back, and ")"; the second byte given back is the
// complement of the command byte. A synchronisation frame (prefix and "02", then "02" until the
// answer is "(FD)", then ";") goes before every command.
#include <cstdio>

#include "app/Globals.h"
#include "calibration/RFGainProcedure.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/SaveRestoreQ7Config.h"

namespace {

// VerifyResponse returns these as doubles, which hold such 32-bit values exactly. Zero is its
// success value, and DspCommand tests only for that, so a new code must not be zero.
constexpr double kVerifyBadCommand = 0xE2000091;
constexpr double kVerifyMissingByte = 0xE2000092;
constexpr double kVerifyNotComplement = 0xE2000093;
constexpr double kVerifyBadReply = 0xE2000094;

// Both limits apply together: a restart sets the cycle count back to 0, so one command may go
// through up to 11 attempts, each with its own 20 cycles.
constexpr int kMaxCycles = 20;    // unanswered synchronisation attempts within one attempt
constexpr int kMaxRestarts = 10;  // restarts of the whole command

std::string HexNoZeros(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%x", value);
    return buf;
}

// A DSP byte is always a pair of digits, so the leading zero must stay: 5 becomes "05". Without it
// every later pair of the command would shift by one digit.
std::string Hex2(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", value & 0xFF);
    return buf;
}

}  // namespace

// ---- the exchange ----------------------------------------------------------------------------

void RFGainProcedure::DspCommand() {
    // The loop works from this copy, but VerifyResponse reads m_strSetCommand itself, so that
    // field must stay unchanged until the exchange ends. The phases are 0 and 1 for synchronising,
    // 2 for closing the frame and 3 for sending the command. A cancel requested meanwhile is not
    // looked at here; callers test for it after the return.
    const std::string command = m_strSetCommand;
    m_dwcRetry = 0;
    m_strDspResponse.clear();
    m_ixDspCommand = 0;
    m_phase = 0;
    m_dwcConsecutiveFlushedResponsesReceived = 0;
    m_dwcConsecutiveFlushedResponsesNeeded = 1;
    // A failure raises the same flag as a cancel, so callers need one test to stop. m_failError
    // and m_failMessage tell the two apart.
    auto fail = [this](const std::string& message) {
        m_fCancelRequested = true;
        m_failError = true;
        m_failMessage = message;
    };
    if (!IsValidDspCommand(command)) {
        fail("Invalid DSP command " + command);
        return;
    }
    const auto length = int64_t(command.size());
    int cycles = 0;
    for (;;) {
        // A radio whose line was pulled answers no cycle: the command fails at once.
        if (cycles >= kMaxCycles || (cycles > 0 && ReplyWait::PortLost())) {
            // At least one synchronisation attempt has gone unanswered or wrong by now, because a
            // lost port counts only once cycles is above 0.
            fail("Q7 did not respond to DSP command " + command + "\n" +
                 "Power cycle Q7 and try calibration again.");
            return;
        }
        if (m_phase == 0 || m_phase == 1) {
            // Only the first piece of the frame carries the receiver's prefix, "!02" for instance;
            // the pieces after it are a bare "02".
            m_strCommand = m_phase == 0 ? command.substr(0, 1) + "02" : std::string("02");
            m_strDspResponse = SendDSPCommandGetResponse(m_strCommand);
            if (m_strDspResponse.empty()) {
                RadioQuery::Trace("   Elapsed 500 ms");
                // Silence starts the frame over, so the next piece carries the prefix again.
                m_phase = 0;
                ++cycles;
            } else if (m_phase == 0) {
                // Any answer to the opening piece will do; its content is first judged in phase 1.
                m_phase = 1;
            } else {
                if (RadioText::equalsNoCase(m_strDspResponse, "(FD)")) {
                    ++m_dwcConsecutiveFlushedResponsesReceived;
                } else {
                    // A wrong answer breaks the run of "(FD)" replies and uses up a cycle, but the
                    // frame stays open and another bare "02" follows.
                    m_dwcConsecutiveFlushedResponsesReceived = 0;
                    ++cycles;
                }
                if (m_dwcConsecutiveFlushedResponsesReceived >= m_dwcConsecutiveFlushedResponsesNeeded)
                    m_phase = 2;
            }
            continue;
        }
        if (m_phase == 2) {
            // The semicolon ends the synchronisation frame. It must go out before the command's
            // first piece, and no answer is awaited.
            m_strCommand = ";";
            sendCommandnoResponse(m_strCommand);
            m_phase = 3;
            continue;
        }
        // Phase 3: the command, one piece at a time, each answered.
        m_strDspResponse.clear();
        // The reply text and the position start afresh on each attempt, so digits from an
        // abandoned one never mix with the new reply.
        m_ixDspCommand = 0;
        bool restart = false;
        while (m_ixDspCommand < length) {
            const int64_t remaining = length - m_ixDspCommand;
            // The first piece takes the prefix together with the command byte, and the rest go as
            // pairs until the lone semicolon: "!bd0000;" is sent as "!bd", "00", "00", ";".
            const int64_t size = (m_ixDspCommand == 0 && length >= 3) ? 3 : remaining >= 2 ? 2 : 1;
            std::string piece = command.substr(size_t(m_ixDspCommand), size_t(size));
            // The receiver chosen by m_tcDspPrefix decides where the command goes, whatever prefix
            // it was built with. The synchronisation frame keeps the command's own prefix, so the
            // two have to agree.
            if (m_ixDspCommand == 0) piece[0] = m_tcDspPrefix.empty() ? command[0] : m_tcDspPrefix[0];
            if (piece == ";") {
                sendCommandnoResponse(piece);
            } else {
                m_strCurrentResponse = SendDSPCommandGetResponse(piece);
                if (IsDspResponse()) {
                    // Only the two digits are kept: "(42)" adds "42".
                    m_strDspResponse += m_strCurrentResponse.substr(1, 2);
                } else if (m_dwcRetry < kMaxRestarts) {
                    ++m_dwcRetry;
                    // One bad or missing answer abandons the whole command and goes back to
                    // synchronising. When the restarts are used up the loop carries on without
                    // this pair, and the length test in VerifyResponse then rejects the reply.
                    m_phase = 0;
                    m_dwcConsecutiveFlushedResponsesNeeded = 1;
                    cycles = 0;
                    restart = true;
                    break;
                }
            }
            m_ixDspCommand += size;
        }
        if (restart) continue;
        if (VerifyResponse() == 0) return;
        // Failed verification draws on the same restart count as a bad piece.
        if (m_dwcRetry < kMaxRestarts) {
            ++m_dwcRetry;
            m_phase = 0;
            m_dwcConsecutiveFlushedResponsesNeeded = 1;
            cycles = 0;
            continue;
        }
        fail("DSP response failed verification " + command);
        return;
    }
}

std::string RFGainProcedure::SendDSPCommandGetResponse(const std::string& piece) {
    const int64_t start = platform::Microseconds();
    RadioQuery::Trace("   Send \"" + piece + "\"");
    platform::Serial& port = RadioLink::Port();
    // A late or doubled answer to an earlier piece never counts for this one.
    port.Flush();
    port.ReadAll();
    port.Write(piece);
    // The time allowed runs from before the flush and the write, not from the end of sending.
    const int64_t deadline = start + int64_t(kDspReplyWaitMs) * 1000;
    // The look ahead leaves the characters in the port, so the ReadAll below still gets the whole
    // reply. A closing parenthesis as the last character marks it complete; its form is checked
    // later by IsDspResponse.
    const bool arrived = ReplyWait::Until(
        deadline,
        [&] {
            const std::string seen = port.LookAhead();
            return !seen.empty() && seen.back() == ')';
        },
        [] { platform::DoEvents(1); });
    // Empty text means no complete answer came in time, and the synchronisation phases rely on
    // that.
    if (!arrived) return {};
    const std::string reply = port.ReadAll();
    // Adding 500 rounds to the nearest millisecond: 1600 microseconds show as 2 ms.
    const int64_t ms = (platform::Microseconds() - start + 500) / 1000;
    RadioQuery::Trace("   Response \"" + RadioQuery::Shown(reply) + "\" " + std::to_string(ms) + " ms");
    return reply;
}

bool RFGainProcedure::IsValidDspCommand(const std::string& command) {
    // Prefix and semicolon make two characters and each byte adds two, so a well-formed command
    // has an even length. The test also guarantees the two characters that the substr below takes
    // off.
    if (command.empty() || command.size() % 2 != 0) return false;
    if (command.front() != '!' && command.front() != '@') return false;
    if (command.back() != ';') return false;
    return IsHex(command.substr(1, command.size() - 2));
}

bool RFGainProcedure::IsHex(const std::string& text) {
    // Empty text passes, as there is no character to object to.
    for (char c : text)
        if (!IsHexDigit(std::string(1, c))) return false;
    return true;
}

bool RFGainProcedure::IsHexDigit(const std::string& character) {
    if (character.size() != 1) return false;
    const char c = character[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool RFGainProcedure::IsDspResponse() const {
    const std::string& r = m_strCurrentResponse;
    // Exactly four characters are required, so two answers run together are refused as well.
    return r.size() == 4 && r[0] == '(' && IsHexDigit(r.substr(1, 1)) && IsHexDigit(r.substr(2, 1)) &&
           r[3] == ')';
}

double RFGainProcedure::VerifyResponse() {
    uint8_t commandByte = 0, replyByte = 0;
    const bool commandRead = m_strSetCommand.size() >= 4 &&
                             SaveRestoreQ7Config::HexPairToBin(m_strSetCommand.substr(1, 2), commandByte);
    // The first reply pair is skipped; the second, at digits 2 and 3, is the one compared with the
    // command byte.
    const bool replyRead = m_strDspResponse.size() >= 4 &&
                           SaveRestoreQ7Config::HexPairToBin(m_strDspResponse.substr(2, 2), replyByte);
    if (!commandRead) return kVerifyBadCommand;
    // Every pair sent must have brought one back. The command is longer by its prefix and
    // semicolon only: "!bd0000;" has 8 characters and its reply 6 digits.
    if (m_strDspResponse.size() + 2 != m_strSetCommand.size()) return kVerifyMissingByte;
    if (!replyRead) return kVerifyBadReply;
    // A byte and its complement add up to 255: for command bd (189) the reply must hold 42 (66).
    if ((unsigned(commandByte) + replyByte) % 256 != 255) return kVerifyNotComplement;
    if (!IsHex(m_strDspResponse)) return kVerifyBadReply;
    RadioQuery::Trace("::VerifyResponse sent DSP command 0x" + HexNoZeros(commandByte) +
                      " and received expected response complement 0x" + HexNoZeros(replyByte));
    return 0;
}

// ---- hexadecimal -----------------------------------------------------------------------------

bool RFGainProcedure::NibbleToBin1(const std::string& digit, uint8_t& value) {
    // Only the first character is read, and value is left untouched on failure.
    if (digit.empty()) return false;
    const char c = digit[0];
    if (c >= '0' && c <= '9') {
        value = uint8_t(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        value = uint8_t(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
        value = uint8_t(c - 'A' + 10);
    } else {
        return false;
    }
    return true;
}

bool RFGainProcedure::mHexPairToBin1(const std::string& pair, uint8_t& value) {
    if (pair.empty()) return false;
    uint8_t high = 0, low = 0;
    // The digits are taken from the first and last characters, so callers should pass exactly two:
    // "b5" gives 11 * 16 + 5 = 181.
    if (!NibbleToBin1(pair.substr(0, 1), high)) return false;
    if (!NibbleToBin1(pair.substr(pair.size() - 1), low)) return false;
    value = uint8_t(high * 16 + low);
    return true;
}

bool RFGainProcedure::NibbleToBin(const std::string& digit, int8_t& value) {
    uint8_t v = 0;
    if (!NibbleToBin1(digit, v)) return false;
    value = int8_t(v);
    return true;
}

bool RFGainProcedure::mHexPairToBin(const std::string& pair, int8_t& value) {
    uint8_t v = 0;
    if (!mHexPairToBin1(pair, v)) return false;
    value = static_cast<int8_t>(v);  // two's complement: "B5" is -75
    return true;
}

std::string RFGainProcedure::FormDspCommand(const std::string& prefix, const uint8_t* table, int64_t count) {
    // The prefix may already hold leading pairs, as "!bb00" does. With "!bc" and a 128-byte table
    // the command is 3 + 256 + 1 = 260 characters long.
    std::string command = prefix;
    for (int64_t i = 0; i < count; ++i) command += Hex2(table[i]);
    return command + ";";
}

bool RFGainProcedure::DspResponseToByteArray(const std::string& reply, uint8_t* table, int64_t count) {
    // The length must match exactly, 256 digits for 128 bytes. On a bad pair further on, the bytes
    // before it have already been stored.
    if (int64_t(reply.size()) != 2 * count) return false;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t value = 0;
        if (!mHexPairToBin1(reply.substr(size_t(2 * i), 2), value)) return false;
        table[i] = value;
    }
    return true;
}

// ---- gain table transfers --------------------------------------------------------------------

void RFGainProcedure::BeginReadDspTable() {
    AppendText("Reading calibration table from DSP");
    m_strDspResponse.clear();
    // The DSP gives back one byte for each pair sent, so the zeros are filler that makes room in
    // the exchange for the whole table.
    m_rgbRFGainData.fill(0);
    m_strSetCommand = FormDspCommand(IsCalibratingMain() ? "!bb00" : "@bb00", m_rgbRFGainData.data(),
                                     int64_t(m_rgbRFGainData.size()));
    // The trace puts this name before each line, so it is set before the exchange begins.
    Globals::m_MethodName = IsCalibratingMain() ? "ReadMainDspTable" : "ReadSubDspTable";
    DspCommand();
}

void RFGainProcedure::ParseReadDspTableResponse() {
    // The first two pairs answer the command byte and its parameter.
    const std::string data = m_strDspResponse.size() > 4 ? m_strDspResponse.substr(4) : std::string();
    DspResponseToByteArray(data, m_rgbRFGainData.data(), int64_t(m_rgbRFGainData.size()));
}

void RFGainProcedure::BeginSendFactoryDefaultToDsp() {
    m_strDspResponse.clear();
    m_strSetCommand = FormDspCommand(IsCalibratingMain() ? "!bc" : "@bc", s_rgbFactoryDefault.data(),
                                     int64_t(s_rgbFactoryDefault.size()));
    Globals::m_MethodName = IsCalibratingMain() ? "WriteFactoryMainDspTable" : "WriteFactorySubDspTable";
    // Set before the exchange, so that the restore also runs when the transfer fails halfway.
    m_fRestoreRequired = true;
    AppendText("Writing factory default calibration data");
    AppendText("Writing calibration table to DSP");
    DspCommand();
}

// ---- signal level and measurements -------------------------------------------------------------

void RFGainProcedure::CheckMainSubSignalLevel() {
    AppendText("Reading signal level");
    Globals::m_MethodName = "CheckMainSubSignalLevel";
    m_strSetCommand = IsCalibratingMain() ? "!bd0000;" : "@bd0000;";
    DspCommand();
    if (!ParseReadSignalLevelResponse()) {
        AppendText("Unable to read signal level");
        return;
    }
    // Answers other than Abort and Retry raise no flag, so the step goes on, whether the level was
    // good or the warning was ignored.
    switch (CheckSignalLevel()) {
        case 2:
            m_Abort = true;
            break;
        case 3:
            m_Retry = true;
            break;
        default:
            break;
    }
}

bool RFGainProcedure::ParseReadSignalLevelResponse() {
    // The level is the third pair, after the answers to the command byte and its first parameter,
    // so at least 6 digits are needed.
    if (m_strDspResponse.size() < 6) return false;
    return mHexPairToBin(m_strDspResponse.substr(4, 2), m_bSignalLevel);
}

int64_t RFGainProcedure::CheckSignalLevel() {
    AppendText("Received signal level is " + std::to_string(int(m_bSignalLevel)) + " dBm");
    // The limit itself passes: "9d" is -99 and is accepted, while "9c" is -100 and brings the
    // warning. With no window to ask, the answer counts as Abort.
    if (m_bSignalLevel >= -99) return 1;
    const std::string text = "Input signal level is too low for RF Gain Calibration";
    AppendText(text);
    return view_.askLevel ? view_.askLevel(text) : 2;
}

void RFGainProcedure::CalibrateMainSubBase() {
    AppendText("Measuring reference value");
    Globals::m_MethodName = "CalibrateMainSubBase";
    // The byte after b8 selects the measurement: 00 here, 01 to 03 for the preamp and attenuator
    // steps, 04 or 05 for the final computation. These steps return nothing, so a caller learns of
    // a failure from m_fCancelRequested.
    m_strSetCommand = IsCalibratingMain() ? "!b800;" : "@b800;";
    DspCommand();
}

void RFGainProcedure::CalibrateMainSubPreamp() {
    AppendText("Measuring and recording Preamp gain");
    Globals::m_MethodName = "CalibrateMainSubPreamp";
    m_strSetCommand = IsCalibratingMain() ? "!b801;" : "@b801;";
    DspCommand();
}

void RFGainProcedure::CalibrateMainSubAttenuator() {
    AppendText("Measuring and recording Attenuator gain");
    Globals::m_MethodName = "CalibrateMainSubAttenuator";
    m_strSetCommand = IsCalibratingMain() ? "!b802;" : "@b802;";
    DspCommand();
}

void RFGainProcedure::CalibrateMainSubPreampAttenuator() {
    AppendText("Measuring and recording Preamp + Attenuator gain");
    Globals::m_MethodName = "CalibrateMainSubPreampAttenuator";
    m_strSetCommand = IsCalibratingMain() ? "!b803;" : "@b803;";
    DspCommand();
}

void RFGainProcedure::CalibrateMainSubFirst40dB() {
    Globals::m_MethodName = "CalibrateMainSubFirst40dB";
    // The level of the step decides the parameter: 05 for the high level and 04 for the low one.
    if (m_calibrateHigh) {
        AppendText("Computing -33 dBm calibration data");
        m_strSetCommand = IsCalibratingMain() ? "!b805;" : "@b805;";
    } else {
        AppendText("Computing -73 dBm calibration data");
        m_strSetCommand = IsCalibratingMain() ? "!b804;" : "@b804;";
    }
    DspCommand();
}

void RFGainProcedure::Delay100ms() {
    AppendText("Delay 100 ms");
    // The radio's moment to settle; none for a radio that cannot be reached.
    if (!ReplyWait::PortLost()) platform::DoEvents(kDelay100Ms);
}

void RFGainProcedure::Delay8000ms() {
    AppendText("Wait 8 seconds for DSP to compute calibration table");
    const int64_t start = platform::Microseconds();
    const int64_t waitMs = platform::ScaledMs(kDspComputeMs);
    for (;;) {
        // A lost port ends the wait without raising the cancel flag; a DspCommand that follows
        // reports the failure.
        if (m_fCancelRequested || ReplyWait::PortLost()) return;
        platform::DoEvents(5);
        // Cancel may be requested while events are handled, so it is tested again straight after
        // them.
        if (m_fCancelRequested) return;
        // The rounded time must exceed the wait, so an unscaled wait ends no earlier than 8000.5
        // ms.
        if ((platform::Microseconds() - start + 500) / 1000 > waitMs) return;
    }
}

void RFGainProcedure::ReadDsp() {
    BeginReadDspTable();
    // A failed read has raised the cancel flag, and this return keeps its incomplete table from
    // being written to the EEPROM.
    if (m_fCancelRequested) return;
    ParseReadDspTableResponse();
    if (m_fCancelRequested) return;
    WriteCalibrationToProm();
}
