#pragma once
// The radio's crystal filter set as its configuration memory holds it, from the protocol
// description of the filter block:
//  - bank 3, addresses 0 to 41: for receiver r (0 main, 1 sub), position f (0-4) and mode m
//    (CW LSB USB DATA AM FM): bandwidth at 5r + f (50 Hz units, 255 stands for 13 kHz, 0 an
//    empty position), frequency offset at 10 + 5r + f (signed, 10 Hz units), mode enable map at
//    20 + 6r + m (bit f: position f serves the mode) and loss compensation at 32 + 5r + f (dB);
//  - bank 0: the transmit filter positions of SSB (address 45, also LSB, USB and DATA), CW (38)
//    and AM (92); FM always transmits through position 0.
// The bytes are read and written with the radio's ordinary EEPROM commands ("ER"/"EW" from
// MCU firmware 3.83, "LDPR"/"LDPW" in hidden command mode below it), and the new set is taken up
// when the radio restarts ("LDD20000;"); the simulator already answers all of these.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Simulator.h"

namespace q7sim {

struct SimFilter {
    uint8_t bandwidth = 0;  // 50 Hz units; 255 is 13 kHz
    int8_t offset = 0;      // 10 Hz units
    uint8_t loss = 0;       // dB
};

struct SimFilterSet {
    std::array<std::array<SimFilter, 5>, 2> filters{};  // [receiver][position]
    std::array<std::array<uint8_t, 6>, 2> maps{};       // [receiver][mode]
    uint8_t txSSB = 0, txCW = 0, txAM = 0;              // positions 0-4

    bool operator==(const SimFilterSet&) const;
};
bool operator==(const SimFilter& a, const SimFilter& b);

// A radio as it leaves the factory with the common filters fitted: main receiver 13 kHz (FM),
// 6 kHz (AM), 2.7 kHz (SSB, transmit CW and SSB), 1.8 kHz and 500 Hz; sub receiver 2.7 kHz,
// 6 kHz, 500 Hz and two empty positions.
SimFilterSet RealisticFilterSet();

// The 42 bytes of the filter block for a set, in the radio's layout.
std::vector<uint8_t> FilterBlockBytes(const SimFilterSet& set);

// Stores a set in the radio's memory; FilterSetOf reads back what the radio holds.
void StoreFilterSet(Simulator& sim, const SimFilterSet& set);
SimFilterSet FilterSetOf(const Simulator& sim);

// The next `times` restarts ("LDD20000;") leave the radio switched off: it never answers again
// until the test switches it on (SetPresent).
void SilentAfterRestart(Simulator& sim, int times = 1);

// Gives a simulated radio the realistic filter set.
class SimFilters {
public:
    explicit SimFilters(Simulator& sim) { StoreFilterSet(sim, RealisticFilterSet()); }
};

}  // namespace q7sim
