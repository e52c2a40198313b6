// The radio's own commands: revisions and options, the link settings, hidden command mode,
// the EEPROM byte and block commands, the DSP data-table query and the restarts.
#include <algorithm>
#include <cstdio>

#include "Simulator.h"
#include "platform/Time.h"

namespace q7sim {

namespace {

// Answers radio commands through handlers entered in a table under the prefix of the command they
// take. A handler reduces the command to its body, checks the body's form, and returns the reply
// text: "?;" for a refusal, an empty string for a setting taken in silence. The handlers work
// together through the simulator's state: "Q7H" opens the decimal byte commands and a "Q7" digit
// or "LDM" closes them, while the revision kept under 'M' decides whether the hexadecimal block
// commands exist. Both pairs read and write the same EEPROM array.
constexpr int kBlockCommandRevision = 383;  // first MCU firmware that knows "ER" and "EW"
constexpr int kBootLoaderRestartMs = 1000;  // from "LDM;" until the boot loader listens (scaled)

// The characters must already be known to be digits, since std::stoi throws when it finds no
// number. The result can reach 999, so callers still check the range.
int Number3(const std::string& s, size_t from) { return std::stoi(s.substr(from, 3)); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the pairs of hexadecimal digits of s from `from` on; false when one is not hexadecimal.
bool HexBytes(const std::string& s, size_t from, std::vector<int>& out) {
    // An odd count is refused first, so s[i + 1] below stays inside the string. `from` must not
    // exceed the size, or the unsigned subtraction wraps.
    if ((s.size() - from) % 2 != 0) return false;
    for (size_t i = from; i < s.size(); i += 2) {
        const int hi = HexValue(s[i]);
        const int lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "2D" gives 2 * 16 + 13 = 45. When a later pair fails, the earlier ones remain in `out`,
        // so its contents count only on true.
        out.push_back(hi * 16 + lo);
    }
    return true;
}

std::string RevisionText(int number) {
    char buf[16];
    // 452 becomes "04.52" and 1234 becomes "12.34"; the remainders keep both parts to two digits.
    std::snprintf(buf, sizeof buf, "%02d.%02d", (number / 100) % 100, number % 100);
    return buf;
}

}  // namespace

void Simulator::InstallStandardCommands() {
    // Wraps a member function as a table entry. The simulator is passed in at the call, so the
    // entry holds no pointer to one.
    auto bind = [](std::string (Simulator::*fn)(const std::string&)) {
        return [fn](Simulator& s, const std::string& cmd) { return (s.*fn)(cmd); };
    };
    handlers_["RV"] = bind(&Simulator::CmdRevision);
    handlers_["OM"] = bind(&Simulator::CmdOptionModules);
    handlers_["AI"] = bind(&Simulator::CmdAutoInfo);
    handlers_["Q7"] = bind(&Simulator::CmdQ7);
    handlers_["TT"] = bind(&Simulator::CmdTextToTerminal);
    handlers_["BR"] = bind(&Simulator::CmdBaudRate);
    handlers_["LDPR"] = bind(&Simulator::CmdPromRead);
    handlers_["LDPW"] = bind(&Simulator::CmdPromWrite);
    handlers_["ER"] = bind(&Simulator::CmdEepromRead);
    handlers_["EW"] = bind(&Simulator::CmdEepromWrite);
    handlers_["LDD2"] = bind(&Simulator::CmdLoadDsp1);
    handlers_["LDM"] = bind(&Simulator::CmdLoadMcu);

    // DSP query 0x0F: the data table's revision, minor byte first.
    dspHandlers_[0x0F] = [](Simulator& s, int receiver, uint8_t, size_t index, uint8_t) -> uint8_t {
        const auto& rev = s.dtbl_[receiver ? 1 : 0];
        // Revision 3.10 is stored as {3, 10}, so index 0 answers 0x0A and index 1 answers 0x03.
        if (index == 0) return rev[1];
        if (index == 1) return rev[0];
        return 0;
    };
}

std::string Simulator::CmdRevision(const std::string& cmd) {
    const std::string body = Body(cmd);
    if (body.size() != 3) return "?;";
    auto it = revisions_.find(body[2]);
    if (it == revisions_.end()) return "?;";
    // A raw reply goes out exactly as set, even malformed; an empty one means that the query gets
    // no answer.
    if (it->second.raw) return it->second.reply;
    return body + RevisionText(it->second.number) + ";";
}

std::string Simulator::CmdOptionModules(const std::string& cmd) {
    if (Body(cmd) != "OM") return "?;";
    return OptionModulesReply();
}

std::string Simulator::CmdAutoInfo(const std::string& cmd) {
    const std::string body = Body(cmd);
    if (body == "AI") return "AI" + std::to_string(autoInfo_) + ";";
    if (DigitsAt(body, 2, 1)) {
        autoInfo_ = body[2] - '0';
        return {};
    }
    return "?;";
}

std::string Simulator::CmdQ7(const std::string& cmd) {
    const std::string body = Body(cmd);
    if (body == "Q7") return "Q7" + std::to_string(q7Mode_) + ";";
    if (body == "Q7H") {
        hidden_ = true;
        return {};
    }
    // Setting the extended mode is also how the radio is taken out of hidden command mode.
    if (DigitsAt(body, 2, 1)) {
        q7Mode_ = body[2] - '0';
        hidden_ = false;
        return {};
    }
    return "?;";
}

std::string Simulator::CmdTextToTerminal(const std::string& cmd) {
    const std::string body = Body(cmd);
    if (body == "TT") return "TT" + std::to_string(textToTerminal_) + ";";
    if (DigitsAt(body, 2, 1)) {
        textToTerminal_ = body[2] - '0';
        return {};
    }
    return "?;";
}

std::string Simulator::CmdBaudRate(const std::string& cmd) {
    static const int kRates[] = {4800, 9600, 19200, 38400};
    const std::string body = Body(cmd);
    if (body.size() == 3 && body[2] >= '0' && body[2] <= '3') {
        // The digit is the index into the table: "BR2" gives 19200. The check above keeps it
        // within 0 to 3.
        speed_ = kRates[body[2] - '0'];  // no reply; the radio listens at the new speed from now on
        return {};
    }
    return "?;";
}

std::string Simulator::CmdPromRead(const std::string& cmd) {
    const std::string body = Body(cmd);
    // "LDPR" bbb "." aaa; the byte commands exist only in hidden command mode.
    if (!hidden_ || body.size() != 11 || !Digits(body, 4, 3) || body[7] != '.' || !Digits(body, 8, 3))
        return "?;";
    const int bank = Number3(body, 4);
    const int address = Number3(body, 8);
    // Three digits allow up to 999, but bank and address index the EEPROM as bytes, so
    // "LDPR131.256" is refused.
    if (bank > 255 || address > 255) return "?;";
    return "LDPR" + Padded(bank, 3) + "." + Padded(address, 3) + "." + Padded(eeprom_[bank][address], 3) +
           ";";
}

std::string Simulator::CmdPromWrite(const std::string& cmd) {
    const std::string body = Body(cmd);
    // "LDPW" bbb "." aaa "." vvv; written without a reply.
    if (!hidden_ || body.size() != 15 || !Digits(body, 4, 3) || body[7] != '.' || !Digits(body, 8, 3) ||
        body[11] != '.' || !Digits(body, 12, 3))
        return "?;";
    const int bank = Number3(body, 4);
    const int address = Number3(body, 8);
    const int value = Number3(body, 12);
    if (bank > 255 || address > 255 || value > 255) return "?;";
    eeprom_[bank][address] = static_cast<uint8_t>(value);
    return {};
}

std::string Simulator::CmdEepromRead(const std::string& cmd) {
    if (revisions_['M'].number < kBlockCommandRevision) return "?;";
    const std::string body = Body(cmd);
    std::vector<int> v;
    // Ten characters are "ER" and four bytes, so v[0] to v[3] exist below.
    if (body.size() != 10 || !HexBytes(body, 2, v)) return "?;";
    const int bank = v[0], address = v[1], count = v[2], check = v[3];
    // The check byte brings the sum to a multiple of 256: for "ER002D01D2", 0 + 45 + 1 + 210 =
    // 256.
    if ((bank + address + count + check) % 256 != 0) return "?;";
    // A block may end with the bank but not run past it: address 255 with count 2 gives 257 and is
    // refused.
    if (count < 1 || count > 64 || address + count > 256) return "?;";
    std::string reply = "ER" + Hex2(bank) + Hex2(address) + Hex2(count);
    int sum = bank + address + count;
    for (int i = 0; i < count; ++i) {
        const int b = eeprom_[bank][address + i];
        reply += Hex2(b);
        sum += b;
    }
    // The outer remainder turns 256 into 0 when the sum is already a multiple of 256, keeping the
    // check byte to two digits. A sum of 49 gives 207, "CF".
    reply += Hex2((256 - sum % 256) % 256) + ";";
    return reply;
}

std::string Simulator::CmdEepromWrite(const std::string& cmd) {
    if (revisions_['M'].number < kBlockCommandRevision) return "?;";
    const std::string body = Body(cmd);
    std::vector<int> v;
    // At least ten characters means at least four bytes, so the header can be read before the
    // count is compared with the length.
    if (body.size() < 10 || !HexBytes(body, 2, v)) return "?;";
    const int bank = v[0], address = v[1], count = v[2];
    // The four bytes beyond the data are bank, address, count and check.
    if (count < 1 || count > 64 || address + count > 256 || int(v.size()) != count + 4) return "?;";
    int sum = 0;
    for (int b : v) sum += b;
    if (sum % 256 != 0) return "?;";  // a damaged command writes nothing
    // Data starts after the three header bytes; the check byte at the end is not stored.
    for (int i = 0; i < count; ++i) eeprom_[bank][address + i] = static_cast<uint8_t>(v[3 + i]);
    // The acknowledgement carries the header without the data, so its check byte covers the header
    // alone: 0 + 45 + 1 gives 210, "D2".
    return "EW" + Hex2(bank) + Hex2(address) + Hex2(count) +
           Hex2((256 - (bank + address + count) % 256) % 256) + ";";
}

std::string Simulator::CmdLoadDsp1(const std::string& cmd) {
    // An empty load block restarts the MCU.
    if (Body(cmd) == "LDD20000") {
        Reset();
        return {};
    }
    return "?;";
}

std::string Simulator::CmdLoadMcu(const std::string& cmd) {
    if (Body(cmd) != "LDM") return "?;";
    // At a time scale of 0.01 the restart takes 10 ms. The minimum of 1 keeps a very small scale
    // from truncating the busy time to zero.
    SetBusyFor(std::max(1, int(kBootLoaderRestartMs * platform::TimeScale())));
    // The mode changes at once, while the busy time is still running, so the mode alone does not
    // show that the boot loader is listening.
    mode_ = FirmwareMode::BootLoader;
    hidden_ = false;
    return {};
}

}  // namespace q7sim
