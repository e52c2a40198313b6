#pragma once
// The simulated radio's transmitter, from the protocol descriptions:
//   "SWH16;"          the TUNE switch: each one flips TUNE (keyed / not keyed); no reply
//   "RX;"             back to receive (TUNE off); no reply
//   "TQ;"             "TQ1;" while keyed, "TQ0;" otherwise
//   "FA;" / "FAnnnnnnnnnnn;"   VFO A frequency in Hz, eleven digits
//   "PC;" / "PCnnn;"  power setting
//   "RT;" / "RTn;", "XT;" / "XTn;"  RIT, XIT on or off     "J5;" / "J5n;"  extended mode
// and what it shows on the front panel (SimFrontPanel), which keeps the menu, the antenna ("AN"),
// TX TEST ("IC;") and the second display's mode ("DBnn;"):
//   "DB;"             the second display: the output power during TUNE ("  5.0 W", "  50 W",
//                     " 1.00 MW"), settling over a few readings; the frequency otherwise
//   "DS;"             outside the menu the main display shows the SWR during TUNE ("@@@@1" +
//                     '2'|0x80 + "@>" for 1.2:1), else the frequency
// Menu entries: 023 ZEB6 (antenna tuner) configuration, 051 ROD9 (transverter) configuration,
// 055 LUM4 (amplifier) configuration, 058 tune power, 072 tech mode, 078 TX ALC, 079 the
// transmit gain of the current band and power level (0 to 99, stepped without going round).
//
// It records whether it is keyed, how long each keying lasted (real time) and the longest one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimFrontPanel.h"
#include "Simulator.h"

namespace q7sim {

class SimTransmit {
public:
    // The radio's settings that the transmit gain calibration touches.
    struct Settings {
        int64_t frequency = 14200000;
        int power = 100;
        int antenna = 1;
        int rit = 0, xit = 0;
        int j5 = 1;
        int autoInfo = 0, q7 = 0, textToTerminal = 0;
        int secondDisplay = 3;
        bool keyed = false;
        int menu = 255;                 // the selected menu entry, 255 outside the menu
        std::map<int, int> menuValues;  // menu entry -> parameter
        bool operator==(const Settings& o) const;
    };

    // Keyings as they happened.
    struct Keying {
        int64_t frequency = 0;
        int power = 0;
        double ms = 0;  // how long it stayed keyed (real time)
    };

    explicit SimTransmit(Simulator& sim);  // installs the commands on the simulator
    ~SimTransmit();
    SimTransmit(const SimTransmit&) = delete;
    SimTransmit& operator=(const SimTransmit&) = delete;

    // Option modules: the antenna tuner (ZEB6), the 100 W amplifier (LUM4), the transverter
    // interface (ROD9); the reply to "OM;" follows.
    void SetOptions(bool tuner, bool amplifier, bool transverter);

    Settings Snapshot() const;            // with the simulator's AI, Q7 and TT settings
    void SetSettings(const Settings& s);  // menu values given replace those of the same entry
    int MenuValue(int entry) const;
    void SetMenuValue(int entry, int value);

    // The transmit gain the menu shows for a frequency and a power level (0 5 W, 1 50 W, 2 1 mW),
    // two digits.
    static int TxGain(int64_t frequency, int level);
    static std::string TxGainText(int64_t frequency, int level);

    bool Keyed() const;
    std::vector<Keying> Keyings() const;  // finished keyings, and the one in progress
    double LongestKeyedMs() const;

    // ---- behaviour and faults ----
    void SetTxTest(bool on);                      // the radio in its transmit-test mode
    void SetSwr(int tenths);                      // during TUNE (default 12: 1.2:1)
    void SetSwrUnreadable(bool on);               // the main display shows no SWR reading
    void SetSettleReadings(int n);                // readings before the power settles (default 3)
    void SetPowerFactor(double factor);           // the power settles at factor x nominal
    void SetPowerWanders(bool on);                // the reading never settles
    void SetOutOfBand(int64_t frequency);         // TUNE there keys, but the display shows "  END"
    void IgnoreTune(int times);                   // the next `times` "SWH16;" are not heard
    void IgnoreRx(int times);                     // the next `times` "RX;" while keyed leave it keyed
    void SetMenuStepIgnored(int entry, bool on);  // "UP;"/"DN;" do not change that entry

private:
    struct State;
    std::string Handle(Simulator& s, const std::string& cmd);
    void Unkey();
    void Key();
    int Level() const;
    bool Amplified() const;
    int Watts() const;
    int Gain() const;
    std::string PowerReading();

    Simulator& sim_;
    std::unique_ptr<State> st_;
    std::shared_ptr<SimFrontPanel> panel_;  // the menus, displays, TX TEST and antenna
};

}  // namespace q7sim
