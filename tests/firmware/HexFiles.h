#pragma once
// Our own firmware test files: Intel HEX records with correct checksums (or deliberately
// wrong ones), whole images cut into records, and files written into a folder.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace hexfiles {

using Bytes = std::vector<uint8_t>;

inline std::string Hex2(unsigned v) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}

// One record line without its line end; checksumDelta spoils the checksum when not 0.
inline std::string Record(unsigned type, unsigned address, const Bytes& data, int checksumDelta = 0) {
    std::string line = ":" + Hex2(unsigned(data.size())) + Hex2(address >> 8) + Hex2(address) + Hex2(type);
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    for (uint8_t b : data) {
        line += Hex2(b);
        sum += b;
    }
    line += Hex2((256 - (sum & 0xFF) + unsigned(checksumDelta)) & 0xFF);
    return line;
}

inline std::string Eof() { return ":00000001FF"; }
inline std::string ExtLinear(unsigned upper) { return Record(4, 0, {uint8_t(upper >> 8), uint8_t(upper)}); }
inline std::string ExtSegment(unsigned segment) { return Record(2, 0, {uint8_t(segment >> 8), uint8_t(segment)}); }

// Data records of `size` bytes each for the bytes at `address` on, with extended linear address
// records wherever the upper 16 bits change.
inline std::vector<std::string> DataRecords(uint32_t address, const Bytes& bytes, size_t size = 16) {
    std::vector<std::string> lines;
    uint32_t upper = 0xFFFFFFFF;
    for (size_t i = 0; i < bytes.size(); i += size) {
        const uint32_t a = address + uint32_t(i);
        if ((a >> 16) != upper) {
            upper = a >> 16;
            lines.push_back(ExtLinear(upper));
        }
        const size_t n = std::min(size, bytes.size() - i);
        lines.push_back(Record(0, a & 0xFFFF, Bytes(bytes.begin() + long(i), bytes.begin() + long(i + n))));
    }
    return lines;
}

inline std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

// Varied bytes, the same for the same seed.
inline Bytes Pattern(size_t count, unsigned seed) {
    Bytes out(count);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : out) {
        x = x * 1103515245u + 12345;
        b = uint8_t(x >> 16);
    }
    return out;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace hexfiles
