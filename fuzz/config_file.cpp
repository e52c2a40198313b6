// The check a restore makes of the whole configuration file before it sends anything to the
// radio. The first byte chooses: odd, the target puts the right CRC line at the end itself, so
// the accepted paths are explored too; even, the rest is the file as it stands.
//
// An accepted file holds whole banks and nothing outside them; written out again from what
// the check gathered it is accepted with the same bytes; and with any one byte before its
// CRC line changed it is refused or gives the same bytes (the CRC guards the data). Every
// message the check shows is short and printable, whatever the file holds.
#include <zlib.h>

#include <QString>
#include <array>
#include <cstdio>

#include "FuzzCheck.h"
#include "app/Globals.h"
#include "platform/Services.h"
#include "radio/ConfigFile.h"
#include "radio/ConfigRestore.h"

using namespace SaveRestoreQ7Config;

namespace {

struct Range {
    int bank, first, last;
};
// The configuration memory a file covers, as the radio has it.
constexpr std::array<Range, 4> kBanks = {{{0, 0, 251}, {1, 0, 255}, {2, 0, 255}, {3, 0, 253}}};

constexpr int64_t kSerialNumber = 4711;

struct Gathered {
    std::array<std::array<uint8_t, 256>, 4> bytes;
    std::array<std::array<bool, 256>, 4> given;
    bool operator==(const Gathered& o) const { return bytes == o.bytes && given == o.given; }
};

bool Check(const std::string& file, Gathered& got) {
    FileInstream = {};
    FileInstream.data = file;
    FileInstream.open = true;
    const bool accepted = RestoreData(false);
    got.given = m_fAddressGiven;
    got.bytes = m_bytearray;
    // Bytes of addresses the file did not give are of no account.
    for (size_t b = 0; b < 4; ++b)
        for (size_t a = 0; a < 256; ++a)
            if (!got.given[b][a]) got.bytes[b][a] = 0;
    return accepted;
}

bool IsCrcLine(const std::string& line) {
    return line.size() > 5 && fuzz::SameNoCase(line.substr(0, 6), "CRC32 ");
}

// The file's lines without their CRC lines, and the CRC line that fits them.
std::string WithRightCrc(const std::string& file) {
    std::string out;
    uLong crc = crc32(0, nullptr, 0);
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos) end = file.size();
        std::string line;
        for (size_t i = start; i < end; ++i)
            if (file[i] != '\r') line += file[i];
        if (!IsCrcLine(line)) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(line.data()), uInt(line.size()));
            out += line + "\r\n";
        }
        start = end + 1;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "CRC32 = 0x%08lX\r\n", ~crc & 0xFFFFFFFFul);
    return out + buf;
}

std::string Written(const Gathered& g) {
    std::string file;
    uint32_t crc = 0;
    auto line = [&](const std::string& text) {
        crc = Crc32Update(crc, text);
        file += text + "\r\n";
    };
    line("*Q7 Configuration");
    line("Q7 Serial Number = 04711");
    for (const Range& r : kBanks)
        if (g.given[size_t(r.bank)][size_t(r.first)])
            for (int a = r.first; a <= r.last; ++a)
                line(FormatMemLine(r.bank, a, g.bytes[size_t(r.bank)][size_t(a)]));
    return file + FormatCrcLine(crc) + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetMsgBoxHook([](const std::string& text) {
        FUZZ_CHECK(text.size() < 1000, "a message is short");
        for (unsigned char c : text)
            FUZZ_CHECK(c >= 0x20 ? c != 0x7F : c == '\n', "a message holds no control byte");
        const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
        FUZZ_CHECK(decoded.toStdString() == text, "a message is valid UTF-8");
    });
    Globals::m_SerialNumber = kSerialNumber;
    Globals::m_AdvancedMode = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    std::string file = fuzz::Bytes(data + 1, size - 1);
    FUZZ_CHECK(Crc32Update(0, file) ==
                   uint32_t(crc32(0, reinterpret_cast<const Bytef*>(file.data()), uInt(file.size()))),
               "the file's CRC is the standard CRC-32");
    if (data[0] & 1) file = WithRightCrc(file);

    Gathered got{};
    const bool accepted = Check(file, got);
    int banks = 0;
    for (const Range& r : kBanks) {
        const auto& given = got.given[size_t(r.bank)];
        int count = 0;
        for (int a = 0; a < 256; ++a) {
            const bool inside = a >= r.first && a <= r.last;
            FUZZ_CHECK(inside || !given[size_t(a)], "no address outside the configuration memory");
            count += given[size_t(a)];
        }
        if (accepted) FUZZ_CHECK(count == 0 || count == r.last - r.first + 1, "an accepted file holds whole banks");
        banks += count > 0;
    }
    if (!accepted) return 0;
    FUZZ_CHECK(banks > 0, "an accepted file holds configuration memory");

    Gathered again{};
    FUZZ_CHECK(Check(Written(got), again), "the file written again from what was gathered is accepted");
    FUZZ_CHECK(again == got, "the file written again holds the same bytes");

    // One byte changed before the last CRC line.
    const size_t crcLine = file.rfind("\nCRC32 ") + 1;
    const uLong hash = crc32(0, data, uInt(size));
    if (crcLine > 1) {
        std::string changed = file;
        const size_t at = hash % crcLine;
        changed[at] = char(changed[at] ^ ((hash >> 16) % 255 + 1));
        Gathered mutated{};
        if (Check(changed, mutated)) FUZZ_CHECK(mutated == got, "a changed file is refused or holds the same bytes");
    }
    return 0;
}
