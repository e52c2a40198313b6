#include "SimCalibration.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "platform/Time.h"

namespace q7sim {

namespace {

constexpr int kComputeMs = 6000;  // the DSP's computation time, before the test time scale
constexpr int kNoise = -127;      // what a receiver that does not hear the generator reads

std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

struct SimCalibration::State {
    struct Dsp {
        Table loaded{};
        Table table{};
        Table pending{};
        int64_t readyAtUs = -1;  // pending becomes the table then; -1: nothing pending
        unsigned measurements = 0;
        int referenceLevel = kNoise;
        bool computedRight = false;
    };

    mutable std::mutex m;
    CalibrationSettings settings;
    int generator = -73;
    int lastNotch = 1;  // the notch's kind (manual or auto), kept while it is off
    std::array<Dsp, 2> dsp;
    std::map<uint8_t, int> doubleDsp;  // answers still to double, -1: every one
    struct Repeat {
        int delayMs;
        int times;
    };
    std::map<std::string, Repeat> repeats;
    struct Cut {
        size_t keep;
        int times;
        std::function<void()> onCut;
    };
    std::map<std::string, Cut> cuts;

    // ---- with m held ----

    const Table& Current(int rx) {
        Dsp& d = dsp[size_t(rx)];
        if (d.readyAtUs >= 0 && platform::Microseconds() >= d.readyAtUs) {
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
        const bool ant1 = s.antenna == 1 && !s.rxAntenna;
        return rx == 0 ? ant1 : ant1 && s.subOn && s.subAntennaMain;
    }

    int Level(int rx) const {
        if (!Hears(rx)) return kNoise;
        const ReceiverSettings& r = rx ? settings.sub : settings.main;
        int level = generator + (r.preamp ? 12 : 0) - (r.attenuator ? 12 : 0);
        if (level < -128) level = -128;
        if (level > 127) level = 127;
        return level;
    }

    // The state every measurement of the receiver needs besides its preamplifier and attenuator.
    bool MeasuringState(int rx) const {
        const CalibrationSettings& s = settings;
        const ReceiverSettings& r = rx ? s.sub : s.main;
        if (r.mode != 3 || r.squelch != 0 || r.filterWidth != 10 || r.rfGain != 250) return false;
        if (s.bSet || s.atu || !Hears(rx)) return false;
        if (rx == 0) return !s.subOn && !s.mainNr && s.notch == 0 && !s.cwTune;
        return !s.subNr;
    }

    bool Doubled(uint8_t command) {
        auto it = doubleDsp.find(command);
        if (it == doubleDsp.end() || it->second == 0) return false;
        if (it->second > 0) --it->second;
        return true;
    }

    std::string IconReply() const {
        const CalibrationSettings& s = settings;
        std::string r = "IC";
        r += char(0x80 | (s.bSet ? 0x40 : 0) | (s.txTest ? 0x20 : 0));
        r += char(0x80 | (s.subOn ? 0x01 : 0) | (s.subAntennaMain ? 0x08 : 0));
        r += char(0x80);
        r += char(0x80);
        r += char(0x80 | (s.subNr ? 0x04 : 0));
        return r + ";";
    }

    std::string DisplayReply() const {
        const CalibrationSettings& s = settings;
        std::string r = "DS";
        r += " 14.0400";  // what VFO A shows
        r += char(0x80);  // no decimal point lit
        r += char(0x80 | (s.cwTune ? 0x08 : 0) | (s.mainNr ? 0x04 : 0) | (s.notch & 0x03) |
                  (s.rxAntenna ? 0x20 : 0) | (s.atu ? 0x10 : 0));
        return r + ";";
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
    return "IF00014040000     +000000 00" + Digits(s.main.mode, 1) + "0000001 0;";
}

}  // namespace

SimCalibration::SimCalibration(Simulator& sim) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> st = state_;

    // After a change the radio reports itself while auto-info is on.
    auto changed = [](Simulator& s, State& state) {
        if (s.AutoInfo() > 0) s.Send(InfoReport(state.settings));
    };
    // The reply to a query, and its repetition when a fault asks for one.
    auto reply = [st](Simulator& s, const std::string& letters, std::string text) {
        for (auto& [prefix, cut] : st->cuts) {
            if (cut.times == 0 || letters.rfind(prefix, 0) != 0) continue;
            if (cut.times > 0) --cut.times;
            if (cut.keep + 1 < text.size()) text = text.substr(0, cut.keep) + ";";
            if (cut.onCut) cut.onCut();
            break;
        }
        for (auto& [prefix, rep] : st->repeats) {
            if (rep.times == 0 || letters.rfind(prefix, 0) != 0) continue;
            if (rep.times > 0) --rep.times;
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
    auto setting = [st, changed, reply](const std::string& letters, int width, int low, int high,
                                        bool perReceiver, Field field) {
        return [=](Simulator& s, const std::string& cmd) -> std::string {
            const std::string body = Simulator::Upper(cmd.substr(0, cmd.size() - 1));
            std::string rest = body.substr(letters.size());
            int rx = 0;
            if (!rest.empty() && rest[0] == '$') {
                if (!perReceiver || !s.SubReceiverFitted()) return "?;";
                rx = 1;
                rest.erase(0, 1);
            }
            std::lock_guard lock(st->m);
            const std::string name = letters + (rx ? "$" : "");
            if (rest.empty()) return reply(s, name, name + Digits(field(*st, rx), width) + ";");
            if (int(rest.size()) != width || !AllDigits(rest)) return "?;";
            const int value = std::stoi(rest);
            if (value < low || value > high) return "?;";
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
    sim.AddHandler("AN",
                   setting("AN", 1, 1, 2, false, [](State& s, int) -> int& { return s.settings.antenna; }));
    sim.AddHandler(
        "DB", setting("DB", 2, 0, 99, false, [](State& s, int) -> int& { return s.settings.vfoBDisplay; }));
    // Two on/off settings kept as flags.
    auto flag = [st, changed, reply](const std::string& letters, bool CalibrationSettings::*member,
                                     bool needsSub) {
        return [=](Simulator& s, const std::string& cmd) -> std::string {
            const std::string body = Simulator::Upper(cmd.substr(0, cmd.size() - 1));
            const std::string rest = body.substr(letters.size());
            std::lock_guard lock(st->m);
            if (rest.empty()) return reply(s, letters, letters + (st->settings.*member ? "1;" : "0;"));
            if (rest != "0" && rest != "1") return "?;";
            if (needsSub && rest == "1" && !s.SubReceiverFitted()) return "?;";
            st->settings.*member = rest == "1";
            changed(s, *st);
            return {};
        };
    };
    sim.AddHandler("SB", flag("SB", &CalibrationSettings::subOn, true));
    sim.AddHandler("LN", flag("LN", &CalibrationSettings::vfoLink, false));

    sim.AddHandler("SW", [st, changed](Simulator& s, const std::string& cmd) -> std::string {
        const std::string body = Simulator::Upper(cmd.substr(0, cmd.size() - 1));
        if (body.size() != 5 || (body[2] != 'T' && body[2] != 'H') || !AllDigits(body.substr(3))) return "?;";
        const std::string tap = body.substr(2);
        std::lock_guard lock(st->m);
        CalibrationSettings& x = st->settings;
        if (tap == "H11") {
            x.bSet = !x.bSet;
        } else if (tap == "H18") {
            x.txTest = !x.txTest;
        } else if (tap == "H19") {
            x.atu = !x.atu;
        } else if (tap == "T25") {
            x.rxAntenna = !x.rxAntenna;
        } else if (tap == "T26") {
            if (!x.bSet || !x.subOn) return {};
            x.subAntennaMain = !x.subAntennaMain;
        } else if (tap == "T32") {
            if (x.notch) {
                st->lastNotch = x.notch;
                x.notch = 0;
            } else {
                x.notch = st->lastNotch;
            }
        } else if (tap == "T34") {
            if (x.bSet)
                x.subNr = !x.subNr;
            else
                x.mainNr = !x.mainNr;
        } else if (tap == "T40") {
            x.cwTune = !x.cwTune;
        } else if (tap == "T48") {
            if (!s.SubReceiverFitted()) return {};
            x.subOn = !x.subOn;
        } else {
            return {};  // a switch of something the calibration does not touch
        }
        changed(s, *st);
        return {};
    });
    sim.AddHandler("IC", [st, reply](Simulator& s, const std::string& cmd) -> std::string {
        if (Simulator::Upper(cmd) != "IC;") return "?;";
        std::lock_guard lock(st->m);
        return reply(s, "IC", st->IconReply());
    });
    sim.AddHandler("DS", [st, reply](Simulator& s, const std::string& cmd) -> std::string {
        if (Simulator::Upper(cmd) != "DS;") return "?;";
        std::lock_guard lock(st->m);
        return reply(s, "DS", st->DisplayReply());
    });

    // ---- the DSP ----
    auto answer = [st](Simulator& s, uint8_t command, uint8_t value) {
        if (st->Doubled(command)) s.Send("(" + Simulator::Hex2(value) + ")");
        return value;
    };
    sim.SetDspHandler(0xBD,
                      [st, answer](Simulator& s, int rx, uint8_t command, size_t index, uint8_t) -> uint8_t {
                          std::lock_guard lock(st->m);
                          const uint8_t level = index == 0 ? static_cast<uint8_t>(int8_t(st->Level(rx))) : 0;
                          return answer(s, command, level);
                      });
    sim.SetDspHandler(0xBB,
                      [st, answer](Simulator& s, int rx, uint8_t command, size_t index, uint8_t) -> uint8_t {
                          std::lock_guard lock(st->m);
                          const Table& table = st->Current(rx);
                          return answer(s, command, index < table.size() ? table[index] : 0);
                      });
    sim.SetDspFrameHandler(0xBC, [st](Simulator&, int rx, const std::vector<uint8_t>& bytes) {
        if (bytes.size() != 129) return;
        std::lock_guard lock(st->m);
        State::Dsp& d = st->dsp[size_t(rx)];
        std::copy(bytes.begin() + 1, bytes.end(), d.loaded.begin());
        d.table = d.loaded;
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
            const bool preamp = step == 1 || step == 3;
            const bool attenuator = step == 2 || step == 3;
            if (st->Hears(rx) && bool(r.preamp) == preamp && bool(r.attenuator) == attenuator)
                d.measurements |= 1u << step;
            if (step == 0) d.referenceLevel = st->generator;
            return;
        }
        const Table base = st->Current(rx);
        const bool quiet = !r.preamp && !r.attenuator;
        if (step == 4) {
            // The simulator's own rule: the loaded table shifted by the reference level.
            for (size_t i = 0; i < d.pending.size(); ++i)
                d.pending[i] = uint8_t(d.loaded[i] + (i * 7 + unsigned(d.referenceLevel + 200)) % 61);
            d.computedRight = (d.measurements & 0x0F) == 0x0F && quiet && st->MeasuringState(rx) &&
                              st->generator >= -76 && st->generator <= -70;
            if (d.computedRight) d.measurements |= 0x10;
        } else if (step == 5) {
            for (size_t i = 0; i < d.pending.size(); ++i) d.pending[i] = uint8_t(base[i] + 1 + i % 5);
            const bool right =
                quiet && st->MeasuringState(rx) && st->generator >= -36 && st->generator <= -30;
            d.computedRight = right;
            if (right) d.measurements |= 0x20;
        } else {
            return;
        }
        d.readyAtUs = platform::Microseconds() + int64_t(platform::ScaledMs(kComputeMs)) * 1000;
    });
}

CalibrationSettings SimCalibration::Settings() const {
    std::lock_guard lock(state_->m);
    return state_->settings;
}

void SimCalibration::SetSettings(const CalibrationSettings& settings) {
    std::lock_guard lock(state_->m);
    state_->settings = settings;
}

void SimCalibration::SetGeneratorLevel(int dBm) {
    std::lock_guard lock(state_->m);
    state_->generator = dBm;
}

SimCalibration::Table SimCalibration::DspTable(int receiver) const {
    std::lock_guard lock(state_->m);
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
    state_->doubleDsp[command] = times;
}

void SimCalibration::CutReplies(const std::string& letters, size_t keep, int times,
                                std::function<void()> onCut) {
    std::lock_guard lock(state_->m);
    state_->cuts[Simulator::Upper(letters)] = {keep, times, std::move(onCut)};
}

void SimCalibration::RepeatReplies(const std::string& letters, int delayMs, int times) {
    std::lock_guard lock(state_->m);
    state_->repeats[Simulator::Upper(letters)] = {delayMs, times};
}

std::string SimCalibration::IconReply() const {
    std::lock_guard lock(state_->m);
    return state_->IconReply();
}

std::string SimCalibration::DisplayReply() const {
    std::lock_guard lock(state_->m);
    return state_->DisplayReply();
}

}  // namespace q7sim
