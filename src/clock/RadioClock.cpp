#include "clock/RadioClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioText.h"

namespace RadioClock {

namespace {

bool PlainDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool MarkedDigit(unsigned char b) { return b >= 0xB0 && b <= 0xB9; }

// The three fields of bytes 5 to 10, when every digit is where it belongs.
std::optional<std::array<int, 3>> Fields(const std::string& reply) {
    if (reply.size() < kDisplayReplyLength) return std::nullopt;
    auto at = [&reply](size_t position) { return static_cast<unsigned char>(reply[position - 1]); };
    if (!PlainDigit(at(5)) || !PlainDigit(at(6)) || !MarkedDigit(at(7)) || !PlainDigit(at(8)) ||
        !MarkedDigit(at(9)) || !PlainDigit(at(10)))
        return std::nullopt;
    return std::array<int, 3>{(at(5) - '0') * 10 + (at(6) - '0'), (at(7) ^ 0xB0) * 10 + (at(8) - '0'),
                              (at(9) ^ 0xB0) * 10 + (at(10) - '0')};
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

void Write(platform::Serial& port, const char* command) { port.Write(command); }

// When the last "DS;" that got no reply was sent (program clock), or kAnswered.
constexpr int64_t kAnswered = INT64_MIN;
std::atomic<int64_t> gUnansweredSince{kAnswered};

// A whole reply's worth of bytes came in since that "DS;": its reply is here (or was never owed).
bool ReplyCame(platform::Serial& port) { return port.LookAhead().size() >= kDisplayReplyLength; }

// Drops what was received; a whole reply among it was the one an unanswered read was owed.
void FlushPort(platform::Serial& port) {
    if (gUnansweredSince != kAnswered && ReplyCame(port)) gUnansweredSince = kAnswered;
    port.Flush();
}

// A read that ends without taking a reply: one may still be on its way, unless the bytes of a
// whole reply have come (but were not what this read takes).
void EndUnanswered(platform::Serial& port, int64_t sentAt) {
    gUnansweredSince = ReplyCame(port) ? kAnswered : sentAt;
}

// Until the reply an earlier read was owed has come, or is too late to come; false when a stop
// was asked meanwhile.
bool AwaitUnansweredReply(platform::Serial& port, const ClockWaits& waits) {
    for (;;) {
        const int64_t since = gUnansweredSince;
        if (since == kAnswered) return true;
        if (ReplyCame(port) || platform::Microseconds() - since >= kLateReplyUs) {
            gUnansweredSince = kAnswered;
            return true;
        }
        if (!waits.pause(10)) return false;
    }
}

// A switch tap: the radio needs a moment before the field it selected takes steps.
void Tap(platform::Serial& port, const ClockWaits& waits, const std::string& command) {
    port.Write(command);
    waits.settle(20);
}

// Moves the selected field from r to c one unit at a time; true when it moved.
bool StepField(platform::Serial& port, const ClockWaits& waits, int r, int c) {
    if (r == c) return false;
    const char* step = c > r ? "UP;" : "DN;";
    for (int i = std::abs(c - r); i > 0; --i) {
        port.Write(step);
        port.XmitWait();
        waits.settle(5);
    }
    return true;
}

int& FieldOf(CalendarDate& d, DateField f) {
    switch (f) {
        case DateField::Year:
            return d.year;
        case DateField::Month:
            return d.month;
        case DateField::Day:
            break;
    }
    return d.day;
}

bool Valid(const CalendarDate& d) {
    return d.year >= 0 && d.year <= 99 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.month, d.year);
}

// True when moving the fields one unit at a time in this order passes only through real dates.
bool PassesOnlyRealDates(CalendarDate d, const std::vector<DateMove>& moves) {
    if (!Valid(d)) return false;
    for (const DateMove& m : moves) {
        int& v = FieldOf(d, m.field);
        while (v != m.to) {
            v += m.to > v ? 1 : -1;
            if (!Valid(d)) return false;
        }
    }
    return true;
}

// Milliseconds a command of `bytes` takes on the line.
double LineMs(int bytes, int baud) { return bytes * 10.0 * 1000.0 / std::max(baud, 300); }

int64_t StepsMs(int steps, int taps, int baud) {
    // A step: "UP;" on the line, then 5 ms; a tap: six bytes, then 20 ms; a few ms of slack each.
    return int64_t(steps * (LineMs(3, baud) + 5 + 3) + taps * (LineMs(6, baud) + 20 + 3));
}

}  // namespace

// --- The display reply ------------------------------------------------------------------------

std::string DecodeDigit(unsigned char byte) { return std::to_string(byte ^ 0xB0); }

std::optional<TimeOfDay> TimeFromDisplay(const std::string& reply) {
    const auto f = Fields(reply);
    if (!f) return std::nullopt;
    const TimeOfDay t{(*f)[0], (*f)[1], (*f)[2]};
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::optional<CalendarDate> DateFromDisplay(const std::string& reply, const std::string& dateMode) {
    const auto f = Fields(reply);
    if (!f) return std::nullopt;
    CalendarDate d;
    if (IsUS(dateMode)) {
        d.month = (*f)[0];
        d.day = (*f)[1];
    } else if (IsEU(dateMode)) {
        d.day = (*f)[0];
        d.month = (*f)[1];
    } else {
        return std::nullopt;
    }
    d.year = (*f)[2];
    if (!Valid(d)) return std::nullopt;
    return d;
}

std::string DateModeFromDisplay(const std::string& reply) {
    if (reply.size() < 9) return {};
    const char c = reply[8];
    if (c == 'E' || c == 'e') return "EU";
    if (c == 'U' || c == 'u') return "US";
    return {};
}

std::string TimeText(const TimeOfDay& t) {
    return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string DateText(const CalendarDate& d, const std::string& dateMode) {
    const bool us = IsUS(dateMode);
    return TwoDigits(us ? d.month : d.day) + "/" + TwoDigits(us ? d.day : d.month) + "/" + TwoDigits(d.year);
}

bool IsUS(const std::string& dateMode) { return RadioText::equalsNoCase(dateMode, "US"); }
bool IsEU(const std::string& dateMode) { return RadioText::equalsNoCase(dateMode, "EU"); }

int DaysInMonth(int month, int twoDigitYear) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // The radio's years are 2000 to 2099: every fourth one is a leap year.
    if (month == 2 && twoDigitYear % 4 == 0) return 29;
    return kDays[month - 1];
}

// --- Reading ----------------------------------------------------------------------------------

std::string AskDisplay(platform::Serial& port, const ClockWaits& waits, bool exact, int64_t& usedUs) {
    if (!AwaitUnansweredReply(port, waits)) return {};
    // Whatever came in since (the rest of a reply that came too late, say) is not this reply.
    FlushPort(port);
    port.Write("DS;");
    const int64_t start = platform::Microseconds();
    const int64_t before = usedUs;
    for (;;) {
        const bool going = waits.pause(10);
        usedUs = before + (platform::Microseconds() - start);
        if (!going) {
            EndUnanswered(port, start);
            return {};
        }
        const size_t held = port.LookAhead().size();
        if (exact ? held == kDisplayReplyLength : held >= kDisplayReplyLength) return port.ReadAll();
        if (usedUs >= kReplyBudgetUs) {
            EndUnanswered(port, start);
            return {};
        }
    }
}

std::string ReadDateMode(platform::Serial& port, const ClockWaits& waits) {
    FlushPort(port);
    Write(port, "mn030;");
    port.XmitWait();
    std::string reply;
    if (waits.pause(50)) {
        int64_t used = 0;
        reply = AskDisplay(port, waits, true, used);
    }
    Write(port, "mn255;");
    return DateModeFromDisplay(reply);
}

std::optional<CalendarDate> ReadDate(platform::Serial& port, const ClockWaits& waits,
                                     const std::string& dateMode, int64_t& usedUs) {
    FlushPort(port);
    Write(port, "mn029;");
    port.XmitWait();
    std::string reply;
    if (waits.pause(50)) reply = AskDisplay(port, waits, true, usedUs);
    // The menu is left and the time entry shown again whatever came back, so the next reading
    // of the time finds it.
    Write(port, "mn255;");
    ShowTimeEntry(port, waits);
    return DateFromDisplay(reply, dateMode);
}

std::optional<TimeOfDay> ReadTime(platform::Serial& port, const ClockWaits& waits, int64_t& usedUs) {
    return TimeFromDisplay(AskDisplay(port, waits, false, usedUs));
}

void ShowTimeEntry(platform::Serial& port, const ClockWaits& waits) {
    FlushPort(port);
    Write(port, "mn073;");
    waits.settle(50);
}

// --- Extended mode ----------------------------------------------------------------------------

ExtendedMode EnsureExtendedMode(platform::Serial& port, const ClockWaits& waits) {
    FlushPort(port);
    Write(port, "q7;");
    port.XmitWait();
    const int64_t deadline = platform::Microseconds() + kReplyBudgetUs;
    std::string reply;
    for (;;) {
        waits.settle(10);
        if (port.LookAhead().size() == 4) {
            reply = port.ReadAll();
            break;
        }
        if (platform::Microseconds() >= deadline) break;
    }
    if (RadioText::equalsNoCase(reply.substr(0, 4), "Q71;")) return ExtendedMode::WasOn;
    if (RadioText::equalsNoCase(reply.substr(0, 4), "Q70;")) {
        Write(port, "Q71;");
        waits.settle(10);
        return ExtendedMode::SwitchedOn;
    }
    return ExtendedMode::Unknown;
}

// --- Setting ----------------------------------------------------------------------------------

std::vector<DateMove> PlanDate(const CalendarDate& radio, const CalendarDate& target) {
    using F = DateField;
    auto move = [&target](F f) {
        CalendarDate t = target;
        return DateMove{f, FieldOf(t, f)};
    };
    static const std::array<std::array<F, 3>, 6> kOrders = {{{F::Year, F::Day, F::Month},
                                                             {F::Year, F::Month, F::Day},
                                                             {F::Day, F::Year, F::Month},
                                                             {F::Day, F::Month, F::Year},
                                                             {F::Month, F::Year, F::Day},
                                                             {F::Month, F::Day, F::Year}}};
    for (const auto& order : kOrders) {
        std::vector<DateMove> moves{move(order[0]), move(order[1]), move(order[2])};
        if (PassesOnlyRealDates(radio, moves)) return moves;
    }
    // The first of every month is a real date in every year.
    return {DateMove{F::Day, 1}, move(F::Year), move(F::Month), move(F::Day)};
}

std::string DateFieldSwitch(DateField field, const std::string& dateMode) {
    const bool us = IsUS(dateMode);
    switch (field) {
        case DateField::Year:
            return "swt13;";
        case DateField::Day:
            return us ? "SWT12;" : "SWT11;";
        case DateField::Month:
            break;
    }
    return us ? "SWT11;" : "SWT12;";
}

void StepTime(platform::Serial& port, const ClockWaits& waits, const TimeOfDay& radio,
              const TimeOfDay& target) {
    Tap(port, waits, "SWT13;");
    bool moved = StepField(port, waits, radio.second, target.second);
    if (moved || radio.minute != target.minute) {
        Tap(port, waits, "SWT12;");
        moved = StepField(port, waits, radio.minute, target.minute);
    } else {
        moved = false;
    }
    if (moved || radio.hour != target.hour) {
        Tap(port, waits, "SWT11;");
        StepField(port, waits, radio.hour, target.hour);
    }
}

void StepDate(platform::Serial& port, const ClockWaits& waits, const CalendarDate& radio,
              const CalendarDate& target, const std::string& dateMode) {
    Tap(port, waits, "MN029;");
    CalendarDate now = radio;
    bool moved = false;
    bool first = true;
    for (const DateMove& m : PlanDate(radio, target)) {
        int& v = FieldOf(now, m.field);
        if (first || moved || v != m.to) {
            Tap(port, waits, DateFieldSwitch(m.field, dateMode));
            moved = StepField(port, waits, v, m.to);
            v = m.to;
        } else {
            moved = false;
        }
        first = false;
    }
    FlushPort(port);
    Write(port, "mn255;");
    waits.settle(50);
    Write(port, "mn073;");
    waits.settle(50);
}

int64_t SteppingMs(const TimeOfDay& r, const TimeOfDay& t, int baud) {
    const int steps =
        std::abs(r.second - t.second) + std::abs(r.minute - t.minute) + std::abs(r.hour - t.hour);
    return StepsMs(steps, 3, baud);
}

int64_t SteppingMs(const CalendarDate& radio, const CalendarDate& target, int baud) {
    int steps = 0;
    CalendarDate now = radio;
    for (const DateMove& m : PlanDate(radio, target)) {
        int& v = FieldOf(now, m.field);
        steps += std::abs(v - m.to);
        v = m.to;
    }
    // Showing the date entry, leaving the menu and showing the time entry again: 120 ms.
    return StepsMs(steps, 5, baud) + 120;
}

}  // namespace RadioClock
