#pragma once
// What the RF gain calibration touches in the simulated radio, from the protocol descriptions:
//
//  - receiver settings, queried with the letters and ";" and set with the letters and a value,
//    the sub receiver's with "$" after the letters ("MD;" / "MD$;" -> "MD3;" / "MD$3;"):
//    mode "MDn", squelch "SQnnn", preamplifier "PAn", attenuator "RAnn", filter width "FWnnnn",
//    RF gain "RGnnn" (0 to 250); and the radio's sub receiver on/off "SBn" and VFO link "LNn".
//    A set gets no reply. Without the sub receiver option the "$" forms and "SB" (query and
//    settings alike) are unknown ("?;"). The antenna "ANn" (1 or 2), TX TEST and the VFO B
//    display "DBnn" are the front panel's (SimFrontPanel); Settings() and SetSettings() read and
//    set them there.
//  - on the front panel, switch taps "SWTnn;" and "SWHnn;" (no reply), each flipping its function:
//    SWH11 B-SET, SWH18 TX TEST, SWH19 ATU (in line / bypass), SWT25 RX antenna, SWT26 the sub
//    receiver's antenna (only while B-SET and the sub receiver are on), SWT32 notch (on in the kind it had,
//    manual or auto), SWT34 noise reduction of the receiver B-SET selects, SWT40 CW tune, SWT48 sub receiver
//    on/off.
//  - the panel's status replies: "IC;" -> "IC" + five status bytes + ";" (byte 3 0x40 B-SET, 0x20 TX
//    TEST; byte 4 0x01 sub receiver on, 0x08 sub receiver on the main antenna; byte 7 0x04 sub
//    receiver noise reduction) and "DS;" -> "DS" + eight display characters + the decimal point
//    byte + the icon byte + ";" (byte 12: 0x08 CW tune, 0x04 noise reduction, 0x01 or 0x02
//    notch, 0x20 RX antenna, 0x10 ATU in line). Every status byte has its top bit set, so none
//    reads as ";".
//  - while auto-info is on ("AI1;" or "AI2;"), an "IF" report after every setting or switch the
//    radio changes.
//  - the DSP behind the pass-through ("!" main, "@" sub): "bd 00 00" gives the signal level (dBm,
//    two's complement) of the generator as the receiver hears it; "bc" + 128 bytes loads a table;
//    "b8 00" to "b8 03" measure the reference, preamplifier, attenuator and both (each only in
//    its switch state); "b8 04" computes the -73 dBm table and "b8 05" the -33 dBm step, each
//    ready some seconds later (scaled by the test time scale; read earlier, the old table comes);
//    "bb 00" + 128 bytes reads the table back.
//
// Faults of their own beside the simulator's rules (NoReply, Corrupt, DropBytes... by command
// prefix, "!BD" for a DSP command): doubled DSP answers, query replies sent a second time, and
// query replies cut short.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Simulator.h"

namespace q7sim {

struct ReceiverSettings {
    int mode = 2;  // USB
    int squelch = 5;
    int preamp = 1;
    int attenuator = 0;
    int filterWidth = 270;
    int rfGain = 200;
    bool operator==(const ReceiverSettings&) const = default;
};

struct CalibrationSettings {
    ReceiverSettings main, sub;
    bool subOn = false;
    bool vfoLink = true;
    int antenna = 2;
    bool bSet = false;
    bool txTest = false;
    bool atu = true;  // in line
    bool rxAntenna = false;
    bool cwTune = false;
    int notch = 0;  // 0 off, 1 manual, 2 auto
    bool mainNr = false;
    bool subNr = false;
    bool subAntennaMain = false;
    int vfoBDisplay = 1;
    bool operator==(const CalibrationSettings&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CalibrationSettings& s);

class SimCalibration {
public:
    using Table = std::array<uint8_t, 128>;

    explicit SimCalibration(Simulator& sim);  // installs the commands and the DSP
    SimCalibration(const SimCalibration&) = delete;
    SimCalibration& operator=(const SimCalibration&) = delete;

    CalibrationSettings Settings() const;
    void SetSettings(const CalibrationSettings& settings);

    // The signal generator on ANT1, in dBm.
    void SetGeneratorLevel(int dBm);

    // The DSP of receiver 0 (main) or 1 (sub): the table it holds now, the measurements it took
    // in the right state since its last table load (bits 0-3 reference, preamplifier, attenuator,
    // both; bit 4 the -73 dBm computation, bit 5 the -33 dBm one), and whether the last computation
    // had every measurement it needs, with the receiver in its measuring state.
    Table DspTable(int receiver) const;
    unsigned Measurements(int receiver) const;
    bool ComputedRight(int receiver) const;

    // Faults: the next `times` answers of the DSP to data bytes of `command` (0xbd level, 0xbb
    // table) come twice; the replies to queries starting with `letters` are sent a second time,
    // `delayMs` real milliseconds later.
    void DoubleDspAnswers(uint8_t command, int times = -1);
    void RepeatReplies(const std::string& letters, int delayMs, int times = -1);
    // The replies to queries starting with `letters` are cut short after `keep` bytes and end
    // with ";" there; `onCut` runs on the simulator's thread for each (a test moves the program's
    // clock past its deadline with it, as the reply it waits for will never come whole).
    void CutReplies(const std::string& letters, size_t keep, int times = -1,
                    std::function<void()> onCut = {});

    // The replies the radio gives now ("IC...;", "DS...;").
    std::string IconReply() const;
    std::string DisplayReply() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace q7sim
