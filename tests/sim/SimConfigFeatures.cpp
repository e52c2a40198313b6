// Write faults built on the radio's command handlers: a handler for a longer prefix ("EW" +
// bank + address, "LDPW" + bank + "." + address) takes those writes only, from the protocol:
//   "EW" bank address count data... check ";"   every field two hex digits, all bytes sum to 0
//   reply "EW" bank address count check ";"
//   "LDPW" bbb "." aaa "." vvv ";"               decimal, hidden command mode only, no reply
#include "SimConfigFeatures.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace q7sim {

namespace {

constexpr int kBlockCommandRevision = 383;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of an "EW" command after its letters; empty when it is not well formed.
std::vector<int> BlockBytes(const std::string& cmd) {
    std::vector<int> bytes;
    if (cmd.size() < 11 || cmd.back() != ';') return {};
    const std::string hex = cmd.substr(2, cmd.size() - 3);
    if (hex.size() % 2) return {};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        bytes.push_back(hi * 16 + lo);
    }
    int sum = 0;
    for (int b : bytes) sum += b;
    if (bytes.size() < 4 || sum % 256 != 0 || int(bytes.size()) != bytes[2] + 4) return {};
    return bytes;
}

std::string BlockPrefix(int bank, int address) {
    return "EW" + Simulator::Hex2(unsigned(bank)) + Simulator::Hex2(unsigned(address));
}

// Normal block write with an optional damaged byte; the acknowledgement either way.
std::string StoreBlock(Simulator& s, const std::string& cmd, int damagedOffset) {
    if (s.Revision('M') < kBlockCommandRevision) return "?;";
    const std::vector<int> v = BlockBytes(cmd);
    if (v.empty()) return "?;";
    const int bank = v[0], address = v[1], count = v[2];
    if (count < 1 || count > 64 || address + count > 256) return "?;";
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i) data.push_back(uint8_t(v[3 + size_t(i)]));
    if (damagedOffset >= 0 && damagedOffset < count) data[size_t(damagedOffset)] ^= 1;
    s.SetEepromBytes(bank, address, data);
    return "EW" + Simulator::Hex2(unsigned(bank)) + Simulator::Hex2(unsigned(address)) +
           Simulator::Hex2(unsigned(count)) + Simulator::Hex2(unsigned((256 - (bank + address + count) % 256) % 256)) +
           ";";
}

// Whether a fault with `left` hits remaining hits now (and uses one up).
bool Hit(int& left) {
    if (left == 0) return false;
    if (left > 0) --left;
    return true;
}

}  // namespace

void RefuseBlockWrite(Simulator& sim, int bank, int address, int times) {
    auto left = std::make_shared<int>(times);
    sim.AddHandler(BlockPrefix(bank, address), [left](Simulator& s, const std::string& cmd) -> std::string {
        if (Hit(*left)) return "?;";
        return StoreBlock(s, cmd, -1);
    });
}

void CorruptBlockWrite(Simulator& sim, int bank, int address, int offset, int times) {
    auto left = std::make_shared<int>(times);
    sim.AddHandler(BlockPrefix(bank, address), [left, offset](Simulator& s, const std::string& cmd) {
        return StoreBlock(s, cmd, Hit(*left) ? offset : -1);
    });
}

void CorruptByteWrite(Simulator& sim, int bank, int address, int times) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "LDPW%03d.%03d.", bank, address);
    auto left = std::make_shared<int>(times);
    sim.AddHandler(prefix, [left, bank, address](Simulator& s, const std::string& cmd) -> std::string {
        // "LDPW" bbb "." aaa "." vvv ";"
        if (!s.HiddenMode() || cmd.size() != 16) return "?;";
        if (!Simulator::Digits(cmd, 12, 3)) return "?;";
        int value = std::stoi(cmd.substr(12, 3));
        if (value > 255) return "?;";
        if (Hit(*left)) value ^= 1;
        s.SetEeprom(bank, address, uint8_t(value));
        return {};
    });
}

}  // namespace q7sim
