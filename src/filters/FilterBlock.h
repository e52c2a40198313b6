#pragma once
// The crystal filter set in the radio's configuration memory, for MCU firmware from 3.83 (the
// block commands): the 42-byte filter block of bank 3, which holds both receivers, and the
// three transmit filter bytes of bank 0. Reads fill the filter caches of RadioState with new
// objects; writes send what the caches hold and check every acknowledgement. The caller holds
// the radio link.
//
// Filter block (r receiver 0 main / 1 sub, f position 0-4, m mode CW LSB USB DATA AM FM):
//   5r + f        bandwidth, 50 Hz units (255 stands for 13000 Hz, 0 for an empty position)
//   10 + 5r + f   frequency offset, signed, 10 Hz units
//   20 + 6r + m   mode enable map, bit f set when position f serves the mode
//   32 + 5r + f   loss compensation, dB
// Transmit filter positions: bank 0 address 45 (SSB: LSB, USB and DATA), 38 (CW), 92 (AM).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace FilterBlock {

constexpr uint8_t kFilterBank = 3;
constexpr uint8_t kFilterAddress = 0;
constexpr uint8_t kFilterCount = 42;
constexpr uint8_t kTxBank = 0;
constexpr uint8_t kTxSSBAddress = 45;
constexpr uint8_t kTxCWAddress = 38;
constexpr uint8_t kTxAMAddress = 92;

// The restart command that makes the radio take up its new filter set, and the wait after it.
inline constexpr const char* kResetCommand = "LDD20000;";
constexpr int kResetWaitMs = 5500;

// The three transmit filter bytes, in the order they are read and written.
enum TxByte { TxSSB = 0, TxCW = 1, TxAM = 2 };
uint8_t TxAddress(TxByte which);
int64_t TxMode(TxByte which);  // the mode whose cache entry carries the byte (SSB: LSB)

// The 42 block bytes as the caches of both receivers hold them; empty when a cache entry was
// never filled.
std::vector<uint8_t> Encode();
// Replaces the filters and maps of both receivers with new objects made from the block.
void Decode(const std::vector<uint8_t>& block);

// One block read of the filter block; false, caches unchanged, when the reply is missing or
// fails a check.
bool ReadFiltersER();
// The three transmit bytes, each with its own read; a byte whose reply is refused keeps its
// cached value. Returns which bytes were read (by TxByte).
std::array<bool, 3> ReadTXFiltersER();

// Block writes; true only when the radio acknowledged the write with the right echo.
bool WriteFiltersEW();
bool WriteTxFilterEW(TxByte which, uint8_t position);

// Writes the restart command and waits until the radio has restarted.
void ResetRadio();

// A copy of every filter cache value (both receivers, the transmit bytes), to put back after
// a write that did not reach the radio.
struct CacheCopy {
    struct Filter {
        bool present = false;
        uint8_t bandwidth = 0, loss = 0;
        int8_t offset = 0;
        bool valid = false;
    };
    struct Map {
        bool present = false;
        uint8_t map = 0;
        bool valid = false;
    };
    std::array<std::array<Filter, 5>, 2> filters{};
    std::array<std::array<Map, 6>, 2> maps{};
    std::array<uint8_t, 6> tx{};
};
CacheCopy TakeCopy();
// Puts the values back into the cached objects themselves (which an editor may hold).
void PutBack(const CacheCopy& copy);

}  // namespace FilterBlock
