/*
 * Turns the text of a HEX file held in memory into checked records. ReadNext builds each record
 * from ReadByte and ReadWord, which draw on ReadChar, so line counting and the running checksum
 * happen below it. Failures go through Fail, which clears m_fIsReadOK; the callers test that flag,
 * not the values they get back. An address offset lasts until the next extended address record or
 * Start.
 */
#include "firmware/loaders/IntelHexReader.h"

#include "platform/Files.h"
#include "radio/Report.h"

namespace {
constexpr int kEnd = -1;
}  // namespace

bool IntelHexReader::Start(const std::string& path) {
    Close();
    m_fIsReadOK = false;
    m_fIsEndOfFile = false;
    m_dwOffset = 0;
    m_wCheckSum = 0;
    line_ = 1;
    lastWasCR_ = false;
    recordLine_ = 0;
    failureLine_ = 0;
    failureText_.clear();
    // Only a regular file is read, and never past the limit: a pipe would wait for a writer, a
    // device would never end.
    if (platform::ReadFileBounded(path, size_t(kMaxFirmwareFileBytes), data_) != platform::ReadResult::Read)
        return false;
    next_ = 0;
    open_ = true;
    m_fIsReadOK = true;
    return true;
}

// Swapping with a temporary gives the memory back, which clear() need not do. m_fIsReadOK is left
// alone, so ReadNext on a closed reader that had not failed, even one past its end record, fails
// with the missing end record text.
void IntelHexReader::Close() {
    std::string().swap(data_);
    next_ = 0;
    open_ = false;
}

void IntelHexReader::Fail(const std::string& text) {
    if (!m_fIsReadOK) return;  // only the first failure is told
    m_fIsReadOK = false;
    failureLine_ = line_;
    failureText_ = text;
    Close();
    Report::Status(text);
}

int IntelHexReader::ReadChar() {
    for (;;) {
        if (!open_ || next_ >= data_.size()) {
            Fail("End File record was not found");
            return kEnd;
        }
        const int c = static_cast<unsigned char>(data_[next_++]);
        if (c == '\n') {
            // A CR LF pair is one line end: the CR has counted it already.
            if (!lastWasCR_) ++line_;
            lastWasCR_ = false;
            continue;
        }
        if (c == '\r') {
            ++line_;
            lastWasCR_ = true;
            continue;
        }
        lastWasCR_ = false;
        return c;
    }
}

int IntelHexReader::NibbleValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint8_t IntelHexReader::ReadByte() {
    if (!m_fIsReadOK) return 0;
    const int c1 = ReadChar();
    if (!m_fIsReadOK) return 0;
    const int c2 = ReadChar();
    if (!m_fIsReadOK) return 0;
    const int hi = NibbleValue(c1);
    const int lo = NibbleValue(c2);
    if (hi < 0 || lo < 0) {
        // One line for the whole file: the reading stops at the first bad character.
        Fail("ERROR: Bad character in BIN file");
        return 0;
    }
    const auto value = static_cast<uint8_t>(hi * 16 + lo);
    m_wCheckSum = static_cast<uint16_t>(m_wCheckSum + value);
    return value;
}

// Two statements fix the order; within one expression the low byte could be read first.
uint16_t IntelHexReader::ReadWord() {
    const uint8_t high = ReadByte();
    const uint8_t low = ReadByte();
    return static_cast<uint16_t>(high * 256 + low);
}

bool IntelHexReader::ReadNext() {
    for (;;) {
        if (!m_fIsReadOK) return false;
        const int start = ReadChar();
        if (!m_fIsReadOK) return false;
        // Taken after the start character, since ReadChar counts the line ends standing before it.
        recordLine_ = line_;
        if (start != ':') {
            Fail("Expected start character \":\" not found");
            return false;
        }
        m_wCheckSum = 0;
        m_bcb = ReadByte();
        const uint16_t address = ReadWord();
        recordType_ = ReadByte();
        for (int i = 0; i < m_bcb && m_fIsReadOK; ++i) m_abData[size_t(i)] = ReadByte();
        m_abData[m_bcb] = ReadByte();
        if (!m_fIsReadOK) return false;
        // The sum includes the checksum byte, so a good record leaves a low byte of 0: 01 00 00 00
        // 55 adds up to 0x56, and the checksum AA makes it 0x100.
        if ((m_wCheckSum & 0xFF) != 0) {
            Fail("Intel Hex checksum verification failed");
            // Fail noted the line where reading stood; a record broken over several lines is told
            // by its first.
            failureLine_ = recordLine_;
            return false;
        }
        switch (recordType_) {
            case 0x00:
                m_dwAddress = m_dwOffset + address;
                return true;
            case 0x01:
                m_fIsEndOfFile = true;
                Close();  // nothing after the end record is read
                return true;
            case 0x02:
                // Data 10 00 gives 0x1000 * 16 = 0x10000, so a following data record at 0040 loads
                // at 0x10040.
                m_dwOffset = (uint32_t(m_abData[0]) * 256 + m_abData[1]) * 16;
                break;
            case 0x04:
                m_dwOffset = (uint32_t(m_abData[0]) << 24) | (uint32_t(m_abData[1]) << 16);
                break;
            case 0x03:
            case 0x05:
                break;
            default:
                Fail("Intel Hex file contains an unrecognized record type");
                failureLine_ = recordLine_;
                return false;
        }
    }
}
