#pragma once
// The simulated radio's front panel: one display, one menu, one set of switches and status bits,
// whichever parts of the radio (transmitter, receivers, clock) the simulator models. Each part
// adds what it shows and does to the panel; none installs its own answer to these commands, so
// the order the parts are made in does not matter and removing one leaves the others working.
//
//   "DS;"           the main display: "DS", eight display characters, the decimal-point byte,
//                   the icon byte and ";" (13 bytes). The characters show the menu entry while
//                   one is selected, otherwise what the main display shows (the frequency, or a
//                   part's own reading such as the SWR during TUNE). '@' is a blank and bit 7 on
//                   a character lights the decimal point in front of it. Every byte after the
//                   characters has its top bit set, so none reads as ";".
//   "DB;" / "DBnn;" the second display's text ("DB" + eight characters + ";") and its mode
//   "MN;" / "MNnnn;" the menu entry selected (000 to 254; "MN255;" leaves the menu)
//   "MP;" / "MPnnn;" the selected entry's parameter; outside the menu "?;". A value out of the
//                   entry's range is ignored.
//   "UP;" / "DN;"   steps the selected entry (its parameter goes round its range, unless the
//                   entry steps in its own way); outside the menu nothing happens
//   "SWTnn;" / "SWHnn;"  a tap or hold of a front-panel switch; no reply. A switch nothing
//                   models does nothing. "SWH18;" flips TX TEST.
//   "IC;"           "IC" + five status bytes + ";", each with its top bit set; TX TEST is 0x20 of
//                   the first.
//   "AN;" / "ANn;"  the antenna in use, 1 or 2
// None of the setting forms is answered; a malformed command gets "?;".
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Simulator.h"

namespace q7sim {

class SimFrontPanel {
public:
    static constexpr int kNoEntry = 255;

    // The simulator's panel, made (and its commands installed) by the first part that asks.
    static std::shared_ptr<SimFrontPanel> Of(Simulator& sim);

    // One lock for the panel and the parts' state it reads: a part takes it for its own state too,
    // so a reply is built from one consistent picture. It is taken after the simulator's lock
    // (command handlers run under that one); nothing holding it calls into the simulator from a
    // test's thread.
    std::recursive_mutex& Mutex() const { return m_; }

    // ---- the panel's own state ----
    int Menu() const;  // the entry selected, kNoEntry outside the menu
    void SetMenu(int entry);
    int Parameter(int entry) const;  // an entry's stored parameter (0 until set)
    void SetParameter(int entry, int value);
    std::map<int, int> Parameters() const;
    bool TxTest() const;
    void SetTxTest(bool on);
    int Antenna() const;
    void SetAntenna(int antenna);
    int SecondDisplayMode() const;
    void SetSecondDisplayMode(int mode);

    // What "DS;" and "IC;" answer now (no faults applied).
    std::string DisplayReply() const;
    std::string IconReply() const;

    // ---- faults ----
    void SetStepIgnored(int entry, bool on);  // "UP;"/"DN;" do not change that entry
    // "DS;" is answered "?;" while the radio is not in its extended mode ("Q70;").
    void SetDisplayNeedsExtendedMode(bool on);

    // ---- what the parts add, each under its owner (a part removes all of its own with Remove) ----
    struct Entry {
        int minimum = 0, maximum = 255;
        std::function<int()> get;                       // the parameter; empty: the stored one
        std::function<void(int value)> set;             // a parameter in range; empty: stored
        std::function<void(int by)> step;               // +1 "UP;", -1 "DN;"; empty: the parameter goes round
        std::function<std::string(int value)> display;  // eight characters; empty: the number
    };
    void AddEntry(const void* owner, int entry, Entry e);
    // The main display's characters outside the menu; nullopt leaves it to the next part (by order
    // of owner) or to the frequency.
    void AddMainDisplay(const void* owner, std::function<std::optional<std::string>()> show);
    void AddSecondDisplay(const void* owner, std::function<std::optional<std::string>()> show);
    // A switch ("T25", "H16"): returns true when it changed a setting the radio reports.
    void AddSwitch(const void* owner, const std::string& name, std::function<bool(Simulator&)> tap);
    // Bits the part lights in the "IC;" status bytes and in the display's icon byte.
    void AddStatusBits(const void* owner, std::function<std::array<uint8_t, 5>()> bits);
    void AddDisplayIcons(const void* owner, std::function<uint8_t()> icons);
    // Runs after every menu selection ("MNnnn;"), with the entry selected.
    void AddMenuListener(const void* owner, std::function<void(int entry)> selected);
    // Runs after a command changed a setting the radio reports (antenna, switch, second display).
    void AddChangeListener(const void* owner, std::function<void(Simulator&)> changed);
    // Passes every query reply of the panel ("DS", "IC", "AN", ...: its letters) before it goes out.
    void AddReplyFilter(
        const void* owner,
        std::function<std::string(Simulator&, const std::string& letters, std::string reply)> f);
    void Remove(const void* owner);

    SimFrontPanel() = default;
    SimFrontPanel(const SimFrontPanel&) = delete;
    SimFrontPanel& operator=(const SimFrontPanel&) = delete;

private:
    struct Part {
        std::map<int, Entry> entries;
        std::function<std::optional<std::string>()> mainDisplay, secondDisplay;
        std::map<std::string, std::function<bool(Simulator&)>> switches;
        std::function<std::array<uint8_t, 5>()> statusBits;
        std::function<uint8_t()> displayIcons;
        std::function<void(int)> menuListener;
        std::function<void(Simulator&)> changeListener;
        std::function<std::string(Simulator&, const std::string&, std::string)> replyFilter;
    };

    // A field of the panel read or written under its lock, and one of a part's hooks set.
    template <class T>
    T Get(const T& field) const {
        std::lock_guard lock(m_);
        return field;
    }
    template <class T>
    void Set(T& field, T value) {
        std::lock_guard lock(m_);
        field = std::move(value);
    }
    template <class F>
    void Add(const void* owner, F Part::*hook, F f) {
        std::lock_guard lock(m_);
        parts_[owner].*hook = std::move(f);
    }

    std::string Handle(Simulator& sim, const std::string& cmd);
    std::string Reply(Simulator& sim, const std::string& letters, std::string reply);
    void Changed(Simulator& sim);
    const Entry* FindEntry(int entry) const;
    int Value(int entry) const;
    void Store(int entry, int value);
    std::string DisplayCharacters() const;

    mutable std::recursive_mutex m_;
    int menu_ = kNoEntry;
    std::map<int, int> parameters_;
    std::map<int, bool> stepIgnored_;
    bool txTest_ = false;
    int antenna_ = 2;
    int secondDisplayMode_ = 1;
    bool displayNeedsExtendedMode_ = false;
    std::map<const void*, Part> parts_;
};

}  // namespace q7sim
