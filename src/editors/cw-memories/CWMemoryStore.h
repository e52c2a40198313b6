#pragma once
// The radio's eight CW message memories: the EEPROM record, reading all eight, and writing the
// changed characters back.
//
// Memory m (0 to 7) lies in bank 4 + m. Its text runs downward from address 250, one Morse code
// per character (Morse::GetMorse), and ends with the terminator 204 right below its last
// character; a read also ends at 255. A text of 250 characters ends with its terminator at
// address 0; 251 bytes without either end code are all text.
//
// Below MCU revision 3.83 bytes are read and written one at a time in hidden command mode
// ("LDPR", "LDPW"); from 3.83 with the block commands "ER" and "EW". Every write is confirmed:
// a byte write is read back, a block write's reply is checked.
//
// A byte or block the radio refuses or garbles (after its attempts) ends only its own memory;
// a transfer ends at the first command the radio leaves unanswered. A memory that was not read
// to its end is reported as not read, never as a shorter text.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "radio/PromIO.h"

namespace CWMemoryStore {

constexpr int kMemories = 8;
constexpr int kPositions = 251;  // addresses 250 down to 0
constexpr int kMaxLength = 250;
constexpr uint8_t kTerminator = 204;
constexpr uint8_t kErased = 255;
constexpr uint8_t kTopAddress = 250;

// Position p of a memory holds the byte of address 250 - p.
using Codes = std::array<uint8_t, kPositions>;

PromIO::EEPromBank BankOf(int memory);
// "Bank 1 M1" to "Bank 2 M4", as the editor shows the memories.
std::string MemoryName(int memory);
// "Bank 1 M2, Bank 2 M1".
std::string MemoryNames(const std::vector<int>& memories);

// The text of a memory's codes: up to the first 204 or 255 (Morse::MorseToCString).
std::string Decode(const Codes& codes);

// How a transfer ended.
enum class Ending {
    Finished,   // every memory it meant to transfer was handled (see the result for which failed)
    Cancelled,  // the stop request was honoured
    Silent,     // the radio left a command unanswered; nothing more was sent
    NotMain,    // the radio is not in its main firmware; nothing was sent
};

struct ReadResult {
    Ending ending = Ending::Finished;
    std::array<bool, kMemories> complete{};  // read to its end
};

// Reads the eight memories into `codes` (positions not read hold 0). `stop` is asked before every
// byte of the byte path, before every block and block attempt of the block path and after every
// memory; `memoryRead(m, complete)` runs when memory m has ended (also cut short). The byte path
// enters hidden command mode itself and leaves it however the read ends.
ReadResult Read(std::array<Codes, kMemories>& codes, const std::function<bool()>& stop,
                const std::function<void(int memory, bool complete)>& memoryRead);

// One memory as a save sees it.
struct Edit {
    std::string original;   // as read
    std::string current;    // as the field holds it
    bool writable = false;  // read completely; a memory that was not is left as it is
};
using Edits = std::array<Edit, kMemories>;

// The characters a save writes besides the terminators: those that differ, ignoring case, from
// the text as read (a position past the end of the text as read differs).
int CountChanged(const Edits& edits);
// True when saving would change the memory in the radio (a character differs, or the text is
// shorter than as read).
bool Changed(const Edit& edit);

struct WriteResult {
    Ending ending = Ending::Finished;
    // Changed memories whose write began and was not confirmed to its end: the radio may hold
    // any part of the new text over the old.
    std::vector<int> failed;
    // Changed memories for which nothing was sent (the save ended before them): the radio keeps
    // their earlier text.
    std::vector<int> notWritten;
};

// Writes each writable memory's changed characters and its terminator. A memory's write stops at
// its first unconfirmed byte (its terminator is not written then) and the save goes on with the
// next memory; a radio that leaves a command unanswered ends the save. `stop` is asked before
// each memory, so a stop lets the memory in hand be written whole first; `written()` runs after
// each confirmed character and terminator (not after an IM and the terminator that follows it).
WriteResult Write(const Edits& edits, const std::function<bool()>& stop,
                  const std::function<void()>& written);

// One byte write below MCU revision 3.83: "LDPW" + bank, address and value, sent and drained;
// no reply is read. True once it has gone out.
bool WriteByte(int64_t bank, int64_t address, uint8_t value);

}  // namespace CWMemoryStore
