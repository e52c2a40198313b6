#pragma once
// The radio's rules for a crystal filter set, checked on what the filter window shows before
// anything is copied or written: the transmit CW and SSB filters, the FM filter's position,
// the transmit AM filter and empty positions that serve a mode. Each rule gives the message
// that tells the user what to change, or empty text when it holds.
#include <array>
#include <cstdint>
#include <string>

namespace FilterRules {

// What the window shows for the receiver on screen. Positions 0 to 4 ("Filter 1" to
// "Filter 5"); modes CW 0, LSB 1, USB 2, DATA 3, AM 4, FM 5.
struct Screen {
    bool mainReceiver = true;
    std::array<int64_t, 5> bandwidth{};  // Hz
    std::array<std::array<bool, 6>, 5> enable{};
    int64_t txCW = 0, txSSB = 0, txAM = 0;  // positions chosen in the transmit rows
    double mcuRevision = 0;
};

// From this MCU revision (4.55) a filter of 6 kHz or more counts as an AM filter.
constexpr double kWideAMRevision = 455;

// True when the position's bandwidth is 2700 to 2800 Hz.
bool IsTxFilterWidth2700(const Screen& s, int64_t position);
std::string TxCWSSB(const Screen& s);
std::string TxFM(const Screen& s);
std::string TxAM(const Screen& s);
std::string ReceiveEnable(const Screen& s);

// All rules in order (the transmit rules only for the main receiver); the first broken rule's
// message, or empty text.
std::string Check(const Screen& s);

// The screen with each bandwidth as the radio will hold it (FilterText::StoredBandwidth).
Screen AsStored(Screen s);

// Check of the values shown, then of the values as they will be stored: a set the check passes
// never reaches the radio in a form that breaks a rule.
std::string CheckShownAndStored(const Screen& s);

}  // namespace FilterRules
