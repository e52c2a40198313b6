#pragma once
// Reads an Intel HEX firmware file one record at a time and checks each record's checksum.
//
// Each file being read has its own reader, so checking a file (the firmware update checks every
// file it downloads) never disturbs a load that has another file open. The file is read whole,
// within the firmware file limit, when the reader starts (platform::ReadFileBounded); the bytes
// are let go when the reader reaches the end-of-file record, fails, is started again or is
// destroyed.
//
// Records: ":" count(2) address(4) type(2) data(2 x count) checksum(2), hex digits in either case;
// CR and LF are skipped wherever they stand. Types: 00 data, 01 end of file, 02 extended segment
// address, 03 start segment address, 04 extended linear address, 05 start linear address.
#include <array>
#include <cstdint>
#include <string>

// The largest firmware file the program reads or downloads; a real one is a few hundred
// kilobytes.
inline constexpr int64_t kMaxFirmwareFileBytes = int64_t(16) << 20;

class IntelHexReader {
public:
    IntelHexReader() = default;
    IntelHexReader(const IntelHexReader&) = delete;
    IntelHexReader& operator=(const IntelHexReader&) = delete;

    // Reads the file and begins at its first record with no address offset. False, with nothing
    // reported, when it cannot be read, is no regular file or is larger than 16 MiB.
    bool Start(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }

    // Reads records until a data record or the end-of-file record has been read, or a record
    // fails; returns m_fIsReadOK. After true either m_fIsEndOfFile is set or the data record is in
    // m_bcb, m_abData and m_dwAddress. Extended address records change the offset on the way;
    // start address records are passed over. The first failure writes one status line, closes
    // the file and makes every later call return false at once.
    bool ReadNext();

    // The record state, as the loaders read (and the front-panel load patches) it.
    uint16_t m_wCheckSum = 0;  // running sum of the bytes of the record being read
    bool m_fIsReadOK = false;
    uint32_t m_dwAddress = 0;  // load address of the last data record: offset + address field
    uint8_t m_bcb = 0;         // byte count of the last record read
    // Bytes 0..m_bcb-1: the record's data; byte m_bcb: its checksum byte.
    std::array<uint8_t, 256> m_abData{};
    uint32_t m_dwOffset = 0;
    bool m_fIsEndOfFile = false;

    // Where and why the file failed: the line (from 1) of the first bad record or character and
    // the status text written for it. Line 0 and empty text while nothing has failed.
    int FailureLine() const { return failureLine_; }
    const std::string& FailureText() const { return failureText_; }
    // The line (from 1) on which the last record read began.
    int RecordLine() const { return recordLine_; }
    // The type of the last record read (00..FF).
    uint8_t RecordType() const { return recordType_; }

private:
    // The next character that is neither CR nor LF; -1 at the end of the file (a failure).
    int ReadChar();
    uint8_t ReadByte();
    uint16_t ReadWord();
    static int NibbleValue(int c);
    void Fail(const std::string& text);

    std::string data_;  // the whole file
    size_t next_ = 0;   // the next byte of it to read
    bool open_ = false;
    int line_ = 1;
    bool lastWasCR_ = false;
    int recordLine_ = 0;
    uint8_t recordType_ = 0;
    int failureLine_ = 0;
    std::string failureText_;
};
