#pragma once
// The radio's clock as the clock window reaches it. The radio is never sent a time or a date:
// its display is read ("DS;") while one of its menu entries shows the time (073), the date (029)
// or the date format (030), and its time and date are changed by selecting a field of the entry
// with a switch tap ("SWT11;" to "SWT13;") and moving it one unit at a time ("UP;", "DN;").
//
// The display reply: 13 bytes, of which bytes 5 to 10 (counted from 1) are three fields of two
// digits; the first digit of the second and third fields carries bit 7 (0xB0 to 0xB9 for "0" to
// "9"). A reply is used only when every digit is where it belongs and the values are in range.
//
// The exchanges run on the port they are given, from the thread that calls them; the caller
// holds the radio link for them. They wait through `ClockWaits`, so the reading thread sleeps
// (and stops when asked) while the main thread lets events run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Serial;
}

namespace RadioClock {

inline constexpr size_t kDisplayReplyLength = 13;
// Polling time a display reply gets: 51 looks, 10 ms apart.
inline constexpr int64_t kReplyBudgetUs = 510'000;
// A display reply that has not come this long after its "DS;" is taken as lost. Nothing in a
// reply tells which read asked for it (a time such as 08:30:28 is also a date), so no read sends
// its "DS;" while the reply to an earlier one that went unanswered may still come.
inline constexpr int64_t kLateReplyUs = 1'500'000;

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int SecondsOfDay() const { return (hour * 60 + minute) * 60 + second; }
    bool operator==(const TimeOfDay&) const = default;
};

// A date as the radio keeps it: a two-digit year (2000 to 2099).
struct CalendarDate {
    int year = 0;
    int month = 1;
    int day = 1;
    bool operator==(const CalendarDate&) const = default;
};

// --- The display reply ------------------------------------------------------------------------

// A first digit as the display sends it: the byte combined with 0xB0 by exclusive or, in decimal.
std::string DecodeDigit(unsigned char byte);
// The time on the time entry, from a reply of 13 bytes or more (the first 13 are used).
std::optional<TimeOfDay> TimeFromDisplay(const std::string& reply);
// The date on the date entry in the radio's order: month first for "US", day first for "EU"; none
// for any other date mode.
std::optional<CalendarDate> DateFromDisplay(const std::string& reply, const std::string& dateMode);
// "EU" or "US" from the date-format entry (byte 9, any case), otherwise "".
std::string DateModeFromDisplay(const std::string& reply);

// Texts of two-digit fields: "12:34:56", and "12/25/24" (US) or "25/12/24" (EU).
std::string TimeText(const TimeOfDay& time);
std::string DateText(const CalendarDate& date, const std::string& dateMode);
bool IsUS(const std::string& dateMode);
bool IsEU(const std::string& dateMode);
int DaysInMonth(int month, int twoDigitYear);

// --- Waiting ----------------------------------------------------------------------------------

struct ClockWaits {
    // Waits that long; false when the caller was asked to stop (the exchange then ends early).
    std::function<bool(int ms)> pause;
    // A short wait that always runs its time (the radio settling on a menu entry).
    std::function<void(int ms)> settle;
};

// --- Reading ----------------------------------------------------------------------------------

// Flushes the port, sends "DS;" and waits for the reply: 13 bytes or more, or exactly 13 when `exact`.
// `usedUs` counts the polling time of the caller's budget (kReplyBudgetUs), so one budget can span two waits;
// the first look always happens. Empty when no reply came (or a stop was asked).
// When an earlier "DS;" of the clock went unanswered, it first waits (through `waits.pause`, which
// does not count in the budget) until that reply has come or kLateReplyUs has passed since it was
// asked for; the port is then flushed, so the reply read can only be this read's own. The main
// thread's exchanges and the reading thread's share this record: they never run at once.
std::string AskDisplay(platform::Serial& port, const ClockWaits& waits, bool exact, int64_t& usedUs);

// The radio's date format: shows the format entry, reads the display and leaves the menu.
std::string ReadDateMode(platform::Serial& port, const ClockWaits& waits);
// The radio's date: shows the date entry, reads the display, leaves the menu and shows the time
// entry again (also when the reading was stopped or got no reply).
std::optional<CalendarDate> ReadDate(platform::Serial& port, const ClockWaits& waits,
                                     const std::string& dateMode, int64_t& usedUs);
// The radio's time, read off the time entry the radio shows.
std::optional<TimeOfDay> ReadTime(platform::Serial& port, const ClockWaits& waits, int64_t& usedUs);
// Shows the time entry (after the date format was read, which leaves the menu).
void ShowTimeEntry(platform::Serial& port, const ClockWaits& waits);

// --- Extended mode ----------------------------------------------------------------------------

enum class ExtendedMode {
    WasOn,       // "Q71;": nothing sent
    SwitchedOn,  // "Q70;": "Q71;" sent; the closing puts "Q70;" back
    Unknown,     // no readable answer: left as it was
};
ExtendedMode EnsureExtendedMode(platform::Serial& port, const ClockWaits& waits);

// --- Setting ----------------------------------------------------------------------------------

enum class DateField { Year, Day, Month };

// One field of the date entry to move, to the value given.
struct DateMove {
    DateField field = DateField::Year;
    int to = 0;
    bool operator==(const DateMove&) const = default;
};

// The order in which the date's fields are moved: year, day, month, unless a day on the way
// would lie outside the month the radio shows at that moment (the radio keeps each field within
// its range, and the day's range is its month's); then the first order of the fields that passes
// only through real dates, or the day to 1 first and to its value last.
std::vector<DateMove> PlanDate(const CalendarDate& radio, const CalendarDate& target);

// The switch tap that selects a date field in the date mode ("swt13;" for the year).
std::string DateFieldSwitch(DateField field, const std::string& dateMode);

// Moves the time entry's seconds, minutes and hours from the radio's time to the target: the
// seconds always selected first, each further field only when the one before moved or it differs.
void StepTime(platform::Serial& port, const ClockWaits& waits, const TimeOfDay& radio,
              const TimeOfDay& target);
// Shows the date entry, moves its fields by PlanDate, leaves the menu and shows the time entry.
void StepDate(platform::Serial& port, const ClockWaits& waits, const CalendarDate& radio,
              const CalendarDate& target, const std::string& dateMode);

// How long the stepping of these fields takes at the port's speed, in milliseconds (an upper
// estimate): the commands on the line, the pauses between them and the menu's settling.
int64_t SteppingMs(const TimeOfDay& radioTime, const TimeOfDay& targetTime, int baud);
int64_t SteppingMs(const CalendarDate& radioDate, const CalendarDate& targetDate, int baud);

}  // namespace RadioClock
