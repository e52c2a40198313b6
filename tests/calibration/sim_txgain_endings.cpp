// Every way a transmit gain run can end, as a table: it finishes; Cancel in each phase; the close
// box while TUNE is keyed; a radio whose replies are lost from some point on; garbled power
// readings; power that settles wrong or never; an SWR too high or unreadable; a radio in transmit
// test; a radio that stays keyed after "RX;". In every case the radio is not keyed at the end, its
// settings are those it had (a setting that could not be given back is named in the log), the
// user is told how the run ended, and the summary file holds only readings that were made.
#include <QFileInfo>
#include <cstdio>
#include <set>

#include "TxGainTestSupport.h"

using namespace txgaintest;

namespace {

struct Ending;
using Setup = void (*)(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator&);
using Trigger = bool (*)(q7sim::SimTransmit&, q7sim::Simulator&);

enum class Then { Nothing, Cancel, CloseBox, FallSilent };

struct Ending {
    const char* name;
    Setup setup;   // the radio before the run
    Trigger when;  // when the user (or the radio) acts; nullptr: never
    Then then;
    bool succeeded;                 // the run's closing line
    std::vector<const char*> told;  // lines the log shows
    std::vector<int> notRestored;   // menu entries whose restore the log names as failed
    int readings;                   // summary lines written
    bool refused = false;           // the run never started: nothing on the summary page
};

bool Saw(q7sim::Simulator& sim, const std::string& command) {
    for (const std::string& c : sim.Commands())
        if (c == command) return true;
    return false;
}

int Count(q7sim::Simulator& sim, const std::string& command) {
    int n = 0;
    for (const std::string& c : sim.Commands()) n += c == command;
    return n;
}

void Plain(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator&) {}
void TxTest(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetTxTest(true); }
void StatusUnanswered(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator& sim) {
    sim.AddFault(q7sim::Fault::NoReply("IC", 1));
}
void StatusGarbled(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator& sim) {
    sim.AddFault(q7sim::Fault::Corrupt("IC", 1, 1));  // "IB..." instead of "IC..."
}
void HighSwr(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetSwr(25); }
void UnreadableSwr(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetSwrUnreadable(true); }
void WrongPower(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetPowerFactor(1.04); }
void WanderingPower(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetPowerWanders(true); }
void StaysKeyed(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) {
    tx.IgnoreRx(11);
}  // every "RX;" of StopTune
void GarbledPower(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator& sim) {
    sim.AddFault(q7sim::Fault::Corrupt("DB", -1, 5));  // a digit of every power reading
}

bool SentTT0(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "TT0;"); }
bool SentAI0(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "AI0;"); }
bool InPreparation(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "MN058;"); }
bool AtFirstFrequency(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "FA00001900000;"); }
bool Keyed(q7sim::SimTransmit& tx, q7sim::Simulator&) { return tx.Keyed(); }
bool Sampling(q7sim::SimTransmit& tx, q7sim::Simulator& sim) { return tx.Keyed() && Count(sim, "DB;") >= 3; }
bool ReadingGain(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "MN079;"); }
bool RestoringFrequency(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "PC100;"); }
bool FinalRestore(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "FA00014074000;"); }

const char* const kCancelled = "Cancelling...";
const char* const kFailed = "5 watt calibration failed.";
const char* const kSucceeded = "5 watt calibration succeeded.";
const char* const kStatusUnknown =
    "The Q7 did not report whether it is in \"TX NORM\": check the radio's connection and try again\n5 watt "
    "calibration failed.";
const char* const kMayTransmit = "Warning: the Q7 did not confirm that it stopped transmitting after TUNE.";

const Ending kEndings[] = {
    {"Finish", Plain, nullptr, Then::Nothing, true, {kSucceeded}, {}, 11},
    {"CancelInPreparation", Plain, InPreparation, Then::Cancel, false, {kCancelled, kFailed}, {}, 0},
    {"CancelAtFirstFrequency", Plain, AtFirstFrequency, Then::Cancel, false, {kCancelled, kFailed}, {}, 0},
    {"CancelWhileKeyed", Plain, Keyed, Then::Cancel, false, {kCancelled, kFailed}, {}, 0},
    {"CancelWhileSampling", Plain, Sampling, Then::Cancel, false, {kCancelled, kFailed}, {}, 0},
    {"CancelWhileReadingGain", Plain, ReadingGain, Then::Cancel, false, {kCancelled, kFailed}, {}, 0},
    {"CancelWhileRestoringAFrequency",
     Plain,
     RestoringFrequency,
     Then::Cancel,
     false,
     {kCancelled, kFailed},
     {},
     1},
    {"CancelInFinalRestore",
     HighSwr,
     FinalRestore,
     Then::Cancel,
     false,
     {"SWR 2.5:1 is too high for calibration", kCancelled, kFailed},
     {},
     0},
    {"CloseBoxWhileKeyed", Plain, Keyed, Then::CloseBox, false, {kCancelled, kFailed}, {}, 0},
    {"RepliesLostFromTheStart",
     Plain,
     SentTT0,
     Then::FallSilent,
     false,
     {"GetAutoInfo: Unexpected response '' to 'AI;'.", kFailed},
     {},
     0},
    {"RepliesLostAfterTheFirstChange",
     Plain,
     SentAI0,
     Then::FallSilent,
     false,
     {"SetAutoInfo: Unexpected response '' to 'AI;'.", "RestoreAutoInfo: Unexpected response '' to 'AI;'.",
      kFailed},
     {},
     0},
    {"RepliesLostWhileKeyed",
     Plain,
     Keyed,
     Then::FallSilent,
     false,
     {"StartTune: Unexpected response '' to 'TQ;'.", "StopTune: Unexpected response '' to 'TQ;'.",
      kMayTransmit, "RestoreTxAlc: Unexpected response '' to 'DS;'.",
      "RestoreTechMode: Unexpected response '' to 'DS;'.", kFailed},
     {72, 78},
     0},
    {"RepliesLostInFinalRestore",
     HighSwr,
     FinalRestore,
     Then::FallSilent,
     false,
     {"RestoreFrequency: Unexpected response '' to 'FA;'.", "RestoreTxAlc: Unexpected response '' to 'DS;'.",
      "RestoreTechMode: Unexpected response '' to 'DS;'.", kFailed},
     {72, 78},
     0},
    {"GarbledPowerReadings",
     GarbledPower,
     nullptr,
     Then::Nothing,
     false,
     {"IsSamplingComplete: Unexpected response", kFailed},
     {},
     0},
    {"PowerSettlesWrong",
     WrongPower,
     nullptr,
     Then::Nothing,
     false,
     {"IsSamplingComplete: Unexpected response", "Calibration power settled at '  5.2 W ;'", kFailed},
     {},
     0},
    {"PowerNeverSettles",
     WanderingPower,
     nullptr,
     Then::Nothing,
     false,
     {"Power did not settle\nSample values:\n", kFailed},
     {},
     0},
    {"SwrTooHigh",
     HighSwr,
     nullptr,
     Then::Nothing,
     false,
     {"SWR 2.5:1 is too high for calibration", "Verify that a dummy load is attached to AN1;", kFailed},
     {},
     0},
    {"SwrUnreadable",
     UnreadableSwr,
     nullptr,
     Then::Nothing,
     true,
     {"The SWR could not be read at 1.900 MHz\n", "The SWR could not be read at 52.000 MHz\n", kSucceeded},
     {},
     11},
    {"RadioInTransmitTest",
     TxTest,
     nullptr,
     Then::Nothing,
     false,
     {"Q7 must be in  \"TX NORM\" for Tx Gain Calibration\n5 watt calibration failed."},
     {},
     0,
     true},
    // A transmit-test status that cannot be read refuses the run rather than keying on a guess.
    {"StatusUnanswered", StatusUnanswered, nullptr, Then::Nothing, false, {kStatusUnknown}, {}, 0, true},
    {"StatusGarbled", StatusGarbled, nullptr, Then::Nothing, false, {kStatusUnknown}, {}, 0, true},
    {"RadioStaysKeyedAfterRX",
     StaysKeyed,
     nullptr,
     Then::Nothing,
     false,
     {"StopTune: Unexpected response 'TQ1;' to 'TQ;'.", kMayTransmit, kFailed},
     {},
     0},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class TxGainEnding : public TxGainTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TxGainEnding, LeavesTheRadioUnkeyedAndRestoredAndTellsTheTruth) {
    const Ending& e = GetParam();
    sim.SetPacing(true, true);
    const q7sim::SimTransmit::Settings before = tx.Snapshot();
    e.setup(*this, tx, sim);

    WizardTexts texts;
    bool acted = false;
    WizardScript script;
    script.Opened().Do("clear the radio's log", [this](WizardWindow1&) { sim.ClearLogs(); }).Calibrate(0);
    if (e.when) {
        script.Then(
            "the moment to act", [&](WizardWindow1& w) { return !w.m_fRequestInProgress || e.when(tx, sim); },
            [&](WizardWindow1& w) {
                if (!w.m_fRequestInProgress) return;  // the run ended first: the test fails below
                acted = true;
                if (e.then == Then::Cancel) w.CancelButton()->Push();
                if (e.then == Then::CloseBox) w.Close();
                if (e.then == Then::FallSilent) sim.SetSilentAfter(0);
            });
    }
    script.WaitForRunEnd().Do("read the pages", WizardTexts::Keep(texts));
    const bool closesItself = e.then == Then::Cancel || e.then == Then::CloseBox;
    if (!closesItself) script.Finish();
    Play(script);
    if (e.when) {
        EXPECT_TRUE(acted) << "the run ended before the moment to act";
    }
    sim.ClearFaults();

    // The radio is not keyed, and has its settings back.
    EXPECT_FALSE(tx.Keyed());
    const q7sim::SimTransmit::Settings after = tx.Snapshot();
    q7sim::SimTransmit::Settings expected = AsRestored(before, after, 452);
    for (int entry : e.notRestored) expected.menuValues[entry] = after.menuValues.at(entry);
    EXPECT_EQ(Describe(after), Describe(expected));
    EXPECT_EQ(after.menu, 255) << "left in a menu";

    // The user is told how it ended.
    for (const char* line : e.told)
        EXPECT_TRUE(Contains(texts.log5, line)) << "missing: " << line << "\n" << texts.log5;
    const char* closing = e.succeeded ? kSucceeded : kFailed;
    if (e.refused) {
        EXPECT_EQ(texts.summary, "") << "a refused run writes nothing to the summary page";
        EXPECT_TRUE(tx.Keyings().empty()) << "a refused run keyed the radio";
    } else {
        EXPECT_TRUE(Contains(texts.summary, closing)) << texts.summary;
    }
    EXPECT_EQ(Contains(texts.log5, kMayTransmit), Contains(texts.summary, kMayTransmit));

    // The summary file holds the readings made, and only those.
    const std::string file = ReadFile(SummaryPath());
    if (e.readings == 0) {
        EXPECT_EQ(file, "<missing>");
    } else {
        int lines = 0;
        for (size_t i = file.find("\n", file.find("Serial Number"));
             i + 1 < file.size() && file[i + 1] != '\n'; i = file.find('\n', i + 1))
            ++lines;
        EXPECT_EQ(lines, e.readings) << file;
    }

    // The wizard has gone, and the radio link is free again.
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_FALSE(Globals::m_TxCalActive);
    std::printf("[ %s ] longest keying %.0f ms, %zu keyings\n", e.name, tx.LongestKeyedMs(),
                tx.Keyings().size());
}

INSTANTIATE_TEST_SUITE_P(Endings, TxGainEnding, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// A radio that stays keyed after every "RX;" of the return to receive: the run sends "RX;" once
// more at its end, after the restore, which takes the radio off the air.
TEST_F(TxGainTest, ARadioThatStaysKeyedGetsOneMoreRXAtTheEnd) {
    tx.IgnoreRx(11);
    WizardScript script;
    std::vector<std::string> commands;
    script.Opened()
        .Do("clear the radio's log", [this](WizardWindow1&) { sim.ClearLogs(); })
        .Calibrate(0)
        .WaitForRunEnd()
        .Do("commands", [&](WizardWindow1&) { commands = Commands(); })
        .Finish();
    Play(script);
    ASSERT_FALSE(commands.empty());
    // Eleven "RX;" of StopTune (the radio ignored them), the restore, then the last "RX;".
    size_t rx = 0;
    for (const std::string& c : commands) rx += c == "RX;";
    EXPECT_EQ(rx, 1u + 11u + 1u);  // SetRx of the preparation, StopTune, the end
    EXPECT_EQ(commands.back(), "RX;");
    EXPECT_FALSE(tx.Keyed());
}

}  // namespace
