// The radio's display reply as the clock reads it, and the order in which the date's fields are
// moved so that the radio never has to show a day its month does not have.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "clock/RadioClock.h"

using namespace RadioClock;

namespace {

// A display reply whose bytes 5 to 10 are these six.
std::string Reply(unsigned char b5, unsigned char b6, unsigned char b7, unsigned char b8, unsigned char b9,
                  unsigned char b10, size_t length = 13) {
    // The prefix is four characters, so counting from one the first argument lands in byte 5. In
    // the tests below bytes 7 and 9 usually carry bit 7: 0xB3 is the character '3' (0x33) with
    // 0x80 added.
    std::string r = "DST ";
    for (unsigned char b : {b5, b6, b7, b8, b9, b10}) r += char(b);
    r += "  ;";
    // Four, six and three characters already make 13, so the default length changes nothing. A
    // length of 12 cuts off the closing semicolon, which gives the too-short reply; a longer one
    // would pad with semicolons.
    r.resize(length, ';');
    return r;
}

TEST(ClockDisplay, TimeReplies) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"a time", Reply('1', '2', 0xB3, '4', 0xB5, '6'), TimeOfDay{12, 34, 56}},
        {"midnight", Reply('0', '0', 0xB0, '0', 0xB0, '0'), TimeOfDay{0, 0, 0}},
        {"the last second of the day", Reply('2', '3', 0xB5, '9', 0xB5, '9'), TimeOfDay{23, 59, 59}},
        {"two replies together: the first is used",
         Reply('1', '2', 0xB3, '4', 0xB5, '6') + Reply('0', '1', 0xB0, '2', 0xB0, '3'),
         TimeOfDay{12, 34, 56}},
        {"a minute digit without bit 7", Reply('1', '2', '3', '4', 0xB5, '6'), std::nullopt},
        {"a second digit without bit 7", Reply('1', '2', 0xB3, '4', '5', '6'), std::nullopt},
        {"bit 7 on an hour digit", Reply(0xB1, '2', 0xB3, '4', 0xB5, '6'), std::nullopt},
        {"a letter for a digit", Reply('1', 'O', 0xB3, '4', 0xB5, '6'), std::nullopt},
        {"hour 24", Reply('2', '4', 0xB0, '0', 0xB0, '0'), std::nullopt},
        {"minute 60", Reply('1', '2', 0xB6, '0', 0xB0, '0'), std::nullopt},
        {"second 60", Reply('1', '2', 0xB0, '0', 0xB6, '0'), std::nullopt},
        {"12 bytes", Reply('1', '2', 0xB3, '4', 0xB5, '6', 12), std::nullopt},
        {"a stray byte in front", " " + Reply('1', '2', 0xB3, '4', 0xB5, '6'), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    // The comparison is between optionals, so a rejected reply has to come back empty and not as a
    // zero time, which is the valid result for midnight.
    for (const auto& c : cases) {
        EXPECT_EQ(TimeFromDisplay(c.reply), c.time) << c.what;
        if (c.time) {
            EXPECT_EQ(TimeText(*c.time), TimeText(*TimeFromDisplay(c.reply))) << c.what;
        }
    }
    EXPECT_EQ(TimeText({12, 34, 56}), "12:34:56");
    EXPECT_EQ(TimeText({0, 5, 3}), "00:05:03");
}

TEST(ClockDisplay, FirstDigitsAreDecodedByExclusiveOr) {
    // The whole byte is combined with 0xB0: 0xB0 ^ 0xB0 is 0 and 0xB9 ^ 0xB0 is 9. A plain '3' is
    // 0x33, and 0x33 ^ 0xB0 is 0x83, or 131. The result is text, so a bad digit shows up as extra
    // characters.
    EXPECT_EQ(DecodeDigit(0xB0), "0");
    EXPECT_EQ(DecodeDigit(0xB9), "9");
    // Not corrected: "3" without bit 7 decodes as 131, which is no digit at all.
    EXPECT_EQ(DecodeDigit('3'), "131");
}

// The mode decides how the first two pairs are read: day then month for EU, month then day for US.
// The year is the last pair in both. CalendarDate is written year, month, day, so 25/12/24 and
// 12/25/24 both give {24, 12, 25}.
TEST(ClockDisplay, DateReplies) {
    struct Case {
        const char* what;
        std::string reply;
        const char* mode;
        std::optional<CalendarDate> date;
        const char* text;
    } cases[] = {
        {"EU", Reply('2', '5', 0xB1, '2', 0xB2, '4'), "EU", CalendarDate{24, 12, 25}, "25/12/24"},
        {"US", Reply('1', '2', 0xB2, '5', 0xB2, '4'), "US", CalendarDate{24, 12, 25}, "12/25/24"},
        {"mode in lower case", Reply('1', '2', 0xB2, '5', 0xB2, '4'), "us", CalendarDate{24, 12, 25},
         "12/25/24"},
        {"29 February of a leap year", Reply('0', '2', 0xB2, '9', 0xB2, '4'), "US", CalendarDate{24, 2, 29},
         "02/29/24"},
        {"29 February of another year", Reply('0', '2', 0xB2, '9', 0xB2, '5'), "US", std::nullopt, ""},
        {"31 April", Reply('3', '1', 0xB0, '4', 0xB2, '4'), "EU", std::nullopt, ""},
        {"month 13", Reply('1', '3', 0xB0, '1', 0xB2, '4'), "US", std::nullopt, ""},
        {"day 0", Reply('0', '0', 0xB0, '1', 0xB2, '4'), "EU", std::nullopt, ""},
        {"no date format", Reply('1', '2', 0xB2, '5', 0xB2, '4'), "", std::nullopt, ""},
        {"a year digit without bit 7", Reply('1', '2', 0xB2, '5', '2', '4'), "US", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto date = DateFromDisplay(c.reply, c.mode);
        EXPECT_EQ(date, c.date) << c.what;
        if (date) {
            EXPECT_EQ(DateText(*date, c.mode), c.text) << c.what;
        }
    }
}

TEST(ClockDisplay, DateFormat) {
    // The prefix has eight characters, so the format letter is byte 9 and the whole reply is again
    // 13 bytes long.
    auto format = [](char letter) { return DateModeFromDisplay(std::string("DSF DF--") + letter + "S  ;"); };
    EXPECT_EQ(format('E'), "EU");
    EXPECT_EQ(format('e'), "EU");
    EXPECT_EQ(format('U'), "US");
    EXPECT_EQ(format('u'), "US");
    EXPECT_EQ(format('X'), "");
    EXPECT_EQ(format(char(0xC5)), "");  // "E" with bit 7
    EXPECT_EQ(DateModeFromDisplay(""), "");
}

TEST(ClockDisplay, MonthLengths) {
    EXPECT_EQ(DaysInMonth(2, 24), 29);
    // Years are two digits from 2000 on, and 2000 is a leap year because it divides by 400.
    EXPECT_EQ(DaysInMonth(2, 0), 29);  // 2000
    EXPECT_EQ(DaysInMonth(2, 25), 28);
    EXPECT_EQ(DaysInMonth(4, 25), 30);
    EXPECT_EQ(DaysInMonth(12, 25), 31);
}

// ---- The order of the date's fields ---------------------------------------------------------------

// What the radio does with the moves: each field one unit at a time, the day kept within the month
// shown at that moment. Empty when a step would leave the radio's range.
std::optional<CalendarDate> Apply(CalendarDate d, const std::vector<DateMove>& moves) {
    for (const DateMove& m : moves) {
        int* v = m.field == DateField::Year ? &d.year : m.field == DateField::Month ? &d.month : &d.day;
        // A move to the value already held makes no step, so a plan may name a field that does not
        // change.
        while (*v != m.to) {
            *v += m.to > *v ? 1 : -1;
            // Checked after every single unit, so a plan that ends on the right date still fails
            // if it crosses a missing day. From 29 February 2024, moving the year first would stop
            // at 29 February 2025. The month is tested before DaysInMonth is called, so that call
            // only sees months 1 to 12.
            if (d.month < 1 || d.month > 12 || d.year < 0 || d.year > 99 || d.day < 1 ||
                d.day > DaysInMonth(d.month, d.year))
                return std::nullopt;
        }
    }
    return d;
}

TEST(ClockDateOrder, YearDayMonthWhereverEveryDayOnTheWayExists) {
    using F = DateField;
    // The dates are year, month, day. Year, day, month is the expected order unless a step would
    // hit a missing day. From 28 February to 31 March 2025, day first would meet 29 February, so
    // the month goes first. From 31 January to 31 March neither order works, so the day drops to 1
    // and is set again at the end.
    struct Case {
        const char* what;
        CalendarDate radio, target;
        std::vector<DateMove> moves;
    } cases[] = {
        {"31 December 2017 to 1 January 2018",
         {17, 12, 31},
         {18, 1, 1},
         {{F::Year, 18}, {F::Day, 1}, {F::Month, 1}}},
        {"the same date", {24, 6, 15}, {24, 6, 15}, {{F::Year, 24}, {F::Day, 15}, {F::Month, 6}}},
        {"28 February to 31 March: the month first",
         {25, 2, 28},
         {25, 3, 31},
         {{F::Year, 25}, {F::Month, 3}, {F::Day, 31}}},
        {"30 April to 31 May: the month first",
         {25, 4, 30},
         {25, 5, 31},
         {{F::Year, 25}, {F::Month, 5}, {F::Day, 31}}},
        {"29 February 2024 to 1 March 2025: the day first",
         {24, 2, 29},
         {25, 3, 1},
         {{F::Day, 1}, {F::Year, 25}, {F::Month, 3}}},
        {"31 January to 31 March: through February only on the first",
         {25, 1, 31},
         {25, 3, 31},
         {{F::Day, 1}, {F::Year, 25}, {F::Month, 3}, {F::Day, 31}}},
    };
    for (const auto& c : cases) {
        const auto moves = PlanDate(c.radio, c.target);
        // The exact list is compared, including moves that change nothing: the same date still
        // yields three moves.
        EXPECT_EQ(moves, c.moves) << c.what;
        // An empty result from Apply never equals a date, so this fails both for a wrong end and
        // for a forbidden step.
        EXPECT_EQ(Apply(c.radio, moves), c.target) << c.what;
    }
}

TEST(ClockDateOrder, EveryPlanReachesItsDateThroughRealDatesOnly) {
    // The fixed seed makes each run try the same pairs, so a failure can be repeated.
    std::mt19937 random(20);
    auto anyDate = [&random] {
        CalendarDate d;
        d.year = int(random() % 100);
        d.month = 1 + int(random() % 12);
        // Drawn last, since its upper limit depends on the month and year just chosen.
        d.day = 1 + int(random() % unsigned(DaysInMonth(d.month, d.year)));
        return d;
    };
    for (int i = 0; i < 20000; ++i) {
        const CalendarDate radio = anyDate();
        const CalendarDate target = anyDate();
        // Stops at the first failing pair and prints both dates as day/month/year.
        ASSERT_EQ(Apply(radio, PlanDate(radio, target)), target)
            << radio.day << "/" << radio.month << "/" << radio.year << " to " << target.day << "/"
            << target.month << "/" << target.year;
    }
}

// The switch follows the field's place in the displayed date, not its meaning: SWT11 is the first
// field, month in US and day in EU, and SWT12 the second. The year's switch is the same in both
// modes and is expected in lower case.
TEST(ClockDateOrder, SwitchesOfTheFields) {
    EXPECT_EQ(DateFieldSwitch(DateField::Year, "US"), "swt13;");
    EXPECT_EQ(DateFieldSwitch(DateField::Year, "EU"), "swt13;");
    EXPECT_EQ(DateFieldSwitch(DateField::Day, "US"), "SWT12;");
    EXPECT_EQ(DateFieldSwitch(DateField::Month, "US"), "SWT11;");
    EXPECT_EQ(DateFieldSwitch(DateField::Day, "EU"), "SWT11;");
    EXPECT_EQ(DateFieldSwitch(DateField::Month, "EU"), "SWT12;");
}

}  // namespace
