// The clock window against the simulated radio, through its own handlers: what it shows, Ok and
// Apply setting the radio's clock to the computer's (also across midnight and a minute's end),
// each fault of the radio's display reply, and every way the window ends.
#include <QLocale>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "ClockTestSupport.h"
#include "SimFrontPanel.h"
#include "clock/SetTime.h"
#include "ui/mainwindow/Window1.h"

using namespace clocktest;

namespace {

using Fault = SimClock::DisplayFault;

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

void DrainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The commands without the steps, which depend on the moment.
std::vector<std::string> WithoutSteps(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c != "UP;" && c != "DN;") out.push_back(c);
    return out;
}

class ClockWindow : public ClockSimTest {
protected:
    explicit ClockWindow(bool allTopics = false) : ClockSimTest(allTopics) {}

    radiotest::MsgBoxRecorder boxes;
    SetTime* w = nullptr;

    // 10:20:10 UTC on 15 June 2024 on the computer, and the radio 3 minutes 20 seconds slow.
    QDateTime computerStart{QDate(2024, 6, 15), QTime(10, 20, 10), QTimeZone::utc()};

    void SetUp() override {
        radiotest::EnsureMainWindow();
        ClockSimTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        sim.SetPacing(true, true);  // at the line rate, as a radio answers
        sim.SetQ7Mode(0);
        platform::SetLocalClockForTesting(computerStart);
        radioClock.Set(ToSim(computerStart.addSecs(-200)));
        Window1::Instance()->TabPanel1->SetValue(Globals::kTabConfiguration);
    }
    void TearDown() override {
        GetQ7Time::SetRunHookForTesting(nullptr);
        if (SetTime::HasInstance()) SetTime::Instance()->Close();
        DrainEvents();
        sim.ReleaseHeld();
        ClockSimTest::TearDown();
    }

    SetTime* Open() {
        w = SetTime::Instance();
        return w;
    }
    // Until the first good reading of this opening has enabled Ok.
    bool WaitUntilReady() {
        return RunUntil([this] { return w->OkButton->Enabled(); });
    }
    bool Ok() {
        w->OkButton->Push();
        const bool closed = w->IsClosed();
        DrainEvents();
        w = nullptr;
        Settle();  // the radio has taken the closing commands
        return closed;
    }
    // The radio's clock is the computer's, to two seconds.
    void ExpectRadioOnTime(const std::string& what) {
        const double ahead = RadioAheadSeconds();
        EXPECT_LE(std::abs(ahead), 2.0) << what << ": the radio is " << ahead << " s ahead";
    }
};

TEST_F(ClockWindow, OpeningReadsTheRadioAndShowsBothClocks) {
    Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(RadioLink::Busy());
    EXPECT_FALSE(w->OkButton->Enabled());
    EXPECT_FALSE(w->ApplyButton->Enabled());
    ASSERT_TRUE(WaitUntilReady());
    EXPECT_TRUE(w->ApplyButton->Enabled());
    ASSERT_TRUE(RunUntil([this] { return w->Q7Date->Text() == "06/15/24" && !w->PCTime->Text().empty(); }));
    EXPECT_EQ(w->Q7Time->Text().substr(0, 5), "10:16");
    EXPECT_EQ(w->PCTime->Text().substr(0, 5), "10:20");
    EXPECT_EQ(w->PCDate->Text(), "06/15/24");
    const auto commands = Commands();
    const std::vector<std::string> opening{"q7;",    "Q71;", "mn030;", "DS;",    "mn255;",
                                           "mn029;", "DS;",  "mn255;", "mn073;", "DS;",
                                           "mn029;", "DS;",  "mn255;", "mn073;"};
    ASSERT_GE(commands.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + std::ptrdiff_t(opening.size())),
              opening);
    // From then on a run reads only the time.
    for (size_t i = opening.size(); i < commands.size(); ++i) EXPECT_EQ(commands[i], "DS;");
}

// The clock alone, and the clock of a radio with every part q7sim has (false, true).
class ClockWindowOnEitherRadio : public ClockWindow, public ::testing::WithParamInterface<bool> {
protected:
    ClockWindowOnEitherRadio() : ClockWindow(GetParam()) {}
};

TEST_P(ClockWindowOnEitherRadio, OkSetsTheRadioToTheComputersClock) {
    using F = SimClock::DateFormat;
    struct Case {
        const char* what;
        F format;
        QDateTime computer;
        int radioAheadS;
    } cases[] = {
        {"US, the radio slow", F::US, computerStart, -200},
        {"EU, the radio two hours fast", F::EU, computerStart, 7500},
        {"the radio before midnight, the computer after", F::US,
         QDateTime(QDate(2024, 1, 1), QTime(0, 0, 15), QTimeZone::utc()), -40},
        {"the radio after midnight, the computer before", F::EU,
         QDateTime(QDate(2023, 12, 31), QTime(23, 59, 20), QTimeZone::utc()), 45},
        {"28 February on the radio, 31 March on the computer", F::US,
         QDateTime(QDate(2025, 3, 31), QTime(10, 0, 0), QTimeZone::utc()), -31 * 86400 + 600},
        {"a year and a day ahead", F::EU, QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0), QTimeZone::utc()),
         367 * 86400},
    };
    for (const auto& c : cases) {
        radioClock.SetDateFormat(c.format);
        platform::SetLocalClockForTesting(c.computer);
        radioClock.Set(ToSim(c.computer.addSecs(c.radioAheadS)));
        sim.SetQ7Mode(0);
        Open();
        ASSERT_NE(w, nullptr) << c.what;
        ASSERT_TRUE(WaitUntilReady()) << c.what;
        EXPECT_TRUE(Ok()) << c.what;
        ExpectRadioOnTime(c.what);
        EXPECT_TRUE(boxes.Texts().empty()) << c.what;
        EXPECT_EQ(sim.Q7Mode(), 0) << c.what;
        EXPECT_EQ(radioClock.MenuEntry(), -1) << c.what;
        EXPECT_FALSE(RadioLink::Busy()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Radios, ClockWindowOnEitherRadio, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "EveryPart" : "ClockAlone");
                         });

TEST_F(ClockWindow, AMinuteEndingDuringTheSteppingIsWaitedFor) {
    struct Case {
        const char* what;
        double radioSecond, computerSecond;  // when Ok is pressed
    } cases[] = {
        {"the radio's minute ends", 58.6, 20.0},
        {"the computer's minute ends", 30.0, 58.7},
        {"the radio's day ends", 58.5, 40.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        Open();
        ASSERT_NE(w, nullptr) << c.what;
        ASSERT_TRUE(WaitUntilReady()) << c.what;
        const QDateTime computer(QDate(2024, 6, 15), QTime(10, 20, 0), QTimeZone::utc());
        platform::SetLocalClockForTesting(computer.addMSecs(qint64(c.computerSecond * 1000)));
        const QDateTime minute =
            std::string(c.what) == "the radio's day ends"
                ? QDateTime(QDate(2024, 6, 14), QTime(23, 59, 0), QTimeZone::utc())
                : QDateTime(QDate(2024, 6, 15), QTime(10, 17 + n++, 0), QTimeZone::utc());
        const QDateTime radio = minute.addMSecs(qint64(c.radioSecond * 1000));
        radioClock.Set(ToSim(radio));
        EXPECT_TRUE(Ok()) << c.what;
        ExpectRadioOnTime(c.what);
    }
}

TEST_F(ClockWindow, TheCommandsOfOk) {
    Open();
    ASSERT_TRUE(WaitUntilReady());
    // Both clocks are well before the end of their minute, so nothing waits.
    sim.ClearLogs();
    EXPECT_TRUE(Ok());
    const std::vector<std::string> ok{"DS;",    "DS;",                         // the radio's time
                                      "mn029;", "DS;",    "mn255;", "mn073;",  // its date,
                                      "mn029;", "DS;",    "mn255;", "mn073;",  // twice
                                      "MN029;", "swt13;", "mn255;", "mn073;",  // the date: nothing to step
                                      "DS;",    "DS;",               // the time the stepping starts from
                                      "SWT13;", "SWT12;", "SWT11;",  // seconds, minutes, hours
                                      "Q70;",   "MN255;"};           // the closing
    auto commands = WithoutSteps(Commands());
    // A run of the thread may have been stopped in its wait: its "DS;" comes first.
    if (commands.size() == ok.size() + 1 && commands[0] == "DS;") commands.erase(commands.begin());
    EXPECT_EQ(commands, ok);
    ExpectRadioOnTime("Ok");
}

TEST_F(ClockWindow, ApplySetsTheTimeThenTheDateAndTheReadingGoesOn) {
    radioClock.Set(ToSim(computerStart.addSecs(-86400 - 200)));  // a day and 200 s behind
    Open();
    ASSERT_TRUE(WaitUntilReady());
    sim.ClearLogs();
    w->ApplyButton->Push();
    for (const auto& t : boxes.Texts()) ADD_FAILURE() << "told: " << t;
    EXPECT_FALSE(w->IsClosed());
    EXPECT_TRUE(w->ApplyButton->Enabled());
    ExpectRadioOnTime("Apply");
    auto commands = WithoutSteps(Commands());
    const auto swt13 = std::find(commands.begin(), commands.end(), "SWT13;");
    const auto mn029 = std::find(commands.begin(), commands.end(), "MN029;");
    EXPECT_LT(swt13, mn029);  // the time first
    // The reading goes on, and reads the radio's new date.
    const size_t after = sim.Commands().size();
    ASSERT_TRUE(RunUntil([&] {
        const auto now = sim.Commands();
        return std::find(now.begin() + std::ptrdiff_t(after), now.end(), "mn029;") != now.end();
    }));
    ASSERT_TRUE(RunUntil([this] { return w->Q7Date->Text() == "06/15/24"; }));
    w->CancelButton->Push();
    DrainEvents();
    EXPECT_FALSE(RadioLink::Busy());
}

TEST_F(ClockWindow, TheComputersTimeAsUTCOrLocal) {
    Open();
    struct Case {
        const char* what;
        QDateTime now;
        const char* utcTime;
        const char* utcDate;
        const char* localTime;
        const char* localDate;
    } cases[] = {
        {"five hours behind UTC", QDateTime(QDate(2017, 3, 5), QTime(21, 30, 0), QTimeZone(-5 * 3600)),
         "02:30:00", "03/6/17", "21:30:00", "03/5/17"},
        {"five and a half hours ahead",
         QDateTime(QDate(2017, 12, 25), QTime(10, 0, 0), QTimeZone(5 * 3600 + 1800)), "04:30:00", "12/25/17",
         "10:00:00", "12/25/17"},
    };
    for (const auto& c : cases) {
        platform::SetLocalNowForTesting(c.now);
        const std::string q7Time = w->Q7Time->Text();
        w->UTCButton->SetValue(true);
        w->UTCButton_Action();
        EXPECT_EQ(w->PCTime->Text(), c.utcTime) << c.what;
        EXPECT_EQ(w->PCDate->Text(), c.utcDate) << c.what;
        w->LocalButton->SetValue(true);
        EXPECT_EQ(w->PCTime->Text(), c.localTime) << c.what;
        EXPECT_EQ(w->PCDate->Text(), c.localDate) << c.what;
        EXPECT_EQ(w->mHr * 3600 + w->mMin * 60 + w->mSec,
                  QTime::fromString(c.localTime, "HH:mm:ss").msecsSinceStartOfDay() / 1000)
            << c.what;
        EXPECT_EQ(w->Q7Time->Text(), q7Time) << c.what;  // the radio's labels stay
    }
}

TEST_F(ClockWindow, EachDisplayFaultLeavesOkOffOrTheValueUnknownNeverAWrongSetting) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        bool timeRead;         // Ok comes on
        const char* dateTold;  // nullptr: Ok sets the date too; else what the user is told
    };
    const Case cases[] = {
        {"a radio that is off", [this] { sim.SetPresent(false); }, false, nullptr},
        {"no reply", [this] { sim.AddFault(q7sim::Fault::NoReply("DS")); }, false, nullptr},
        {"a stray byte in front", [this] { radioClock.SetDisplayFault(Fault::StrayByte); }, false, nullptr},
        {"digits without bit 7", [this] { radioClock.SetDisplayFault(Fault::NoBit7); }, false, nullptr},
        // The time takes the first 13 bytes; the date format and the date must be 13 bytes alone.
        {"every reply twice", [this] { radioClock.SetDisplayFault(Fault::Doubled); }, true,
         SetTime::kDateFormatUnknown},
        {"every reply in two parts", [this] { radioClock.SetDisplayFault(Fault::Split, -1, 40); }, true,
         nullptr},
        // Late by the program's clock: each reply comes once the clock has moved 150 ms on.
        {"every reply late, within its time",
         [this] {
             sim.AddFault(q7sim::Fault::Hold("DS"));
             sim.SetWithheldReplyHook([this](bool held) {
                 platform::AdvanceClockForTesting(held ? 150 : kBeyondReplyDeadlinesMs);
                 if (held) sim.ReleaseHeld(1);
             });
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        sim.ClearFaults();
        sim.SetWithheldReplyHook([](bool held) {
            if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        });
        sim.SetPresent(true);
        radioClock.SetDisplayFault(Fault::None);
        const QDateTime radioBefore = computerStart.addSecs(-86400 * 40 - 200);
        platform::SetLocalClockForTesting(computerStart);
        radioClock.Set(ToSim(radioBefore));
        c.fault();
        const auto opened = std::chrono::steady_clock::now();
        Open();
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(10)) << c.what;
        const bool ready = RunUntil([this] { return w->OkButton->Enabled(); }, c.timeRead ? 10000 : 2000);
        EXPECT_EQ(ready, c.timeRead) << c.what;
        if (!ready) {
            w->CancelButton->Push();
            DrainEvents();
            EXPECT_NEAR(RadioAheadSeconds(), -86400 * 40 - 200, 2) << c.what;  // untouched
            continue;
        }
        const size_t boxesBefore = boxes.Texts().size();
        EXPECT_TRUE(Ok()) << c.what;
        const double ahead = RadioAheadSeconds();
        if (!c.dateTold) {
            ExpectRadioOnTime(c.what);
            for (size_t i = boxesBefore; i < boxes.Texts().size(); ++i)
                ADD_FAILURE() << c.what << ": " << boxes.Texts()[i];
        } else {
            // The time is set, the date left alone: still 40 days behind, and the user is told.
            EXPECT_NEAR(ahead, -86400 * 40, 2) << c.what;
            ASSERT_EQ(boxes.Texts().size(), boxesBefore + 1) << c.what;
            EXPECT_EQ(boxes.Texts().back(), c.dateTold) << c.what;
        }
    }
}

TEST_F(ClockWindow, ADateFormatNotReadLeavesTheDateAlone) {
    // The format entry's reply is never 13 bytes alone, at the opening nor when asked again.
    radioClock.SetDisplayFault(Fault::StrayByte, -1, 30, 30);
    radioClock.Set(ToSim(computerStart.addSecs(-86400 * 3)));
    Open();
    ASSERT_TRUE(WaitUntilReady());
    EXPECT_TRUE(Ok());
    EXPECT_NEAR(RadioAheadSeconds(), -86400 * 3, 2);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], SetTime::kDateFormatUnknown);
}

TEST_F(ClockWindow, ALateReplyIsNotTheTimeTheSettingStartsFrom) {
    Open();
    ASSERT_TRUE(WaitUntilReady());
    // From here every reply comes one exchange late: the setting's first reading takes the
    // reply of the reading before it.
    ReplyLateIntoTheNextExchange("DS");
    radioClock.Set(ToSim(computerStart.addSecs(-200)));
    platform::SetLocalClockForTesting(computerStart);
    RunUntil([this] { return sim.HoldsReplies(); }, 3000);
    EXPECT_TRUE(Ok());
    ExpectRadioOnTime("late replies");
}

// A slow radio: the reading thread's time reply comes 450 ms after it was asked, which leaves its
// run too little time for the date, whose reply comes only once the run has given up on it and
// left the date entry. The date read at the opening stays on show, marked as not confirmed, never
// blank, while the runs that follow ask for the date again; once the radio answers in time, the
// date shows unmarked.
TEST_F(ClockWindow, ASlowRadioKeepsTheDateReadAtTheOpeningMarked) {
    struct Radio {
        std::atomic<int> displayReads{0};
        std::atomic<int> dateReads{0};  // by the runs, while slow
        std::atomic<bool> slow{true};
    };
    auto radio = std::make_shared<Radio>();
    sim.AddFault(q7sim::Fault::Hold("DS"));
    sim.SetWithheldReplyHook([this, radio](bool held) {
        if (!held) {
            platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
            return;
        }
        // The opening's date format and date, and every reply once the radio is no longer slow,
        // come in time.
        if (++radio->displayReads <= 2 || !radio->slow) {
            sim.ReleaseHeld(1);
            return;
        }
        // 450 ms late by the program's clock; the date's reply is kept back until the run has
        // left the date entry.
        platform::AdvanceClockForTesting(450);
        if (radioClock.MenuEntry() == 29)
            ++radio->dateReads;
        else
            sim.ReleaseHeld(1);
    });
    const auto panel = q7sim::SimFrontPanel::Of(sim);
    panel->AddMenuListener(radio.get(), [this](int entry) {
        if (entry == 73) sim.ReleaseHeld();
    });
    Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Q7Date->Text(), "06/15/24");
    ASSERT_TRUE(RunUntil([&] { return radio->dateReads >= 1; }));
    EXPECT_TRUE(RunUntil([this] { return w->Q7Date->Text() == "06/15/24 ?"; }))
        << "Q7 Date shows \"" << w->Q7Date->Text() << "\"";
    // The runs that follow ask for the date again, and leave it marked while they cannot read it.
    std::string shown;
    RunUntil([&] {
        if (w->Q7Date->Text() != "06/15/24 ?" && shown.empty()) shown = w->Q7Date->Text();
        return radio->dateReads >= 3;
    });
    EXPECT_GE(radio->dateReads, 3);
    EXPECT_EQ(shown, "") << "Q7 Date showed \"" << shown << "\"";
    radio->slow = false;
    EXPECT_TRUE(RunUntil([this] { return w->Q7Date->Text() == "06/15/24"; }))
        << "Q7 Date shows \"" << w->Q7Date->Text() << "\"";
    panel->Remove(radio.get());
}

// A radio whose display replies come late, by a little less or a little more than a read waits
// for them, while the window reads its time and date: wherever a late reply lands, the date label
// never shows the radio's time as a date (10:16:50 would pass for 10/16/50) nor the time label
// its date as a time (06:15:24). A date it cannot read shows the last good one marked; once the
// radio answers in time again, the date comes back.
TEST_F(ClockWindow, LateDisplayRepliesNeverShowTheTimeAsTheDateNorTheDateAsTheTime) {
    int lateMs = 0;
    std::vector<std::string> wrong;
    SetTime* t = nullptr;
    // Looks at both labels (every few milliseconds: each text stays for a tick of 500 ms).
    auto watchUntil = [&](const std::function<bool()>& done, int ms) {
        return RunUntil(
            [&] {
                const std::string date = t->Q7Date->Text(), time = t->Q7Time->Text();
                std::string seen;
                if (date != "06/15/24" && date != "06/15/24 ?") seen = "Q7 Date \"" + date + "\"";
                if (time.substr(0, 3) != "10:") seen = "Q7 Time \"" + time + "\"";
                const std::string what = std::to_string(lateMs) + " ms late: " + seen;
                if (!seen.empty() && (wrong.empty() || wrong.back() != what)) wrong.push_back(what);
                return done();
            },
            ms);
    };
    auto displayReadsSince = [this](size_t from) {
        const auto all = sim.Commands();
        return std::count(all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end(), "DS;");
    };
    OpenClockWindowThen(Window1::Instance(), [&](SetTime* opened) {
        t = opened;
        ASSERT_TRUE(RunUntil([&] { return t->Q7Date->Text() == "06/15/24"; }));
        for (int late : {300, 450, 490, 500, 505, 510, 520, 550, 565, 600, 800}) {
            lateMs = late;
            const size_t from = sim.Commands().size();
            sim.AddFault(q7sim::Fault::Late(late, "DS"));
            {
                // The date read again, as after a date setting.
                std::lock_guard lock(Globals::m_ClockMutex);
                Globals::m_updateDate = true;
            }
            watchUntil([&] { return displayReadsSince(from) >= 5; }, 30000);
            sim.ClearFaults();
            const bool back = watchUntil(
                [&] {
                    return t->Q7Date->Text() == "06/15/24" &&
                           t->Q7Time->Text().find('?') == std::string::npos;
                },
                15000);
            EXPECT_TRUE(back) << late << " ms late: Q7 Date \"" << t->Q7Date->Text() << "\", Q7 Time \""
                              << t->Q7Time->Text() << "\"";
        }
        t->CancelButton->Push();
    });
    EXPECT_NE(t, nullptr);
    for (const auto& what : wrong) ADD_FAILURE() << what;
}

TEST_F(ClockWindow, OkWaitsForAReadingOfThisOpening) {
    {
        std::lock_guard lock(Globals::m_ClockMutex);
        Globals::m_Q7Time = "01:02:03";  // left from an earlier opening
        Globals::m_Q7Date = "01/02/03";
    }
    sim.AddFault(q7sim::Fault::NoReply("DS"));
    Open();
    ASSERT_TRUE(RunUntil([this] { return !w->Q7Time->Text().empty(); }));
    // Two turns of the timer, and the radio still silent.
    RunUntil([] { return false; }, 1200);
    EXPECT_EQ(w->Q7Time->Text(), "01:02:03 ?");
    EXPECT_EQ(w->Q7Date->Text(), "01/02/03 ?");
    EXPECT_FALSE(w->OkButton->Enabled());
    EXPECT_FALSE(w->ApplyButton->Enabled());
    sim.ClearFaults();
    ASSERT_TRUE(WaitUntilReady());
    EXPECT_EQ(w->Q7Time->Text().substr(0, 5), "10:16");
}

TEST_F(ClockWindow, AReadingThatDoesNotStopInTimeSetsNothingAndTheWindowStays) {
    std::atomic<bool> armed{false}, inside{false}, release{false};
    GetQ7Time::SetRunHookForTesting([&] {
        if (!armed) return;
        inside = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    Open();
    ASSERT_TRUE(WaitUntilReady());
    armed = true;
    ASSERT_TRUE(RunUntil([&] { return inside.load(); }));
    sim.ClearLogs();
    w->OkButton->Push();
    EXPECT_FALSE(w->IsClosed());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], SetTime::kNotStopped);
    EXPECT_TRUE(Commands().empty());  // nothing was sent
    armed = false;
    release = true;
    // The reading goes on, and Ok comes back.
    ASSERT_TRUE(WaitUntilReady());
    EXPECT_TRUE(Ok());
    ExpectRadioOnTime("after the stop");
}

// Every way the window ends leaves the radio's extended mode and menu as they were, stops the
// reading and lets the link go.
TEST_F(ClockWindow, EveryEnding) {
    struct Case {
        const char* what;
        int modeBefore;
        std::function<void(SetTime*)> end;
        bool radioSilentFirst;
    };
    const Case cases[] = {
        {"Ok, extended mode off before", 0, [](SetTime* t) { t->OkButton->Push(); }, false},
        {"Ok, extended mode on before", 1, [](SetTime* t) { t->OkButton->Push(); }, false},
        {"Cancel", 0, [](SetTime* t) { t->CancelButton->Push(); }, false},
        {"the close box", 0, [](SetTime* t) { t->Close(); }, false},
        {"Cancel after the radio fell silent", 0, [](SetTime* t) { t->CancelButton->Push(); }, true},
        {"Ok after the radio fell silent", 0, [](SetTime* t) { t->OkButton->Push(); }, true},
    };
    const int threadsBefore = ThreadCount();
    for (const auto& c : cases) {
        sim.ClearFaults();
        sim.SetQ7Mode(c.modeBefore);
        Open();
        ASSERT_TRUE(WaitUntilReady()) << c.what;
        if (c.radioSilentFirst) sim.SetSilentAfter(0);
        // Ends while a run is in progress, when there is one.
        RunUntil([this] { return w->GetQ7TimeThread.IsRunning(); }, 1000);
        const size_t from = Commands().size();
        c.end(w);
        ASSERT_TRUE(w->IsClosed()) << c.what;
        EXPECT_FALSE(w->GetQ7TimeThread.IsRunning()) << c.what;
        EXPECT_EQ(w->Timer1.Mode(), platform::Timer::ModeOff) << c.what;
        DrainEvents();
        w = nullptr;
        EXPECT_FALSE(SetTime::HasInstance()) << c.what;
        EXPECT_FALSE(RadioLink::Busy()) << c.what;
        // The closing went out (heard or not), and a radio that heard it is as it was.
        const std::string tail = c.modeBefore == 0 ? "Q70;MN255;" : "MN255;";
        const std::string written = Written();
        ASSERT_GE(written.size(), tail.size()) << c.what;
        EXPECT_EQ(written.substr(written.size() - tail.size()), tail) << c.what;
        EXPECT_EQ(sim.Q7Mode(), c.modeBefore) << c.what;
        EXPECT_EQ(radioClock.MenuEntry(), -1) << c.what;
        EXPECT_GT(CommandsFrom(from).size(), 0u) << c.what;
        sim.ClearFaults();
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(ClockWindow, AnOpeningWhileTheRadioIsBusyTellsTheUserAndSendsNothing) {
    RadioLink::Hold other;
    ASSERT_TRUE(other.Held());
    sim.ClearLogs();
    EXPECT_EQ(SetTime::Instance(), nullptr);
    EXPECT_FALSE(SetTime::HasInstance());
    ASSERT_EQ(report.notices.size(), 1u);
    EXPECT_EQ(report.notices[0], RadioLink::kBusyMessage);
    EXPECT_TRUE(Written().empty());
}

TEST_F(ClockWindow, TheConfigurationTabsButtonRunsTheWindowToItsEnd) {
    Window1* main = Window1::Instance();
    main->TabPanel1->SetValue(Globals::kTabConfiguration);
    bool tabsOffWhileOpen = false;
    clocktest::OpenClockWindowThen(main, [&](SetTime* t) {
        tabsOffWhileOpen = !main->TabPanel1->Enabled();
        t->OkButton->Push();
    });
    DrainEvents();
    EXPECT_TRUE(tabsOffWhileOpen);
    EXPECT_TRUE(main->TabPanel1->Enabled());
    EXPECT_EQ(main->TabPanel1->Value(), Globals::kTabConfiguration);
    EXPECT_FALSE(SetTime::HasInstance());
    ExpectRadioOnTime("through the button");
}

}  // namespace
