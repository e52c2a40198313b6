// The transmit gain wizard around its runs, opened from the main window with the simulated radio:
// its opening (options, antenna, tables, intervals; a silent radio; a busy link), the page flow
// for each set of options, Cancel and Finish, the trace, the check before a run, several runs in
// one opening, the summary file's failures, the bounded menu stepping, a late reply meeting the
// TUNE switch, a forced teardown, Help, and the main window's two transmit gain buttons.
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "TxGainTestSupport.h"
#include "app/UniHelpGlobals.h"
#include "platform/HelpViewer.h"
#include "support/ChildTest.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using namespace txgaintest;

namespace {

int Count(const std::vector<std::string>& commands, const std::string& command) {
    int n = 0;
    for (const std::string& c : commands) n += c == command;
    return n;
}

uint32_t TextColor(platform::Label* l) {
    const QColor c = l->widget()->palette().color(QPalette::WindowText);
    return uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue());
}

// ---- Pages ------------------------------------------------------------------------------------

struct Options {
    const char* name;
    bool tuner, amplifier, transverter;
    std::vector<int> forward;  // the pages Next shows from page 0
};

void PrintTo(const Options& o, std::ostream* os) { *os << o.name; }

class TxGainPages : public TxGainTest, public ::testing::WithParamInterface<Options> {};

TEST_P(TxGainPages, NextAndBackShowThePagesOfTheFittedOptions) {
    const Options o = GetParam();
    tx.SetOptions(o.tuner, o.amplifier, o.transverter);
    sim.ClearLogs();
    std::vector<int> forward, back;
    WizardScript script;
    script.Opened().Do("through the pages", [&](WizardWindow1& w) {
        // The welcome page's optional steps are black only for the fitted options.
        EXPECT_EQ(w.Bullet50Watt()->FillColor(), o.amplifier ? 0u : 0xAAAAAAu);
        EXPECT_EQ(TextColor(w.sText50Watt()), o.amplifier ? 0u : 0xAAAAAAu);
        for (platform::Oval* b : {w.BulletXVTR(), w.BulletMilliwatt()})
            EXPECT_EQ(b->FillColor(), o.transverter ? 0u : 0xAAAAAAu);
        for (platform::Label* l : {w.sTextXVTR(), w.sTextMilliwatt()})
            EXPECT_EQ(TextColor(l), o.transverter ? 0u : 0xAAAAAAu);
        // The option labels stay empty until Back reaches the welcome page.
        EXPECT_EQ(w.ZEB6EnabledText()->Text(), "");

        forward.push_back(w.Wizardpanel()->Value());
        while (w.Wizardpanel()->Value() != 8 && forward.size() < 12) {
            w.NextButton()->Push();
            forward.push_back(w.Wizardpanel()->Value());
            EXPECT_TRUE(w.BackButton()->Enabled());
        }
        EXPECT_EQ(w.NextButton()->Caption(), "Finish");
        EXPECT_EQ(w.CalibrateSummaryText()->Text(), "No calibration was attempted.\n");
        back.push_back(w.Wizardpanel()->Value());
        while (w.Wizardpanel()->Value() != 0 && back.size() < 12) {
            w.BackButton()->Push();
            back.push_back(w.Wizardpanel()->Value());
            EXPECT_EQ(w.NextButton()->Caption(), "Next >");
        }
        EXPECT_FALSE(w.BackButton()->Enabled());

        // Back at the welcome page: the options, the antenna buttons and the load's rating.
        EXPECT_EQ(w.ZEB6EnabledText()->Text(), o.tuner ? "Enabled" : "Disabled");
        EXPECT_EQ(TextColor(w.ZEB6EnabledText()), o.tuner ? 0x009900u : 0x990000u);
        EXPECT_EQ(w.LUM4EnabledText()->Text(), o.amplifier ? "Enabled" : "Disabled");
        EXPECT_EQ(TextColor(w.LUM4EnabledText()), o.amplifier ? 0x009900u : 0x990000u);
        EXPECT_EQ(w.ROD9EnabledText()->Text(), o.transverter ? "Enabled" : "Disabled");
        EXPECT_EQ(w.ANTButton1()->Enabled(), o.tuner);
        EXPECT_EQ(w.ANTButton2()->Enabled(), o.tuner);
        EXPECT_EQ(w.m_Wattage, o.amplifier ? 50 : 5);
        EXPECT_EQ(w.ConnectText()->Text(), std::string("Connect a ") + (o.amplifier ? "50" : "5") +
                                               "-watt (or greater) dummy load to ANT1.");

        // Once more to the summary: the line is not added again.
        while (w.Wizardpanel()->Value() != 8) w.NextButton()->Push();
        EXPECT_EQ(w.CalibrateSummaryText()->Text(), "No calibration was attempted.\n");
        w.CancelButton()->Push();  // no run: closes at once
    });
    Window1::Instance()->CalibrateButton->SetEnabled(false);
    Play(script);
    EXPECT_EQ(forward, o.forward);
    std::vector<int> backward(o.forward.rbegin(), o.forward.rend());
    EXPECT_EQ(back, backward);
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_TRUE(Window1::Instance()->CalibrateButton->Enabled());
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    EXPECT_EQ(Commands(), std::vector<std::string>{"OM;"});  // nothing but the option query
    EXPECT_EQ(ReadFile(SummaryPath()), "<missing>");
    EXPECT_FALSE(RadioLink::Busy());
}

INSTANTIATE_TEST_SUITE_P(Options, TxGainPages,
                         ::testing::Values(Options{"None", false, false, false, {0, 3, 4, 8}},
                                           Options{"Tuner", true, false, false, {0, 3, 4, 8}},
                                           Options{"Amplifier", false, true, false, {0, 3, 4, 5, 8}},
                                           Options{"Transverter", false, false, true, {0, 3, 4, 6, 7, 8}},
                                           Options{"All", true, true, true, {0, 3, 4, 5, 6, 7, 8}}),
                         [](const ::testing::TestParamInfo<Options>& info) {
                             return std::string(info.param.name);
                         });

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(TxGainTest, AnAntennaChoiceOtherThanANT1IsANT2AndIsKeptSo) {
    for (int stored : {0, 1, 2, 7}) {
        SCOPED_TRACE(stored);
        Globals::m_ANT = stored;
        WizardScript script;
        script.Opened().Do("look", [&](WizardWindow1& w) {
            const bool first = stored == 1;
            EXPECT_EQ(w.ANTButton1()->Value(), first);
            EXPECT_EQ(w.ANTButton2()->Value(), !first);
            EXPECT_EQ(Globals::m_ANT, first ? 1 : 2);
            w.ANTButton2()->SetValue(true);
            w.ANTButton1()->SetValue(true);  // as clicks: the page and the choice follow
            EXPECT_EQ(w.ConnectText()->Text(), "Connect a 50-watt (or greater) dummy load to ANT1");
            EXPECT_EQ(Globals::m_ANT, 1);
            w.ANTButton2()->SetValue(true);
            EXPECT_EQ(w.ConnectText()->Text(), "Connect a 50-watt (or greater) dummy load to ANT2");
            EXPECT_EQ(Globals::m_ANT, 2);
            w.CancelButton()->Push();
        });
        Play(script);
    }
    // Without the antenna tuner, Back to the welcome page takes ANT1 and keeps it.
    tx.SetOptions(false, false, false);
    Globals::m_ANT = 2;
    WizardScript script;
    script.Opened().Do("back to the welcome page", [&](WizardWindow1& w) {
        w.NextButton()->Push();
        w.BackButton()->Push();
        EXPECT_TRUE(w.ANTButton1()->Value());
        EXPECT_FALSE(w.ANTButton1()->Enabled());
        EXPECT_EQ(Globals::m_ANT, 1);
        EXPECT_EQ(w.ConnectText()->Text(), "Connect a 5-watt (or greater) dummy load to ANT1.");
        w.CancelButton()->Push();
    });
    Play(script);
}

TEST_F(TxGainTest, TheOpeningSetsTheRunsTablesAndIntervals) {
    for (int revision : {442, 443}) {
        SCOPED_TRACE(revision);
        UseFirmware(revision);
        Globals::m_TraceMode = revision == 443;
        Window1* main = Window1::Instance();
        WizardScript script;
        script.Opened(false).Do("look", [&](WizardWindow1& w) {
            EXPECT_TRUE(Globals::m_TxCalActive);
            EXPECT_TRUE(Globals::m_bTxCalActive);
            EXPECT_TRUE(RadioLink::Busy());
            EXPECT_FALSE(main->TabPanel1->Enabled());
            EXPECT_EQ(w.Left(), main->Left() + 60);
            EXPECT_EQ(w.Top(), main->Top() + 90);
            EXPECT_EQ(w.c_apszCalibrationFrequencies,
                      (std::vector<std::string>{"FA00001900000;", "FA00003750000;", "FA00005366000;",
                                                "FA00007150000;", "FA00010125000;", "FA00014200000;",
                                                "FA00018110000;", "FA00021200000;", "FA00024930000;",
                                                "FA00029000000;", "FA00052000000;"}));
            EXPECT_EQ(w.c_apszCalibrationPowers,
                      (std::vector<std::string>{"PC005;", "PC050;", revision < 443 ? "PC010;" : "PC100;"}));
            EXPECT_EQ(Globals::TimeIntervalMinimum, 5);
            EXPECT_EQ(Globals::TimeIntervalExitMenu, 20);
            EXPECT_EQ(Globals::TimeIntervalNoResponse, 100);
            EXPECT_EQ(Globals::TimeIntervalSetZEB6, 200);
            EXPECT_EQ(Globals::TimeIntervalNormal, 200);
            EXPECT_EQ(Globals::TimeIntervalPowerSample, 100);
            EXPECT_EQ(Globals::TimeIntervalStartTune, 200);
            EXPECT_EQ(Globals::TimeIntervalDSResponse, 250);
            EXPECT_EQ(Globals::TimeIntervalRetry, 300);
            EXPECT_EQ(Globals::TimeIntervalStopTune, 600);
            EXPECT_EQ(Globals::TimeIntervalBandChange, 600);
            EXPECT_EQ(w.m_debugmode, Globals::m_TraceMode);
            EXPECT_FALSE(w.debugtext()->Visible());
            EXPECT_EQ(Globals::m_strOMCommandResponse, sim.OptionModulesReply());
            w.CancelButton()->Push();
        });
        Play(script);
        EXPECT_FALSE(Globals::m_TxCalActive);
        EXPECT_FALSE(Globals::m_bTxCalActive);
        EXPECT_TRUE(main->TabPanel1->Enabled());
    }
    Globals::m_TraceMode = false;
}

TEST_F(TxGainTest, ARadioThatDoesNotAnswerAtOpeningIsReportedAndTheWizardDoesNotStay) {
    sim.ClearLogs();
    sim.SetSilentAfter(0);
    WizardScript script;
    Play(script, 30);
    EXPECT_EQ(boxes, std::vector<std::string>{"Q7 Not Responding! Fix problem and restart."});
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    EXPECT_EQ(Commands(), std::vector<std::string>{"OM;"});
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_FALSE(Globals::m_TxCalActive);
}

TEST_F(TxGainTest, AWizardThatCannotHaveTheRadioSaysItIsBusyAndSendsNothing) {
    sim.ClearLogs();
    {
        RadioLink::Hold other;  // another radio operation is under way
        WizardScript script;
        Play(script, 30);
    }
    EXPECT_EQ(radiotest::MessageWindowText(), RadioLink::kBusyMessage);
    if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Globals::m_TxCalActive);
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
}

// ---- Runs -------------------------------------------------------------------------------------

TEST_F(TxGainTest, TheTraceShowsEachCommandAndReply) {
    Globals::m_TraceMode = true;
    tx.SetSwr(25);  // the run ends at the first frequency
    WizardTexts texts;
    WizardScript script;
    script.Opened().Calibrate(0).WaitForRunEnd().Do("read", WizardTexts::Keep(texts)).Finish();
    Play(script);
    Globals::m_TraceMode = false;
    EXPECT_TRUE(Contains(texts.log5, "Send 'TT0;'\n"));
    EXPECT_TRUE(Contains(texts.log5, "Send 'SWH16;'\n"));
    EXPECT_TRUE(Contains(texts.log5, "Response 'AI2;' ")) << texts.log5;
    EXPECT_TRUE(Contains(texts.log5, "Response 'TQ1;' "));
    EXPECT_TRUE(Contains(texts.log5, "Response 'DS@@@@2\\xB5@>\\x80\\x80;' "));
    EXPECT_TRUE(Contains(texts.log5, " msec\n"));
}

TEST_F(TxGainTest, CancelAndCloseWaitForTheCheckBeforeARun) {
    sim.AddFault(q7sim::Fault::Hold("IC", 1));  // the status reply waits for the test
    bool triedDuringCheck = false;
    WizardTexts texts;
    QTimer meddler;
    meddler.setInterval(5);
    QObject::connect(&meddler, &QTimer::timeout, [&] {
        if (triedDuringCheck || !WizardWindow1::HasInstance()) return;
        WizardWindow1* w = WizardWindow1::Instance();
        if (!w->m_fCheckingTxTest || !sim.HoldsReplies()) return;
        triedDuringCheck = true;
        w->CancelButton()->Push();
        w->Close();
        EXPECT_FALSE(w->IsClosed());
        EXPECT_FALSE(w->m_fCancelRequested);
        EXPECT_FALSE(Contains(w->Calibrate5WattText()->Text(), "Cancelling..."));
        sim.ReleaseHeld();
    });
    meddler.start();
    WizardScript script;
    script.Opened()
        .ToPage(4)
        .Do("Calibrate, and Cancel as soon as the run has started",
            [](WizardWindow1& w) {
                w.Calibrate5WattButton()->Push();
                ASSERT_TRUE(w.m_fRequestInProgress);
                w.CancelButton()->Push();  // before the run's first step
            })
        .WaitForRunEnd()
        .Do("read", WizardTexts::Keep(texts));
    Play(script);
    EXPECT_TRUE(triedDuringCheck);
    // Cancelled before its first step: nothing was calibrated.
    EXPECT_TRUE(Contains(texts.log5, "Cancelling...\n")) << texts.log5;
    EXPECT_TRUE(Contains(texts.log5, "5 watt calibration failed.\n")) << texts.log5;
    EXPECT_FALSE(Contains(texts.log5, "Calibrating at")) << texts.log5;
    EXPECT_FALSE(WizardWindow1::HasInstance());  // closed after the cancelled run
    EXPECT_FALSE(tx.Keyed());
}

// Runs of two levels in one opening go to one summary, each frequency read once.
TEST_F(TxGainTest, SeveralRunsInOneOpeningWriteOneSummary) {
    tx.SetOptions(false, false, true);
    WizardScript script;
    script.Opened()
        .Calibrate(0)
        .HighSwrAt(tx, 5366000)
        .WaitForRunEnd()
        .Do("a good dummy load", [this](WizardWindow1&) { tx.SetSwr(12); })
        .Calibrate(2)
        .Then(
            "the second frequency", [this](WizardWindow1&) { return tx.Snapshot().frequency == 3750000; },
            [this](WizardWindow1&) { tx.SetPowerFactor(1.05); })
        .WaitForRunEnd()
        .Finish();
    Play(script);
    EXPECT_EQ(ReadFile(SummaryPath()),
              "Q7 Tx Gain Calibration data written on 2027/01/05 07:08:09\nQ7 Serial Number 01234\n"
              "01900 LP " +
                  q7sim::SimTransmit::TxGainText(1900000, 0) + "\n03750 LP " +
                  q7sim::SimTransmit::TxGainText(3750000, 0) + "\n01900 MW " +
                  q7sim::SimTransmit::TxGainText(1900000, 2) + "\n\n");
}

TEST_F(TxGainTest, ASummaryThatCannotBeWrittenIsReportedWithItsReadings) {
    // The folder's place is taken by a file.
    const std::string blocked = dir.path().toStdString() + "/blocked";
    {
        QFile f(QString::fromStdString(blocked));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Globals::m_TxGainFolderPath = blocked + "/";
    Window1::Instance()->TxGainSummaryButton->SetEnabled(false);
    WizardScript script;
    script.Opened().Calibrate(0).HighSwrAt(tx, 3750000).WaitForRunEnd().Finish();
    Play(script);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string reading = "01900 LP " + q7sim::SimTransmit::TxGainText(1900000, 0);
    EXPECT_TRUE(Contains(boxes[0], "The transmit gain summary could not be written to \"" + blocked +
                                       "/Q7 Tx Gain SN 01234.txt\": "))
        << boxes[0];
    EXPECT_TRUE(Contains(boxes[0], "The readings were:\n" + reading + "\n")) << boxes[0];
    EXPECT_TRUE(Contains(ActivityLog(), reading)) << ActivityLog();
    EXPECT_FALSE(Window1::Instance()->TxGainSummaryButton->Enabled());
    EXPECT_FALSE(RadioLink::Busy());
}

// A full disk when the wizard closes: the earlier summary is there byte for byte, and the user
// is told, with the readings.
TEST_F(TxGainTest, ASummaryOnAFullDiskKeepsTheEarlierOneAndIsReported) {
    if (const auto folder = testsupport::ChildArgument()) {
        Globals::m_TxGainFolderPath = *folder + "/";
        WizardScript script;
        script.Opened().Calibrate(0).HighSwrAt(tx, 3750000).WaitForRunEnd().Finish();
        testsupport::LimitFileSize(64);  // the new summary is longer
        Play(script);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string reading = "01900 LP " + q7sim::SimTransmit::TxGainText(1900000, 0);
        EXPECT_EQ(boxes[0], "The transmit gain summary could not be written to \"" + SummaryPath() +
                                "\": File too large.\n\nThe readings were:\n" + reading + "\n");
        EXPECT_TRUE(Contains(ActivityLog(), "Tx gain " + reading)) << ActivityLog();
        return;
    }
    const std::string earlier =
        "Q7 Tx Gain Calibration data written on 2026/12/24 18:00:00\nQ7 Serial Number 01234\n"
        "01900 LP 42\n\n";
    {
        QFile f(QString::fromStdString(SummaryPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier.data(), qint64(earlier.size()));
    }
    EXPECT_TRUE(testsupport::RunThisTestInChild(dir.path().toStdString()));
    EXPECT_EQ(ReadFile(SummaryPath()), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Q7 Tx Gain SN 01234.txt"});
}

// A summary kept as a link in another folder stays a link, and the file it names takes the new
// summary; one its user may not write (or a link to one) is left byte for byte, and the box says
// why, with the readings.
TEST_F(TxGainTest, ALinkedSummaryIsWrittenThroughAndAWriteProtectedOneIsLeft) {
    QTemporaryDir elsewhere;
    const std::string shared = elsewhere.path().toStdString() + "/summary.txt";
    const std::string earlier = "Q7 Tx Gain Calibration data written on 2026/12/24 18:00:00\n";
    const struct {
        const char* name;
        bool link;
        mode_t mode;
        bool written;
    } cases[] = {
        {"a link to a file in another folder", true, 0644, true},
        {"a write-protected file", false, 0444, false},
        {"a link to a write-protected file", true, 0444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QFile::remove(QString::fromStdString(SummaryPath()));
        QFile::remove(QString::fromStdString(shared));
        const std::string file = c.link ? shared : SummaryPath();
        {
            QFile f(QString::fromStdString(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier.data(), qint64(earlier.size()));
        }
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(shared.c_str(), SummaryPath().c_str()), 0);
        }
        tx.SetSwr(12);  // a good load again after the run before
        WizardScript script;
        script.Opened().Calibrate(0).HighSwrAt(tx, 3750000).WaitForRunEnd().Finish();
        Play(script);
        const std::string reading = "01900 LP " + q7sim::SimTransmit::TxGainText(1900000, 0);
        if (c.written) {
            EXPECT_TRUE(boxes.empty()) << boxes[0];
            EXPECT_EQ(ReadFile(file),
                      "Q7 Tx Gain Calibration data written on 2027/01/05 07:08:09\nQ7 Serial "
                      "Number 01234\n" +
                          reading + "\n\n");
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{
                                 "The transmit gain summary could not be written to \"" + SummaryPath() +
                                 "\": It is write-protected.\n\nThe readings were:\n" + reading + "\n"});
            EXPECT_EQ(ReadFile(file), earlier);
        }
        struct stat st {};
        ASSERT_EQ(lstat(SummaryPath().c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
    QFile::remove(QString::fromStdString(SummaryPath()));
}

// The serial number read when the wizard closes fails: the summary goes under the number read
// earlier, with a warning, so "Display Tx Gain Summary" finds it; with none read earlier it goes
// under 00000.
TEST_F(TxGainTest, AFailedSerialNumberReadAtCloseKeepsTheNumberReadEarlier) {
    for (int64_t earlier : {int64_t(kSerial), int64_t(0)}) {
        SCOPED_TRACE(earlier);
        boxes.clear();
        Globals::m_SerialNumber = earlier;
        tx.SetSwr(12);
        WizardScript script;
        script.Opened()
            .Calibrate(0)
            .HighSwrAt(tx, 3750000)
            .WaitForRunEnd()
            .Do("the radio stops answering block reads",
                [this](WizardWindow1&) { sim.AddFault(q7sim::Fault::NoReply("ER")); })
            .Finish();
        Play(script);
        sim.ClearFaults();
        EXPECT_EQ(Globals::m_SerialNumber, earlier);
        const std::string name = WizardWindow1::SummaryFileName(earlier);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Globals::m_TxGainFolderPath + name))) << name;
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "The Q7 is not responding to Serial Number request");
        if (earlier != 0) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1],
                      "The Q7 did not give its serial number. The transmit gain summary is saved for serial "
                      "number 01234, read from the Q7 earlier.");
        } else {
            EXPECT_EQ(boxes.size(), 1u);
        }
        EXPECT_TRUE(Window1::Instance()->TxGainSummaryButton->Enabled());
    }
}

// A display-read menu entry that never shows the wanted value: the stepping ends after 256 steps
// with a message, and the restore still runs.
TEST_F(TxGainTest, MenuSteppingIsBounded) {
    tx.SetMenuStepIgnored(72, true);  // tech mode never changes
    const q7sim::SimTransmit::Settings before = tx.Snapshot();
    WizardTexts texts;
    std::vector<std::string> commands;
    // Each of the 256 display reads is answered within its wait however busy the machine is, and
    // the pauses after the steps take no real time.
    TicksByTheTest ticks(sim, [this] { Settle(); });
    WizardScript script;
    script.Opened()
        .Do("waits end by the test's ticks", TicksByTheTest::Use)
        .Calibrate(0)
        .WaitForRunEnd()
        .Do("the radio answers at once again", [&ticks](WizardWindow1&) { ticks.Stop(); })
        .Do("read", WizardTexts::Keep(texts))
        .Do("commands", [&](WizardWindow1&) { commands = Commands(); })
        .Finish();
    Play(script, 300);
    const std::string line = "SetTechMode: The Q7's display did not show 'DS@@@@@ON' after 256 steps.\n";
    EXPECT_TRUE(Contains(texts.log5, line)) << texts.log5;
    EXPECT_TRUE(Contains(texts.summary, line));
    EXPECT_TRUE(Contains(texts.log5, "5 watt calibration failed."));
    EXPECT_EQ(Count(commands, "UP;"), 256);
    const q7sim::SimTransmit::Settings after = tx.Snapshot();
    EXPECT_EQ(Describe(after), Describe(AsRestored(before, after, 452)));
    EXPECT_FALSE(tx.Keyed());
}

// On a busy machine the step timer's tick can be handed out before the data event of a reply that
// has already come. Here every wait for a reply ends by such a tick: each reply still answers its
// step, so the display reads of the menu stepping and the whole first frequency go through
// without a time-out.
TEST_F(TxGainTest, ATickBeforeTheDataEventOfAReplyThatCameIsNoTimeOut) {
    TicksByTheTest ticks(sim, [this] { Settle(); });
    WizardTexts texts;
    WizardScript script;
    script.Opened()
        .Do("waits for replies end by the test's ticks", TicksByTheTest::Use)
        .Calibrate(0)
        .Then(
            "the second frequency",
            [](WizardWindow1& w) {
                return Contains(w.Calibrate5WattText()->Text(), "Calibrating at 3.750 MHz");
            },
            [](WizardWindow1& w) { w.CancelButton()->Push(); })
        .WaitForRunEnd()
        .Do("the radio answers at once again", [&ticks](WizardWindow1&) { ticks.Stop(); })
        .Do("read", WizardTexts::Keep(texts))
        .Finish();
    Play(script);
    EXPECT_GT(ticks.given, 0);
    EXPECT_TRUE(Contains(texts.log5, "Calibrating at 3.750 MHz")) << texts.log5;
    EXPECT_FALSE(Contains(texts.log5, "Unexpected response")) << texts.log5;
    EXPECT_FALSE(tx.Keyed());
}

// "SWH16;" is a switch: when the radio's answer to "TQ;" comes late, the run asks again rather
// than pressing TUNE a second time (which would switch it off), and the frequency is calibrated.
TEST_F(TxGainTest, ALateTuneReplyDoesNotSwitchTuneOffAgain) {
    WizardTexts texts;
    std::vector<std::string> commands;
    WizardScript script;
    script.Opened()
        .Do("the first TUNE reply comes late",
            [this](WizardWindow1&) {
                sim.ClearLogs();
                q7sim::Fault late = q7sim::Fault::Hold("TQ", 1);
                late.skip = 1;  // not the preparation's return to receive
                sim.AddFault(late);
            })
        .Calibrate(0)
        .Then(
            "the run has asked again", [this](WizardWindow1&) { return Count(Commands(), "TQ;") == 3; },
            [this](WizardWindow1&) { sim.ReleaseHeld(); })
        .Then(
            "the second frequency",
            [](WizardWindow1& w) {
                return Contains(w.Calibrate5WattText()->Text(), "Calibrating at 3.750 MHz");
            },
            [this, &commands](WizardWindow1& w) {
                commands = Commands();
                w.CancelButton()->Push();
            })
        .WaitForRunEnd()
        .Do("read", WizardTexts::Keep(texts));
    Play(script);
    EXPECT_EQ(Count(commands, "SWH16;"), 1);
    EXPECT_TRUE(Contains(texts.log5, "Calibrating at 3.750 MHz")) << texts.log5;
    EXPECT_FALSE(Contains(texts.log5, "Unexpected response")) << texts.log5;
    EXPECT_FALSE(tx.Keyed());
    EXPECT_EQ(ReadFile(SummaryPath()),
              "Q7 Tx Gain Calibration data written on 2027/01/05 07:08:09\nQ7 Serial Number "
              "01234\n01900 LP " +
                  q7sim::SimTransmit::TxGainText(1900000, 0) + "\n\n");
}

// The radio answers "TQ0;" five times, then "TQ1;": TUNE is pressed six times in all; a sixth
// "TQ0;" ends the keying with the message and the run's restore.
TEST_F(TxGainTest, TuneIsPressedAgainOnlyWhenTheRadioSaysItDoesNotTransmit) {
    for (int refusals : {5, 6}) {
        SCOPED_TRACE(refusals);
        tx.IgnoreTune(refusals);
        WizardTexts texts;
        std::vector<std::string> commands;
        WizardScript script;
        script.Opened()
            .Do("clear", [this](WizardWindow1&) { sim.ClearLogs(); })
            .Calibrate(0)
            .Then(
                "the keying is over",
                [&](WizardWindow1& w) {
                    return Count(Commands(), "RX;") >= 2 ||
                           Contains(w.Calibrate5WattText()->Text(), "StartTune:");
                },
                [&](WizardWindow1& w) {
                    commands = Commands();
                    w.CancelButton()->Push();
                })
            .WaitForRunEnd()
            .Do("read", WizardTexts::Keep(texts));
        Play(script);
        EXPECT_EQ(Count(commands, "SWH16;"), 6);
        EXPECT_EQ(Contains(texts.log5, "StartTune: Unexpected response 'TQ0;' to 'TQ;'."), refusals == 6)
            << texts.log5;
        EXPECT_FALSE(tx.Keyed());
    }
}

// The wizard torn down in the middle of a run (the program going away without its closing): the
// radio is told to receive first.
TEST_F(TxGainTest, AForcedTeardownDuringARunSendsRXFirst) {
    WizardScript script;
    script.Opened().Calibrate(0).Then(
        "keyed", [this](WizardWindow1&) { return tx.Keyed(); }, [](WizardWindow1& w) { delete &w; });
    Play(script);
    Settle();
    EXPECT_FALSE(tx.Keyed());
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_FALSE(Globals::m_TxCalActive);
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
}

// The wizard's polled exchanges of one command, between runs.
TEST_F(TxGainTest, ThePolledExchangesOfOneCommand) {
    WizardScript script;
    script.Opened().Do("exchanges", [this](WizardWindow1& w) {
        sim.ClearLogs();
        w.m_debugmode = true;
        EXPECT_EQ(w.SendCommandAndGetResponse("Frequency", "FA;", 500), "FA00014074000;");
        std::string reply;
        w.LinuxSend("PC;", reply);
        EXPECT_EQ(reply, "PC100;");
        w.SendCommandNoResponse("Antenna", "AN2;", 20);
        EXPECT_EQ(tx.Snapshot().antenna, 2);
        EXPECT_TRUE(Contains(w.Calibrate5WattText()->Text(),
                             "Frequency Send \"FA;\"\nFrequency Response \"FA00014074000;\"   "));
        EXPECT_TRUE(
            Contains(w.Calibrate5WattText()->Text(), "Antenna Send 'AN2;'\nAntenna Timer Elapsed  20 ms\n"));
        // A radio that does not answer: five tries, then the log says so.
        sim.SetSilentAfter(0);
        EXPECT_EQ(w.SendCommandAndGetResponse("Frequency", "FA;", 500), "");
        EXPECT_TRUE(
            Contains(w.Calibrate5WattText()->Text(), "Frequency: the Q7 did not respond to \"FA;\"\n"));
        w.LinuxSend("PC;", reply);
        EXPECT_EQ(reply, "");
        sim.ClearFaults();
        tx.SetSettings([this] {
            auto s = tx.Snapshot();
            s.antenna = 1;
            return s;
        }());
        w.CancelButton()->Push();
    });
    Play(script);
    int tries = 0;
    for (const std::string& c : Commands()) tries += c == "FA;";
    EXPECT_EQ(tries, 1 + 5);
}

TEST_F(TxGainTest, HelpShowsTheCalibrationPage) {
    WizardScript script;
    script.Opened().Do("Help", [](WizardWindow1& w) {
        w.HelpButton()->Push();
        platform::HelpViewer* viewer = UniHelpGlobals::Engine()->Viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(Contains(viewer->CurrentPage(), "TxGainCalibration.htm")) << viewer->CurrentPage();
        EXPECT_FALSE(w.IsClosed());
        UniHelpGlobals::Engine()->CloseViewer();
        w.CancelButton()->Push();
    });
    Play(script);
}

// ---- The main window's buttons -----------------------------------------------------------------

// Each tool button opens its window, modally, with the tab panel disabled while it is up.
TEST_F(TxGainTest, EachToolButtonOpensItsWindow) {
    {
        QFile f(QString::fromStdString(SummaryPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("summary\n");
    }
    Window1* main = Window1::Instance();
    struct Row {
        const char* button;
        std::function<void()> press;
        std::function<platform::Window*()> window;  // the window it shows, once shown
    };
    const std::vector<Row> rows = {
        {"CalibrateButton", [main] { main->CalibrateButton_Action(); },
         []() -> platform::Window* {
             return WizardWindow1::HasInstance() ? WizardWindow1::Instance() : nullptr;
         }},
        {"TxGainSummaryButton", [main] { main->TxGainSummaryButton_Action(); },
         []() -> platform::Window* {
             return TextFileDisplayWindow::HasInstance() ? TextFileDisplayWindow::Instance() : nullptr;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        bool seen = false;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            platform::Window* w = row.window();
            if (!w || !w->IsModal()) return;
            seen = true;
            EXPECT_FALSE(main->TabPanel1->Enabled());
            look.stop();
            if (auto* wizard = dynamic_cast<WizardWindow1*>(w))
                wizard->CancelButton()->Push();
            else
                w->Close();
        });
        look.start();
        row.press();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(main->TabPanel1->Enabled());
    }
}

TEST_F(TxGainTest, AMissingSummaryFileIsReportedByItsName) {
    QFile::remove(QString::fromStdString(SummaryPath()));
    Window1::Instance()->TxGainSummaryButton_Action();
    EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: File not found! (Q7 Tx Gain SN 01234.txt)"});
    EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
}

// What took the summary's name and is no summary: not opened (a pipe would hold the window), or
// not read past the limit; the user is told why and nothing is shown.
TEST_F(TxGainTest, WhatIsNoSummaryIsNotShown) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "It is not a regular file."},
        {"a device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "It is not a regular file."},
        {"a huge file",
         [](const std::string& p) {
             QFile f(QString::fromStdString(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize((qint64(1) << 20) + 1));
         },
         "It is larger than 1 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QFile::remove(QString::fromStdString(SummaryPath()));
        c.make(SummaryPath());
        Window1::Instance()->TxGainSummaryButton_Action();
        EXPECT_EQ(boxes, std::vector<std::string>{
                             "ERROR: The transmit gain summary (Q7 Tx Gain SN 01234.txt) cannot "
                             "be shown. " +
                             std::string(c.reason)});
        EXPECT_FALSE(TextFileDisplayWindow::HasInstance() && TextFileDisplayWindow::Instance()->Visible());
        EXPECT_TRUE(Window1::Instance()->TabPanel1->Enabled());
    }
    QFile::remove(QString::fromStdString(SummaryPath()));
}

TEST_F(TxGainTest, TheSummaryIsAvailableWhenTheFileOfTheSerialNumberExists) {
    Window1* main = Window1::Instance();
    for (int64_t serial : {int64_t(0), int64_t(1234), int64_t(65535)}) {
        SCOPED_TRACE(serial);
        Globals::m_SerialNumber = serial;
        EXPECT_FALSE(main->TxGainSummaryAvailable());
        QFile f(QString::fromStdString(SummaryPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_TRUE(main->TxGainSummaryAvailable());
    }
    Globals::m_TxGainFolderPath.clear();
    EXPECT_FALSE(main->TxGainSummaryAvailable());
}

}  // namespace
