// Whole transmit gain calibrations against the simulated radio, as a user makes them: the main
// window's "Calibrate Transmitter Gain..." button, Next to the run's page, Calibrate, Next to the
// summary and Finish; then "Display Tx Gain Summary". For each radio (options, firmware) and
// power level: the frequencies, powers and menu steps the radio took follow the run's sequence,
// the summary holds the gains the radio showed, and the radio's settings afterwards are those it
// had before.
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

#include "TxGainTestSupport.h"

using namespace txgaintest;

namespace {

const int64_t kFrequencies[] = {1900000,  3750000,  5366000,  7150000,  10125000, 14200000,
                                18110000, 21200000, 24930000, 29000000, 52000000};

std::string Command(const char* letters, const char* format, long long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return std::string(letters) + buf + ";";
}

// The commands that change something (set commands, menu selection and stepping, TUNE and
// receive), with a command repeated at once counted once: what the radio was told to do.
bool ChangesSomething(const std::string& c) {
    static const char* const kValued[] = {"FA", "PC", "AN", "RT", "XT", "J5",
                                          "Q7", "AI", "TT", "DB", "MN", "MP"};
    if (c == "UP;" || c == "DN;" || c == "SWH16;" || c == "RX;") return true;
    for (const char* letters : kValued)
        if (c.rfind(letters, 0) == 0 && c.size() > 3 && c[2] >= '0' && c[2] <= '9') return true;
    return false;
}

std::vector<std::string> Changes(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const std::string& c : commands)
        if (ChangesSomething(c) && (out.empty() || out.back() != c)) out.push_back(c);
    return out;
}

struct Radio {
    bool tuner = false, amplifier = false, transverter = false;
    int revision = 452;
};

// Steps of a display-read menu entry from one value to another (values go round).
void Step(std::vector<std::string>& seq, const char* menu, int from, int to, int count, bool up) {
    seq.push_back(menu);
    const int steps = up ? (to - from + count) % count : (from - to + count) % count;
    for (int i = 0; i < steps; ++i) seq.push_back(up ? "UP;" : "DN;");
    seq.push_back("MN255;");
}

// What a run of `type` must tell the radio, from the run's tables: keep, set, calibrate each
// frequency, give back.
std::vector<std::string> ExpectedChanges(int type, const Radio& radio, const q7sim::SimTransmit::Settings& s,
                                         int antenna) {
    auto menu = [&](int entry) { return s.menuValues.at(entry); };
    const std::string power = type == 0              ? "PC005;"
                              : type == 1            ? "PC050;"
                              : radio.revision < 443 ? "PC010;"
                                                     : "PC100;";
    const std::string dummy = antenna == 1 ? "AN1;" : "AN2;";
    std::vector<std::string> seq = {"TT0;"};
    if (s.autoInfo != 0) seq.push_back("AI0;");
    seq.push_back("RX;");
    seq.insert(seq.end(), {"MN072;", "MN255;", "MN058;", "MN255;"});
    if (type == 1 && radio.amplifier) seq.insert(seq.end(), {"MN055;", "MN255;"});
    if (radio.transverter) seq.insert(seq.end(), {"MN051;", "MN255;"});
    seq.insert(seq.end(), {"MN255;", "DB00;"});
    if (s.j5 != 0) seq.push_back("J50;");
    if (s.q7 != 1) seq.push_back("Q71;");
    if (menu(72) != 1) Step(seq, "MN072;", menu(72), 1, 2, true);
    seq.insert(seq.end(), {"MN078;", "MN255;"});
    if (menu(78) != 1) Step(seq, "MN078;", menu(78), 1, 2, true);
    if (menu(58) != 0) seq.insert(seq.end(), {"MN058;", "MP000;", "MN255;"});
    const bool antennaSteps = type != 2 && radio.tuner;
    for (int64_t f : kFrequencies) {
        seq.push_back(Command("FA", "%011lld", f));
        if (s.xit != 0) seq.push_back("XT0;");
        if (antennaSteps) {
            if (Command("AN", "%lld", s.antenna) != dummy) seq.push_back(dummy);
            seq.insert(seq.end(), {"MN023;", "MN255;"});
            if (menu(23) != 1) seq.insert(seq.end(), {"MN023;", "MP001;", "MN255;"});
        }
        if (type == 2 && radio.transverter) Step(seq, "MN051;", menu(51), 2, 3, true);
        if (Command("PC", "%03lld", s.power) != power) seq.push_back(power);
        seq.insert(seq.end(), {"SWH16;", "RX;", "MN079;", "MN255;"});
        if (antennaSteps && Command("AN", "%lld", s.antenna) != dummy)
            seq.push_back(Command("AN", "%lld", s.antenna));
        if (antennaSteps && menu(23) != 1)
            seq.insert(seq.end(), {"MN023;", Command("MP", "%03lld", menu(23)), "MN255;"});
        if (type == 2 && radio.transverter) Step(seq, "MN051;", 2, menu(51), 3, false);
        if (Command("PC", "%03lld", s.power) != power) seq.push_back(Command("PC", "%03lld", s.power));
    }
    seq.push_back(Command("FA", "%011lld", s.frequency));
    if (s.xit != 0) seq.push_back("XT1;");
    seq.push_back(Command("RT", "%lld", s.rit));
    if (menu(58) != 0) seq.insert(seq.end(), {"MN058;", Command("MP", "%03lld", menu(58)), "MN255;"});
    if (s.q7 != 1) seq.push_back(Command("Q7", "%lld", s.q7));
    if (s.j5 != 0) seq.push_back(Command("J5", "%lld", s.j5));
    if (menu(78) != 1) Step(seq, "MN078;", 1, menu(78), 2, false);
    if (menu(72) != 1) Step(seq, "MN072;", 1, menu(72), 2, false);
    if (s.autoInfo != 0) seq.push_back(Command("AI", "%lld", s.autoInfo));
    return Changes(seq);
}

struct Case {
    const char* name;
    Radio radio;
    int type;                // 0 5 W, 1 50 W, 2 1 mW
    int antenna;             // the dummy load's connector
    bool allTopics = false;  // the radio has every part q7sim has, not only the transmitter
};

class TxGainRun : public TxGainTest, public ::testing::WithParamInterface<Case> {
protected:
    TxGainRun() : TxGainTest(GetParam().allTopics) {}
};

TEST_P(TxGainRun, CalibratesElevenFrequenciesAndGivesEverySettingBack) {
    const Case c = GetParam();
    UseFirmware(c.radio.revision);
    tx.SetOptions(c.radio.tuner, c.radio.amplifier, c.radio.transverter);
    Globals::m_ANT = c.antenna;
    sim.SetPacing(true, true);
    const q7sim::SimTransmit::Settings before = tx.Snapshot();

    WizardTexts texts;
    size_t runCommands = 0;
    // Every reply answers its own wait, however busy the machine is.
    TicksByTheTest ticks(sim, [this] { Settle(); });
    WizardScript script;
    script.Opened()
        .Do("waits for replies end by the test's ticks", TicksByTheTest::Use)
        .Do("clear the radio's log", [this](WizardWindow1&) { sim.ClearLogs(); })
        .Calibrate(c.type)
        .WaitForRunEnd()
        .Do("the radio answers at once again", [&ticks](WizardWindow1&) { ticks.Stop(); })
        .Do("note the run's commands", [&](WizardWindow1&) { runCommands = Commands().size(); })
        .ToPage(8)
        .Do("read the pages", WizardTexts::Keep(texts))
        .Finish();
    Play(script);

    // The commands of the run, without the serial number read of the closing.
    std::vector<std::string> commands = sim.Commands();
    commands.resize(std::min(commands.size(), runCommands));
    EXPECT_EQ(Changes(commands), ExpectedChanges(c.type, c.radio, before, c.antenna));

    const char* log = c.type == 0   ? texts.log5.c_str()
                      : c.type == 1 ? texts.log50.c_str()
                                    : texts.log1mW.c_str();
    const char* succeeded = c.type == 0   ? "5 watt calibration succeeded."
                            : c.type == 1 ? "50 watt calibration succeeded."
                                          : "1 milliwatt calibration succeeded.";
    EXPECT_TRUE(Contains(log, succeeded)) << log;
    EXPECT_TRUE(Contains(log, "Calibrating at 1.900 MHz\n")) << log;
    EXPECT_TRUE(Contains(log, "Calibrating at 52.000 MHz\n")) << log;
    EXPECT_TRUE(Contains(
        log, "Q7 MCU revision " + RadioText::revisionText(c.radio.revision) + ". RS-232 speed 38400 bps.\n"));
    EXPECT_EQ(texts.summary, std::string(succeeded) + "\n");

    // The summary file: the readings the radio showed, one a frequency.
    std::string expected =
        "Q7 Tx Gain Calibration data written on 2027/01/05 07:08:09\nQ7 Serial Number 01234\n";
    const char* level = c.type == 0 ? "LP" : c.type == 1 ? "HP" : "MW";
    for (int64_t f : kFrequencies) {
        char kHz[32];
        std::snprintf(kHz, sizeof kHz, "%05lld", static_cast<long long>(f / 1000));
        expected += std::string(kHz) + " " + level + " " + q7sim::SimTransmit::TxGainText(f, c.type) + "\n";
    }
    expected += "\n";
    EXPECT_EQ(ReadFile(Globals::m_TxGainFolderPath + "Q7 Tx Gain SN 01234.txt"), expected);

    const q7sim::SimTransmit::Settings after = tx.Snapshot();
    EXPECT_EQ(Describe(after), Describe(AsRestored(before, after, c.radio.revision)));
    EXPECT_EQ(after.textToTerminal, 0);
    EXPECT_EQ(after.secondDisplay, 0);
    // Below 3.83 the serial number is read in hidden command mode, which is left with the radio's
    // own auto-information and extended mode.
    EXPECT_EQ(after.autoInfo, before.autoInfo);
    EXPECT_EQ(after.q7, before.q7);
    EXPECT_FALSE(tx.Keyed());
    EXPECT_EQ(tx.Keyings().size(), 11u);
    EXPECT_EQ(Globals::m_SerialNumber, kSerial);
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_FALSE(Globals::m_TxCalActive);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // "Display Tx Gain Summary" is enabled and shows the file as it is.
    EXPECT_TRUE(Window1::Instance()->TxGainSummaryButton->Enabled());
    std::string shown, title;
    QTimer::singleShot(0, [&] {
        TextFileDisplayWindow* viewer = TextFileDisplayWindow::Instance();
        shown = viewer->EditField1->Text();
        title = viewer->Title();
        viewer->PushButton1->Push();
    });
    Window1::Instance()->TxGainSummaryButton_Action();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(title, "Tx Gain Calibration Summary");
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    std::printf("[ %s ] longest keying %.0f ms\n", c.name, tx.LongestKeyedMs());
}

INSTANTIATE_TEST_SUITE_P(
    Radios, TxGainRun,
    ::testing::Values(Case{"NoOptions5W_452", {false, false, false, 452}, 0, 1},
                      Case{"NoOptions5W_380", {false, false, false, 380}, 0, 1},
                      Case{"TunerAndAmplifier50W_ANT2", {true, true, false, 452}, 1, 2},
                      Case{"TunerAndAmplifier5W_ANT2", {true, true, false, 383}, 0, 2},
                      Case{"Transverter1mW_380", {false, false, true, 380}, 2, 1},
                      Case{"Transverter1mW_452", {true, false, true, 452}, 2, 2},
                      Case{"TunerAndAmplifier50W_EveryPart", {true, true, false, 452}, 1, 2, true},
                      Case{"Transverter1mW_EveryPart", {true, false, true, 452}, 2, 2, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One run at the wizard's own step intervals, the line paced: what a user's run takes.
TEST_F(TxGainTest, AFiveWattRunAtTheWizardsOwnIntervals) {
    tx.SetOptions(false, false, false);
    sim.SetPacing(true, true);
    const q7sim::SimTransmit::Settings before = tx.Snapshot();
    WizardTexts texts;
    WizardScript script;
    script.Opened(false).Calibrate(0).WaitForRunEnd().ToPage(8).Do("read", WizardTexts::Keep(texts)).Finish();
    Play(script, 280);
    EXPECT_TRUE(Contains(texts.log5, "5 watt calibration succeeded.")) << texts.log5;
    const q7sim::SimTransmit::Settings after = tx.Snapshot();
    EXPECT_EQ(Describe(after), Describe(AsRestored(before, after, 452)));
    EXPECT_FALSE(tx.Keyed());
    EXPECT_EQ(tx.Keyings().size(), 11u);
    std::printf("[ full intervals ] longest keying %.0f ms\n", tx.LongestKeyedMs());
}

}  // namespace
