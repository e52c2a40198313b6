// One radio user at a time: while a configuration save runs against the simulated radio, the
// main window's other radio buttons, its port controls, its closing and the program's quitting
// are refused, and the save goes on exactly as it would have alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ConfigTestFiles.h"
#include "RadioTestSupport.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "platform/LocalTime.h"
#include "radio/RadioLink.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "app/AppReporter.h"
#include "ui/dialogs/ProgressWin.h"

namespace {

constexpr int kSerial = 1234;
const std::string kQuitRefused =
    "The Q7 is busy with an operation. Please wait until it has finished before quitting.";

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void Drain() {
    for (int i = 0; i < 5; ++i) platform::DoEvents(0);
}

using radiotest::MessageWindowText;

// What a save leaves: the file and the commands the radio took.
struct SaveRun {
    bool during = false;  // the interruption ran while the save was under way
    std::string file;
    std::vector<std::string> commands;
};

// Parameter: the radio's MCU firmware revision (byte commands below 383, block commands from it).
class PortBusy : public radiotest::SimRadioTest, public ::testing::WithParamInterface<int> {
protected:
    Window1* w = nullptr;
    QTemporaryDir dir;
    int dialogs = 0;
    std::vector<std::string> boxes;  // plain (modal) message boxes

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        platform::SetTimeScale(0.02);
        AssumeMain(GetParam());
        cfgtest::PrepareConfigRadio(sim, GetParam(), kSerial);
        ASSERT_TRUE(dir.isValid());
        platform::SetLocalNowForTesting(QDateTime(QDate(2016, 11, 20), QTime(15, 30, 45)));
        platform::SetMsgBoxHook([this](const std::string& t) { boxes.push_back(t); });
        // Every save goes to a file of the same name, so runs compare byte for byte.
        platform::SetFileDialogHook([this](platform::FileDialogKind kind, const std::string&,
                                           const std::string&, const std::string&) -> std::string {
            ++dialogs;
            return kind == platform::FileDialogKind::Save ? Path("run") : std::string();
        });
        Globals::m_TabPanel = 2;
        CloseMessageWindow();
    }
    void TearDown() override {
        CloseMessageWindow();
        platform::SetMsgBoxHook({});
        platform::SetFileDialogHook({});
        platform::SetLocalNowForTesting(std::nullopt);
        Globals::m_TabPanel = 0;
        SimRadioTest::TearDown();
    }

    static void CloseMessageWindow() {
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        Drain();
    }

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // Runs the Save button. `during` runs once from the save's own event turns, a few turns
    // after the radio has given its first 64 bytes of configuration memory (so, mostly, while
    // the save waits for a reply).
    SaveRun Save(const std::function<void()>& during = {}) {
        QFile::remove(QString::fromStdString(Path("run.Q7Config")));
        sim.ClearLogs();
        dialogs = 0;
        SaveRun run;
        QTimer poll;
        poll.setInterval(0);
        int turns = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!ProgressWin::HasInstance() || ProgressWin::Instance()->ProgressBar1->Value() < 64) return;
            if (++turns < 3) return;
            poll.stop();
            EXPECT_TRUE(RadioLink::Busy());
            if (during) during();
            run.during = true;
        });
        poll.start();
        w->SaveConfigButton_Action();
        poll.stop();
        run.file = ReadFile(Path("run.Q7Config"));
        run.commands = Commands();
        return run;
    }

    // A save nothing disturbed, to compare with.
    SaveRun Undisturbed() {
        const SaveRun run = Save();
        EXPECT_TRUE(run.during);
        EXPECT_FALSE(run.file.empty());
        EXPECT_EQ(dialogs, 1);
        CloseMessageWindow();
        return run;
    }

    void ExpectSameSave(const SaveRun& alone, const SaveRun& disturbed) {
        EXPECT_TRUE(disturbed.during);
        EXPECT_TRUE(disturbed.file == alone.file) << "the saved files differ";
        // Nothing else reached the radio in between.
        EXPECT_EQ(disturbed.commands, alone.commands);
        EXPECT_FALSE(RadioLink::Busy());
        EXPECT_TRUE(Port().IsOpen());
        EXPECT_EQ(Port().Path(), sim.SlavePath());
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
};

// Block firmware only, where a save is quick: what is refused does not depend on how the
// save reads the memory.
class PortBusyQuick : public PortBusy {};

// On both kinds of firmware: on byte firmware each reply is read against a short deadline, so a
// refusal that held the save up until the user answered it would break the save.
TEST_P(PortBusy, CommunicationTestPressedDuringASaveIsRefusedAndTheSaveGoesOnAlone) {
    const SaveRun alone = Undisturbed();
    w->MCUinstalledText->SetText("??.??");
    const SaveRun disturbed = Save([&] { w->TestCommsButton_Action(); });
    ExpectSameSave(alone, disturbed);
    EXPECT_EQ(MessageWindowText(), RadioLink::kBusyMessage);
    // The refused test left the window and the radio state alone.
    EXPECT_EQ(w->MCUinstalledText->Text(), "??.??");
    EXPECT_EQ(Globals::m_FirmwareStatus, "Main");
}

TEST_P(PortBusyQuick, CommandsThatWouldUseOrSwitchThePortAreRefusedDuringASave) {
    // The port menu lists the simulated radio and a second device; the radio's row is chosen.
    const char* before = std::getenv("Q7_SERIAL_PORTS");
    const std::string savedEnv = before ? before : "";
    setenv("Q7_SERIAL_PORTS", (sim.SlavePath() + ":/dev/null").c_str(), 1);
    w->RefreshPortButton_Action();
    ASSERT_GE(w->SerialPortMenu->ListCount(), 2);
    int simRow = -1, otherRow = -1;
    const std::vector<platform::SerialPortInfo> ports = platform::ListSerialPorts();
    ASSERT_EQ(int(ports.size()), w->SerialPortMenu->ListCount());
    for (int i = 0; i < int(ports.size()); ++i) {
        if (ports[size_t(i)].path == sim.SlavePath())
            simRow = i;
        else if (otherRow < 0)
            otherRow = i;
    }
    ASSERT_GE(simRow, 0);
    ASSERT_GE(otherRow, 0);
    Globals::mstartup = true;
    w->SerialPortMenu->SetListIndex(simRow);
    Globals::mstartup = false;
    w->m_Port = simRow;
    const std::string portName = w->m_PortName;
    ASSERT_FALSE(w->PortCheck->Value());

    const SaveRun alone = Undisturbed();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {"Save", [&] { w->SaveConfigButton_Action(); }, [&] { EXPECT_EQ(dialogs, 1); }},
        {"Restore", [&] { w->RestoreConfigButton_Action(); }, [&] { EXPECT_EQ(dialogs, 1); }},
        {"Refresh Port List", [&] { w->RefreshPortButton_Action(); },
         [&] { EXPECT_EQ(w->SerialPortMenu->ListIndex(), simRow); }},
        {"port menu", [&] { w->SerialPortMenu->SetListIndex(otherRow); },
         [&] {
             EXPECT_EQ(w->SerialPortMenu->ListIndex(), simRow);
             EXPECT_EQ(w->m_Port, simRow);
             EXPECT_EQ(w->m_PortName, portName);
         }},
        {"manual port box", [&] { w->PortCheck->SetValue(true); },
         [&] { EXPECT_FALSE(w->PortCheck->Value()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveRun disturbed = Save(c.act);
        ExpectSameSave(alone, disturbed);
        EXPECT_EQ(MessageWindowText(), RadioLink::kBusyMessage);
        c.check();
        CloseMessageWindow();
    }

    // A manual port typed while the save runs stays pending until the field next lets go.
    w->PortField->SetText(sim.SlavePath());
    w->PortCheck->SetValue(true);  // the manual port: the simulated radio again
    ASSERT_EQ(Port().Path(), sim.SlavePath());
    w->bPortFieldChange = false;
    {
        SCOPED_TRACE("manual port entry");
        const SaveRun disturbed = Save([&] {
            w->PortField->SetText("/dev/null");
            w->PortField_LostFocus();
        });
        ExpectSameSave(alone, disturbed);
        EXPECT_EQ(MessageWindowText(), RadioLink::kBusyMessage);
        EXPECT_TRUE(w->bPortFieldChange);
    }
    Globals::mstartup = true;
    w->PortCheck->SetValue(false);
    Globals::mstartup = false;
    w->bPortFieldChange = false;
    w->PortField->SetText("");
    if (before)
        setenv("Q7_SERIAL_PORTS", savedEnv.c_str(), 1);
    else
        unsetenv("Q7_SERIAL_PORTS");
}

TEST_P(PortBusyQuick, ClosingOrQuittingDuringASaveIsRefusedAndTheSaveFinishes) {
    const SaveRun alone = Undisturbed();
    App app;
    // Shown, as in a run: a quit from the menu asks the windows on screen.
    w->Show();
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"close box", [&] { w->Close(); }},
        {"application quit", [&] { app.Quit(); }},
        {"Quit menu", [&] { MenuBar1::Instance()->Invoke("FileQuit"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool progressStayed = false;
        const SaveRun disturbed = Save([&] {
            c.act();
            Drain();

            progressStayed = ProgressWin::HasInstance() && !ProgressWin::Instance()->IsClosed();
        });
        ASSERT_TRUE(Window1::HasInstance());
        EXPECT_FALSE(w->IsClosed());
        EXPECT_FALSE(app.Quitting());
        EXPECT_TRUE(progressStayed);
        ExpectSameSave(alone, disturbed);
        Drain();
        EXPECT_EQ(MessageWindowText(), kQuitRefused);
        CloseMessageWindow();
    }
}

TEST_P(PortBusyQuick, TheTerminalAndTheTesterLeaveTheSaveItsReplies) {
    const SaveRun alone = Undisturbed();
    for (int tab : {4, 5}) {
        SCOPED_TRACE(tab);
        w->TesterTermField->SetText("");
        // The user turns to the tab while the save runs (the save keeps the tabs disabled, so
        // only the routing's own state is changed).
        const SaveRun disturbed = Save([&] { Globals::m_TabPanel = tab; });
        Globals::m_TabPanel = 2;
        ExpectSameSave(alone, disturbed);
        EXPECT_EQ(w->TesterTermField->Text(), "");
    }
}

std::string McuName(const ::testing::TestParamInfo<int>& p) { return "Mcu" + std::to_string(p.param); }

INSTANTIATE_TEST_SUITE_P(Firmware, PortBusy, ::testing::Values(382, 452), McuName);
INSTANTIATE_TEST_SUITE_P(Firmware, PortBusyQuick, ::testing::Values(452), McuName);

}  // namespace
