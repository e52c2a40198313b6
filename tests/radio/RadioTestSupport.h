#pragma once
// Shared pieces of the radio link tests: a simulated radio on the main window's port, fresh
// radio globals, the commands the radio took, and a recorder of message boxes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Simulator.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/SaveRestoreQ7Config.h"
#include "support/MainWindowSetup.h"
#include "support/RecordingReporter.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/mainwindow/Window1.h"

namespace radiotest {

// The text of the program's non-modal message window (the busy notice, for one), or "" when it
// is not open.
inline std::string MessageWindowText() {
    if (!MyMsgBoxWin::HasInstance() || MyMsgBoxWin::Instance()->IsClosed()) return {};
    return MyMsgBoxWin::Instance()->MyMsgBoxText->Text();
}

inline void ResetRadioGlobals() {
    Globals::m_FirmwareStatus.clear();
    Globals::m_dwBaudRate = 0;
    Globals::m_dwMcuRevision = 0;
    Globals::m_dwDspRevision = 0;
    Globals::m_dwauxRevision = 0;
    Globals::m_dwDvrRevision = 0;
    Globals::m_dwFpfRevision = 0;
    Globals::m_dwDtbl1Revision = 0;
    Globals::m_dwDtbl2Revision = 0;
    Globals::m_strMcuRevision.clear();
    Globals::m_strDspRevision.clear();
    Globals::m_strauxRevision.clear();
    Globals::m_strDvrRevision.clear();
    Globals::m_strFpfRevision.clear();
    Globals::m_strDtbl1Revision.clear();
    Globals::m_strDtbl2Revision.clear();
    Globals::m_strOptionModules.clear();
    Globals::m_SerialNumber = 0;
    Globals::m_isQ7 = false;
    Globals::m_Verbose = false;
    Globals::m_TraceMode = false;
    SaveRestoreQ7Config::m_strOriginalAutoInfo.clear();
    SaveRestoreQ7Config::m_strOriginalQ7.clear();
}

// Records the platform's plain message boxes instead of showing them.
class MsgBoxRecorder {
public:
    MsgBoxRecorder() {
        platform::SetMsgBoxHook([this](const std::string& text) { texts_.push_back(text); });
    }
    ~MsgBoxRecorder() { platform::SetMsgBoxHook(nullptr); }
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;
    const std::vector<std::string>& Texts() const { return texts_; }
    int Count() const { return int(texts_.size()); }

private:
    std::vector<std::string> texts_;
};

using testsupport::EnsureMainWindow;

// A simulated radio on the radio link's port, with every radio global fresh and what the engines
// report recorded (`report`). No main window: a test that drives the window makes it
// (EnsureMainWindow) and installs the application's reporter itself.
class SimRadioTest : public ::testing::Test {
protected:
    // Longer than any reply deadline of the program (the longest is about ten seconds).
    static constexpr int kBeyondReplyDeadlinesMs = 11000;

    q7sim::Simulator sim;
    testsupport::RecordingReporter report;

    static platform::Serial& Port() { return RadioLink::Port(); }

    // Status lines reported since SetUp.
    std::string Log() const { return report.log; }

    // Gives the simulated radio's line the fixed name `link` (as /dev/serial/by-id names an
    // adapter, so a line plugged in again comes back under it), lists it in the main window's port
    // menu and chooses it there as the user does: the port is open on it after. The caller unsets
    // Q7_SERIAL_PORTS at its end.
    void ChooseStableLink(Window1& w, const std::string& link) {
        sim.MakeStableLink(link);
        setenv("Q7_SERIAL_PORTS", link.c_str(), 1);
        Port().Close();
        w.RefreshPortButton_Action();
        int row = -1;
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].path == link) row = int(i);
        ASSERT_GE(row, 0);
        w.SerialPortMenu->SetListIndex(-1);
        w.SerialPortMenu->SetListIndex(row);
        ASSERT_TRUE(Port().IsOpen());
        ASSERT_EQ(Port().Path(), link);
    }

    void SetUp() override {
        installed_.emplace(&report);
        ResetRadioGlobals();
        platform::SetTimeScale(1.0);
        Port().Close();
        Port().SetBaud(38400);
        ASSERT_TRUE(Port().Open(sim.SlavePath())) << Port().LastError();
        writtenAtOpen_ = Port().TotalWritten();
        // A reply that will never come lets the program's deadline pass at once, instead of the
        // test waiting for it in real time (and racing it on a busy machine).
        sim.SetWithheldReplyHook([](bool held) {
            if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
        });
        // And a reply that comes is never late for a busy machine's slowness in running the
        // radio: the program's clock sees only the line's time.
        ClockStandsWhileTheRadioAnswers();
    }
    void TearDown() override {
        if (clockStands_) {
            Port().Written = nullptr;
            sim.SetProgramClockStandsWhileAnswering(false);
        }
        Port().Close();
        platform::SetTimeScale(1.0);
        ResetRadioGlobals();
        installed_.reset();  // the reporter before the test's is back
    }

    // The program's clock stands still while the radio works on what the program wrote and
    // moves on by the line's time only (Simulator::SetProgramClockStandsWhileAnswering).
    void ClockStandsWhileTheRadioAnswers() {
        sim.SetProgramClockStandsWhileAnswering(true);
        Port().Written = [this](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
        clockStands_ = true;
    }

    // Radio state as sensing would leave it for a radio in main firmware at 38400 bit/s.
    void AssumeMain(double mcuRevision = 452) {
        Globals::m_FirmwareStatus = "Main";
        Globals::m_dwBaudRate = 38400;
        Globals::m_dwMcuRevision = mcuRevision;
    }

    // The next reply to a command starting with `prefix` is held back until the program has given
    // up waiting for it and sent its next command; it then arrives during that command's wait.
    // ReleaseHeld() afterwards lets the rest go.
    void ReplyLateIntoTheNextExchange(const std::string& prefix) {
        held_ = 0;
        sim.AddFault(q7sim::Fault::Hold(prefix, 1));
        sim.SetWithheldReplyHook([this](bool isHeld) {
            if (!isHeld) return;
            if (++held_ == 1)
                platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
            else
                sim.ReleaseHeld(1);
        });
    }

    // Lets the radio take what is on the line and send what it owes.
    void Settle() {
        // Everything the port wrote since it was opened on this radio has been taken and handled.
        sim.WaitUntilReceived(Port().TotalWritten() - writtenAtOpen_, 5000);
        sim.WaitUntilSent(5000);
    }

    // Commands the radio took since the last ClearLogs.
    std::vector<std::string> Commands() {
        Settle();
        return sim.Commands();
    }

    // Everything the program wrote since the last ClearLogs, heard by the radio or not.
    std::string Written() {
        Settle();
        return sim.ReceivedBytes();
    }

    // The program wrote nothing at all to the radio since the last ClearLogs.
    void ExpectRadioUntouched() {
        Settle();
        EXPECT_TRUE(sim.ReceivedBytes().empty()) << "the radio saw: " << sim.ReceivedBytes().substr(0, 40);
        EXPECT_TRUE(sim.Commands().empty());
    }

private:
    std::optional<testsupport::ScopedReporter> installed_;
    uint64_t writtenAtOpen_ = 0;
    bool clockStands_ = false;
    std::atomic<int> held_{0};
};

// A second serial device beside the simulated radio that can be unplugged: a link to the radio's
// line, listed with it through Q7_SERIAL_PORTS (and no longer listed when the helper goes), and
// the rows of both in the port list.
struct UnpluggableAdapter {
    QTemporaryDir dir;
    std::string path, name;
    int simRow = -1, adapterRow = -1;

    // Plugs it in beside `sim`; false when it could not be made.
    bool Plug(const q7sim::Simulator& sim) {
        if (!dir.isValid()) return false;
        path = dir.filePath("ttyQ7usb").toStdString();
        if (!QFile::link(QString::fromStdString(sim.SlavePath()), QString::fromStdString(path))) return false;
        setenv("Q7_SERIAL_PORTS", (sim.SlavePath() + ":" + path).c_str(), 1);
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].path == sim.SlavePath()) simRow = static_cast<int>(i);
            if (ports[i].path == path) {
                adapterRow = static_cast<int>(i);
                name = ports[i].name;
            }
        }
        return simRow >= 0 && adapterRow >= 0;
    }
    bool Unplug() const { return QFile::remove(QString::fromStdString(path)); }
    ~UnpluggableAdapter() { unsetenv("Q7_SERIAL_PORTS"); }
};

}  // namespace radiotest
