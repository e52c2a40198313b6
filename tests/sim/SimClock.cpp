/*
 * Simulates the radio's clock as it is seen and set through the menu. The time is kept as an
 * offset from the computer's UTC clock, or as a fixed instant while stopped, and turned into date
 * fields only when needed. The constructor hangs menu entries, three field switches and a reply
 * filter on the front panel. A switch selects a field, a step changes it, and the display callback
 * shows the result. The filter can then spoil "DS" replies on request. All of it shares State
 * under the panel's mutex.
 */
#include "SimClock.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "SimFrontPanel.h"

namespace q7sim {

namespace {

constexpr int kTimeEntry = 73;
constexpr int kDateEntry = 29;
constexpr int kFormatEntry = 30;
constexpr int kNoEntry = -1;

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Goes round within first..last.
int Wrap(int v, int first, int last) {
    const int n = last - first + 1;
    // The second modulo is needed because % keeps the sign: stepping minute 0 down gives -1 % 60 =
    // -1, then 59. For months, 13 in 1..12 comes back to 1.
    return first + ((v - first) % n + n) % n;
}

char Digit(int v) { return static_cast<char>('0' + v); }
// The digit with its top bit set: 5 becomes 0xB5 instead of 0x35. It marks the first digit of the
// second and third fields, as the display text has no separators.
char Marked(int v) { return static_cast<char>(0xB0 + v); }

}  // namespace

struct SimClock::State {
    explicit State(std::shared_ptr<SimFrontPanel> p) : panel(std::move(p)), m(panel->Mutex()) {}
    ~State() { panel->Remove(this); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::shared_ptr<SimFrontPanel> panel;  // the menu and display the clock is seen on
    std::recursive_mutex& m;               // the panel's
    int64_t leadMs = 0;                    // radio clock minus the computer's (UTC)
    DateFormat format = DateFormat::US;
    // 0 is none selected; 1 to 3 count the fields from the left, so their meaning on the date
    // entry depends on the format.
    int field = 0;
    DisplayFault fault = DisplayFault::None;
    // Replies still to spoil; a negative count never runs out and 0 spoils none.
    int faultTimes = 0;
    int splitDelayMs = 30;
    int faultEntry = 0;  // 0: any

    bool stopped = false;   // the clock stands still at stoppedMs
    int64_t stoppedMs = 0;  // its value while stopped (since the Unix epoch)

    DateTime Now() const { return FromEpochMs(stopped ? stoppedMs : WallMs() + leadMs); }
    void Set(const DateTime& t) {
        // Both forms are updated, so the new time holds whether the clock is running or stopped.
        stoppedMs = ToEpochMs(t);
        leadMs = stoppedMs - WallMs();
    }
    // While stopped, the lead shrinks as the computer's clock moves on: after 10 s it is 10000
    // lower.
    int64_t Lead() const { return stopped ? stoppedMs - WallMs() : leadMs; }
    void SetLead(int64_t ms) {
        leadMs = ms;
        stoppedMs = WallMs() + ms;
    }

    int Entry() const {
        const int entry = panel->Menu();
        return entry == SimFrontPanel::kNoEntry ? kNoEntry : entry;
    }

    // A tap of the switch under a field selects it on the time and date entries.
    bool Select(int which) {
        // Selecting a field changes no radio setting, so the tap returns false on every entry.
        if (Entry() == kTimeEntry || Entry() == kDateEntry) field = which;
        return false;
    }

    void Step(int by) {
        if (field == 0) return;
        const int entry = Entry();
        DateTime t = Now();
        if (entry == kTimeEntry) {
            // Fields wrap on their own without carrying: one minute up from 23:59 gives 23:00,
            // with the hour unchanged.
            if (field == 1) t.hour = Wrap(t.hour + by, 0, 23);
            if (field == 2) t.minute = Wrap(t.minute + by, 0, 59);
            if (field == 3) t.second = Wrap(t.second + by, 0, 59);
        } else if (entry == kDateEntry) {
            const bool us = format == DateFormat::US;
            const bool monthField = (us && field == 1) || (!us && field == 2);
            // Year and month change before the day is looked at, as the length of the month
            // depends on both. January 31 stepped a month up becomes February 28 or 29, and
            // February 29, 2024 stepped a year up becomes February 28, 2025.
            if (field == 3) t.year = 2000 + Wrap(t.year - 2000 + by, 0, 99);
            if (monthField) t.month = Wrap(t.month + by, 1, 12);
            if (field != 3 && !monthField)
                t.day = Wrap(t.day + by, 1, DaysInMonth(t.year, t.month));
            else if (t.day > DaysInMonth(t.year, t.month))
                t.day = DaysInMonth(t.year, t.month);
        } else {
            return;
        }
        // The milliseconds come along from Now(), so a step does not shift the moment the seconds
        // turn over.
        Set(t);
    }

    // The eight display characters of the clock's entries.
    std::string Display(int entry) const {
        const DateTime t = Now();
        std::string fields;
        if (entry == kTimeEntry) {
            // 12:34:56 shows as "T 12", 0xB3, "4", 0xB5, "6", which makes eight characters.
            fields = std::string("T ") + Digit(t.hour / 10) + Digit(t.hour % 10) + Marked(t.minute / 10) +
                     Digit(t.minute % 10) + Marked(t.second / 10) + Digit(t.second % 10);
        } else if (entry == kDateEntry) {
            const bool us = format == DateFormat::US;
            const int first = us ? t.month : t.day;
            const int second = us ? t.day : t.month;
            const int year = t.year % 100;
            fields = std::string("D ") + Digit(first / 10) + Digit(first % 10) + Marked(second / 10) +
                     Digit(second % 10) + Marked(year / 10) + Digit(year % 10);
        } else {
            fields = format == DateFormat::US ? "F DF--US" : "F DF--EU";
        }
        return fields;
    }
};

SimClock::SimClock(Simulator& sim) : state_(std::make_shared<State>(SimFrontPanel::Of(sim))) {
    // The panel keeps a plain pointer: the state takes what it added off the panel when it goes.
    State* const st = state_.get();
    SimFrontPanel& panel = *st->panel;
    std::lock_guard lock(st->m);
    for (int entry : {kTimeEntry, kDateEntry, kFormatEntry}) {
        SimFrontPanel::Entry e;
        e.display = [st, entry](int) { return st->Display(entry); };
        // The format entry gets no step function, so Step only has to deal with the time and date.
        if (entry != kFormatEntry) e.step = [st](int by) { st->Step(by); };
        panel.AddEntry(st, entry, std::move(e));
    }
    // Every menu selection starts without a selected field.
    panel.AddMenuListener(st, [st](int) { st->field = 0; });
    for (int which : {1, 2, 3})
        panel.AddSwitch(st, "T1" + std::to_string(which),
                        [st, which](Simulator&) { return st->Select(which); });
    panel.AddReplyFilter(st, [st](Simulator& s, const std::string& letters, std::string reply) {
        if (letters != "DS") return reply;
        DisplayFault fault = DisplayFault::None;
        // The count goes down only for a "DS" reply that is really spoiled, so replies on other
        // entries do not use up a fault meant for one entry.
        if (st->fault != DisplayFault::None && st->faultTimes != 0 &&
            (st->faultEntry == 0 || st->faultEntry == st->Entry())) {
            fault = st->fault;
            if (st->faultTimes > 0) --st->faultTimes;
        }
        switch (fault) {
            case DisplayFault::None:
                break;
            case DisplayFault::Split: {
                // The tail is copied before the reply is shortened. The program gets "DS" and four
                // display characters first, and the rest after the delay.
                const std::string rest = reply.substr(6);
                s.Schedule(st->splitDelayMs, [rest](Simulator& sim) { sim.Send(rest); });
                reply.resize(6);
                break;
            }
            case DisplayFault::Doubled:
                reply += reply;
                break;
            case DisplayFault::StrayByte:
                reply = " " + reply;
                break;
            case DisplayFault::NoBit7:
                // Marked digits become plain ones, 0xB5 turning into "5", so the length stays
                // right but the field marks are gone.
                for (char& c : reply) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
                break;
        }
        return reply;
    });
}

void SimClock::Set(const DateTime& at) {
    std::lock_guard lock(state_->m);
    state_->Set(at);
}

SimClock::DateTime SimClock::Now() const {
    std::lock_guard lock(state_->m);
    return state_->Now();
}

void SimClock::Stop(const DateTime& at) {
    std::lock_guard lock(state_->m);
    // Stores the instant first; a clock that is already stopped simply moves to the new one.
    state_->Set(at);
    state_->stopped = true;
}

void SimClock::Run() {
    std::lock_guard lock(state_->m);
    // A running clock must be left alone, because stoppedMs is then an old value and using it
    // would throw the time back.
    if (!state_->stopped) return;
    // The lead is worked out afresh so that the clock goes on from where it stood, not from where
    // it would have been.
    state_->leadMs = state_->stoppedMs - WallMs();
    state_->stopped = false;
}

int64_t SimClock::LeadMs() const {
    std::lock_guard lock(state_->m);
    return state_->Lead();
}

void SimClock::SetLeadMs(int64_t ms) {
    std::lock_guard lock(state_->m);
    // A stopped clock jumps to the computer's time plus the lead and stays stopped there.
    state_->SetLead(ms);
}

void SimClock::SetDateFormat(DateFormat format) {
    std::lock_guard lock(state_->m);
    state_->format = format;
}

SimClock::DateFormat SimClock::Format() const {
    std::lock_guard lock(state_->m);
    return state_->format;
}

int SimClock::MenuEntry() const {
    std::lock_guard lock(state_->m);
    return state_->Entry();
}

int SimClock::SelectedField() const {
    std::lock_guard lock(state_->m);
    return state_->field;
}

void SimClock::SetDisplayFault(DisplayFault fault, int times, int splitDelayMs, int entry) {
    std::lock_guard lock(state_->m);
    // Replaces the earlier fault as a whole, including what was left of its count.
    state_->fault = fault;
    state_->faultTimes = times;
    state_->splitDelayMs = splitDelayMs;
    state_->faultEntry = entry;
}

void SimClock::SetDisplayNeedsExtendedMode(bool on) { state_->panel->SetDisplayNeedsExtendedMode(on); }

int64_t SimClock::ToEpochMs(const DateTime& t) {
    using namespace std::chrono;
    // Expects a real calendar date. The fields are taken as UTC: 1 January 1970 00:01:00.500 gives
    // 60500.
    const sys_days day = year{t.year} / month{unsigned(t.month)} / std::chrono::day{unsigned(t.day)};
    const auto at = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

SimClock::DateTime SimClock::FromEpochMs(int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds{ms}};
    // Rounds down rather than towards zero, so times before 1970 work too: -1 ms is 23:59:59.999
    // on 31 December 1969.
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{at - day};
    DateTime t;
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.hour = int(hms.hours().count());
    t.minute = int(hms.minutes().count());
    t.second = int(hms.seconds().count());
    t.millisecond = int(hms.subseconds().count());
    return t;
}

int SimClock::DaysInMonth(int y, int m) {
    using namespace std::chrono;
    // Asks the calendar for the month's last day, so leap years are covered: 29 for February 2024,
    // 28 for February 2025.
    return int(unsigned((year{y} / month{unsigned(m)} / last).day()));
}

}  // namespace q7sim
