// The Intel HEX reader: any file is read to its end or its first fault without harm; an accepted
// file's data, written out again as plain records, reads back to the same addresses and bytes.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "firmware/loaders/IntelHexReader.h"

namespace {

struct Record {
    uint32_t address;
    std::vector<uint8_t> data;
};

std::string Path() {
    static const std::string path = "/tmp/q7fuzz-hex-" + std::to_string(::getpid()) + ".hex";
    return path;
}

bool WriteFile(const std::string& text) {
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Reads the file at Path(); true when it was accepted to its end-of-file record.
bool ReadAll(std::vector<Record>& records, int& failureLine) {
    IntelHexReader r;
    FUZZ_CHECK(r.Start(Path()), "the file just written opens");
    while (r.ReadNext() && !r.m_fIsEndOfFile) records.push_back({r.m_dwAddress, {r.m_abData.begin(), r.m_abData.begin() + r.m_bcb}});
    failureLine = r.FailureLine();
    FUZZ_CHECK(!r.IsOpen() || r.m_fIsReadOK, "a failed read has closed its file");
    return r.m_fIsReadOK && r.m_fIsEndOfFile;
}

std::string Hex2(unsigned v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

std::string Line(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = ":" + Hex2(unsigned(data.size())) + Hex2(address >> 8) + Hex2(address & 0xFF) + Hex2(type);
    for (uint8_t b : data) {
        line += Hex2(b);
        sum += b;
    }
    return line + Hex2((256 - sum % 256) % 256) + "\r\n";
}

// The records again, with an extended linear address record wherever the upper half changes.
std::string Encode(const std::vector<Record>& records) {
    std::string text;
    uint32_t upper = 0;
    for (const Record& r : records) {
        if ((r.address >> 16) != upper) {
            upper = r.address >> 16;
            text += Line(4, 0, {uint8_t(upper >> 8), uint8_t(upper & 0xFF)});
        }
        text += Line(0, uint16_t(r.address & 0xFFFF), r.data);
    }
    return text + Line(1, 0, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (!WriteFile(fuzz::Bytes(data, size))) return 0;
    std::vector<Record> records;
    int failureLine = 0;
    const bool accepted = ReadAll(records, failureLine);
    if (!accepted) {
        FUZZ_CHECK(failureLine >= 1, "a refused file names the line of its first fault");
        return 0;
    }
    // A record whose 16-bit address wraps cannot be written back as one plain record.
    for (const Record& r : records)
        if ((r.address & 0xFFFF) + r.data.size() > 0x10000) return 0;
    FUZZ_CHECK(WriteFile(Encode(records)), "the re-encoded file is written");
    std::vector<Record> again;
    FUZZ_CHECK(ReadAll(again, failureLine), "the re-encoded file is accepted");
    FUZZ_CHECK(again.size() == records.size(), "the same number of data records");
    for (size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(again[i].address == records[i].address, "the same addresses");
        FUZZ_CHECK(again[i].data == records[i].data, "the same bytes");
    }
    return 0;
}
