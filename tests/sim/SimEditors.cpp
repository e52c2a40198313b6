// The editors' memories of the simulated radio, written from the protocol and record
// descriptions:
//   "ER" bank address count check ";"            reply "ER" bank address count data... check ";"
//   "LDPR" bbb "." aaa ";"                        reply "LDPR" bbb "." aaa "." vvv ";" (hidden mode)
//   "LDPW" bbb "." aaa "." vvv ";"                no reply (hidden mode)
// Hex fields are two digits, decimal fields three; a block's bytes and check sum to 0 mod 256.
#include "SimEditors.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

namespace q7sim {

namespace {

// Lowest "M" revision that answers "ER" blocks and lets the byte commands reach banks 121 to 124;
// 382 gets "?;" for both.
constexpr int kBlockCommandRevision = 383;
constexpr int kCWTop = 250;
constexpr uint8_t kCWEnd = 204;
// Ends a CW memory on reading just as 204 does, and at the banner's first address stands for an
// empty banner.
constexpr uint8_t kErased = 255;
constexpr int kBannerBank = 131;
constexpr int kBannerFirst = 224;
constexpr int kMacroBank = 117;

// Characters and their elements, the first element first.
const std::pair<char, const char*> kMorse[] = {
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},     {'F', "..-."},
    {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},   {'K', "-.-"},   {'L', ".-.."},
    {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},  {'R', ".-."},
    {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},   {'X', "-..-"},
    {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"}, {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."}, {'9', "----."},
    {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."}, {'-', "-....-"}, {'/', "-..-."}, {'@', ".--.-."},
    {'=', "-...-"},  {'+', ".-.-."},  {'(', "-.--."},  {'_', ".-.-"},   {'%', ".-..."}, {'*', "...-.-"},
    {'!', "...-."},  {'|', "..--"},
};

// The 1 at bit n records the length, so trailing dots still count: "A" (.-) gives 4 + 2 = 6, while
// "R" (.-.) gives 8 + 2 = 10. The longest table entries have six elements, so their codes stay
// below 128 and cannot collide with 128, 133, 204 or 255.
uint8_t CodeOf(const char* elements) {
    int n = 0, bits = 0;
    for (; elements[n]; ++n)
        if (elements[n] == '-') bits |= 1 << n;
    return uint8_t((1 << n) + bits);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether a fault with `left` hits remaining hits now (and uses one up).
bool Hit(int& left) {
    // Zero means used up; a negative count is never decremented, so it hits every time.
    if (left == 0) return false;
    if (left > 0) --left;
    return true;
}

// An "ER" command answered as the radio does.
std::string BlockRead(Simulator& s, const std::string& cmd) {
    if (s.Revision('M') < kBlockCommandRevision) return "?;";
    // Two letters, four hex pairs and ";" make 11 characters, which keeps the indexes 2 to 9 used
    // below inside the command.
    if (cmd.size() != 11 || cmd.back() != ';') return "?;";
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const int hi = HexDigit(cmd[size_t(2 + 2 * i)]), lo = HexDigit(cmd[size_t(3 + 2 * i)]);
        if (hi < 0 || lo < 0) return "?;";
        v[i] = hi * 16 + lo;
    }
    const int bank = v[0], address = v[1], count = v[2];
    // The check byte takes part in the sum: bank 4, address 187 and count 64 add up to 255, so the
    // check must be 1. A block may include the last byte of a bank but not run past it: address
    // 192 with count 64 passes, 193 does not.
    if ((bank + address + count + v[3]) % 256 != 0 || count < 1 || count > 64 || address + count > 256)
        return "?;";
    std::string reply = "ER" + Simulator::Hex2(unsigned(bank)) + Simulator::Hex2(unsigned(address)) +
                        Simulator::Hex2(unsigned(count));
    // The reply's check covers its bank, address and count as well as the data.
    int sum = bank + address + count;
    for (uint8_t b : s.EepromBytes(bank, address, count)) {
        reply += Simulator::Hex2(b);
        sum += b;
    }
    // The outer modulo turns 256 into 0 when the sum is already a multiple of 256, since the check
    // has only two hex digits.
    return reply + Simulator::Hex2(unsigned((256 - sum % 256) % 256)) + ";";
}

// "LDPR" bbb "." aaa ";": bank and address, or false.
bool ByteAddress(const std::string& cmd, int& bank, int& address) {
    // Only a minimum length is required because reads (12 characters) and writes (16) share this
    // parser; each caller checks its own exact length. Three digits go up to 999, hence the
    // separate limit of 255. The outputs may have been set even when the result is false.
    if (!Simulator::Digits(cmd, 4, 3) || cmd.size() < 12 || cmd[7] != '.' || !Simulator::Digits(cmd, 8, 3))
        return false;
    bank = std::stoi(cmd.substr(4, 3));
    address = std::stoi(cmd.substr(8, 3));
    return bank <= 255 && address <= 255;
}

std::string ByteRead(Simulator& s, const std::string& cmd) {
    int bank = 0, address = 0;
    if (!s.HiddenMode() || cmd.size() != 12 || !ByteAddress(cmd, bank, address)) return "?;";
    return "LDPR" + Simulator::Padded(bank, 3) + "." + Simulator::Padded(address, 3) + "." +
           Simulator::Padded(s.Eeprom(bank, address), 3) + ";";
}

std::string ByteWrite(Simulator& s, const std::string& cmd) {
    int bank = 0, address = 0;
    // Four letters, three fields of three digits, two dots and ";" make 16 characters. ByteAddress
    // stops after the address, so the second dot and the value are checked here.
    if (!s.HiddenMode() || cmd.size() != 16 || !ByteAddress(cmd, bank, address) || cmd[11] != '.' ||
        !Simulator::Digits(cmd, 12, 3))
        return "?;";
    const int value = std::stoi(cmd.substr(12, 3));
    if (value > 255) return "?;";
    s.SetEeprom(bank, address, uint8_t(value));
    return {};
}

// No dot follows the address; RefuseByteWrite adds the one that stands before the value.
std::string BytePrefix(const char* letters, int bank, int address) {
    return letters + Simulator::Padded(bank, 3) + "." + Simulator::Padded(address, 3);
}

// Two records share a bank: macro index 5 lies in bank 117 + 2 = 119 at address 128, and index 15
// in bank 124 at address 128.
int MacroBank(int macro) { return kMacroBank + macro / 2; }
int MacroAddress(int macro) { return (macro % 2) * 128; }

// The size bounds the read, so a caption that fills all eight bytes still ends before the text
// slot.
std::string SlotText(const Simulator& sim, int bank, int address, int size) {
    std::string text;
    for (uint8_t b : sim.EepromBytes(bank, address, size)) {
        if (b == 0) break;
        text += char(b);
    }
    return text;
}

}  // namespace

// Space and "~" have no elements in the table, so their codes are handled first. A character
// without a code gives 0, which no table entry produces, as the shortest code is 2.
uint8_t SimMorseCode(char c) {
    if (c == ' ') return 128;
    if (c == '~') return 133;
    // The cast matters where char is signed: toupper is undefined for negative values other than
    // EOF.
    const char upper = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [ch, elements] : kMorse)
        if (ch == upper) return CodeOf(elements);
    return 0;
}

// Encodes each table entry again and compares, so both directions rest on the same table.
std::string SimMorseChar(uint8_t code) {
    if (code == 128) return " ";
    if (code == 133) return "~";
    for (const auto& [ch, elements] : kMorse)
        if (CodeOf(elements) == code) return std::string(1, ch);
    return "#";
}

void SetCWMemory(Simulator& sim, int memory, const std::string& text) {
    int address = kCWTop;
    // "TU" puts 3 at address 250 and 12 at 249, then the end code at 248. A character without a
    // code is stored as 0, which does not end the memory and reads back as "#".
    for (char c : text) sim.SetEeprom(4 + memory, address--, SimMorseCode(c));
    // A text of 251 characters fills addresses 250 to 0 and leaves no room for an end code.
    if (address >= 0) sim.SetEeprom(4 + memory, address, kCWEnd);
}

// Stops at the same two codes as CWMemory, so a result of 250 means an empty memory.
int CWMemoryEnd(const Simulator& sim, int memory) {
    for (int address = kCWTop; address >= 0; --address) {
        const uint8_t b = sim.Eeprom(4 + memory, address);
        if (b == kCWEnd || b == kErased) return address;
    }
    return -1;
}

std::string CWMemory(const Simulator& sim, int memory) {
    std::string text;
    for (int address = kCWTop; address >= 0; --address) {
        const uint8_t b = sim.Eeprom(4 + memory, address);
        if (b == kCWEnd || b == kErased) break;
        text += SimMorseChar(b);
    }
    return text;
}

void SetBanner(Simulator& sim, const std::string& text) {
    if (text.empty()) {
        sim.SetEeprom(kBannerBank, kBannerFirst, kErased);
        return;
    }
    int address = kBannerFirst;
    for (char c : text) sim.SetEeprom(kBannerBank, address++, uint8_t(c));
    // "NORVAIL Q7" takes addresses 224 to 233 and its 0 goes to 234. Bytes of an earlier, longer
    // banner stay behind it, and Banner stops before them.
    if (text.size() < 23) sim.SetEeprom(kBannerBank, address, 0);
}

std::string Banner(const Simulator& sim) {
    std::string text;
    // At most 22 characters are read, whether or not a 0 follows them.
    for (int i = 0; i < 22; ++i) {
        const uint8_t b = sim.Eeprom(kBannerBank, kBannerFirst + i);
        if (b == 0 || b == kErased) break;
        text += char(b);
    }
    return text;
}

void SetMacro(Simulator& sim, int macro, const std::string& caption, const std::string& text) {
    std::vector<uint8_t> caption8(caption.begin(), caption.end());
    caption8.push_back(0);
    std::vector<uint8_t> text120(text.begin(), text.end());
    text120.push_back(0);
    // The caption must be stored before the text: with eight characters its 0 falls on the first
    // byte of the text slot, and the text then overwrites it.
    sim.SetEepromBytes(MacroBank(macro), MacroAddress(macro), caption8);
    sim.SetEepromBytes(MacroBank(macro), MacroAddress(macro) + 8, text120);
}

std::string MacroCaption(const Simulator& sim, int macro) {
    return SlotText(sim, MacroBank(macro), MacroAddress(macro), 8);
}

std::string MacroText(const Simulator& sim, int macro) {
    return SlotText(sim, MacroBank(macro), MacroAddress(macro) + 8, 120);
}

// Empties every CW memory and macro before filling the first two of each, so what they held before
// does not show through.
void InstallEditorMemories(Simulator& sim) {
    for (int m = 0; m < 8; ++m) SetCWMemory(sim, m, "");
    SetCWMemory(sim, 0, "CQ CQ CQ DE Q7 Q7 K");
    SetCWMemory(sim, 1, "TU 73 ~ SK");
    SetBanner(sim, "NORVAIL Q7");
    for (int i = 0; i < 16; ++i) SetMacro(sim, i, "", "");
    SetMacro(sim, 0, "FREQ", "FA;");
    SetMacro(sim, 1, "MODE", "MD;");
    // Old firmware's memory map ends at bank 120 for the macros.
    for (int bank = 121; bank <= 124; ++bank) {
        // The revision is looked up at each command, not at installation, so a test may change it
        // afterwards. These four banks hold macro indexes 8 to 15.
        sim.AddHandler("LDPR" + Simulator::Padded(bank, 3), [](Simulator& s, const std::string& cmd) {
            return s.Revision('M') < kBlockCommandRevision ? std::string("?;") : ByteRead(s, cmd);
        });
        sim.AddHandler("LDPW" + Simulator::Padded(bank, 3), [](Simulator& s, const std::string& cmd) {
            return s.Revision('M') < kBlockCommandRevision ? std::string("?;") : ByteWrite(s, cmd);
        });
    }
}

// Matches on the start address alone; a block that starts elsewhere and merely covers this address
// is not refused. The counter is shared through a pointer because the handler's own captures are
// const and copies of it must count together.
void RefuseBlockRead(Simulator& sim, int bank, int address, int times) {
    auto left = std::make_shared<int>(times);
    sim.AddHandler(
        "ER" + Simulator::Hex2(unsigned(bank)) + Simulator::Hex2(unsigned(address)),
        [left](Simulator& s, const std::string& cmd) { return Hit(*left) ? "?;" : BlockRead(s, cmd); });
}

void RefuseByteRead(Simulator& sim, int bank, int address, int times) {
    auto left = std::make_shared<int>(times);
    // The hit is taken before the command is parsed, so even a malformed command with this prefix
    // uses one up.
    sim.AddHandler(BytePrefix("LDPR", bank, address), [left](Simulator& s, const std::string& cmd) {
        return Hit(*left) ? "?;" : ByteRead(s, cmd);
    });
}

void RefuseByteWrite(Simulator& sim, int bank, int address, int times) {
    auto left = std::make_shared<int>(times);
    // The prefix ends before the value, so a write of any value to this address is refused.
    sim.AddHandler(BytePrefix("LDPW", bank, address) + ".", [left](Simulator& s, const std::string& cmd) {
        return Hit(*left) ? std::string("?;") : ByteWrite(s, cmd);
    });
}

void SilentAfterReplies(Simulator& sim, int replies) {
    Fault silence = Fault::NoReply();
    silence.skip = replies;
    sim.AddFault(silence);
}

}  // namespace q7sim
