#pragma once
// The radio's clock and calendar, and the menu entries of the front panel (SimFrontPanel) that
// show them.
//
// The clock runs in real time from where it was set (a date from 2000 to 2099 and a time of day),
// and rolls over at midnight into the next day, month and year. Its menu entries are 029 the date,
// 030 the date format and 073 the time, selected with "MNnnn;" (any case) like every entry.
//
// On the time and date entries a switch tap selects a field: "SWT11;" the first, "SWT12;" the
// second, "SWT13;" the third (any case); "UP;" and "DN;" move the selected field by one within its
// range, going round at its ends: hours 0-23, minutes and seconds 0-59; the date's fields in the
// order of its format (US month/day/year, EU day/month/year): months 1-12, years 00-99, days 1 to
// the last day of the month shown at that moment. A month or year moved to one whose month is
// shorter than the day shown takes the month's last day. Every menu selection clears the selected
// field; without one, or on another entry, a step does nothing. None of these commands is answered.
//
// "DS;" answers the panel's display, 13 bytes: "DS", then on these entries the letter of the entry
// and a blank and the three fields of two characters (bytes 5 to 10; the first character of the
// second and third fields with bit 7 set, the decimal point in front of it), then the panel's
// decimal-point and icon bytes and ";". On the date-format entry byte 9 is "U" (US) or "E" (EU).
//
// Faults of the display reply, for the tests (no reply, a late or held reply come from the
// simulator's own fault rules on "DS"): the reply in two parts, twice, with a stray byte in front
// (14 bytes), or with its digits' bit 7 cleared; and a display read only in extended mode.
#include <cstdint>
#include <memory>
#include <string>

#include "Simulator.h"

namespace q7sim {

class SimClock {
public:
    enum class DateFormat { US, EU };
    enum class DisplayFault { None, Split, Doubled, StrayByte, NoBit7 };

    struct DateTime {
        int year = 2000;  // 2000 to 2099
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };

    explicit SimClock(Simulator& sim);  // installs the commands; the clock shows the computer's UTC time
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    // Sets the clock; it runs on from this value (stays at it while stopped).
    void Set(const DateTime& at);
    // The clock stands still at this value, for a test that must read one given second; Set and
    // the steps move it, and it stays still. Run lets it go on from where it stands.
    void Stop(const DateTime& at);
    void Run();
    DateTime Now() const;
    // The clock's lead over the computer's clock (UTC), in milliseconds.
    int64_t LeadMs() const;
    void SetLeadMs(int64_t ms);

    void SetDateFormat(DateFormat format);
    DateFormat Format() const;

    // The menu entry shown (-1 the main display) and the selected field (0 none, 1 to 3).
    int MenuEntry() const;
    int SelectedField() const;

    // The next `times` display replies (-1: all) come with this fault; with `entry`, only those
    // while that menu entry shows (29, 30 or 73). A split reply sends its first six bytes at once
    // and the rest `splitDelayMs` real milliseconds later.
    void SetDisplayFault(DisplayFault fault, int times = -1, int splitDelayMs = 30, int entry = 0);
    // A radio that shows its display over the line only in its extended mode ("Q71;"): "DS;" is
    // answered "?;" otherwise.
    void SetDisplayNeedsExtendedMode(bool on);

    // Milliseconds since the Unix epoch of a date and time taken as UTC, and back.
    static int64_t ToEpochMs(const DateTime& t);
    static DateTime FromEpochMs(int64_t ms);
    static int DaysInMonth(int year, int month);

    struct State;

private:
    std::shared_ptr<State> state_;  // shared with the installed handlers, which may outlive this
};

}  // namespace q7sim
