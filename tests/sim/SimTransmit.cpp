// The simulated radio's transmitter, menus and option modules (see SimTransmit.h).
#include "SimTransmit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SimFrontPanel.h"

namespace q7sim {

namespace {

using Clock = std::chrono::steady_clock;

// The eleven calibration frequencies' bands, by their centre; a frequency belongs to the nearest.
const int64_t kBandCentres[] = {1900000,  3750000,  5366000,  7150000,  10125000, 14200000,
                                18110000, 21200000, 24930000, 29000000, 52000000};

// Gives an index from 0 to 10 for whatever frequency it gets, even one far outside the bands.
// 14074000 is 126000 from the centre at index 5 and farther from the rest, so it gives 5; on a tie
// the lower band stays.
int BandOf(int64_t frequency) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 11; ++i) {
        const int64_t d = std::llabs(frequency - kBandCentres[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::string Pad8(std::string s, char fill) {
    if (s.size() < 8) s.append(8 - s.size(), fill);
    return s.substr(0, 8);
}

// Aligns to the right and, when the text is too long, keeps its last 8 characters, where Pad8
// aligns to the left and keeps the first 8.
std::string PadLeft8(const std::string& s, char fill) {
    return s.size() >= 8 ? s.substr(s.size() - 8) : std::string(8 - s.size(), fill) + s;
}

std::string Format(const char* fmt, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The format must hold one conversion for long long, as Format's must hold one for double; the
// arguments are variadic, so a mismatch is undefined behaviour.
std::string Number(const char* fmt, long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Menu entries the radio has, with their range and first value.
struct Entry {
    int minimum, maximum, initial;
};
// The constructor takes both the starting values and the menu ranges from this table. An entry
// that shows words instead of a number also needs a case in the display switch there.
const std::map<int, Entry> kEntries = {
    {23, {0, 2, 0}},   // ZEB6 configuration: 0 bypass, 1 auto, 2 manual
    {51, {0, 2, 1}},   // ROD9 configuration: 0 off, 1 normal, 2 test (XVTR OUT at milliwatts)
    {55, {0, 2, 1}},   // LUM4 configuration: 0 off, 1 normal, 2 test
    {58, {0, 10, 2}},  // tune power: 0 the power setting, else watts
    {72, {0, 1, 0}},   // tech mode
    {78, {0, 1, 0}},   // TX ALC
};

// Kept out of kEntries because its value depends on the band and power level in use and is not one
// stored parameter.
constexpr int kTxGainEntry = 79;

// The transmitter's own commands; the menus, displays, switches and status go through the panel.
const char* const kPrefixes[] = {"RX", "TQ", "FA", "PC", "RT", "XT", "J5"};

}  // namespace

// Guarded by the panel's mutex, so that transmitter and menu values are read and changed under one
// lock.
struct SimTransmit::State {
    Settings s;  // its menu, menu values, antenna and second display live on the front panel
    bool tuner = true, amplifier = false, transverter = false;
    int swr = 12;
    bool swrUnreadable = false;
    // The number of power readings after keying that still come from the ramp below full power.
    int settle = 3;
    double powerFactor = 1.0;
    bool wanders = false;
    std::vector<int64_t> outOfBand;
    int ignoreRx = 0;
    int ignoreTune = 0;
    std::map<std::pair<int, int>, int> gainOverride;  // (band, level) -> gain
    int readings = 0;                                 // "DB;" readings since TUNE started
    Clock::time_point keyedSince;
    std::vector<Keying> keyings;
};

// keyed is compared as well, so a snapshot taken during TUNE differs from one taken before it.
bool SimTransmit::Settings::operator==(const Settings& o) const {
    return frequency == o.frequency && power == o.power && antenna == o.antenna && rit == o.rit &&
           xit == o.xit && j5 == o.j5 && autoInfo == o.autoInfo && q7 == o.q7 &&
           textToTerminal == o.textToTerminal && secondDisplay == o.secondDisplay && keyed == o.keyed &&
           menu == o.menu && menuValues == o.menuValues;
}

SimTransmit::SimTransmit(Simulator& sim)
    : sim_(sim), st_(std::make_unique<State>()), panel_(SimFrontPanel::Of(sim)) {
    // Held to the end of the constructor, where SetOptions locks the same mutex again, so the
    // panel's mutex has to be recursive.
    std::lock_guard lock(panel_->Mutex());
    for (const auto& [entry, e] : kEntries) panel_->SetParameter(entry, e.initial);
    for (const char* prefix : kPrefixes)
        sim_.AddHandler(prefix, [this](Simulator& s, const std::string& cmd) { return Handle(s, cmd); });

    // The menu entries of the transmitter and its option modules.
    for (const auto& [number, range] : kEntries) {
        SimFrontPanel::Entry e;
        e.minimum = range.minimum;
        e.maximum = range.maximum;
        // A plain copy, because a C++17 lambda cannot capture a structured binding such as number.
        const int entry = number;
        e.display = [entry](int v) -> std::string {
            switch (entry) {
                case 51:
                    return v == 0 ? "@@@@@OFF" : v == 1 ? "@@@@@NQR" : "@@@@TEST";
                case 55:
                    return v == 0 ? "PA@@@OFF" : v == 1 ? "PA@@@NQR" : "PA@@TEST";
                case 72:
                case 78:
                    return v ? "@@@@@ON@" : "@@@@@OFF";
                case 23:
                    return v == 0 ? "@@@@@BYP" : v == 1 ? "@@@@AUTO" : "@@@@@MAN";
                default:
                    return PadLeft8(std::to_string(v), '@');
            }
        };
        panel_->AddEntry(this, entry, std::move(e));
    }
    // The transmit gain of the band and power level in use.
    SimFrontPanel::Entry gain;
    gain.minimum = 0;
    gain.maximum = 99;
    gain.get = [this] { return Gain(); };
    // The value belongs to the band and level in use at this moment. At 14.2 MHz and level 0 the
    // key is {5, 0}, and the gains of other bands and levels stay as they were.
    gain.set = [this](int v) { st_->gainOverride[{BandOf(st_->s.frequency), Level()}] = v; };
    gain.step = [this](int by) {
        st_->gainOverride[{BandOf(st_->s.frequency), Level()}] = std::clamp(Gain() + by, 0, 99);
    };
    gain.display = [](int v) { return "@@@@@@" + Number("%02lld", v); };
    panel_->AddEntry(this, kTxGainEntry, std::move(gain));

    // Outside the menu the main display shows the SWR during TUNE, the frequency otherwise.
    panel_->AddMainDisplay(this, [this]() -> std::optional<std::string> {
        const State& st = *st_;
        // The last digit is dropped to fit the display: 14074000 becomes "1407400", then
        // "@1407400".
        if (!st.s.keyed) return PadLeft8(Number("%lld", st.s.frequency / 10), '@');
        if (st.swrUnreadable) return std::string("@@@@@@@@");
        // swr is in tenths: 12 gives "1", then '2' with bit 7 set, then "@>", filled up to eight
        // characters from the left.
        const std::string digits = std::to_string(st.swr);
        std::string reading = digits.substr(0, digits.size() - 1);
        reading += char(0x80 | digits.back());  // the last digit carries the decimal point
        return PadLeft8(reading + "@>", '@');
    });
    panel_->AddSecondDisplay(this, [this]() -> std::optional<std::string> { return PowerReading(); });
    // One switch both starts and stops TUNE. An ignored press uses up one of ignoreTune and leaves
    // the keying as it is.
    panel_->AddSwitch(this, "H16", [this](Simulator&) {
        if (st_->ignoreTune > 0)
            --st_->ignoreTune;
        else if (st_->s.keyed)
            Unkey();
        else
            Key();
        return false;
    });
    SetOptions(true, false, false);
}

SimTransmit::~SimTransmit() {
    // The handlers point at this object: the radio forgets its commands with it.
    panel_->Remove(this);
    for (const char* prefix : kPrefixes)
        sim_.AddHandler(prefix, [](Simulator&, const std::string&) { return std::string("?;"); });
}

void SimTransmit::SetOptions(bool tuner, bool amplifier, bool transverter) {
    {
        std::lock_guard lock(panel_->Mutex());
        st_->tuner = tuner;
        st_->amplifier = amplifier;
        st_->transverter = transverter;
    }
    sim_.SetOptionModulesReply({});
    std::string reply = sim_.OptionModulesReply();  // "OM " + option letters + model + ";"
    // Positions 3 to 5 are overwritten, so a tuner alone reads "A--" and the model after them is
    // kept. A shorter reply has no such positions and passes unchanged.
    if (reply.size() > 6) {
        reply[3] = tuner ? 'A' : '-';
        reply[4] = amplifier ? 'P' : '-';
        reply[5] = transverter ? 'X' : '-';
    }
    sim_.SetOptionModulesReply(reply);
}

SimTransmit::Settings SimTransmit::Snapshot() const {
    Settings s;
    {
        std::lock_guard lock(panel_->Mutex());
        s = st_->s;
        // The panel owns these four values, so the copies in st_->s may be out of date and are
        // replaced.
        s.menu = panel_->Menu();
        s.menuValues = panel_->Parameters();
        s.antenna = panel_->Antenna();
        s.secondDisplay = panel_->SecondDisplayMode();
    }
    // Read after the panel's lock is released, so a command handled in between can show in this
    // half only.
    s.autoInfo = sim_.AutoInfo();
    s.q7 = sim_.Q7Mode();
    s.textToTerminal = sim_.TextToTerminal();
    return s;
}

void SimTransmit::SetSettings(const Settings& s) {
    {
        std::lock_guard lock(panel_->Mutex());
        st_->s = s;
        // Restoring a snapshot taken during TUNE must not key the transmitter. Unkey is not
        // called, so a transmission under way leaves no Keying record.
        st_->s.keyed = false;
        panel_->SetMenu(s.menu);
        // Entries absent from the map keep their present values.
        for (const auto& [entry, value] : s.menuValues) panel_->SetParameter(entry, value);
        panel_->SetAntenna(s.antenna);
        panel_->SetSecondDisplayMode(s.secondDisplay);
    }
    sim_.SetAutoInfo(s.autoInfo);
    sim_.SetQ7Mode(s.q7);
    sim_.SetTextToTerminal(s.textToTerminal);
}

int SimTransmit::MenuValue(int entry) const { return panel_->Parameter(entry); }

void SimTransmit::SetMenuValue(int entry, int value) { panel_->SetParameter(entry, value); }

int SimTransmit::TxGain(int64_t frequency, int level) {
    // Gives 10 to 99, so always two digits. Band 5 at level 0 is 17 + 35 = 52, plus 10 is 62; at
    // level 2 it is 98, which wraps to 8 and gives 18. Seven times the band index stays below 90,
    // so at one level no two bands share a gain.
    return (17 + 7 * BandOf(frequency) + 23 * level) % 90 + 10;
}

std::string SimTransmit::TxGainText(int64_t frequency, int level) {
    return Number("%02lld", TxGain(frequency, level));
}

bool SimTransmit::Keyed() const {
    std::lock_guard lock(panel_->Mutex());
    return st_->s.keyed;
}

std::vector<SimTransmit::Keying> SimTransmit::Keyings() const {
    std::lock_guard lock(panel_->Mutex());
    std::vector<Keying> all = st_->keyings;
    // A transmission still running is added with its time so far, so one that does not end shows
    // up here and in LongestKeyedMs.
    if (st_->s.keyed) {
        Keying k;
        k.frequency = st_->s.frequency;
        k.power = st_->s.power;
        k.ms = std::chrono::duration<double, std::milli>(Clock::now() - st_->keyedSince).count();
        all.push_back(k);
    }
    return all;
}

double SimTransmit::LongestKeyedMs() const {
    double longest = 0;
    for (const Keying& k : Keyings()) longest = std::max(longest, k.ms);
    return longest;
}

void SimTransmit::SetTxTest(bool on) { panel_->SetTxTest(on); }
void SimTransmit::SetSwr(int tenths) {
    std::lock_guard lock(panel_->Mutex());
    st_->swr = tenths;
}
void SimTransmit::SetSwrUnreadable(bool on) {
    std::lock_guard lock(panel_->Mutex());
    st_->swrUnreadable = on;
}
void SimTransmit::SetSettleReadings(int n) {
    std::lock_guard lock(panel_->Mutex());
    st_->settle = n;
}
void SimTransmit::SetPowerFactor(double factor) {
    std::lock_guard lock(panel_->Mutex());
    st_->powerFactor = factor;
}
void SimTransmit::SetPowerWanders(bool on) {
    std::lock_guard lock(panel_->Mutex());
    st_->wanders = on;
}
// Adds to the list, and PowerReading compares the exact frequency, so a neighbour 1 Hz away is not
// affected.
void SimTransmit::SetOutOfBand(int64_t frequency) {
    std::lock_guard lock(panel_->Mutex());
    st_->outOfBand.push_back(frequency);
}
// Sets the count anew instead of adding to what is left of an earlier one.
void SimTransmit::IgnoreTune(int times) {
    std::lock_guard lock(panel_->Mutex());
    st_->ignoreTune = times;
}
void SimTransmit::IgnoreRx(int times) {
    std::lock_guard lock(panel_->Mutex());
    st_->ignoreRx = times;
}
void SimTransmit::SetMenuStepIgnored(int entry, bool on) { panel_->SetStepIgnored(entry, on); }

// ---- with the panel's lock held ----

void SimTransmit::Key() {
    st_->s.keyed = true;
    // The ramp in PowerReading starts over with each TUNE.
    st_->readings = 0;
    st_->keyedSince = Clock::now();
}

void SimTransmit::Unkey() {
    // "RX" also arrives while nothing is keyed; without this test it would add a record timed from
    // an old keyedSince.
    if (!st_->s.keyed) return;
    st_->s.keyed = false;
    Keying k;
    // These are the values at the end of the transmission, so an "FA" or "PC" received while keyed
    // shows here. The power is the setting, even when menu entry 58 replaces it in Watts.
    k.frequency = st_->s.frequency;
    k.power = st_->s.power;
    k.ms = std::chrono::duration<double, std::milli>(Clock::now() - st_->keyedSince).count();
    st_->keyings.push_back(k);
}

// The power level the radio transmits at: XVTR OUT in the transverter's test mode, the amplifier
// above 12 W, the radio's own 5-watt stage otherwise.
int SimTransmit::Level() const {
    // The test mode wins over the amplifier at every power. Otherwise, with the amplifier switched
    // in, 12 W is still level 0 and 13 W is level 1.
    const bool xvtrTest = st_->transverter && panel_->Parameter(51) == 2;
    return xvtrTest ? 2 : (Amplified() && Watts() > 12) ? 1 : 0;
}

// The amplifier is fitted and switched in.
bool SimTransmit::Amplified() const { return st_->amplifier && panel_->Parameter(55) == 1; }

// The power asked for: the TUNE power menu's when it is set, the power setting's otherwise.
int SimTransmit::Watts() const {
    // The entry starts at 2, so TUNE asks for 2 W whatever "PC" says until the entry is set to 0.
    const int tunePower = panel_->Parameter(58);
    return tunePower != 0 ? tunePower : st_->s.power;
}

int SimTransmit::Gain() const {
    // A gain set through the menu hides the computed one for that band and level only.
    auto it = st_->gainOverride.find({BandOf(st_->s.frequency), Level()});
    return it != st_->gainOverride.end() ? it->second : TxGain(st_->s.frequency, Level());
}

// The second display: the frequency, or the output power during TUNE.
std::string SimTransmit::PowerReading() {
    State& st = *st_;
    const Settings& s = st.s;
    if (!s.keyed) return PadLeft8(Format("%.3f", double(s.frequency) / 1e6), ' ');
    // Checked before the counter moves, so these answers do not use up the ramp.
    for (int64_t f : st.outOfBand)
        if (f == s.frequency) return Pad8("  END", ' ');
    const int mcu = sim_.Revision('M');
    static const double kRamp[] = {0.70, 0.90, 0.98, 0.99};
    const int k = st.readings++;
    // With settle at 3 the readings run 0.70, 0.90, 0.98 and then full power; a settle above 4
    // repeats 0.99 until it is reached. The ramp moves with each reading and not with time, so
    // faster polling settles sooner.
    double fraction = k < st.settle ? kRamp[std::min(k, 3)] : 1.0;
    fraction *= st.powerFactor;
    std::string text;
    if (Level() == 2) {
        // The setting counts in tenths before revision 443 and in hundredths from it: 50 reads
        // 5.00 or 0.50 at full power.
        double mw = s.power / (mcu < 443 ? 10.0 : 100.0) * fraction;
        // Odd readings are raised by one step of the last digit shown, so they keep alternating
        // after the ramp. The watt branches do the same with 0.1 and 1.
        if (st.wanders && k % 2) mw += 0.01;
        text = Format(" %4.2f MW", mw);
    } else {
        // Caps the power at what the stage in use delivers: a setting of 110 gives 100 W with the
        // amplifier and 12 W without it.
        double w = std::min(Watts(), Amplified() ? 100 : 12) * fraction;
        // The form follows the ramped value, so it can change during one TUNE: 12 W first reads "
        // 8.4 W" at 0.70, then "  11 W" at 0.90.
        if (w < 10) {
            if (st.wanders && k % 2) w += 0.1;
            text = Format("%5.1f W", w);
        } else {
            long long whole = std::llround(w);
            if (st.wanders && k % 2) ++whole;
            text = Number("%4lld W", whole);
        }
    }
    return Pad8(text, ' ');
}

std::string SimTransmit::Handle(Simulator&, const std::string& cmd) {
    const std::string body = Simulator::Body(cmd);
    std::lock_guard lock(panel_->Mutex());
    State& st = *st_;
    Settings& s = st.s;

    if (body == "RX") {
        // The count goes down only while keyed, so an "RX" sent as a precaution beforehand does
        // not use up the fault.
        if (s.keyed && st.ignoreRx > 0)
            --st.ignoreRx;
        else
            Unkey();
        return {};
    }
    if (body == "TQ") return s.keyed ? "TQ1;" : "TQ0;";
    // The bare query has to be matched before the prefix test below, which would refuse it for its
    // missing digits.
    if (body == "FA") return "FA" + Number("%011lld", s.frequency) + ";";
    if (body.rfind("FA", 0) == 0) {
        if (!Simulator::DigitsAt(body, 2, 11)) return "?;";
        s.frequency = std::atoll(body.c_str() + 2);
        return {};
    }
    if (body == "PC") return "PC" + Number("%03lld", s.power) + ";";
    if (body.rfind("PC", 0) == 0) {
        if (!Simulator::DigitsAt(body, 2, 3)) return "?;";
        const int v = std::atoi(body.c_str() + 2);
        // Tested before the value is stored, so a refused "PC" leaves the old power in place.
        if (v > 110) return "?;";
        s.power = v;
        return {};
    }
    // The pointers lead into the live settings, so one loop serves query and set for all three:
    // "RT" answers "RT0;" or "RT1;", "RT1" stores 1, and "RT2" falls through to "?;".
    for (auto [letters, field] :
         {std::pair<const char*, int*>{"RT", &s.rit}, {"XT", &s.xit}, {"J5", &s.j5}}) {
        if (body == letters) return std::string(letters) + std::to_string(*field) + ";";
        if (body.size() == 3 && body.rfind(letters, 0) == 0 && (body[2] == '0' || body[2] == '1')) {
            *field = body[2] - '0';
            return {};
        }
    }
    return "?;";
}

}  // namespace q7sim
