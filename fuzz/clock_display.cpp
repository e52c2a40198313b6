// The radio's display reply to "DS;" as the clock reads it (RadioClock::TimeFromDisplay,
// DateFromDisplay, DateModeFromDisplay), and the order of the date's fields (PlanDate). Input: the
// first byte picks the date mode, the rest is the reply as the port holds it. A time or date is
// read exactly when bytes 5 to 10 hold plain digits, with bit 7 on the first digits of the second
// and third fields, and the values are a real time or date; its text is the fields' digits. A
// date read plans its way to any other real date through real dates only.
#include <iterator>

#include "FuzzCheck.h"
#include "clock/RadioClock.h"

namespace {

const char* const kModes[] = {"US", "EU", "us", "", "XX"};

bool Plain(unsigned char b) { return b >= '0' && b <= '9'; }
bool Marked(unsigned char b) { return b >= 0xB0 && b <= 0xB9; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const std::string mode = kModes[data[0] % std::size(kModes)];
    const std::string reply = fuzz::Bytes(data + 1, size - 1);
    auto at = [&reply](size_t position) { return static_cast<unsigned char>(reply[position - 1]); };

    const bool shape = reply.size() >= RadioClock::kDisplayReplyLength && Plain(at(5)) && Plain(at(6)) &&
                       Marked(at(7)) && Plain(at(8)) && Marked(at(9)) && Plain(at(10));
    int f[3] = {0, 0, 0};
    std::string text;
    if (shape) {
        f[0] = (at(5) - '0') * 10 + (at(6) - '0');
        f[1] = (at(7) - 0xB0) * 10 + (at(8) - '0');
        f[2] = (at(9) - 0xB0) * 10 + (at(10) - '0');
        // The fields' digits as the display shows them.
        text = reply.substr(4, 2) + "?" + RadioClock::DecodeDigit(at(7)) + char(at(8)) + "?" +
               RadioClock::DecodeDigit(at(9)) + char(at(10));
    }

    const auto time = RadioClock::TimeFromDisplay(reply);
    const bool realTime = shape && f[0] <= 23 && f[1] <= 59 && f[2] <= 59;
    FUZZ_CHECK(time.has_value() == realTime,
               "a time is read exactly from digits in place making a real time");
    if (time) {
        std::string shown = RadioClock::TimeText(*time);
        shown[2] = shown[5] = '?';
        FUZZ_CHECK(shown == text, "the time's text is the display's digits");
    }

    const bool us = fuzz::SameNoCase(mode, "US"), eu = fuzz::SameNoCase(mode, "EU");
    const auto date = RadioClock::DateFromDisplay(reply, mode);
    const int month = us ? f[0] : f[1], day = us ? f[1] : f[0];
    const bool realDate = shape && (us || eu) && month >= 1 && month <= 12 && day >= 1 &&
                          day <= RadioClock::DaysInMonth(month, f[2]);
    FUZZ_CHECK(date.has_value() == realDate,
               "a date is read exactly from digits in place making a real date");
    if (date) {
        std::string shown = RadioClock::DateText(*date, mode);
        shown[2] = shown[5] = '?';
        FUZZ_CHECK(shown == text, "the date's text is the display's digits in the display's order");
        // To the date the bytes after the reply's 13 make, when they make one.
        if (reply.size() >= 16) {
            RadioClock::CalendarDate target{at(14) % 100, 1 + at(15) % 12, 1};
            target.day = 1 + at(16) % RadioClock::DaysInMonth(target.month, target.year);
            RadioClock::CalendarDate d = *date;
            for (const auto& m : RadioClock::PlanDate(*date, target)) {
                int& v = m.field == RadioClock::DateField::Year    ? d.year
                         : m.field == RadioClock::DateField::Month ? d.month
                                                                   : d.day;
                while (v != m.to) {
                    v += m.to > v ? 1 : -1;
                    FUZZ_CHECK(d.year >= 0 && d.year <= 99 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
                                   d.day <= RadioClock::DaysInMonth(d.month, d.year),
                               "the date's fields pass only through real dates");
                }
            }
            FUZZ_CHECK(d == target, "the plan reaches its date");
        }
    }

    const std::string format = RadioClock::DateModeFromDisplay(reply);
    const char letter = reply.size() >= 9 ? reply[8] : 0;
    const std::string expected = (letter == 'E' || letter == 'e')   ? "EU"
                                 : (letter == 'U' || letter == 'u') ? "US"
                                                                    : "";
    FUZZ_CHECK(format == expected, "the date format is byte 9's letter");
    return 0;
}
