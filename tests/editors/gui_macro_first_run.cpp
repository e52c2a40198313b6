// "Write to Q7" of the command macro editor as a new user meets it: the program started without
// preferences, the radio's port chosen and tested, one macro changed, the sixteen written. The
// program's own default labels reach the radio; a label the user gave that is too long stops
// the write.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "../app/StartupTestSupport.h"
#include "SimEditors.h"
#include "Simulator.h"
#include "editors/macros/CommandMacroWin1.h"
#include "ui/dialogs/MyMsgBoxWin.h"

using namespace startup_test;

namespace {

// Longer than any reply deadline of the program.
constexpr int kBeyondReplyDeadlinesMs = 11000;

class MacroFirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(PrefsPath());
        setenv("Q7_SERIAL_PORTS", sim.SlavePath().c_str(), 1);
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].path == sim.SlavePath()) simRow = static_cast<int>(i);
        ASSERT_GE(simRow, 0);
        q7sim::InstallEditorMemories(sim);
        sim.SetRevision('M', 452);
        for (int i = 0; i < 16; ++i) q7sim::SetMacro(sim, i, "OLD", "OLD;");
        // The program's clock sees only the line's time, and a reply that never comes lets its
        // deadline pass at once.
        sim.SetWithheldReplyHook([](bool held) {
            if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        });
        sim.SetProgramClockStandsWhileAnswering(true);
        RadioLink::Port().Written = [this](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
    }
    void TearDown() override {
        RadioLink::Port().Written = nullptr;
        sim.SetProgramClockStandsWhileAnswering(false);
        unsetenv("Q7_SERIAL_PORTS");
        QFile::remove(PrefsPath());
    }

    // The user's way to the editor: the radio's port chosen and tested, then "Edit Macros".
    CommandMacroWin1* OpenEditorOnTheRadio(Window1* w) {
        w->SerialPortMenu->SetListIndex(simRow);
        w->TestCommsButton_Action();
        EXPECT_EQ(w->MCUinstalledText->Text(), "04.52");
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        w->EditMacrosButton_Action();
        return CommandMacroWin1::HasInstance() ? CommandMacroWin1::Instance() : nullptr;
    }
    static QLineEdit* Edit(platform::Control* c) { return qobject_cast<QLineEdit*>(c->widget()); }
    // Typed into a field as the user types.
    static void Type(platform::Control* field, const std::string& text) {
        QLineEdit* edit = Edit(field);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    std::vector<std::string> RadioCaptions() const {
        std::vector<std::string> out;
        for (int i = 0; i < 16; ++i) out.push_back(q7sim::MacroCaption(sim, i));
        return out;
    }

    q7sim::Simulator sim;
    int simRow = -1;
};

// The radio's captions hold seven characters, blank-filled.
std::string Stored(const std::string& caption) { return caption + std::string(7 - caption.size(), ' '); }

}  // namespace

TEST_F(MacroFirstRun, TheDefaultLabelsReachTheRadioAndALabelTooLongStillStopsTheWrite) {
    struct Case {
        std::string what;
        std::function<void()> beforeStart;
        bool firstRun;  // the licence is asked
        bool written;
    };
    const Case cases[] = {
        {"the first run: no preferences", [] { QFile::remove(PrefsPath()); }, true, true},
        // The labels the first run wrote to its preferences are the defaults still.
        {"the next run: the preferences the first run left", [] {}, false, true},
        {"a label of 8 from the preferences",
         [] {
             std::string prefs = ReadPrefsFile();
             const std::string from = "\nMacro10Button\nMacro 10\n";
             const size_t at = prefs.find(from);
             ASSERT_NE(at, std::string::npos) << prefs;
             prefs.replace(at, from.size(), "\nMacro10Button\nLong cap\n");
             WritePrefsFile(prefs);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.beforeStart();
        for (int i = 0; i < 16; ++i) q7sim::SetMacro(sim, i, "OLD", "OLD;");
        ProgramRun run;
        Window1* w = run.Start(c.firstRun ? ProgramRun::Licence::Accept : ProgramRun::Licence::NotExpected);
        EXPECT_EQ(run.licenceShown, c.firstRun);
        ASSERT_NE(w, nullptr);
        CommandMacroWin1* editor = OpenEditorOnTheRadio(w);
        ASSERT_NE(editor, nullptr);
        // The editor shows the labels as the preferences hold them.
        EXPECT_EQ(editor->MacroField[15]->Text(), "Macro 16");
        EXPECT_EQ(editor->MacroField[9]->Text(), c.written ? "Macro 10" : "Long cap");

        Type(editor->MacroField[0], "cq");
        Type(editor->MacroCommand[0], "fa00014070000;");
        run.messages.clear();
        sim.ClearLogs();
        editor->StoreMacrosButton->Push();

        if (c.written) {
            EXPECT_EQ(run.messages, std::vector<std::string>{});
            std::vector<std::string> expected{Stored("CQ")};
            for (int n = 2; n <= 16; ++n) expected.push_back(Stored("MACRO" + std::to_string(n)));
            EXPECT_EQ(RadioCaptions(), expected);
            EXPECT_EQ(q7sim::MacroText(sim, 0), "FA00014070000;");
            // The fields show what went to the radio; the main window keeps its labels.
            EXPECT_EQ(editor->MacroField[9]->Text(), "MACRO10");
            EXPECT_EQ(w->mCommandMacroButtonText[9], "Macro 10");
            EXPECT_EQ(w->mCommandMacroButtonText[0], "cq");
        } else {
            EXPECT_EQ(run.messages,
                      std::vector<std::string>{"Macro Caption Length Error!\n\nCaption 10 is too "
                                               "long, must be no longer than 7 characters"});
            EXPECT_TRUE(sim.Commands().empty());
            EXPECT_EQ(RadioCaptions(), std::vector<std::string>(16, "OLD"));
        }
        editor->Close();
        Settle();
    }
}
