// A receiver's gain table into EEPROM bank 77: below MCU revision 383 one byte at a time with
// "LDPW" and a read-back "LDPR" in hidden command mode, from 383 in two "EW" blocks of 64 bytes,
// each confirmed by the radio's reply.
//
// A write always runs to its end: stopping in the middle would leave old and new bytes mixed. Its
// failure (a byte that never reads back, a block the radio refuses) is reported by the step.
#include <vector>

#include "app/Globals.h"
#include "calibration/RFGainProcedure.h"
#include "radio/RadioText.h"
#include "radio/SaveRestoreQ7Config.h"

namespace {

constexpr int kBlockBytes = 64;
constexpr int kSends = 10;  // sends of one block, tries of one byte

}  // namespace

void RFGainProcedure::WriteCalibrationToProm() {
    AppendText("Writing calibration table to EEPROM");
    BeginWritePromDspResponse();
}

void RFGainProcedure::BeginWritePromDspResponse() { BeginWriteProm(m_rgbRFGainData); }

void RFGainProcedure::WriteFactoryDefaultToProm() {
    AppendText("Writing calibration table to EEPROM");
    BeginWritePromFactoryDefault();
}

void RFGainProcedure::BeginWritePromFactoryDefault() { BeginWriteProm(s_rgbFactoryDefault); }

void RFGainProcedure::BeginWriteProm(RFGainTable& table) {
    if (IsCalibratingMain()) {
        m_bOffset = RFGain::kMainOffset;
        Globals::m_MethodName = "WriteMainProm";
    } else {
        m_bOffset = RFGain::kSubOffset;
        Globals::m_MethodName = "WriteSubProm";
    }
    m_ix = 0;
    m_ixLimit = int64_t(table.size());
    m_pb = &table;
    EnterQ7H();
}

void RFGainProcedure::EnterQ7H() {
    if (!SaveRestoreQ7Config::UsesBlockCommands()) sendCommandnoResponse("Q7H;");
    WriteProm();
}

void RFGainProcedure::WriteProm() {
    m_writeFailed = false;
    m_tableWritten = false;
    if (!SaveRestoreQ7Config::UsesBlockCommands()) {
        m_dwErrorCode = 0;
        for (; m_ix < m_ixLimit; ++m_ix)
            BeginSetPromByte(RFGain::kBank, uint8_t((m_bOffset + m_ix) % 256), (*m_pb)[size_t(m_ix)]);
        m_writeFailed = m_dwErrorCode != 0;
    } else {
        bool accepted = false;
        WriteBlock(m_bOffset, 0, accepted);
        if (accepted) WriteBlock(uint8_t(m_bOffset + kBlockBytes), kBlockBytes, accepted);
        if (!accepted) {
            AppendText("EEPROM write failed.. Retry calibration..");
            m_writeFailed = true;
        }
    }
    m_tableWritten = !m_writeFailed;
    ExitQ7H();
}

void RFGainProcedure::WriteBlock(uint8_t address, int first, bool& accepted) {
    const std::vector<uint8_t> block(m_pb->begin() + first, m_pb->begin() + first + kBlockBytes);
    const std::string command =
        SaveRestoreQ7Config::FormatEWCommand(uint8_t(RFGain::kBank), address, kBlockBytes, block);
    accepted = false;
    for (int send = 0; send < kSends && !accepted; ++send)
        accepted = ParseEWResponse(command, sendCommandgetResponse(command));
}

void RFGainProcedure::ExitQ7H() {
    if (!SaveRestoreQ7Config::UsesBlockCommands()) sendCommandnoResponse("Q71;");
}

void RFGainProcedure::BeginSetPromByte(PromIO::EEPromBank bank, uint8_t address, uint8_t value) {
    // A Cancel pressed during the write stays asked for; the step honours it once the table is
    // written.
    m_dwcRetry = 0;
    m_strSetCommand = PromIO::FormatWriteByteCommand(bank, address, value);
    m_strGetCommand = PromIO::FormatReadByteCommand(bank, address);
    m_strExpectedResponse = PromIO::FormatReadByteResponse(bank, address, value);
    WritePromHelper();
}

void RFGainProcedure::WritePromHelper() {
    for (;;) {
        sendCommandnoResponse(m_strSetCommand);
        m_strCurrentResponse = sendCommandgetResponse(m_strGetCommand);
        if (RadioText::equalsNoCase(m_strCurrentResponse, m_strExpectedResponse)) return;
        if (++m_dwcRetry >= kSends) {
            m_dwErrorCode = kByteWriteFailed;
            return;
        }
    }
}

bool RFGainProcedure::ParseEWResponse(const std::string& command, const std::string& reply) {
    if (reply.size() != 11 || command.size() < 8) return false;
    if (!RadioText::equalsNoCase(reply.substr(0, 8), command.substr(0, 8))) return false;
    unsigned sum = 0;
    for (size_t pos = 2; pos <= 8; pos += 2) {
        uint8_t value = 0;
        if (!SaveRestoreQ7Config::HexPairToBin(reply.substr(pos, 2), value)) return false;
        sum += value;
    }
    return sum % 256 == 0;
}
