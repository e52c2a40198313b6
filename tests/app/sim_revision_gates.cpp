// Every place where what the program does turns on the radio's MCU firmware revision, tried at
// the revision just below its edge and at the edge itself against the simulated radio, through
// the code that the user's action runs: one table, one row a place, what the program did on each
// side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "SimFilters.h"
#include "app/AppReporter.h"
#include "app/RevisionedFilename.h"
#include "calibration/RFGainProcedure.h"
#include "calibration/RFGainTable.h"
#include "calibration/WizardWindow1.h"
#include "editors/banner/BannerStore.h"
#include "editors/cw-memories/CWMemoryStore.h"
#include "editors/macros/CommandMacroWin1.h"
#include "filters/FilterConfig.h"
#include "filters/FilterRules.h"
#include "firmware/loaders/DSPLoader.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "radio/RadioTestSupport.h"
#include "radio/RadioText.h"
#include "radio/SaveRestoreQ7Config.h"
#include "terminal/Terminal.h"
#include "ui/dialogs/initWin.h"

namespace {

namespace cfg = SaveRestoreQ7Config;

// Runs deletions that were put off, which a plain turn of the event loop can leave waiting. It
// goes round three times because an event handled in one round can post another event or deletion
// that only the next round finds.
void DrainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DoEvents(0);
    }
}

class RevisionGates : public radiotest::SimRadioTest {
protected:
    // Texts pile up here across all the rows of the table, so a search must start at
    // `boxesAtStart`.
    radiotest::MsgBoxRecorder boxes;
    QTemporaryDir dir;
    Window1* main = nullptr;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        main = Window1::Instance();
        // The radio's restart after a configuration restore or a filter write, shortened.
        platform::SetTimeScale(0.02);
        // Checked after `main` is set: a fatal failure here skips the test body, but TearDown
        // still runs and uses `main`.
        ASSERT_TRUE(dir.isValid());
        // The terminal row needs a real change of tab, so every run starts from another one.
        main->TabPanel1->SetValue(Globals::kTabConfiguration);
    }
    void TearDown() override {
        main->TabPanel1->SetValue(Globals::kTabConfiguration);
        // HasInstance is asked first because Instance can create the window, as the wizard row
        // relies on. This closes what a row that ended early left open.
        for (auto* closing : std::vector<platform::Window*>{
                 FilterConfig::HasInstance() ? FilterConfig::Instance() : nullptr,
                 CommandMacroWin1::HasInstance() ? CommandMacroWin1::Instance() : nullptr,
                 WizardWindow1::HasInstance() ? WizardWindow1::Instance() : nullptr,
                 initWin::HasInstance() ? initWin::Instance() : nullptr})
            if (closing) closing->Close();
        // The closed windows' pending deletions run while the simulated radio is still set up.
        DrainEvents();
        SimRadioTest::TearDown();
    }

    // A radio in its main firmware at this revision, as the program has read it.
    void At(int revision) {
        // The program's idea of the revision and the simulator's own must agree: some rows only
        // use what the program has stored, others ask the radio again.
        AssumeMain(revision);
        Globals::m_strMcuRevision = RadioText::revisionText(revision);
        sim.SetRevision('M', revision);
        sim.ClearFaults();
        // Rows judge by the commands logged since this point; the previous run's commands would
        // otherwise be found first.
        sim.ClearLogs();
        boxesAtStart = boxes.Texts().size();
    }
    // Where this run's boxes begin in `boxes.Texts()`. Without it the macros row at 383 would find
    // the box shown at 382 and give "ER, 1 to 8" instead of "ER".
    size_t boxesAtStart = 0;
    // A message box shown since At.
    bool Told(const std::string& text) const {
        // The whole text must be equal; a part of it does not count.
        return std::find(boxes.Texts().begin() + std::ptrdiff_t(boxesAtStart), boxes.Texts().end(), text) !=
               boxes.Texts().end();
    }

    // The label of the first command that starts with one of the prefixes, "" when none does.
    std::string FirstOf(const std::vector<std::pair<std::string, std::string>>& prefixAndLabel) {
        // Commands are the outer loop, so the earliest command sent decides, not the order of the
        // prefixes.
        for (const auto& c : Commands())
            for (const auto& [prefix, label] : prefixAndLabel)
                if (c.rfind(prefix, 0) == 0) return label;
        return {};
    }
    bool Sent(const std::string& command) {
        // Kept in one local so that both iterators belong to the same list.
        const auto all = Commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }

    // Runs `start`, which shows a modal window; once `isUp` holds, closes it with `close`.
    static bool RunModal(const std::function<void()>& start, const std::function<bool()>& isUp,
                         const std::function<void()>& close) {
        bool shown = false;
        // `start` does not return while its window is up, so the closing has to come from a timer
        // that fires inside the modal window's own event loop.
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!isUp()) return;
            // Stopped before closing, so that events run by `close` cannot bring a second close.
            poll.stop();
            shown = true;
            close();
        });
        poll.start();
        start();
        // When the window never came up the timer is still running here, and the result is false.
        poll.stop();
        DrainEvents();
        return shown;
    }
};

TEST_F(RevisionGates, EachGateOnBothSidesOfItsEdge) {
    // Rows return text, and a fatal assertion needs a function returning void, so they use EXPECT
    // and return by hand where going on would be pointless.
    struct Gate {
        const char* what;
        // Revisions are whole numbers in hundredths: 382 is 3.82.
        int below, edge;  // the revision just below the edge, and the edge
        const char* belowDoes;
        const char* edgeDoes;
        std::function<std::string()> run;  // what the program did at the revision set up by At
    };
    const std::vector<Gate> gates = {
        // ---- 3.83: EEPROM bytes one at a time in hidden command mode below, blocks from it ----
        {"serial number", 382, 383, "LDPR", "ER",
         [&] {
             // Both prefixes name the same address, in decimal with LDPR and in hexadecimal with
             // ER: 131 is 0x83. The other EEPROM rows pair up the same way, such as 117 with 75
             // and 077 with 4D.
             EXPECT_TRUE(cfg::GetSerialNumber());
             return FirstOf({{"LDPR131.", "LDPR"}, {"ER83", "ER"}});
         }},
        {"configuration save", 382, 383, "LDPR", "ER",
         [&] {
             const std::string path = dir.filePath("saved.Q7Config").toStdString();
             EXPECT_TRUE(cfg::Save([&](const std::string&) { return path; }));
             return FirstOf({{"LDPR000.", "LDPR"}, {"ER00", "ER"}});
         }},
        {"configuration restore", 382, 383, "LDPW", "EW",
         [&] {
             const std::string path = dir.filePath("restored.Q7Config").toStdString();
             // The restore needs a file to read, so one is saved first at the same revision;
             // clearing the log then leaves only the restore's own commands to judge.
             EXPECT_TRUE(cfg::Save([&](const std::string&) { return path; }));
             sim.ClearLogs();
             EXPECT_TRUE(cfg::Restore([&] { return path; }));
             return FirstOf({{"LDPW000.", "LDPW"}, {"EW00", "EW"}});
         }},
        {"crystal filter window", 382, 383, "LDPR", "ER",
         [&] {
             q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
             // The instance can exist before its modal loop has begun, so IsModal is asked too
             // before the window is closed.
             EXPECT_TRUE(
                 RunModal([&] { main->EditFiltersButton_Action(); },
                          [] { return FilterConfig::HasInstance() && FilterConfig::Instance()->IsModal(); },
                          [] { FilterConfig::Instance()->Close(); }));
             return FirstOf({{"LDPR003.", "LDPR"}, {"ER03", "ER"}});
         }},
        {"power-on banner", 382, 383, "LDPR", "ER",
         [&] {
             std::string text;
             BannerStore::Exchange exchange;
             EXPECT_EQ(BannerStore::Read(text, exchange), BannerStore::Ending::Done);
             return FirstOf({{"LDPR131.", "LDPR"}, {"ER83", "ER"}});
         }},
        {"CW memories", 382, 383, "LDPR", "ER",
         [&] {
             std::array<CWMemoryStore::Codes, CWMemoryStore::kMemories> codes{};
             EXPECT_EQ(CWMemoryStore::Read(
                           codes, [] { return false; }, [](int, bool) {})
                           .ending,
                       CWMemoryStore::Ending::Finished);
             return FirstOf({{"LDPR004.", "LDPR"}, {"ER04", "ER"}});
         }},
        {"command macros", 382, 383, "LDPR, 1 to 8", "ER",
         [&] {
             main->EditMacrosButton_Action();
             EXPECT_TRUE(CommandMacroWin1::HasInstance());
             // The empty text matches neither side, so the row fails without touching a window
             // that is not there.
             if (!CommandMacroWin1::HasInstance()) return std::string();
             CommandMacroWin1::Instance()->LoadMacrosButton->Push();
             CommandMacroWin1::Instance()->Close();
             DrainEvents();
             // Below, the radio keeps macros 1 to 8 only, and the user is told that 9 to 16 were not read.
             const bool ninthToSixteenthUnread = Told(
                 "These macros were not read from the Q7: 9 to 16.\n\nBefore firmware 3.83 the Q7 keeps only "
                 "macros 1 to 8.\n\nTheir rows keep the text they had.");
             // At 382 this gives "LDPR" and ", 1 to 8"; at 383 the box must not appear and "ER"
             // stands alone.
             return FirstOf({{"LDPR117.", "LDPR"}, {"ER75", "ER"}}) +
                    (ninthToSixteenthUnread ? ", 1 to 8" : "");
         }},
        {"RF gain table", 382, 383, "LDPW", "EW",
         [&] {
             // Filled in completely before it is moved into the procedure; the answers stand in
             // for a user and a window.
             RFGainProcedure::View view;
             view.appendLog = [](RFGainProcedure::LogArea, const std::string&) {};
             view.versionLine = [] { return std::string("test"); };
             view.osVersionLine = [] {};
             view.askLevel = [](const std::string&) { return 2; };
             RFGainProcedure proc(std::move(view));
             proc.Open();
             proc.SetReceiver(0);
             RFGainTable table{};
             proc.BeginWriteProm(table);
             EXPECT_FALSE(proc.m_writeFailed);
             return FirstOf({{"LDPW077.", "LDPW"}, {"EW4D", "EW"}});
         }},

        // ---- 3.89: the radio reports its decoded text when polled from it; below, sends it itself ----
        {"terminal tab", 388, 389, "TT1;", "polls",
         [&] {
             main->TabPanel1->SetValue(Globals::kTabTerminal);
             // Both signs are read while the terminal tab is showing, before the switch back can
             // change them. A program that did both would give "TT1;polls", which matches neither
             // side.
             const bool textToTerminal = Sent("TT1;");
             const bool polls = main->TerminalTBtimer.Mode() != platform::Timer::ModeOff;
             main->TabPanel1->SetValue(Globals::kTabConfiguration);
             return std::string(textToTerminal ? "TT1;" : "") + (polls ? "polls" : "");
         }},
        {"terminal's incoming bytes", 388, 389, "shown", "report",
         [&] {
             Terminal::m_TBdata.clear();
             Terminal::m_strOutput.clear();
             sim.Send("HELLO");
             // LookAhead leaves the bytes on the port, so PassTerminalData still finds all five of
             // them.
             for (int i = 0; i < 500 && Port().LookAhead().size() < 5; ++i) platform::Sleep(2);
             EXPECT_EQ(Port().LookAhead(), "HELLO");
             main->PassTerminalData(Port());
             // A report waits for its ";"; text the radio sent by itself goes to the screen.
             const std::string did = Terminal::m_TBdata == "HELLO" ? "report" : "shown";
             // Emptied again, since at 389 "HELLO" is held as an unfinished report and would stay
             // in front of later text.
             Terminal::m_TBdata.clear();
             Terminal::m_strOutput.clear();
             return did;
         }},

        // ---- 4.55: transmit AM on the 13 kHz filter ----
        {"transmit AM filter", 454, 455, "refused", "allowed",
         [&] {
             FilterRules::Screen s;
             s.mcuRevision = Globals::m_dwMcuRevision;
             s.bandwidth = {13000, 6000, 2700, 2400, 1800};
             s.txAM = 0;  // the 13 kHz filter
             // An empty answer means the rules have no objection. Nothing is sent to the radio in
             // this row.
             return FilterRules::TxAM(s).empty() ? "allowed" : "refused";
         }},

        // ---- the other gates ----
        {"transmit gain button after the link test", 244, 245, "off", "on",
         [&] {
             // Switched off first, so "on" can only come from the link test and not from an
             // earlier run.
             main->CalibrateButton->SetEnabled(false);
             main->TestCommsButton_Action();
             return main->CalibrateButton->Enabled() ? "on" : "off";
         }},
        {"transmit gain button after the revision check", 244, 245, "off", "on",
         [&] {
             main->CalibrateButton->SetEnabled(false);
             EXPECT_TRUE(main->CheckQ7Revisions());
             return main->CalibrateButton->Enabled() ? "on" : "off";
         }},
        {"transmit gain wizard's highest power", 442, 443, "PC010;", "PC100;",
         [&] {
             WizardWindow1* wizard = WizardWindow1::Instance();
             // Copied before the wizard closes and may be deleted. A list without exactly three
             // powers gives "", which fails on both sides.
             const std::string power =
                 wizard->c_apszCalibrationPowers.size() == 3 ? wizard->c_apszCalibrationPowers[2] : "";
             wizard->Close();
             DrainEvents();
             return power;
         }},
        {"DSP load", 131, 132, "refused", "LDD;",
         [&] {
             RevisionedFilename::m_strpath = RevisionedFilename::m_dstrPath;
             DSPLoader::Load2();
             // The refusal is looked for first, because the static load command may still hold a
             // value from an earlier load.
             return Told("MCU revision 01.32 or later is required.") ? std::string("refused")
                                                                     : DSPLoader::m_LoadCommand;
         }},
        {"DSP load command", 136, 137, "LDD;", "LDD2;",
         [&] {
             // The second edge of the same load: "LDD;" is expected at 132 and still at 136,
             // "LDD2;" at 137.
             RevisionedFilename::m_strpath = RevisionedFilename::m_dstrPath;
             DSPLoader::Load2();
             return DSPLoader::m_LoadCommand;
         }},
    };

    for (const Gate& g : gates) {
        for (const int revision : {g.below, g.edge}) {
            SCOPED_TRACE(std::string(g.what) + " at " + RadioText::revisionText(revision));
            At(revision);
            // A mismatch does not stop the loop, so one run reports every gate that has moved,
            // with its name and revision from the trace.
            EXPECT_EQ(g.run(), revision == g.below ? g.belowDoes : g.edgeDoes);
        }
    }
}

}  // namespace
