// Every way a transmit gain run can end, as a table: it finishes; Cancel in each phase; the close
// box while TUNE is keyed; a radio whose replies are lost from some point on; garbled power
// readings; power that settles wrong or never; an SWR too high or unreadable; a radio in transmit
// test; a radio that stays keyed after "RX;". In every case the radio is not keyed at the end, its
// settings are those it had (a setting that could not be given back is named in the log), the
// user is told how the run ended, and the summary file holds only readings that were made.
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <map>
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
    int readings;                   // summary lines written
    bool refused = false;           // the run never started: nothing on the summary page
    int type = 0;                   // 0: 5 W, 2: 1 mW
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
void Transverter(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetOptions(true, false, true); }
void UnreadableSwr(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetSwrUnreadable(true); }
void WrongPower(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetPowerFactor(1.04); }
void WanderingPower(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) { tx.SetPowerWanders(true); }
void StaysKeyed(TxGainTest&, q7sim::SimTransmit& tx, q7sim::Simulator&) {
    tx.IgnoreRx(11);
}  // every "RX;" of StopTune
void GarbledPower(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator& sim) {
    sim.AddFault(q7sim::Fault::Corrupt("DB", -1, 5));  // a digit of every power reading
}

// The radio keeps back its answer to the first "TQ;" after TUNE is pressed (the preparation's
// return to receive asks once before), and every answer after it: the radio falls silent at that
// very command, however late the test sees it.
void TuneAnswerHeld(TxGainTest&, q7sim::SimTransmit&, q7sim::Simulator& sim) {
    q7sim::Fault held = q7sim::Fault::Hold("TQ", 1);
    held.skip = 1;
    sim.AddFault(held);
}
void TransverterTuneAnswerHeld(TxGainTest& t, q7sim::SimTransmit& tx, q7sim::Simulator& sim) {
    Transverter(t, tx, sim);
    TuneAnswerHeld(t, tx, sim);
}

bool SentTT0(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "TT0;"); }
bool SentAI0(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "AI0;"); }
bool InPreparation(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "MN058;"); }
bool AtFirstFrequency(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "FA00001900000;"); }
bool Keyed(q7sim::SimTransmit& tx, q7sim::Simulator&) { return tx.Keyed(); }
bool AskedWhetherTuning(q7sim::SimTransmit& tx, q7sim::Simulator& sim) {
    return tx.Keyed() && sim.HoldsReplies();
}
bool Sampling(q7sim::SimTransmit& tx, q7sim::Simulator& sim) { return tx.Keyed() && Count(sim, "DB;") >= 3; }
bool ReadingGain(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "MN079;"); }
bool RestoringFrequency(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "PC100;"); }
bool FinalRestore(q7sim::SimTransmit&, q7sim::Simulator& sim) { return Saw(sim, "FA00014074000;"); }

const char* const kCancelled = "Cancelling...";
const char* const kFailed = "5 watt calibration failed.";
const char* const kSucceeded = "5 watt calibration succeeded.";
const char* const kFailed1mW = "1 milliwatt calibration failed.";
const char* const kSucceeded1mW = "1 milliwatt calibration succeeded.";
// The radio's replies are lost but it takes its commands: the menu entries the run stepped are
// stepped back blind, and named as they cannot be confirmed.
const char* const kTxAlcNamed = "Menu 078 TX ALC: set it back to OFF\n";
const char* const kTechModeNamed = "Menu 072 TECH MODE: set it back to OFF\n";
const char* const kROD9Named = "Menu 051 ROD9 CONFIG: set it back to nor\n";
const char* const kStatusUnknown =
    "The Q7 did not report whether it is in \"TX NORM\": check the radio's connection and try again\n5 watt "
    "calibration failed.";
const char* const kMayTransmit = "Warning: the Q7 did not confirm that it stopped transmitting after TUNE.";

const Ending kEndings[] = {
    {"Finish", Plain, nullptr, Then::Nothing, true, {kSucceeded}, 11},
    {"CancelInPreparation", Plain, InPreparation, Then::Cancel, false, {kCancelled, kFailed}, 0},
    {"CancelAtFirstFrequency", Plain, AtFirstFrequency, Then::Cancel, false, {kCancelled, kFailed}, 0},
    {"CancelWhileKeyed", Plain, Keyed, Then::Cancel, false, {kCancelled, kFailed}, 0},
    {"CancelWhileSampling", Plain, Sampling, Then::Cancel, false, {kCancelled, kFailed}, 0},
    {"CancelWhileReadingGain", Plain, ReadingGain, Then::Cancel, false, {kCancelled, kFailed}, 0},
    {"CancelWhileRestoringAFrequency",
     Plain,
     RestoringFrequency,
     Then::Cancel,
     false,
     {kCancelled, kFailed},
     1},
    {"CancelInFinalRestore",
     HighSwr,
     FinalRestore,
     Then::Cancel,
     false,
     {"SWR 2.5:1 is too high for calibration", kCancelled, kFailed},
     0},
    {"CloseBoxWhileKeyed", Plain, Keyed, Then::CloseBox, false, {kCancelled, kFailed}, 0},
    {"RepliesLostFromTheStart",
     Plain,
     SentTT0,
     Then::FallSilent,
     false,
     {"GetAutoInfo: Unexpected response '' to 'AI;'.", kFailed},
     0},
    {"RepliesLostAfterTheFirstChange",
     Plain,
     SentAI0,
     Then::FallSilent,
     false,
     {"SetAutoInfo: Unexpected response '' to 'AI;'.", "RestoreAutoInfo: Unexpected response '' to 'AI;'.",
      kFailed},
     0},
    {"RepliesLostWhileKeyed",
     TuneAnswerHeld,
     AskedWhetherTuning,
     Then::FallSilent,
     false,
     {"StartTune: Unexpected response '' to 'TQ;'.", "StopTune: Unexpected response '' to 'TQ;'.",
      kMayTransmit, "RestoreTxAlc: Unexpected response '' to 'DS;'.", kTxAlcNamed,
      "RestoreTechMode: Unexpected response '' to 'DS;'.", kTechModeNamed, kFailed},
     0},
    {"RepliesLostWhileKeyed1mWTransverter",
     TransverterTuneAnswerHeld,
     AskedWhetherTuning,
     Then::FallSilent,
     false,
     {"StartTune: Unexpected response '' to 'TQ;'.", "StopTune: Unexpected response '' to 'TQ;'.",
      kMayTransmit, "RestoreROD9: Unexpected response '' to 'DS;'.", kROD9Named,
      "RestoreTxAlc: Unexpected response '' to 'DS;'.", kTxAlcNamed,
      "RestoreTechMode: Unexpected response '' to 'DS;'.", kTechModeNamed, kFailed1mW},
     0,
     false,
     2},
    {"RepliesLostInFinalRestore",
     HighSwr,
     FinalRestore,
     Then::FallSilent,
     false,
     {"RestoreFrequency: Unexpected response '' to 'FA;'.", "RestoreTxAlc: Unexpected response '' to 'DS;'.",
      kTxAlcNamed, "RestoreTechMode: Unexpected response '' to 'DS;'.", kTechModeNamed, kFailed},
     0},
    {"GarbledPowerReadings",
     GarbledPower,
     nullptr,
     Then::Nothing,
     false,
     {"IsSamplingComplete: Unexpected response", kFailed},
     0},
    {"PowerSettlesWrong",
     WrongPower,
     nullptr,
     Then::Nothing,
     false,
     {"IsSamplingComplete: Unexpected response", "Calibration power settled at '  5.2 W ;'", kFailed},
     0},
    {"PowerNeverSettles",
     WanderingPower,
     nullptr,
     Then::Nothing,
     false,
     {"Power did not settle\nSample values:\n", kFailed},
     0},
    {"SwrTooHigh",
     HighSwr,
     nullptr,
     Then::Nothing,
     false,
     {"SWR 2.5:1 is too high for calibration", "Verify that a dummy load is attached to AN1;", kFailed},
     0},
    {"SwrUnreadable",
     UnreadableSwr,
     nullptr,
     Then::Nothing,
     true,
     {"The SWR could not be read at 1.900 MHz\n", "The SWR could not be read at 52.000 MHz\n", kSucceeded},
     11},
    {"RadioInTransmitTest",
     TxTest,
     nullptr,
     Then::Nothing,
     false,
     {"Q7 must be in  \"TX NORM\" for Tx Gain Calibration\n5 watt calibration failed."},
     0,
     true},
    // A transmit-test status that cannot be read refuses the run rather than keying on a guess.
    {"StatusUnanswered", StatusUnanswered, nullptr, Then::Nothing, false, {kStatusUnknown}, 0, true},
    {"StatusGarbled", StatusGarbled, nullptr, Then::Nothing, false, {kStatusUnknown}, 0, true},
    {"RadioStaysKeyedAfterRX",
     StaysKeyed,
     nullptr,
     Then::Nothing,
     false,
     {"StopTune: Unexpected response 'TQ1;' to 'TQ;'.", kMayTransmit, kFailed},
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
    script.Opened()
        .Do("clear the radio's log", [this](WizardWindow1&) { sim.ClearLogs(); })
        .Calibrate(e.type);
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
    const q7sim::SimTransmit::Settings expected = AsRestored(before, after, 452);
    EXPECT_EQ(Describe(after), Describe(expected));
    EXPECT_EQ(after.menu, 255) << "left in a menu";

    // The user is told how it ended.
    const std::string& log = e.type == 2 ? texts.log1mW : texts.log5;
    for (const char* line : e.told) EXPECT_TRUE(Contains(log, line)) << "missing: " << line << "\n" << log;
    const char* closing =
        e.type == 2 ? (e.succeeded ? kSucceeded1mW : kFailed1mW) : (e.succeeded ? kSucceeded : kFailed);
    // A setting the radio did not confirm as given back is named on the summary page and in the
    // ending's box too.
    std::string shown;
    for (const std::string& b : boxes) shown += b + "\n";
    for (size_t at = log.find(": set it back to "); at != std::string::npos;
         at = log.find(": set it back to ", at + 1)) {
        const size_t start = log.rfind('\n', at) + 1;  // npos + 1 is 0
        const std::string line = log.substr(start, log.find('\n', at) + 1 - start);
        EXPECT_TRUE(Contains(texts.summary, line)) << "not on the summary page: " << line;
        EXPECT_TRUE(Contains(shown, line)) << "in no box: " << line << shown;
    }
    if (e.refused) {
        EXPECT_EQ(texts.summary, "") << "a refused run writes nothing to the summary page";
        EXPECT_TRUE(tx.Keyings().empty()) << "a refused run keyed the radio";
    } else {
        EXPECT_TRUE(Contains(texts.summary, closing)) << texts.summary;
    }
    EXPECT_EQ(Contains(log, kMayTransmit), Contains(texts.summary, kMayTransmit));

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

// ---- A radio whose replies are lost after N commands while it still obeys them ----------------
//
// The radio takes every command, but from the Nth on (counted from the transmit-test check the
// Calibrate button makes) none of its replies reaches the program. Whatever N is, the run must
// end with the radio unkeyed and out of its menu, and every setting must be as before or named to
// the user, with its value before the run, in the log, on the summary page and in the ending's box.
// As the radio still obeys, the run can give everything back, the menu entries it stepped
// included: it knows how far it stepped them. In the rows marked so, the radio no longer takes
// menu steps either once its replies are lost, so what the run stepped stays changed and must be
// named.
// The Ns below fall, for this radio, in every phase of a 5 W run and of a 1 mW run with the
// transverter interface (the phase named is where the run stands when the replies stop). Each row
// also says where that is on the wire, and the run must stop answering there: a change of the
// run's command order fails the row instead of quietly moving it into another phase.

// The frequencies a run sets, in the order it sets them, for this radio.
const char* const kNone = "";                  // before the run set one
const char* const kFirst = "FA00001900000;";   // the first frequency of the sweep
const char* const kSecond = "FA00003750000;";  // the second
const char* const kLast = "FA00052000000;";    // the last
const char* const kBefore = "FA00014074000;";  // the radio's own, given back

struct LostReplies {
    const char* name;
    int type;  // 0: 5 W, 2: 1 mW with the transverter interface
    int answered;
    const char* frequency;  // the last frequency the run set before the replies stopped
    // The last commands the radio answered, "|", and the first one it did not answer.
    const char* cut;
    bool stepsIgnored = false;  // from the first lost reply on, "UP;" and "DN;" change nothing
};

const LostReplies kLostReplies[] = {
    {"W5_GetAutoInfo", 0, 2, kNone, "IC; TT0; | AI;"},
    {"W5_SetAutoInfoReadBack", 0, 4, kNone, "AI; AI0; | AI;"},
    {"W5_GetTechMode", 0, 8, kNone, "MN072; | DS;"},
    {"W5_SetTechModeAfterItsStep", 0, 27, kNone, "MN072; DS; UP; | DS;"},
    {"W5_SetTxAlcAfterItsStep", 0, 35, kNone, "MN078; DS; UP; | DS;"},
    {"W5_SetTunePowerReadBack", 0, 39, kNone, "MN058; MP000; | MP;"},
    {"W5_SetFirstFrequency", 0, 42, kFirst, "FA00001900000; | FA;"},
    {"W5_SetPower", 0, 55, kFirst, "PC005; | PC;"},
    {"W5_TuneKeyed", 0, 57, kFirst, "SWH16; | TQ;"},
    {"W5_SamplingPower", 0, 62, kFirst, "SWH16; TQ; DB; DS; DB; DS; | DB;"},
    {"W5_ReadingTheGain", 0, 75, kFirst, "MN079; | DS;"},
    {"W5_RestoringTheTuner", 0, 79, kFirst, "MN023; MP000; | MP;"},
    {"W5_RestoringThePower", 0, 82, kFirst, "PC100; | PC;"},
    {"W5_SetSecondFrequency", 0, 84, kSecond, "FA00003750000; | FA;"},
    {"W5_RestoreFrequency", 0, 504, kBefore, "FA00014074000; | FA;"},
    {"W5_RestoreTunePower", 0, 511, kBefore, "MN058; MP002; | MP;"},
    {"W5_RestoreTxAlc", 0, 518, kBefore, "MN078; | DS;"},
    {"W5_RestoreTxAlcAfterItsStep", 0, 520, kBefore, "MN078; DS; DN; | DS;"},
    {"W5_RestoreTechMode", 0, 523, kBefore, "MN072; | DS;"},
    {"W5_RestoreAutoInfo", 0, 528, kBefore, "AI2; | AI;"},
    {"MW_GetAutoInfo", 2, 2, kNone, "IC; TT0; | AI;"},
    {"MW_CheckROD9", 2, 16, kNone, "MN051; | DS;"},
    {"MW_SetTechModeAfterItsStep", 2, 30, kNone, "MN072; DS; UP; | DS;"},
    {"MW_SetFirstFrequency", 2, 45, kFirst, "FA00001900000; | FA;"},
    {"MW_SetROD9", 2, 50, kFirst, "PC; MN051; | DS;"},
    {"MW_SetROD9AfterItsStep", 2, 52, kFirst, "PC; MN051; DS; UP; | DS;"},
    {"MW_TuneKeyed", 2, 55, kFirst, "SWH16; | TQ;"},
    {"MW_ReadingTheGain", 2, 66, kFirst, "MN079; | DS;"},
    {"MW_RestoreROD9", 2, 69, kFirst, "MN079; DS; MN255; MN051; | DS;"},
    {"MW_RestoreROD9AfterItsStep", 2, 71, kFirst, "MN079; DS; MN255; MN051; DS; DN; | DS;"},
    {"MW_SetSecondFrequency", 2, 74, kSecond, "FA00003750000; | FA;"},
    {"MW_RestoreROD9AtTheLastFrequency", 2, 359, kLast, "MN079; DS; MN255; MN051; | DS;"},
    {"MW_RestoreFrequency", 2, 364, kBefore, "FA00014074000; | FA;"},
    {"MW_RestoreTxAlc", 2, 378, kBefore, "MN078; | DS;"},
    {"MW_RestoreTechMode", 2, 383, kBefore, "MN072; | DS;"},
    {"MW_RestoreAutoInfo", 2, 388, kBefore, "AI2; | AI;"},
    {"W5_SetTechModeAfterItsStep_StepsIgnored", 0, 27, kNone, "MN072; DS; UP; | DS;", true},
    {"W5_RestoreTxAlc_StepsIgnored", 0, 518, kBefore, "MN078; | DS;", true},
    {"W5_RestoreTxAlcAfterItsStep_StepsIgnored", 0, 520, kBefore, "MN078; DS; DN; | DS;", true},
    {"MW_SetROD9AfterItsStep_StepsIgnored", 2, 52, kFirst, "PC; MN051; DS; UP; | DS;", true},
    {"MW_RestoreROD9_StepsIgnored", 2, 69, kFirst, "MN079; DS; MN255; MN051; | DS;", true},
};

// Where a run's replies stopped, written as a row's frequency and cut (with as many commands
// before the "|" as `like` has), from the commands the radio took since the count began.
std::string WhereRepliesStopped(const std::vector<std::string>& commands, const LostReplies& like) {
    const size_t answered = std::min(size_t(like.answered), commands.size());
    std::string frequency;
    for (size_t i = 0; i < answered; ++i)
        if (commands[i].rfind("FA", 0) == 0 && commands[i] != "FA;") frequency = commands[i];
    const std::string cut = like.cut;
    const size_t before = size_t(std::count(cut.begin(), cut.begin() + long(cut.find('|')), ';'));
    std::string out = "at \"" + frequency + "\":";
    for (size_t i = answered - std::min(answered, before); i < answered; ++i) out += " " + commands[i];
    return out + " | " + (answered < commands.size() ? commands[answered] : "(nothing)");
}

std::string WhereRepliesStop(const LostReplies& e) {
    return std::string("at \"") + e.frequency + "\": " + e.cut;
}

void PrintTo(const LostReplies& e, std::ostream* os) { *os << e.name; }

// How the user is told to put a setting back, for the values this fixture's radio has before the
// run.
std::vector<std::pair<std::string, std::string>> SettingsNotAsBefore(const q7sim::SimTransmit::Settings& was,
                                                                     const q7sim::SimTransmit::Settings& is) {
    std::vector<std::pair<std::string, std::string>> out;  // (what differs, the line naming it)
    auto onOff = [](int v) { return std::string(v ? "ON" : "OFF"); };
    auto check = [&](bool differs, const std::string& what, const std::string& line) {
        if (differs) out.emplace_back(what, line);
    };
    char mhz[32];
    std::snprintf(mhz, sizeof mhz, "%.6f", double(was.frequency) / 1e6);
    check(is.frequency != was.frequency, "frequency",
          "VFO A frequency: set it back to " + std::string(mhz) + " MHz");
    check(is.power != was.power, "power",
          "Power: set it back to " + std::to_string(was.power) + " (command \"PC" +
              q7sim::Simulator::Padded(was.power, 3) + ";\")");
    check(is.antenna != was.antenna, "antenna", "Antenna: set it back to ANT" + std::to_string(was.antenna));
    check(is.rit != was.rit, "RIT", "RIT: set it back to " + onOff(was.rit));
    check(is.xit != was.xit, "XIT", "XIT: set it back to " + onOff(was.xit));
    check(is.j5 != was.j5, "J5",
          "J5 mode: set it back to " + std::to_string(was.j5) + " (command \"J5" + std::to_string(was.j5) +
              ";\")");
    check(is.autoInfo != was.autoInfo, "auto information",
          "Auto information: set it back to " + std::to_string(was.autoInfo) + " (command \"AI" +
              std::to_string(was.autoInfo) + ";\")");
    check(is.q7 != was.q7, "Q7 mode",
          "Q7 mode: set it back to " + std::to_string(was.q7) + " (command \"Q7" + std::to_string(was.q7) +
              ";\")");
    const std::map<int, std::pair<std::string, std::vector<std::string>>> menus = {
        {23, {"Menu 023 ZEB6 CONFIG", {"0", "1", "2"}}},
        {51, {"Menu 051 ROD9 CONFIG", {"OFF", "nor", "TEST"}}},
        {58, {"Menu 058 TUNE POWER", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}},
        {72, {"Menu 072 TECH MODE", {"OFF", "ON"}}},
        {78, {"Menu 078 TX ALC", {"OFF", "ON"}}},
    };
    for (const auto& [entry, value] : was.menuValues) {
        const auto it = is.menuValues.find(entry);
        if (it != is.menuValues.end() && it->second == value) continue;
        const auto m = menus.find(entry);
        const std::string line =
            m == menus.end() ? "Menu " + std::to_string(entry)
                             : m->second.first + ": set it back to " + m->second.second.at(size_t(value));
        out.emplace_back("menu " + std::to_string(entry), line);
    }
    return out;
}

class TxGainLostReplies : public TxGainTest, public ::testing::WithParamInterface<LostReplies> {};

TEST_P(TxGainLostReplies, EverySettingIsAsBeforeOrNamedWithItsValue) {
    const LostReplies& e = GetParam();
    sim.SetPacing(true, true);
    if (e.type == 2) tx.SetOptions(true, false, true);
    const q7sim::SimTransmit::Settings before = tx.Snapshot();
    if (e.stepsIgnored) {
        sim.SetWithheldReplyHook([this](bool held) {
            if (held) return;  // a reply the test's ticks let go
            platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
            for (int entry : {51, 72, 78}) tx.SetMenuStepIgnored(entry, true);
        });
    }

    WizardTexts texts;
    // Until the replies stop, every reply answers its own wait, however busy the machine is.
    TicksByTheTest ticks(sim, [this] { Settle(); });
    WizardScript script;
    script.Opened()
        .Do("waits for replies end by the test's ticks", TicksByTheTest::Use)
        .Do("the radio's replies are lost after N commands", [&](WizardWindow1&) {
            sim.ClearLogs();
            sim.SetSilentAfter(e.answered);
        });
    script.Calibrate(e.type);
    // Once no reply can come any more, the run's waits need not be long.
    script.Then(
        "the radio's replies stopped",
        [&](WizardWindow1& w) {
            return !w.m_fRequestInProgress || sim.Commands().size() > size_t(e.answered);
        },
        [](WizardWindow1&) {
            Globals::TimeIntervalNormal = Globals::TimeIntervalDSResponse = Globals::TimeIntervalBandChange =
                20;
            Globals::TimeIntervalSetZEB6 = Globals::TimeIntervalStopTune = Globals::TimeIntervalStartTune =
                20;
            Globals::TimeIntervalRetry = 10;
        });
    script.WaitForRunEnd()
        .Do("the radio's replies are no longer held", [&ticks](WizardWindow1&) { ticks.Stop(); })
        .Do("read the pages", WizardTexts::Keep(texts))
        .Finish();
    Play(script);
    sim.ClearFaults();
    ASSERT_GT(sim.Commands().size(), size_t(e.answered)) << "the run ended before the replies stopped";
    EXPECT_EQ(WhereRepliesStopped(sim.Commands(), e), WhereRepliesStop(e))
        << "the replies stopped elsewhere than in the phase the row names: the run's commands changed, "
           "and the row's count of answered commands needs another look";

    EXPECT_FALSE(tx.Keyed());
    const q7sim::SimTransmit::Settings after = tx.Snapshot();
    EXPECT_EQ(after.menu, 255) << "left in a menu";
    const std::string& log = e.type == 2 ? texts.log1mW : texts.log5;
    EXPECT_TRUE(Contains(log, e.type == 2 ? "1 milliwatt calibration failed." : kFailed)) << log;
    std::string shown;
    for (const std::string& b : boxes) shown += b + "\n";
    const q7sim::SimTransmit::Settings expected = AsRestored(before, after, 452);
    if (!e.stepsIgnored) {
        EXPECT_EQ(Describe(after), Describe(expected)) << "a radio that obeys gets it all back";
    }
    for (const auto& [what, line] : SettingsNotAsBefore(expected, after)) {
        SCOPED_TRACE(what + " is not as before");
        EXPECT_TRUE(Contains(log, line + "\n")) << "the log does not name it: " << line << "\n" << log;
        EXPECT_TRUE(Contains(texts.summary, line + "\n")) << "the summary page does not name it: " << line;
        EXPECT_TRUE(Contains(shown, line + "\n")) << "no box names it: " << line << "\n" << shown;
    }
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
}

INSTANTIATE_TEST_SUITE_P(AfterN, TxGainLostReplies, ::testing::ValuesIn(kLostReplies),
                         [](const ::testing::TestParamInfo<LostReplies>& info) {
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
