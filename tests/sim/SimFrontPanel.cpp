// The simulated radio's front panel (see SimFrontPanel.h).
#include "SimFrontPanel.h"

#include <cstdio>
#include <cstdlib>

namespace q7sim {

namespace {

// Keeps the last eight characters of a longer text and fills a shorter one on the left, so the
// result is eight long either way: "12" with '@' becomes "@@@@@@12".
std::string PadLeft8(const std::string& s, char fill) {
    return s.size() >= 8 ? s.substr(s.size() - 8) : std::string(8 - s.size(), fill) + s;
}

// What the displays show when no part shows anything else: VFO A and VFO B on 14.040 MHz.
const char* const kMainFrequency = "@1404000";
// Eight characters as well, but plain text: here the point is a character of its own and blanks
// are spaces.
const char* const kSecondFrequency = "  14.040";

// Each prefix here needs a branch in Handle; one without it would fall through to the closing
// "?;".
const char* const kPrefixes[] = {"DS", "DB", "MN", "MP", "UP", "DN", "SW", "IC", "AN"};

}  // namespace

// The cast back from void is valid only while the name "front panel" is used for nothing but a
// SimFrontPanel.
std::shared_ptr<SimFrontPanel> SimFrontPanel::Of(Simulator& sim) {
    return std::static_pointer_cast<SimFrontPanel>(
        sim.Shared("front panel", [&sim]() -> std::shared_ptr<void> {
            auto panel = std::make_shared<SimFrontPanel>();
            // Each handler holds its own shared_ptr, so the panel lives as long as the simulator
            // keeps the handlers, even when no part refers to it any more.
            for (const char* prefix : kPrefixes)
                sim.AddHandler(
                    prefix, [panel](Simulator& s, const std::string& cmd) { return panel->Handle(s, cmd); });
            return panel;
        }));
}

int SimFrontPanel::Menu() const { return Get(menu_); }
// Sets the field alone: unlike "MNnnn;" it runs no menu listener. The setters for TX TEST, antenna
// and second display likewise run no change listener.
void SimFrontPanel::SetMenu(int entry) { Set(menu_, entry); }
// Reads the stored map only and passes by an entry's get hook; Value is the one that asks the
// hook. Using find keeps a read from adding the entry to what Parameters returns.
int SimFrontPanel::Parameter(int entry) const {
    std::lock_guard lock(m_);
    auto it = parameters_.find(entry);
    return it == parameters_.end() ? 0 : it->second;
}
// Stores without a range check and without calling the entry's set hook.
void SimFrontPanel::SetParameter(int entry, int value) {
    std::lock_guard lock(m_);
    parameters_[entry] = value;
}
std::map<int, int> SimFrontPanel::Parameters() const { return Get(parameters_); }
bool SimFrontPanel::TxTest() const { return Get(txTest_); }
void SimFrontPanel::SetTxTest(bool on) { Set(txTest_, on); }
int SimFrontPanel::Antenna() const { return Get(antenna_); }
void SimFrontPanel::SetAntenna(int antenna) { Set(antenna_, antenna); }
int SimFrontPanel::SecondDisplayMode() const { return Get(secondDisplayMode_); }
void SimFrontPanel::SetSecondDisplayMode(int mode) { Set(secondDisplayMode_, mode); }
void SimFrontPanel::SetStepIgnored(int entry, bool on) {
    std::lock_guard lock(m_);
    stepIgnored_[entry] = on;
}
void SimFrontPanel::SetDisplayNeedsExtendedMode(bool on) { Set(displayNeedsExtendedMode_, on); }

// The owner's part comes into being with the first thing it adds. Adding the same entry again
// under the same owner replaces the earlier one.
void SimFrontPanel::AddEntry(const void* owner, int entry, Entry e) {
    std::lock_guard lock(m_);
    parts_[owner].entries[entry] = std::move(e);
}
void SimFrontPanel::AddMainDisplay(const void* owner, std::function<std::optional<std::string>()> show) {
    Add(owner, &Part::mainDisplay, std::move(show));
}
void SimFrontPanel::AddSecondDisplay(const void* owner, std::function<std::optional<std::string>()> show) {
    Add(owner, &Part::secondDisplay, std::move(show));
}
// Names are stored in capitals because Handle looks a switch up by its capital T or H and two
// digits, such as "T25".
void SimFrontPanel::AddSwitch(const void* owner, const std::string& name,
                              std::function<bool(Simulator&)> tap) {
    std::lock_guard lock(m_);
    parts_[owner].switches[Simulator::Upper(name)] = std::move(tap);
}
void SimFrontPanel::AddStatusBits(const void* owner, std::function<std::array<uint8_t, 5>()> bits) {
    Add(owner, &Part::statusBits, std::move(bits));
}
void SimFrontPanel::AddDisplayIcons(const void* owner, std::function<uint8_t()> icons) {
    Add(owner, &Part::displayIcons, std::move(icons));
}
void SimFrontPanel::AddMenuListener(const void* owner, std::function<void(int entry)> selected) {
    Add(owner, &Part::menuListener, std::move(selected));
}
void SimFrontPanel::AddChangeListener(const void* owner, std::function<void(Simulator&)> changed) {
    Add(owner, &Part::changeListener, std::move(changed));
}
void SimFrontPanel::AddReplyFilter(
    const void* owner,
    std::function<std::string(Simulator&, const std::string& letters, std::string reply)> f) {
    Add(owner, &Part::replyFilter, std::move(f));
}
// Waits for a command in progress on another thread, so afterwards no hook of this owner runs. Do
// not call it from inside a hook: the lock is recursive and would let it through while a loop
// still walks parts_. Stored parameters stay.
void SimFrontPanel::Remove(const void* owner) {
    std::lock_guard lock(m_);
    parts_.erase(owner);
}

// ---- with m_ held ----

const SimFrontPanel::Entry* SimFrontPanel::FindEntry(int entry) const {
    for (const auto& [owner, part] : parts_) {
        auto it = part.entries.find(entry);
        if (it != part.entries.end()) return &it->second;
    }
    return nullptr;
}

// The entry's own get hook comes first, then the stored parameter, then 0 for an entry never set.
int SimFrontPanel::Value(int entry) const {
    const Entry* e = FindEntry(entry);
    if (e && e->get) return e->get();
    auto it = parameters_.find(entry);
    return it == parameters_.end() ? 0 : it->second;
}

// Checks no range; Handle does that before it calls.
void SimFrontPanel::Store(int entry, int value) {
    const Entry* e = FindEntry(entry);
    if (e && e->set)
        e->set(value);
    else
        parameters_[entry] = value;
}

// A selected menu entry hides all main displays. An entry's own display text is used as it is, so
// it must be eight characters long; a plain value of 7 shows as "@@@@@@@7".
std::string SimFrontPanel::DisplayCharacters() const {
    if (menu_ != kNoEntry) {
        const Entry* e = FindEntry(menu_);
        const int value = Value(menu_);
        if (e && e->display) return e->display(value);
        return PadLeft8(std::to_string(value), '@');
    }
    for (const auto& [owner, part] : parts_) {
        if (!part.mainDisplay) continue;
        // The first part that returns a text wins; those after it are not asked.
        if (auto shown = part.mainDisplay()) return *shown;
    }
    return kMainFrequency;
}

std::string SimFrontPanel::DisplayReply() const {
    std::lock_guard lock(m_);
    // Starting from 0x80 keeps the top bit set whatever the parts add. Parts can light icons but
    // cannot put out another part's.
    uint8_t icons = 0x80;
    for (const auto& [owner, part] : parts_)
        if (part.displayIcons) icons |= part.displayIcons();
    return "DS" + DisplayCharacters() + char(0x80) + char(icons) + ";";
}

std::string SimFrontPanel::IconReply() const {
    std::lock_guard lock(m_);
    std::array<uint8_t, 5> bits{};
    // With TX TEST on and no part adding bits, the first byte goes out as 0x20 | 0x80 = 0xA0 and
    // the other four as 0x80.
    bits[0] = txTest_ ? 0x20 : 0;
    for (const auto& [owner, part] : parts_) {
        if (!part.statusBits) continue;
        const std::array<uint8_t, 5> more = part.statusBits();
        for (size_t i = 0; i < bits.size(); ++i) bits[i] |= more[i];
    }
    std::string reply = "IC";
    for (uint8_t b : bits) reply += char(0x80 | b);
    return reply + ";";
}

// The filters form a chain in owner order, each getting what the one before returned. Only query
// replies come through here; "?;" and the empty answers of setting forms do not.
std::string SimFrontPanel::Reply(Simulator& sim, const std::string& letters, std::string reply) {
    for (const auto& [owner, part] : parts_)
        if (part.replyFilter) reply = part.replyFilter(sim, letters, std::move(reply));
    return reply;
}

void SimFrontPanel::Changed(Simulator& sim) {
    for (const auto& [owner, part] : parts_)
        if (part.changeListener) part.changeListener(sim);
}

std::string SimFrontPanel::Handle(Simulator& sim, const std::string& cmd) {
    const std::string body = Simulator::Body(cmd);
    const bool extended = sim.Q7Mode() != 0;  // before the lock: the simulator's lock comes first
    // Held to the end, so every hook below runs under it. The lock being recursive is what lets a
    // hook, or DisplayReply and IconReply, take it again.
    std::lock_guard lock(m_);

    if (body == "DS") {
        if (displayNeedsExtendedMode_ && !extended) return "?;";
        return Reply(sim, "DS", DisplayReply());
    }
    if (body == "IC") return Reply(sim, "IC", IconReply());
    if (body == "AN") return Reply(sim, "AN", "AN" + std::to_string(antenna_) + ";");
    // Only 1 and 2 match, so "AN3" ends at the closing "?;". Listeners run even when the antenna
    // was already the one in use.
    if (body == "AN1" || body == "AN2") {
        antenna_ = body[2] - '0';
        Changed(sim);
        return {};
    }
    if (body == "DB") {
        std::string shown = kSecondFrequency;
        for (const auto& [owner, part] : parts_) {
            if (!part.secondDisplay) continue;
            if (auto text = part.secondDisplay()) {
                shown = *text;
                break;
            }
        }
        return Reply(sim, "DB", "DB" + shown + ";");
    }
    // The bare query has to be dealt with before this test, because "DB" starts with "DB" too.
    // "MN" and "MP" follow the same order.
    if (body.rfind("DB", 0) == 0) {
        if (!Simulator::DigitsAt(body, 2, 2)) return "?;";
        secondDisplayMode_ = std::atoi(body.c_str() + 2);
        Changed(sim);
        return {};
    }
    if (body == "MN") return Reply(sim, "MN", "MN" + Simulator::Padded(menu_, 3) + ";");
    if (body.rfind("MN", 0) == 0) {
        if (!Simulator::DigitsAt(body, 2, 3)) return "?;";
        const int entry = std::atoi(body.c_str() + 2);
        // 255 itself passes and leaves the menu; 256 to 999 are refused.
        if (entry > kNoEntry) return "?;";
        // Set before the listeners run, so one that calls Menu() sees the new entry. They are also
        // told of 255, when the menu is left.
        menu_ = entry;
        for (const auto& [owner, part] : parts_)
            if (part.menuListener) part.menuListener(entry);
        return {};
    }
    if (body.rfind("MP", 0) == 0) {
        if (menu_ == kNoEntry) return "?;";
        if (body == "MP") return Reply(sim, "MP", "MP" + Simulator::Padded(Value(menu_), 3) + ";");
        if (!Simulator::DigitsAt(body, 2, 3)) return "?;";
        const int v = std::atoi(body.c_str() + 2);
        const Entry* e = FindEntry(menu_);
        // An entry no part describes takes 0 to 255.
        const int lo = e ? e->minimum : 0;
        const int hi = e ? e->maximum : 255;
        if (v < lo || v > hi) return {};  // out of range: the radio keeps its value
        Store(menu_, v);
        return {};
    }
    if (body == "UP" || body == "DN") {
        if (menu_ == kNoEntry || stepIgnored_[menu_]) return {};
        const int by = body == "UP" ? 1 : -1;
        const Entry* e = FindEntry(menu_);
        // An entry with its own step hook takes care of its limits and storage; the wrap below is
        // skipped.
        if (e && e->step) {
            e->step(by);
            return {};
        }
        const int lo = e ? e->minimum : 0;
        const int hi = e ? e->maximum : 255;
        // With the range 0 to 255, "UP;" on 255 gives 256 and wraps to 0, and "DN;" on 0 gives -1
        // and wraps to 255.
        int v = Value(menu_) + by;
        if (v > hi) v = lo;  // the entry's values go round
        if (v < lo) v = hi;
        Store(menu_, v);
        return {};
    }
    if (body.rfind("SW", 0) == 0) {
        if (!Simulator::DigitsAt(body, 3, 2) || (body[2] != 'T' && body[2] != 'H')) return "?;";
        const std::string name = body.substr(2);
        bool changed = false;
        // Handled before the parts are asked, so a part's own switch named "H18" would not be
        // reached.
        if (name == "H18") {
            txTest_ = !txTest_;
            changed = true;
        } else {
            // Only the first part in owner order that has the switch gets the tap, and its result
            // decides whether the change listeners run.
            for (const auto& [owner, part] : parts_) {
                auto it = part.switches.find(name);
                if (it == part.switches.end()) continue;
                changed = it->second(sim);
                break;
            }
        }
        if (changed) Changed(sim);
        return {};
    }
    return "?;";
}

}  // namespace q7sim
