#include "editors/cw-memories/CWMemoryStore.h"

#include <cctype>

#include "editors/EditorLink.h"
#include "platform/Time.h"
#include "radio/Morse.h"
#include "radio/SaveRestoreQ7Config.h"

namespace CWMemoryStore {

namespace cfg = SaveRestoreQ7Config;
using EditorLink::Answer;

namespace {

struct Block {
    uint8_t address;
    uint8_t count;
};
// Addresses 0 to 250 in four block reads.
constexpr Block kBlocks[] = {{0, 64}, {64, 64}, {128, 64}, {192, 59}};
// A block is sent once and again up to this many times.
constexpr int kBlockResends = 10;
// The pause after each byte write of the byte path.
constexpr int kByteWritePauseMs = 25;

bool IsEnd(uint8_t code) { return code == kTerminator || code == kErased; }

// True when the known positions, read from the top, reach the memory's end.
bool ReachesEnd(const Codes& codes, const std::array<bool, kPositions>& known) {
    for (int p = 0; p < kPositions; ++p) {
        if (!known[size_t(p)]) return false;
        if (IsEnd(codes[size_t(p)])) return true;
    }
    return true;
}

// Character p (0-based) of a text as a one-character text, empty past its end.
std::string CharAt(const std::string& text, size_t p) {
    return p < text.size() ? text.substr(p, 1) : std::string();
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// After a byte the radio would not give or take: whether it still answers at all. A refused or
// garbled byte is that memory's fault and the transfer goes on; a radio that has stopped
// answering ends it.
bool StillAnswers() { return !cfg::SendCommandGetResponse(";").empty(); }

// One memory read byte by byte from the top; false when the radio stopped answering. A byte
// that cannot be read ends this memory (its positions from there stay unknown).
bool ReadMemoryByBytes(int memory, Codes& codes, std::array<bool, kPositions>& known,
                       const std::function<bool()>& stop, bool& stopped) {
    for (int p = 0; p < kPositions; ++p) {
        if (stop()) {
            stopped = true;
            return true;
        }
        uint8_t value = 0;
        if (!PromIO::ReadByte(BankOf(memory), uint8_t(kTopAddress - p), value)) return StillAnswers();
        codes[size_t(p)] = value;
        known[size_t(p)] = true;
        if (IsEnd(value)) break;
    }
    return true;
}

// One memory in its four blocks; false when the radio left a block unanswered.
bool ReadMemoryByBlocks(int memory, Codes& codes, std::array<bool, kPositions>& known,
                        const std::function<bool()>& stop, bool& stopped) {
    const uint8_t bank = uint8_t(BankOf(memory));
    for (const Block& block : kBlocks) {
        const std::string command = cfg::FormatERCommand(bank, block.address, block.count);
        std::string reply;
        Answer answer = Answer::None;
        for (int attempt = 0; attempt <= kBlockResends; ++attempt) {
            if (stop()) {
                stopped = true;
                return true;
            }
            reply = cfg::SendCommandGetResponse(command);
            if (cfg::ParseResponse(bank, block.count, block.address, command, reply)) {
                answer = Answer::Good;
                break;
            }
            answer = reply.empty() ? Answer::None : Answer::Bad;
        }
        if (answer == Answer::None) return false;
        if (answer == Answer::Bad) continue;  // its positions stay unknown
        for (int i = 0; i < block.count; ++i) {
            const int address = block.address + i;
            uint8_t value = 0;
            cfg::HexPairToBin(reply.substr(size_t(8 + 2 * i), 2), value);
            codes[size_t(kTopAddress - address)] = value;
            known[size_t(kTopAddress - address)] = true;
        }
    }
    return true;
}

// One byte written and confirmed: below 3.83 read back, from 3.83 by the block write's reply.
Answer WriteCode(int memory, int address, uint8_t code, bool blocks) {
    const uint8_t bank = uint8_t(BankOf(memory));
    if (!blocks) {
        WriteByte(bank, address, code);
        platform::DoEvents(kByteWritePauseMs);
        if (EditorLink::ByteHolds(bank, uint8_t(address), code)) return Answer::Good;
        return StillAnswers() ? Answer::Bad : Answer::None;
    }
    const std::string command = cfg::FormatEWCommand(bank, uint8_t(address), 1, {code});
    const std::string reply = cfg::SendCommandGetResponse(command);
    if (cfg::ParseWriteResponse(bank, uint8_t(address), 1, command, reply)) return Answer::Good;
    return reply.empty() ? Answer::None : Answer::Bad;
}

}  // namespace

PromIO::EEPromBank BankOf(int memory) { return PromIO::BankCWMemory1 + memory; }

std::string MemoryName(int memory) {
    return "Bank " + std::to_string(memory / 4 + 1) + " M" + std::to_string(memory % 4 + 1);
}

std::string MemoryNames(const std::vector<int>& memories) {
    std::string text;
    for (int m : memories) text += (text.empty() ? "" : ", ") + MemoryName(m);
    return text;
}

std::string Decode(const Codes& codes) {
    return Morse::MorseToCString(std::vector<uint8_t>(codes.begin(), codes.end()), kPositions - 1);
}

ReadResult Read(std::array<Codes, kMemories>& codes, const std::function<bool()>& stop,
                const std::function<void(int memory, bool complete)>& memoryRead) {
    ReadResult result;
    if (!EditorLink::RadioInMainFirmware()) {
        result.ending = Ending::NotMain;
        return result;
    }
    const bool blocks = cfg::UsesBlockCommands();
    if (!blocks) cfg::EnterHiddenCommandMode();
    for (int m = 0; m < kMemories; ++m) {
        if (blocks && stop()) {
            result.ending = Ending::Cancelled;
            break;
        }
        codes[size_t(m)].fill(0);
        std::array<bool, kPositions> known{};
        bool stopped = false;
        const bool answered = blocks ? ReadMemoryByBlocks(m, codes[size_t(m)], known, stop, stopped)
                                     : ReadMemoryByBytes(m, codes[size_t(m)], known, stop, stopped);
        result.complete[size_t(m)] = ReachesEnd(codes[size_t(m)], known);
        if (memoryRead) memoryRead(m, result.complete[size_t(m)]);
        if (!answered) {
            result.ending = Ending::Silent;
            break;
        }
        if (stopped || stop()) {
            result.ending = Ending::Cancelled;
            break;
        }
    }
    if (!blocks) cfg::LeaveHiddenCommandMode();
    return result;
}

int CountChanged(const Edits& edits) {
    int count = 0;
    for (const Edit& e : edits) {
        if (!e.writable) continue;
        for (size_t p = 0; p < e.current.size(); ++p)
            if (!SameIgnoringCase(CharAt(e.original, p), CharAt(e.current, p))) ++count;
    }
    return count;
}

bool Changed(const Edit& edit) {
    if (edit.current.size() < edit.original.size()) return true;
    for (size_t p = 0; p < edit.current.size(); ++p)
        if (!SameIgnoringCase(CharAt(edit.original, p), CharAt(edit.current, p))) return true;
    return false;
}

WriteResult Write(const Edits& edits, const std::function<bool()>& stop,
                  const std::function<void()>& written) {
    WriteResult result;
    // The changed memories from `first` on: nothing is sent for them.
    const auto leaveFrom = [&](int first) {
        for (int m = first; m < kMemories; ++m)
            if (edits[size_t(m)].writable && Changed(edits[size_t(m)])) result.notWritten.push_back(m);
    };
    if (!EditorLink::RadioInMainFirmware()) {
        result.ending = Ending::NotMain;
        leaveFrom(0);
        return result;
    }
    const bool blocks = cfg::UsesBlockCommands();
    if (!blocks) cfg::EnterHiddenCommandMode();
    for (int m = 0; m < kMemories; ++m) {
        const Edit& e = edits[size_t(m)];
        if (!e.writable) continue;
        // A stop waits for the memory in hand: stopped in the middle, its new characters would
        // run on into old bytes, and the radio would send that text.
        if (stop()) {
            result.ending = Ending::Cancelled;
            leaveFrom(m);
            break;
        }
        const size_t length = e.current.size();
        Answer answer = Answer::Good;
        for (size_t p = 0; p <= length; ++p) {
            uint8_t code = kTerminator;
            if (p < length) {
                const std::string ch = CharAt(e.current, p);
                if (SameIgnoringCase(CharAt(e.original, p), ch)) continue;
                code = Morse::GetMorse(ch);
            }
            const int address = kTopAddress - int(p);
            answer = WriteCode(m, address, code, blocks);
            if (answer != Answer::Good) break;
            if (p < length && CharAt(e.current, p) == "|") {
                // IM ends the text in the radio: the terminator goes right below it.
                answer = WriteCode(m, address - 1, kTerminator, blocks);
                break;
            }
            if (written) written();
        }
        if (answer != Answer::Good && Changed(e)) result.failed.push_back(m);
        if (answer == Answer::None) {
            result.ending = Ending::Silent;
            leaveFrom(m + 1);
            break;
        }
    }
    if (!blocks) cfg::LeaveHiddenCommandMode();
    return result;
}

bool WriteByte(int64_t bank, int64_t address, uint8_t value) {
    EditorLink::SendAndDrain(EditorLink::ByteWriteCommand(bank, address, value));
    return true;
}

}  // namespace CWMemoryStore
