/*
 * Simulates what an RF gain calibration reads and changes: receiver settings, panel switches and
 * each receiver's DSP table. The constructor registers handlers for serial commands, switch taps
 * and DSP frames, and they all work on one shared State under the front panel's mutex. Settings
 * and the generator level decide what a receiver hears, which decides which measurement steps
 * count. A computation step prepares a table that becomes readable only once its time has passed.
 * Query replies pass through one filter that can cut or repeat them, and the public methods let a
 * test set up and inspect the same State.
 */
#include "SimCalibration.h"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "SimFrontPanel.h"
#include "platform/Time.h"

namespace q7sim {

namespace {

constexpr int kComputeMs = 6000;  // the DSP's computation time, before the test time scale
constexpr int kNoise = -127;      // what a receiver that does not hear the generator reads

}  // namespace

// Everything the callbacks share. The command and DSP handlers hold it by shared pointer, so it
// can outlive the SimCalibration object; the front panel holds only a plain pointer, as State owns
// a share of the panel and a shared one back would be a cycle.
struct SimCalibration::State {
    struct Dsp {
        Table loaded{};
        Table table{};
        Table pending{};
        int64_t readyAtUs = -1;  // pending becomes the table then; -1: nothing pending
        unsigned measurements = 0;
        // Stored by step 0 and used by step 4, so the computed table depends on the generator
        // level at the time of the reference step, not at the time of the computation.
        int referenceLevel = kNoise;
        bool computedRight = false;
    };

    explicit State(std::shared_ptr<SimFrontPanel> p) : panel(std::move(p)), m(panel->Mutex()) {}
    // The panel's callbacks hold this object's plain address, so they must be taken off before the
    // memory goes.
    ~State() { panel->Remove(this); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Must stay declared before m: members are initialised in declaration order, and m is bound to
    // this panel's mutex.
    std::shared_ptr<SimFrontPanel> panel;  // the antenna, TX TEST, the VFO B display and the switches
    std::recursive_mutex& m;               // the panel's
    // The antenna, TX TEST and VFO B display fields in here may be stale; Hears asks the panel,
    // and Settings() overwrites them in its copy.
    CalibrationSettings settings;          // but for what the panel keeps
    int generator = -73;
    int lastNotch = 1;  // the notch's kind (manual or auto), kept while it is off
    std::array<Dsp, 2> dsp;
    std::map<uint8_t, int> doubleDsp;  // answers still to double, -1: every one
    struct Repeat {
        int delayMs;
        int times;
    };
    // Keyed by upper-case command prefix. A rule with times 0 is spent and stays in the map
    // without effect; a negative count never runs out.
    std::map<std::string, Repeat> repeats;
    struct Cut {
        size_t keep;
        int times;
        std::function<void()> onCut;
    };
    std::map<std::string, Cut> cuts;

    // ---- with m held ----

    const Table& Current(int rx) {
        // No timer finishes a computation: the pending table moves in on the first call after its
        // ready time. Reads of the table therefore go through here, never straight to d.table, or
        // a finished result would be missed.
        Dsp& d = dsp[size_t(rx)];
        if (d.readyAtUs >= 0 && platform::UnheldMicroseconds() >= d.readyAtUs) {
            d.table = d.pending;
            d.readyAtUs = -1;
        }
        return d.table;
    }

    ReceiverSettings& Rx(int rx) { return rx ? settings.sub : settings.main; }

    // The generator on ANT1 reaches the main receiver on antenna 1 without the RX antenna, and
    // the sub receiver when it is on and listens on the main antenna.
    bool Hears(int rx) const {
        const CalibrationSettings& s = settings;
        const bool ant1 = panel->Antenna() == 1 && !s.rxAntenna;
        return rx == 0 ? ant1 : ant1 && s.subOn && s.subAntennaMain;
    }

    int Level(int rx) const {
        // The preamplifier and attenuator do not change the noise reading; they act only on a
        // signal that is heard.
        if (!Hears(rx)) return kNoise;
        const ReceiverSettings& r = rx ? settings.sub : settings.main;
        // With the generator at -73, the preamplifier alone gives -61, the attenuator alone -85,
        // and both together -73 again.
        int level = generator + (r.preamp ? 12 : 0) - (r.attenuator ? 12 : 0);
        // The level is sent as one signed byte, so it is held within -128 to 127 before the DSP
        // handler narrows it.
        if (level < -128) level = -128;
        if (level > 127) level = 127;
        return level;
    }

    // The state every measurement of the receiver needs besides its preamplifier and attenuator.
    bool MeasuringState(int rx) const {
        const CalibrationSettings& s = settings;
        const ReceiverSettings& r = rx ? s.sub : s.main;
        // These are exact values, set by MD3, SQ000, FW0010 and RG250; a neighbouring value fails
        // the state.
        if (r.mode != 3 || r.squelch != 0 || r.filterWidth != 10 || r.rfGain != 250) return false;
        if (s.bSet || s.atu || !Hears(rx)) return false;
        // The main receiver needs the sub receiver off, while the sub receiver can only hear when
        // it is on. The two can therefore never be in their measuring states at the same time.
        if (rx == 0) return !s.subOn && !s.mainNr && s.notch == 0 && !s.cwTune;
        return !s.subNr;
    }

    bool Doubled(uint8_t command) {
        auto it = doubleDsp.find(command);
        if (it == doubleDsp.end() || it->second == 0) return false;
        // Only positive counts go down. A count of 2 doubles two answers and then rests at 0; -1
        // goes on doubling.
        if (it->second > 0) --it->second;
        return true;
    }

    // What the receivers' switches light in the "IC;" status bytes and the display's icon byte.
    std::array<uint8_t, 5> StatusBits() const {
        const CalibrationSettings& s = settings;
        // Index 0 is byte 3 of the "IC" reply, so B-SET lands in byte 3, the sub receiver bits in
        // byte 4 and its noise reduction in byte 7.
        return {uint8_t(s.bSet ? 0x40 : 0), uint8_t((s.subOn ? 0x01 : 0) | (s.subAntennaMain ? 0x08 : 0)), 0,
                0, uint8_t(s.subNr ? 0x04 : 0)};
    }
    uint8_t DisplayIcons() const {
        const CalibrationSettings& s = settings;
        // The notch value is used directly as the two low bits: auto notch (2) with the ATU in
        // line gives 0x12.
        return uint8_t((s.cwTune ? 0x08 : 0) | (s.mainNr ? 0x04 : 0) | (s.notch & 0x03) |
                       (s.rxAntenna ? 0x20 : 0) | (s.atu ? 0x10 : 0));
    }
};

std::ostream& operator<<(std::ostream& out, const CalibrationSettings& s) {
    auto rx = [&out](const char* name, const ReceiverSettings& r) {
        out << name << " MD" << r.mode << " SQ" << r.squelch << " PA" << r.preamp << " RA" << r.attenuator
            << " FW" << r.filterWidth << " RG" << r.rfGain << "; ";
    };
    rx("main", s.main);
    rx("sub", s.sub);
    out << "SB" << s.subOn << " LN" << s.vfoLink << " AN" << s.antenna << " B-SET " << s.bSet << " TX TEST "
        << s.txTest << " ATU " << s.atu << " RXANT " << s.rxAntenna << " CWT " << s.cwTune << " NOTCH "
        << s.notch << " NR " << s.mainNr << " SUBNR " << s.subNr << " SUBANT " << s.subAntennaMain << " DB"
        << s.vfoBDisplay;
    return out;
}

namespace {

// An "IF" report of the radio's auto-info: frequency, mode and flags, 38 characters.
std::string InfoReport(const CalibrationSettings& s) {
    // Only the main receiver's mode is live here. The frequency and flags are constant text, so a
    // change to any other setting sends the same report again.
    return "IF00014040000     +000000 00" + Simulator::Padded(s.main.mode, 1) + "0000001 0;";
}

}  // namespace

SimCalibration::SimCalibration(Simulator& sim) : state_(std::make_shared<State>(SimFrontPanel::Of(sim))) {
    std::shared_ptr<State> st = state_;
    SimFrontPanel& panel = *st->panel;

    // After a change the radio reports itself while auto-info is on.
    auto changed = [](Simulator& s, State& state) {
        // Reads the main mode from the state, so it must run after the new value is stored.
        if (s.AutoInfo() > 0) s.Send(InfoReport(state.settings));
    };
    // The reply to a query, and its repetition when a fault asks for one.
    // (A plain pointer: the front panel keeps this too, and the state outlives what it keeps.)
    State* const raw = st.get();
    // Cutting comes before repeating, so a repeated reply is a copy of the cut text. In each map
    // the first rule, in alphabetical order, that matches and still has a count is the one
    // applied.
    auto reply = [raw](Simulator& s, const std::string& letters, std::string text) {
        for (auto& [prefix, cut] : raw->cuts) {
            // Matches by prefix: a rule for "MD" also catches "MD$", while a rule for "MD$" leaves
            // the main receiver's reply alone.
            if (cut.times == 0 || letters.rfind(prefix, 0) != 0) continue;
            if (cut.times > 0) --cut.times;
            // The added ";" counts towards the length. "MD3;" with keep 2 becomes "MD;", but with
            // keep 3 it stays whole, as the cut would give the same text.
            if (cut.keep + 1 < text.size()) text = text.substr(0, cut.keep) + ";";
            // The setting and flag handlers call this with the mutex held. The mutex is recursive,
            // so a callback on this thread can still read the state through the public methods.
            if (cut.onCut) cut.onCut();
            break;
        }
        for (auto& [prefix, rep] : raw->repeats) {
            if (rep.times == 0 || letters.rfind(prefix, 0) != 0) continue;
            if (rep.times > 0) --rep.times;
            // Without a delay both copies leave as one string, "MD3;MD3;"; with one, the copy is
            // sent on its own later and the first goes out as usual.
            if (rep.delayMs <= 0) {
                text += text;
            } else {
                const std::string again = text;
                s.Schedule(rep.delayMs, [again](Simulator& sim) { sim.Send(again); });
            }
            break;
        }
        return text;
    };

    // A receiver setting of `width` digits; `perReceiver` settings have the "$" form.
    using Field = std::function<int&(State&, int rx)>;
    // Makes the handler for one numeric setting. Nothing after the letters is a query; otherwise
    // the digits must pass the width and range checks before anything is stored, so a refused
    // command changes nothing.
    auto setting = [st, changed, reply](const std::string& letters, int width, int low, int high,
                                        bool perReceiver, Field field) {
        return [=](Simulator& s, const std::string& cmd) -> std::string {
            const std::string body = Simulator::Body(cmd);
            std::string rest = body.substr(letters.size());
            int rx = 0;
            if (!rest.empty() && rest[0] == '$') {
                if (!perReceiver || !s.SubReceiverFitted()) return "?;";
                rx = 1;
                rest.erase(0, 1);
            }
            std::lock_guard lock(st->m);
            // The "$" is part of the name, so the reply carries it and fault rules can single out
            // the sub receiver.
            const std::string name = letters + (rx ? "$" : "");
            if (rest.empty()) return reply(s, name, name + Simulator::Padded(field(*st, rx), width) + ";");
            // Checked before std::stoi, which throws when it finds no digits to convert.
            if (!Simulator::DigitsAt(rest, 0, size_t(width))) return "?;";
            const int value = std::stoi(rest);
            if (value < low || value > high) return "?;";
            // The report follows even when the new value equals the old one. The empty return
            // means that the set itself gets no reply.
            field(*st, rx) = value;
            changed(s, *st);
            return {};
        };
    };
    sim.AddHandler("MD",
                   setting("MD", 1, 1, 9, true, [](State& s, int rx) -> int& { return s.Rx(rx).mode; }));
    sim.AddHandler("SQ",
                   setting("SQ", 3, 0, 29, true, [](State& s, int rx) -> int& { return s.Rx(rx).squelch; }));
    sim.AddHandler("PA",
                   setting("PA", 1, 0, 1, true, [](State& s, int rx) -> int& { return s.Rx(rx).preamp; }));
    sim.AddHandler(
        "RA", setting("RA", 2, 0, 1, true, [](State& s, int rx) -> int& { return s.Rx(rx).attenuator; }));
    sim.AddHandler(
        "FW", setting("FW", 4, 5, 4000, true, [](State& s, int rx) -> int& { return s.Rx(rx).filterWidth; }));
    sim.AddHandler("RG",
                   setting("RG", 3, 0, 250, true, [](State& s, int rx) -> int& { return s.Rx(rx).rfGain; }));
    // Two on/off settings kept as flags. The sub receiver's is a command of the sub receiver
    // option: a radio without it knows neither its query nor its settings.
    auto flag = [st, changed, reply](const std::string& letters, bool CalibrationSettings::*member,
                                     bool needsSub) {
        return [=](Simulator& s, const std::string& cmd) -> std::string {
            const std::string body = Simulator::Body(cmd);
            const std::string rest = body.substr(letters.size());
            if (needsSub && !s.SubReceiverFitted()) return "?;";
            std::lock_guard lock(st->m);
            if (rest.empty()) return reply(s, letters, letters + (st->settings.*member ? "1;" : "0;"));
            // Only the single characters are taken, so "SB01" is refused although "RA01" is a good
            // attenuator setting.
            if (rest != "0" && rest != "1") return "?;";
            st->settings.*member = rest == "1";
            changed(s, *st);
            return {};
        };
    };
    sim.AddHandler("SB", flag("SB", &CalibrationSettings::subOn, true));
    sim.AddHandler("LN", flag("LN", &CalibrationSettings::vfoLink, false));

    // The front panel: the switches, the status bits and icons, a report after each change, and the
    // faults of the replies. They use the state through a plain pointer: the state takes them off
    // the panel when it goes.
    auto flip = [&panel, raw](const char* name, std::function<bool(Simulator&, State&)> tap) {
        panel.AddSwitch(raw, name, [raw, tap](Simulator& s) { return tap(s, *raw); });
    };
    // The comma makes the result true whichever way the flag went. Returning the flag itself would
    // make switching off look like a tap without effect.
    flip("H11", [](Simulator&, State& x) { return x.settings.bSet = !x.settings.bSet, true; });
    flip("H19", [](Simulator&, State& x) { return x.settings.atu = !x.settings.atu, true; });
    flip("T25", [](Simulator&, State& x) { return x.settings.rxAntenna = !x.settings.rxAntenna, true; });
    flip("T26", [](Simulator&, State& x) {
        if (!x.settings.bSet || !x.settings.subOn) return false;
        x.settings.subAntennaMain = !x.settings.subAntennaMain;
        return true;
    });
    flip("T32", [](Simulator&, State& x) {
        // Auto notch (2) goes to 0 with lastNotch 2, and the next tap brings back 2. A notch never
        // on before starts as manual, lastNotch's first value.
        if (x.settings.notch) {
            x.lastNotch = x.settings.notch;
            x.settings.notch = 0;
        } else {
            x.settings.notch = x.lastNotch;
        }
        return true;
    });
    flip("T34", [](Simulator&, State& x) {
        if (x.settings.bSet)
            x.settings.subNr = !x.settings.subNr;
        else
            x.settings.mainNr = !x.settings.mainNr;
        return true;
    });
    flip("T40", [](Simulator&, State& x) { return x.settings.cwTune = !x.settings.cwTune, true; });
    flip("T48", [](Simulator& s, State& x) {
        if (!s.SubReceiverFitted()) return false;
        x.settings.subOn = !x.settings.subOn;
        return true;
    });
    panel.AddStatusBits(raw, [raw] { return raw->StatusBits(); });
    panel.AddDisplayIcons(raw, [raw] { return raw->DisplayIcons(); });
    panel.AddChangeListener(raw, [raw, changed](Simulator& s) { changed(s, *raw); });
    // The same filter serves the panel's own replies, so cut and repeat rules reach "IC" and "DS"
    // as well.
    panel.AddReplyFilter(raw, reply);

    // ---- the DSP ----
    auto answer = [st](Simulator& s, uint8_t command, uint8_t value) {
        // Sends the extra copy itself and returns the value for the regular answer, so the program
        // sees two equal ones.
        if (st->Doubled(command)) s.Send("(" + Simulator::Hex2(value) + ")");
        return value;
    };
    sim.SetDspHandler(0xBD,
                      [st, answer](Simulator& s, int rx, uint8_t command, size_t index, uint8_t) -> uint8_t {
                          std::lock_guard lock(st->m);
                          // Only the first data byte carries the level, in two's complement: -73
                          // goes out as 0xB7. Later bytes are 0.
                          const uint8_t level = index == 0 ? static_cast<uint8_t>(int8_t(st->Level(rx))) : 0;
                          return answer(s, command, level);
                      });
    sim.SetDspHandler(0xBB,
                      [st, answer](Simulator& s, int rx, uint8_t command, size_t index, uint8_t) -> uint8_t {
                          std::lock_guard lock(st->m);
                          // Current is asked again for each byte, so a computation that finishes
                          // during a read-back shows from the next byte on.
                          const Table& table = st->Current(rx);
                          return answer(s, command, index < table.size() ? table[index] : 0);
                      });
    sim.SetDspFrameHandler(0xBC, [st](Simulator&, int rx, const std::vector<uint8_t>& bytes) {
        // The command byte and 128 table bytes; a frame of another length is ignored and leaves
        // the old table in place.
        if (bytes.size() != 129) return;
        std::lock_guard lock(st->m);
        State::Dsp& d = st->dsp[size_t(rx)];
        std::copy(bytes.begin() + 1, bytes.end(), d.loaded.begin());
        // The loaded copy is kept apart because step 4 starts from it even after later
        // computations replaced the table.
        d.table = d.loaded;
        // Drops a computation still under way, which would otherwise overwrite the freshly loaded
        // table.
        d.readyAtUs = -1;
        d.measurements = 0;
        d.computedRight = false;
    });
    sim.SetDspFrameHandler(0xB8, [st](Simulator&, int rx, const std::vector<uint8_t>& bytes) {
        if (bytes.size() != 2) return;
        std::lock_guard lock(st->m);
        State::Dsp& d = st->dsp[size_t(rx)];
        const ReceiverSettings& r = st->Rx(rx);
        const int step = bytes[1];
        if (step <= 3) {
            // Steps 0 to 3 stand for neither, preamplifier, attenuator and both. The step's bit is
            // set only when the receiver hears the generator with just those switches on, so all
            // four done rightly give 0x0F.
            const bool preamp = step == 1 || step == 3;
            const bool attenuator = step == 2 || step == 3;
            if (st->Hears(rx) && bool(r.preamp) == preamp && bool(r.attenuator) == attenuator)
                d.measurements |= 1u << step;
            if (step == 0) d.referenceLevel = st->generator;
            return;
        }
        // Taken before pending is overwritten, so a table that is ready but not yet read is not
        // lost. A computation still running is replaced, and base is then the table from before
        // it.
        const Table base = st->Current(rx);
        const bool quiet = !r.preamp && !r.attenuator;
        // Reference -73 gives 127, and 127 % 61 is 5, so entry 0 rises by 5 and entry 1 by 12.
        // Sums wrap at 256. A wrong reference level therefore gives a visibly different table.
        if (step == 4) {
            // The simulator's own rule: the loaded table shifted by the reference level.
            for (size_t i = 0; i < d.pending.size(); ++i)
                d.pending[i] = uint8_t(d.loaded[i] + (i * 7 + unsigned(d.referenceLevel + 200)) % 61);
            // Needs all four measurement bits, both switches off again and the generator within 3
            // dB of -73. A failed check still yields a table; only the flag tells.
            d.computedRight = (d.measurements & 0x0F) == 0x0F && quiet && st->MeasuringState(rx) &&
                              st->generator >= -76 && st->generator <= -70;
            if (d.computedRight) d.measurements |= 0x10;
        } else if (step == 5) {
            // Adds 1, 2, 3, 4, 5 and round again to the table in force, so starting this before
            // step 4's result is ready builds on the older table.
            for (size_t i = 0; i < d.pending.size(); ++i) d.pending[i] = uint8_t(base[i] + 1 + i % 5);
            const bool right =
                quiet && st->MeasuringState(rx) && st->generator >= -36 && st->generator <= -30;
            d.computedRight = right;
            if (right) d.measurements |= 0x20;
        } else {
            return;
        }
        // The flags above are already set at this point, while the table itself stays the old one
        // until this time.
        d.readyAtUs = platform::UnheldMicroseconds() + int64_t(platform::ScaledMs(kComputeMs)) * 1000;
    });
}

CalibrationSettings SimCalibration::Settings() const {
    std::lock_guard lock(state_->m);
    // Works on a copy, so filling in the panel's three values leaves the stored settings alone.
    CalibrationSettings s = state_->settings;
    s.antenna = state_->panel->Antenna();
    s.txTest = state_->panel->TxTest();
    s.vfoBDisplay = state_->panel->SecondDisplayMode();
    return s;
}

void SimCalibration::SetSettings(const CalibrationSettings& settings) {
    std::lock_guard lock(state_->m);
    // Replaces everything without range checks. lastNotch is not touched, so with the notch set to
    // 0 here, the next notch tap brings back the kind remembered earlier.
    state_->settings = settings;
    state_->panel->SetAntenna(settings.antenna);
    state_->panel->SetTxTest(settings.txTest);
    state_->panel->SetSecondDisplayMode(settings.vfoBDisplay);
}

void SimCalibration::SetGeneratorLevel(int dBm) {
    std::lock_guard lock(state_->m);
    state_->generator = dBm;
}

SimCalibration::Table SimCalibration::DspTable(int receiver) const {
    std::lock_guard lock(state_->m);
    // Although the method is const, this can move a finished table in, as the constness does not
    // reach through the pointer.
    return state_->Current(receiver ? 1 : 0);
}

unsigned SimCalibration::Measurements(int receiver) const {
    std::lock_guard lock(state_->m);
    return state_->dsp[receiver ? 1 : 0].measurements;
}

bool SimCalibration::ComputedRight(int receiver) const {
    std::lock_guard lock(state_->m);
    return state_->dsp[receiver ? 1 : 0].computedRight;
}

void SimCalibration::DoubleDspAnswers(uint8_t command, int times) {
    std::lock_guard lock(state_->m);
    // Replaces an earlier count for the command; 0 turns the doubling off.
    state_->doubleDsp[command] = times;
}

void SimCalibration::CutReplies(const std::string& letters, size_t keep, int times,
                                std::function<void()> onCut) {
    std::lock_guard lock(state_->m);
    // Upper case, to match the letters the handlers pass to the filter. A second call for the same
    // letters replaces the rule.
    state_->cuts[Simulator::Upper(letters)] = {keep, times, std::move(onCut)};
}

void SimCalibration::RepeatReplies(const std::string& letters, int delayMs, int times) {
    std::lock_guard lock(state_->m);
    state_->repeats[Simulator::Upper(letters)] = {delayMs, times};
}

std::string SimCalibration::IconReply() const { return state_->panel->IconReply(); }

std::string SimCalibration::DisplayReply() const { return state_->panel->DisplayReply(); }

}  // namespace q7sim
