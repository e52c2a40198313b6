// Reading the radio's clock off its display, against the simulated radio: the date format, the
// date and the time, each reply fault of the display, the extended mode, the stepping of the
// time and date fields, and the runs of the reading thread.
#include <atomic>

#include "ClockTestSupport.h"
#include "clock/GetQ7Time.h"

using namespace clocktest;
using namespace RadioClock;

namespace {

using Fault = SimClock::DisplayFault;

class ClockReading : public ClockSimTest {
protected:
    void SetUp() override {
        ClockSimTest::SetUp();
        radioClock.Set({2024, 12, 25, 12, 34, 20, 0});
    }

    std::optional<CalendarDate> ReadDateNow(const std::string& mode) {
        int64_t used = 0;
        return ReadDate(Port(), MainWaits(), mode, used);
    }
    std::optional<TimeOfDay> ReadTimeNow() {
        int64_t used = 0;
        return ReadTime(Port(), MainWaits(), used);
    }
    void ShowTimeEntry() {
        Port().Write("mn073;");
        Settle();
    }
};

TEST_F(ClockReading, DateFormat) {
    radioClock.SetDateFormat(SimClock::DateFormat::EU);
    EXPECT_EQ(ReadDateMode(Port(), MainWaits()), "EU");
    radioClock.SetDateFormat(SimClock::DateFormat::US);
    EXPECT_EQ(ReadDateMode(Port(), MainWaits()), "US");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"mn030;", "DS;", "mn255;", "mn030;", "DS;", "mn255;"}));
    EXPECT_EQ(radioClock.MenuEntry(), -1);

    sim.AddFault(q7sim::Fault::NoReply("DS"));
    EXPECT_EQ(ReadDateMode(Port(), MainWaits()), "");
}

TEST_F(ClockReading, DateInEitherOrderAndBackOnTheTimeEntry) {
    EXPECT_EQ(ReadDateNow("US"), (CalendarDate{24, 12, 25}));
    radioClock.SetDateFormat(SimClock::DateFormat::EU);
    EXPECT_EQ(ReadDateNow("EU"), (CalendarDate{24, 12, 25}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"mn029;", "DS;", "mn255;", "mn073;", "mn029;", "DS;",
                                                    "mn255;", "mn073;"}));
    EXPECT_EQ(radioClock.MenuEntry(), 73);
    // Read in the other order, 25/12 is no date.
    EXPECT_EQ(ReadDateNow("US"), std::nullopt);
    EXPECT_EQ(ReadDateNow(""), std::nullopt);
}

TEST_F(ClockReading, EachDisplayFaultGivesNoValueButNeverAWrongOne) {
    struct Case {
        const char* what;
        Fault fault;
        bool timeRead;  // a time reply of 13 bytes or more: the first 13 are used
        bool dateRead;  // a date reply must be exactly 13 bytes
    } cases[] = {
        {"a reply in two parts", Fault::Split, true, true},
        {"the reply twice", Fault::Doubled, true, false},
        {"a stray byte in front", Fault::StrayByte, false, false},
        {"digits without bit 7", Fault::NoBit7, false, false},
    };
    for (const auto& c : cases) {
        ShowTimeEntry();
        radioClock.SetDisplayFault(c.fault, 1);
        EXPECT_EQ(ReadTimeNow().has_value(), c.timeRead) << c.what;
        if (c.timeRead) {
            EXPECT_EQ(ReadTimeNow()->hour, 12) << c.what;
        }
        radioClock.SetDisplayFault(c.fault, 1);
        const auto date = ReadDateNow("US");
        EXPECT_EQ(date.has_value(), c.dateRead) << c.what;
        if (date) {
            EXPECT_EQ(*date, (CalendarDate{24, 12, 25})) << c.what;
        }
        // What a fault left in the port does not spoil the next reading.
        EXPECT_EQ(ReadTimeNow().value_or(TimeOfDay{}).hour, 12) << c.what;
    }
}

TEST_F(ClockReading, NoReplyEndsTheWaitAndTheMenuIsLeftOnTheTimeEntry) {
    ShowTimeEntry();
    sim.ClearLogs();
    sim.AddFault(q7sim::Fault::NoReply("DS"));
    EXPECT_EQ(ReadTimeNow(), std::nullopt);
    EXPECT_EQ(ReadDateNow("US"), std::nullopt);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
    EXPECT_EQ(radioClock.MenuEntry(), 73);
}

TEST_F(ClockReading, AReplyTooLateForItsReadingIsNotTakenAsTheNextDate) {
    ShowTimeEntry();
    ReplyLateIntoTheNextExchange("DS");
    EXPECT_EQ(ReadTimeNow(), std::nullopt);
    // The late time reply comes during the date's wait: not a date of 13 bytes alone.
    EXPECT_EQ(ReadDateNow("US"), std::nullopt);
    sim.ReleaseHeld();
}

// A display reply that comes after its read has given up, though within the time a radio may take
// for it, is never taken by the next read, of the date or of the time: the radio's time 08:30:28
// would pass for the date 08/30/28, its date 12/18/26 for the time 12:18:26. The radio holds the
// late reply and lets it go once the program's clock has passed its lateness (looked at in the
// program's own waits), or, where the next read's "DS;" comes first, right behind that "DS;".
TEST_F(ClockReading, AReplyTooLateForItsReadIsNeverTakenByTheNextRead) {
    struct Case {
        const char* what;
        bool dateFirst;  // the late reply is the date's, and the next read the time's
        int lateMs;      // after its "DS;", on the program's clock; 0: it never comes
    } cases[] = {
        {"the time's reply, while the date entry settles", false, 520},
        {"the time's reply, 600 ms late", false, 600},
        {"the time's reply, 1400 ms late", false, 1400},
        {"the date's reply, 600 ms late", true, 600},
        {"the date's reply, 1400 ms late", true, 1400},
        {"the time's reply never comes", false, 0},
        {"the date's reply never comes", true, 0},
    };
    const TimeOfDay rightTime{8, 30, 28};
    const CalendarDate rightDate{26, 12, 18};
    for (const auto& c : cases) {
        radioClock.Stop({2026, 12, 18, 8, 30, 28, 0});
        ShowTimeEntry();
        sim.ClearFaults();
        std::atomic<int64_t> askedAt{-1};
        std::atomic<bool> released{false};
        if (c.lateMs > 0) {
            sim.AddFault(q7sim::Fault::Hold("DS", 1));
            sim.SetWithheldReplyHook([&](bool held) {
                if (!held) return;
                if (askedAt < 0) {
                    askedAt = platform::Microseconds();
                } else if (!released.exchange(true)) {
                    sim.ReleaseHeld(1);  // right behind the next read's "DS;"
                }
            });
        } else {
            sim.AddFault(q7sim::Fault::NoReply("DS", 1));
            sim.SetWithheldReplyHook(nullptr);  // the program's clock runs its own time
        }
        RadioClock::ClockWaits waits = MainWaits();
        waits.pause = [&](int ms) {
            platform::DoEvents(ms);
            if (askedAt >= 0 && platform::Microseconds() - askedAt >= int64_t(c.lateMs) * 1000 &&
                !released.exchange(true)) {
                sim.ReleaseHeld(1);
                // On the program's side before it looks again.
                EXPECT_TRUE(RunUntil([] { return Port().LookAhead().size() >= kDisplayReplyLength; }))
                    << c.what;
            }
            return true;
        };
        std::optional<TimeOfDay> time;
        std::optional<CalendarDate> date;
        int64_t used = 0;
        if (c.dateFirst) {
            date = ReadDate(Port(), waits, "US", used);
            used = 0;
            time = ReadTime(Port(), waits, used);
            EXPECT_TRUE(!date || *date == rightDate) << c.what;
            EXPECT_EQ(time, rightTime) << c.what;
        } else {
            time = ReadTime(Port(), waits, used);
            used = 0;
            date = ReadDate(Port(), waits, "US", used);
            EXPECT_TRUE(!time || *time == rightTime) << c.what;
            EXPECT_EQ(date, rightDate) << c.what;
        }
        sim.SetWithheldReplyHook(nullptr);
        sim.ReleaseHeld();
        Settle();
    }
}

TEST_F(ClockReading, AStopEndsTheWaitForTheReplyOfAnEarlierRead) {
    // The time's "DS;" gets no reply; the date's read then waits for it before its own "DS;"
    // until it is stopped there. The program's clock stands and moves only by the reading's own
    // waits, so the stop comes in that wait whatever the machine does.
    ShowTimeEntry();
    ASSERT_TRUE(ReadTimeNow());  // nothing an earlier read was owed is still on its way
    sim.ClearLogs();
    sim.SetProgramClockStandsWhileAnswering(false);
    sim.SetWithheldReplyHook(nullptr);
    sim.AddFault(q7sim::Fault::NoReply("DS", 1));
    platform::HoldClockForTesting();
    const int64_t askedAt = platform::Microseconds();  // the time's "DS;" goes out at once
    int64_t stoppedAt = -1;
    RadioClock::ClockWaits waits;
    waits.pause = [&](int ms) {
        platform::AdvanceClockForTesting(ms);
        // Past the date entry's settling, well before the earlier reply is too late to come.
        if (platform::Microseconds() - askedAt < 1'000'000) return true;
        if (stoppedAt < 0) stoppedAt = platform::Microseconds() - askedAt;
        return false;
    };
    waits.settle = [](int ms) { platform::AdvanceClockForTesting(ms); };
    int64_t used = 0;
    EXPECT_EQ(ReadTime(Port(), waits, used), std::nullopt);
    used = 0;
    EXPECT_EQ(ReadDate(Port(), waits, "US", used), std::nullopt);
    platform::ReleaseClockForTesting();
    Settle();
    EXPECT_GE(stoppedAt, 1'000'000) << "the read did not wait for the earlier reply";
    // The date's "DS;" never went out; the radio is back on its time entry.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "mn255;", "mn073;"}));
    EXPECT_EQ(radioClock.MenuEntry(), 73);
}

TEST_F(ClockReading, ARadioThatShowsItsDisplayOnlyInExtendedMode) {
    radioClock.SetDisplayNeedsExtendedMode(true);
    ShowTimeEntry();
    sim.SetQ7Mode(0);
    EXPECT_EQ(ReadTimeNow(), std::nullopt);
    sim.SetQ7Mode(1);
    EXPECT_EQ(ReadTimeNow().value_or(TimeOfDay{}).minute, 34);
}

TEST_F(ClockReading, ExtendedMode) {
    struct Case {
        const char* what;
        int radioMode;
        std::function<void(q7sim::Simulator&)> fault;
        ExtendedMode result;
        std::vector<std::string> commands;
        int modeAfter;
    } cases[] = {
        {"on", 1, nullptr, ExtendedMode::WasOn, {"q7;"}, 1},
        {"off", 0, nullptr, ExtendedMode::SwitchedOn, {"q7;", "Q71;"}, 1},
        {"no answer: left as it was",
         0,
         [](q7sim::Simulator& s) { s.AddFault(q7sim::Fault::NoReply("Q7", 1)); },
         ExtendedMode::Unknown,
         {"q7;"},
         0},
        {"a garbled answer: left as it was",
         0,
         [](q7sim::Simulator& s) { s.AddFault(q7sim::Fault::Corrupt("Q7", 1, 0)); },
         ExtendedMode::Unknown,
         {"q7;"},
         0},
    };
    for (const auto& c : cases) {
        sim.ClearFaults();
        sim.SetQ7Mode(c.radioMode);
        if (c.fault) c.fault(sim);
        sim.ClearLogs();
        EXPECT_EQ(EnsureExtendedMode(Port(), MainWaits()), c.result) << c.what;
        EXPECT_EQ(Commands(), c.commands) << c.what;
        EXPECT_EQ(sim.Q7Mode(), c.modeAfter) << c.what;
    }
}

TEST_F(ClockReading, TimeStepping) {
    struct Case {
        const char* what;
        TimeOfDay radio, target;
        std::vector<std::string> commands;
    };
    std::vector<Case> cases = {
        {"equal", {12, 0, 0}, {12, 0, 0}, {"SWT13;"}},
        {"only the hours differ", {10, 0, 0}, {12, 0, 0}, {"SWT13;", "SWT11;", "UP;", "UP;"}},
        {"only the seconds differ", {12, 0, 5}, {12, 0, 8}, {"SWT13;", "UP;", "UP;", "UP;", "SWT12;"}},
        {"12:00:59 to 12:01:00", {12, 0, 59}, {12, 1, 0}, {"SWT13;"}},
        {"hour 23 to hour 0", {23, 0, 0}, {0, 0, 0}, {"SWT13;", "SWT11;"}},
    };
    Append(cases[3].commands, Steps("DN;", 59));
    Append(cases[3].commands, {"SWT12;", "UP;", "SWT11;"});
    Append(cases[4].commands, Steps("DN;", 23));
    for (const auto& c : cases) {
        sim.ClearLogs();
        StepTime(Port(), MainWaits(), c.radio, c.target);
        EXPECT_EQ(Commands(), c.commands) << c.what;
    }
}

TEST_F(ClockReading, DateSteppingAndWhatTheRadioShowsAfterwards) {
    struct Case {
        const char* what;
        SimClock::DateFormat format;
        CalendarDate radio, target;
        std::vector<std::string> commands;
    };
    const auto US = SimClock::DateFormat::US, EU = SimClock::DateFormat::EU;
    std::vector<Case> cases = {
        {"equal", US, {24, 6, 15}, {24, 6, 15}, {"MN029;", "swt13;", "mn255;", "mn073;"}},
        {"US: 31 December 2017 to 1 January 2018",
         US,
         {17, 12, 31},
         {18, 1, 1},
         {"MN029;", "swt13;", "UP;", "SWT12;"}},
        {"EU: 31 December 2017 to 1 January 2018",
         EU,
         {17, 12, 31},
         {18, 1, 1},
         {"MN029;", "swt13;", "UP;", "SWT11;"}},
        {"US: 28 February to 31 March, the month first",
         US,
         {25, 2, 28},
         {25, 3, 31},
         {"MN029;", "swt13;", "SWT11;", "UP;", "SWT12;", "UP;", "UP;", "UP;", "mn255;", "mn073;"}},
    };
    for (int i : {1, 2}) {
        Append(cases[size_t(i)].commands, Steps("DN;", 30));
        Append(cases[size_t(i)].commands, {i == 1 ? "SWT11;" : "SWT12;"});
        Append(cases[size_t(i)].commands, Steps("DN;", 11));
        Append(cases[size_t(i)].commands, {"mn255;", "mn073;"});
    }
    for (const auto& c : cases) {
        radioClock.SetDateFormat(c.format);
        radioClock.Set({2000 + c.radio.year, c.radio.month, c.radio.day, 12, 0, 0, 0});
        const std::string mode = c.format == US ? "US" : "EU";
        {
            std::lock_guard lock(Globals::m_ClockMutex);
            Globals::m_updateDate = false;
        }
        sim.ClearLogs();
        StepDate(Port(), MainWaits(), c.radio, c.target, mode);
        EXPECT_EQ(Commands(), c.commands) << c.what;
        const auto now = radioClock.Now();
        EXPECT_EQ((CalendarDate{now.year - 2000, now.month, now.day}), c.target) << c.what;
        EXPECT_EQ(radioClock.MenuEntry(), 73) << c.what;
    }
}

// ---- The reading thread -------------------------------------------------------------------------

class ReadingThread : public ClockReading {
protected:
    GetQ7Time thread{Port()};

    void SetUp() override {
        ClockReading::SetUp();
        ShowTimeEntry();
        sim.ClearLogs();
    }
    void TearDown() override {
        GetQ7Time::SetRunHookForTesting(nullptr);
        thread.RequestStop();
        thread.Wait();
        ClockReading::TearDown();
    }

    // One run, to its end.
    void RunOnce() {
        ASSERT_TRUE(thread.Run());
        ASSERT_TRUE(RunUntil([this] { return !thread.IsRunning(); }));
        thread.Wait();
    }
    static std::string Q7Time() {
        std::lock_guard lock(Globals::m_ClockMutex);
        return Globals::m_Q7Time;
    }
    static std::string Q7Date() {
        std::lock_guard lock(Globals::m_ClockMutex);
        return Globals::m_Q7Date;
    }
    static bool UpdateDate() {
        std::lock_guard lock(Globals::m_ClockMutex);
        return Globals::m_updateDate;
    }
};

TEST_F(ReadingThread, TheFirstRunReadsTheDateTooLaterRunsOnlyTheTime) {
    RunOnce();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
    EXPECT_EQ(Q7Time().substr(0, 6), "12:34:");
    EXPECT_EQ(Q7Date(), "12/25/24");
    EXPECT_FALSE(UpdateDate());
    const auto reading = thread.State();
    EXPECT_TRUE(reading.timeKnown);
    EXPECT_TRUE(reading.dateKnown);
    EXPECT_EQ(reading.timesRead, 1);

    sim.ClearLogs();
    RunOnce();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;"}));
    EXPECT_EQ(thread.State().timesRead, 2);
}

TEST_F(ReadingThread, TheDateIsReadAgainWhenTheTimeGoesBackOrIsMidnight) {
    RunOnce();
    // Past midnight between two runs: the time has gone back, though "00:00:00" was never seen.
    radioClock.Set({2024, 12, 26, 0, 0, 3, 0});
    sim.ClearLogs();
    RunOnce();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
    EXPECT_EQ(Q7Date(), "12/26/24");

    // Midnight itself, with the radio's clock standing still so every run reads the second it is
    // meant to. After a run that read 00:00:00, a second run at 00:00:00 finds the time not gone
    // back: only the midnight rule can send it to the date.
    const std::vector<std::string> withDate{"DS;", "mn029;", "DS;", "mn255;", "mn073;"};
    radioClock.Stop({2024, 12, 27, 0, 0, 0, 0});
    RunOnce();
    ASSERT_EQ(thread.State().time, (TimeOfDay{0, 0, 0}));
    radioClock.Stop({2024, 12, 28, 0, 0, 0, 0});
    sim.ClearLogs();
    RunOnce();
    EXPECT_EQ(thread.State().time, (TimeOfDay{0, 0, 0}));
    EXPECT_EQ(Commands(), withDate);
    EXPECT_EQ(Q7Date(), "12/28/24");

    // One second later the time has neither gone back nor is it midnight: the time alone.
    radioClock.Stop({2024, 12, 28, 0, 0, 1, 0});
    sim.ClearLogs();
    RunOnce();
    EXPECT_EQ(thread.State().time, (TimeOfDay{0, 0, 1}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;"}));
}

TEST_F(ReadingThread, TheFirstRunAtMidnightReadsTheDateThoughNoneWasAskedFor) {
    {
        std::lock_guard lock(Globals::m_ClockMutex);
        Globals::m_updateDate = false;
    }
    radioClock.Stop({2025, 3, 1, 0, 0, 0, 0});
    RunOnce();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
    EXPECT_EQ(Q7Date(), "03/01/25");
}

TEST_F(ReadingThread, AGarbledReplyKeepsTheLastGoodTextMarkedUnknown) {
    RunOnce();
    const std::string good = Q7Time();
    radioClock.SetDisplayFault(Fault::NoBit7, 1);
    RunOnce();
    EXPECT_EQ(Q7Time(), good);
    EXPECT_FALSE(thread.State().timeKnown);
    EXPECT_EQ(thread.State().timesRead, 1);
    RunOnce();
    EXPECT_TRUE(thread.State().timeKnown);
}

TEST_F(ReadingThread, ANewOpeningStartsUnknownWithTheTextsOfTheLast) {
    RunOnce();
    GetQ7Time next(Port());
    const auto reading = next.State();
    EXPECT_FALSE(reading.timeKnown);
    EXPECT_EQ(reading.timesRead, 0);
    EXPECT_EQ(reading.timeText, Q7Time());
    EXPECT_EQ(reading.dateText, "12/25/24");
}

TEST_F(ReadingThread, AStopInTheDatePartEndsAtOnceAndLeavesTheRadioOnTheTimeEntry) {
    // The time's reply comes, the date's is held: the run waits for it until it is stopped.
    sim.SetWithheldReplyHook(nullptr);
    q7sim::Fault dateReply = q7sim::Fault::Hold("DS", 1);
    dateReply.skip = 1;
    sim.AddFault(dateReply);
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(sim.WaitForCommand("DS;", 5000, 2));  // the date's "DS;"
    thread.RequestStop();
    thread.Wait();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
    EXPECT_TRUE(UpdateDate());  // the next run reads it again
    sim.ReleaseHeld();
}

TEST_F(ReadingThread, AStopIsNoticedWhileTheProgramsClockStands) {
    // The time's "DS;" gets no reply and the program's clock stands from before the run: the
    // run's wait can never run out, only the stop ends it.
    RunOnce();  // nothing an earlier read was owed is still on its way
    sim.ClearLogs();
    sim.SetProgramClockStandsWhileAnswering(false);  // the test's hold alone moves the clock
    sim.SetWithheldReplyHook(nullptr);
    sim.AddFault(q7sim::Fault::NoReply("DS", 1));
    platform::HoldClockForTesting();
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(sim.WaitForCommand("DS;", 5000));
    thread.RequestStop();
    const bool ended = RunUntil([this] { return !thread.IsRunning(); }, 5000);
    platform::ReleaseClockForTesting();
    thread.Wait();
    EXPECT_TRUE(ended) << "the stop was not noticed while the clock stood";
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;"}));
}

TEST_F(ReadingThread, ASilentRadioEndsEachRunInBoundedTime) {
    sim.AddFault(q7sim::Fault::NoReply("DS"));
    RunOnce();
    EXPECT_FALSE(thread.State().timeKnown);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DS;", "mn029;", "DS;", "mn255;", "mn073;"}));
}

}  // namespace
