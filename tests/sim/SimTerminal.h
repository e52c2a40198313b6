#pragma once
// The radio's keyboard terminal for CW, RTTY and PSK31.
//
// "KY " + text + ";" puts the text into the radio's transmit buffer; the radio sends it on the
// air at a set number of characters a second and is keyed while it does. EOT (code 4) in the
// text ends the transmission once everything before it has gone; in RTTY and PSK31 the radio
// stays keyed until then, in CW it stops keying as soon as its buffer is empty. A blank and DEL
// is the idle fill: sent, never echoed.
//
// From MCU firmware 3.89 "TB;" answers "TB" + the characters waiting (one digit, 9 at most) + the
// number of decoded characters that follow (two digits, 99 at most) + those characters + ";".
// Earlier firmware does not know "TB" ("?;"); told "TT1;" it sends what it decodes, and the
// echo of every character it transmits, by itself (CW prosigns by their two letters, CW and
// RTTY in capitals).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Simulator.h"

namespace q7sim {

class SimTerminal {
public:
    enum class Mode { CW, RTTY, PSK31 };

    explicit SimTerminal(Simulator& sim);  // the radio knows "KY" and "TB" from now on
    ~SimTerminal();
    SimTerminal(const SimTerminal&) = delete;
    SimTerminal& operator=(const SimTerminal&) = delete;

    void SetMode(Mode mode);  // the radio's own operating mode (RTTY at start)
    // Characters a second sent from the transmit buffer; 0 (at start): only when Drain is called.
    void SetCharsPerSecond(int perSecond);
    // Sends up to `count` characters of the transmit buffer now.
    void Drain(size_t count = SIZE_MAX);
    // Text the radio's decoder hears: sent at once in text-to-terminal mode, kept for the next
    // "TB" reports from 3.89, lost otherwise.
    void Receive(const std::string& text);

    size_t Waiting() const;  // characters in the transmit buffer
    bool Keyed() const;
    std::vector<std::string> KyTexts() const;  // the text of every "KY" taken, in order
    std::string LastKyText() const;            // what it was last told to send
    std::string OnAir() const;                 // every character sent, in order

    struct State;  // shared with the radio's command handlers and timers

private:
    std::shared_ptr<State> state_;
    Simulator& sim_;
};

}  // namespace q7sim
