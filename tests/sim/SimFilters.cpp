/*
 * Converts a filter set between its structured form and the simulated radio's configuration
 * memory, and supplies a realistic set and a restart fault for tests. StoreFilterSet lays the
 * receivers' data out through FilterBlockBytes and writes the transmit positions separately, since
 * they lie in another bank. FilterSetOf reverses both steps, so the offsets in the two directions
 * must change together.
 */
#include "SimFilters.h"

#include <memory>
#include <string>

namespace q7sim {

namespace {

constexpr int kFilterBank = 3;
constexpr int kTxBank = 0;
constexpr int kTxSSB = 45, kTxCW = 38, kTxAM = 92;

// Bits of a mode enable map by position.
constexpr uint8_t Positions(std::initializer_list<int> positions) {
    // Positions 2, 3 and 4 give 4 + 8 + 16 = 28; a position above 7 would be lost in the cast to
    // one byte.
    uint8_t map = 0;
    for (int p : positions) map = uint8_t(map | (1 << p));
    return map;
}

}  // namespace

// The array comparison in SimFilterSet's operator relies on this one for its elements.
bool operator==(const SimFilter& a, const SimFilter& b) {
    return a.bandwidth == b.bandwidth && a.offset == b.offset && a.loss == b.loss;
}

bool SimFilterSet::operator==(const SimFilterSet& o) const {
    return filters == o.filters && maps == o.maps && txSSB == o.txSSB && txCW == o.txCW && txAM == o.txAM;
}

SimFilterSet RealisticFilterSet() {
    SimFilterSet set;
    // Main receiver: FM 13 kHz, AM 6 kHz, SSB 2.7 kHz (-270 Hz), CW 1.8 kHz (-200 Hz), 500 Hz (-400 Hz).
    set.filters[0] = {{{255, 0, 0}, {120, 0, 1}, {54, -27, 2}, {36, -20, 3}, {10, -40, 5}}};
    // Sub receiver: 8-pole 2.7 kHz and 6 kHz, a 500 Hz CW filter and two empty positions.
    set.filters[1] = {{{54, 0, 0}, {120, 0, 1}, {10, -40, 4}, {0, 0, 0}, {0, 0, 0}}};
    // Entries follow the mode order CW, LSB, USB, DATA, AM, FM, and the numbers are indexes into
    // the filters above.
    set.maps[0] = {Positions({2, 3, 4}), Positions({2}),    Positions({2}),
                   Positions({2, 3}),    Positions({0, 1}), Positions({0})};
    set.maps[1] = {Positions({0, 2}), Positions({0}), Positions({0}),
                   Positions({0}),    Positions({1}), Positions({1})};
    set.txSSB = 2;
    set.txCW = 2;
    set.txAM = 1;
    return set;
}

std::vector<uint8_t> FilterBlockBytes(const SimFilterSet& set) {
    // Ten bandwidths, ten offsets, twelve maps and ten losses make the 42 bytes.
    std::vector<uint8_t> block(42);
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f) {
            block[5 * r + f] = set.filters[r][f].bandwidth;
            // A negative offset is stored as two's complement: -27 becomes 229, and FilterSetOf
            // casts it back.
            block[10 + 5 * r + f] = uint8_t(set.filters[r][f].offset);
            block[32 + 5 * r + f] = set.filters[r][f].loss;
        }
        for (size_t m = 0; m < 6; ++m) block[20 + 6 * r + m] = set.maps[r][m];
    }
    return block;
}

void StoreFilterSet(Simulator& sim, const SimFilterSet& set) {
    sim.SetEepromBytes(kFilterBank, 0, FilterBlockBytes(set));
    sim.SetEeprom(kTxBank, kTxSSB, set.txSSB);
    sim.SetEeprom(kTxBank, kTxCW, set.txCW);
    sim.SetEeprom(kTxBank, kTxAM, set.txAM);
}

void SilentAfterRestart(Simulator& sim, int times) {
    auto left = std::make_shared<int>(times);
    sim.AddHandler("LDD20000", [left](Simulator& s, const std::string& cmd) -> std::string {
        // The handler is chosen by prefix, so longer commands arrive here too; they are refused
        // without using up a restart.
        if (Simulator::Upper(cmd) != "LDD20000;") return "?;";
        s.Reset();
        // The restart itself happens in either case. A negative count is not decremented, so every
        // restart then ends switched off; at zero restarts are normal again.
        if (*left != 0) {
            if (*left > 0) --*left;
            s.SetPresent(false);
        }
        return {};
    });
}

// Reads the memory as it stands now, including bytes changed since StoreFilterSet.
SimFilterSet FilterSetOf(const Simulator& sim) {
    const std::vector<uint8_t> block = sim.EepromBytes(kFilterBank, 0, 42);
    SimFilterSet set;
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f)
            set.filters[r][f] = {block[5 * r + f], int8_t(block[10 + 5 * r + f]), block[32 + 5 * r + f]};
        for (size_t m = 0; m < 6; ++m) set.maps[r][m] = block[20 + 6 * r + m];
    }
    set.txSSB = sim.Eeprom(kTxBank, kTxSSB);
    set.txCW = sim.Eeprom(kTxBank, kTxCW);
    set.txAM = sim.Eeprom(kTxBank, kTxAM);
    return set;
}

}  // namespace q7sim
