#pragma once
// The radio's front-panel status bits, read from its replies to "IC;" (icon and status data) and
// "DS;" (the VFO A display with its icons). Each test is one exchange: it asks afresh and reads
// one byte of the reply (positions count from 1 over the whole reply, letters included) against a
// mask.
//
// A status the radio did not give (no reply in time, a reply cut short) is unknown: the tests
// answer nothing rather than "off", so a caller never flips a switch on a guess.
//
// The caller holds the link (a RadioLink::Hold, or its window's RadioLink::Request); the tests
// take no hold of their own. The transmit gain wizard asks IsTxTest before a run.
#include <cstdint>
#include <optional>
#include <string>

namespace RadioStatus {

enum class Bit {
    BSet,                 // "IC;" 3 / 0x40: B-SET (switch commands act on the sub receiver)
    TxTest,               // "IC;" 3 / 0x20: TX TEST
    SubRx,                // "IC;" 4 / 0x01: the sub receiver is on
    SubRxAntennaMain,     // "IC;" 4 / 0x08: the sub receiver listens on the main antenna
    SubRxNoiseReduction,  // "IC;" 7 / 0x04: the sub receiver's noise reduction
    CWTune,               // "DS;" 12 / 0x08: CW tune
    NoiseReduction,       // "DS;" 12 / 0x04: the main receiver's noise reduction
    Notch,                // "DS;" 12 / 0x03, either bit: the notch
    RxAntenna,            // "DS;" 12 / 0x20: the receive antenna is in use
    Atu,                  // "DS;" 12 / 0x10: the antenna tuner is in line (not bypassed)
};

enum class Source { Icon, Display };  // "IC;" or "DS;"

struct BitInfo {
    Source source;
    int position;  // from 1, over the whole reply
    uint8_t mask;
    bool any;  // true: any bit of the mask; false: every bit
};
BitInfo Info(Bit bit);

// The bit in a reply already read; nothing when the reply is not a whole reply of its source.
std::optional<bool> Decode(Bit bit, const std::string& reply);

// The status replies, one exchange each; nothing when no whole reply came in time.
std::optional<std::string> ReadIcon();
std::optional<std::string> ReadDisplay();

// One status test: one exchange, then the bit; nothing when the status could not be read.
std::optional<bool> Test(Bit bit);

inline std::optional<bool> IsBSetOn() { return Test(Bit::BSet); }
inline std::optional<bool> IsTxTest() { return Test(Bit::TxTest); }
inline std::optional<bool> IsSubRxOn() { return Test(Bit::SubRx); }
inline std::optional<bool> IsSubRxAntennaMainOn() { return Test(Bit::SubRxAntennaMain); }
inline std::optional<bool> IsSubRxNoiseReductionOn() { return Test(Bit::SubRxNoiseReduction); }
inline std::optional<bool> IsCWTuneOn() { return Test(Bit::CWTune); }
inline std::optional<bool> IsNoiseReductionOn() { return Test(Bit::NoiseReduction); }
inline std::optional<bool> IsNotchOn() { return Test(Bit::Notch); }
inline std::optional<bool> isRxAntennaOn() { return Test(Bit::RxAntenna); }
inline std::optional<bool> IsAtuOn() { return Test(Bit::Atu); }

}  // namespace RadioStatus
