// The radio's line pulled out in the middle of an operation, as a USB adapter is pulled: the
// simulated radio's pseudo-terminal goes (its master side closed, the program's side hung up and
// its device file removed) while the operation waits on the radio. Each row runs the whole user
// action on the real main window, with the line at its rate both ways, and pulls the line at a
// point of the radio's own progress. From that moment the program's clock stands still: an
// operation that sees the port gone ends without the clock moving, whereas one that waited out a
// reply deadline, a retry or a protocol pause would wait for ever (a watchdog then lets the clock
// run so that the test can end, and fails the row). Each row checks that the operation ended so,
// what the user was told, that the port was let go of (no descriptor of a removed device stays
// open), and that quitting is allowed. The port comes back on a new pseudo-terminal under the
// same stable name, and "Check Revisions Now" finds the radio again.
#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/LoaderTestSupport.h"
#include "SimCalibration.h"
#include "SimClock.h"
#include "SimEditors.h"
#include "SimTerminal.h"
#include "SimTransmit.h"
#include "app/AppReporter.h"
#include "calibration/RFWizard.h"
#include "calibration/TxGainTestSupport.h"
#include "clock/GetQ7Time.h"
#include "clock/SetTime.h"
#include "editors/banner/BannerWindow.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/Morse.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTestSupport.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;

namespace {

const std::string kBusy = "The Q7 is busy with an operation. Please wait until it has finished before quitting.";

// Events only, with real time between looks: the program's own pauses would wait for the clock
// the test holds. True when `done` held within `ms` real milliseconds.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The program's descriptors of pseudo-terminals whose device file is gone ("/dev/pts/7 (deleted)").
std::vector<std::string> DeletedTerminalsHeld() {
    std::vector<std::string> held;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return held;
    while (dirent* e = ::readdir(dir)) {
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string t(target, size_t(n));
        if (t.rfind("/dev/pts/", 0) == 0 && t.find("(deleted)") != std::string::npos) held.push_back(t);
    }
    ::closedir(dir);
    return held;
}

// The program's clock from the moment the line goes: it runs on only as far as a pause already
// under way then may take it (a poll's turn, a probe's wait: kUnderWayMs at most), and then
// stands. A watchdog lets it run again should the operation wait on it after that, so the test
// ends (and fails) instead of hanging.
class StandingClock {
public:
    static constexpr int64_t kUnderWayMs = 200;

    ~StandingClock() { Finish(); }

    // On the simulator's thread, as the line goes.
    void Stand() {
        platform::StopClockAtForTesting(platform::Microseconds() + kUnderWayMs * 1000);
        {
            std::lock_guard lock(m_);
            standing_ = true;
        }
        watchdog_ = std::thread([this] {
            std::unique_lock lock(m_);
            // Only a program that waits for its clock is still busy this long after the line went.
            if (cv_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) return;
            waited_ = true;
            platform::StopClockAtForTesting(platform::kNoClockStop);
            while (!finished_) {
                lock.unlock();
                platform::AdvanceClockForTesting(10000);
                lock.lock();
                cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return finished_; });
            }
        });
    }
    bool Standing() {
        std::lock_guard lock(m_);
        return standing_;
    }
    // The operation is over: the clock goes on. True when it never had to be let run.
    bool Finish() {
        {
            std::lock_guard lock(m_);
            finished_ = true;
        }
        cv_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
        platform::StopClockAtForTesting(platform::kNoClockStop);
        return !waited_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool standing_ = false;
    bool finished_ = false;
    bool waited_ = false;
    std::thread watchdog_;
};

// The radio with every part these operations use, on a line that can be pulled out and plugged
// in again under one stable name (as /dev/serial/by-id names an adapter), chosen in the port menu.
class PortGone : public AllFirmwareSimTest {
protected:
    q7sim::SimTransmit tx{sim};
    q7sim::SimTerminal terminal{sim};
    q7sim::SimClock radioClock{sim};
    q7sim::SimCalibration cal{sim};
    QTemporaryDir linkDir;
    std::string link;
    radiotest::MsgBoxRecorder boxes;
    Window1* w = nullptr;
    size_t boxesBefore = 0;

    PortGone() : AllFirmwareSimTest(41) {}

    void SetUp() override {
        radiotest::EnsureMainWindow();
        AllFirmwareSimTest::SetUp();
        AppReporter::Install();
        Morse::Init();
        q7sim::InstallEditorMemories(sim);
        w = Window1::Instance();
        Globals::m_AdvancedMode = false;
        Globals::mstartup = false;
        w->SetAdvancedControls(false);
        ASSERT_TRUE(linkDir.isValid());
        link = linkDir.filePath("ttyQ7usb").toStdString();
        sim.MakeStableLink(link);
        setenv("Q7_SERIAL_PORTS", link.c_str(), 1);
        Port().Close();
        w->RefreshPortButton_Action();
        int row = -1;
        const auto ports = platform::ListSerialPorts();
        for (size_t i = 0; i < ports.size(); ++i)
            if (ports[i].path == link) row = int(i);
        ASSERT_GE(row, 0);
        w->SerialPortMenu->SetListIndex(-1);
        w->SerialPortMenu->SetListIndex(row);
        ASSERT_TRUE(Port().IsOpen());
        ASSERT_EQ(Port().Path(), link);
        Port().Written = [this](const std::string& bytes) { sim.ProgramWrote(bytes.size()); };
        // The user closes the new-firmware notice when it comes.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (MessageWindow::HasInstance() && MessageWindow::Instance()->IsModal())
                MessageWindow::Instance()->CloseButton_Action();
        });
        closer.start(20);
    }
    QTimer closer;
    void TearDown() override {
        sim.UnplugAtCommand("");
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        Report::ProgressClose();
        PumpUntil([] { return false; }, 20);
        unsetenv("Q7_SERIAL_PORTS");
        AllFirmwareSimTest::TearDown();
    }

    // The radio read as the user's "Check Revisions Now" reads it.
    void CheckRevisions() {
        w->StatusField->SetText("");
        w->GetRevButton_Action();
    }

    std::vector<std::string> BoxesSince(size_t from) const {
        const auto& all = boxes.Texts();
        return from < all.size() ? std::vector<std::string>(all.begin() + std::ptrdiff_t(from), all.end())
                                 : std::vector<std::string>{};
    }

    std::string Name() { return w->PortNameOf(link); }
    std::string Gone() { return Window1::PortGoneMessage(Name()); }
    std::string GoneBox(const std::string& middle = {}) {
        return Gone() + "\n\n" + (middle.empty() ? "" : middle + "\n\n") + Window1::PortGoneAdvice();
    }
    std::string SendGoneBox(const std::string& sent) {
        return Gone() + "\n\n" + sent + "\n\nPlug it back in, press \"Check Revisions Now\", then send the firmware again.";
    }

    // Quitting is allowed now: the main window's closing is not refused, and nobody is told the
    // radio is busy.
    bool QuitAllowed() {
        const bool refused = w->Event_CancelClose();
        PumpUntil([] { return false; }, 20);
        return !refused && radiotest::MessageWindowText() != kBusy;
    }
};

struct Row {
    std::string what;
    std::string at;            // the line goes once the radio has taken this command...
    uint64_t after = 0;        // ...and this many bytes after it
    std::function<void()> run;  // the user's action, until it is over
    std::function<std::vector<std::string>()> told;  // the boxes since the line went
    std::function<void()> check = [] {};
};

TEST_F(PortGone, EachOperationEndsAtOnceTellsWhyAndLetsThePortGo) {
    const std::string mcuFailed =
        "MCU programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then re-try the "
        "firmware load.";
    const std::string fpfFailed =
        "FPF programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then re-try the "
        "firmware load.";
    const std::string configFile = linkDir.filePath("saved.Q7Config").toStdString();
    auto sendAll = [this] {
        OlderRadio();
        w->CheckQ7Revisions();
        w->Checklocalfiles();
        ASSERT_TRUE(w->SendQ7Button->Enabled());
        ASSERT_EQ(w->SendQ7Button->Caption(), "Send All Firmware To Q7");
        w->SendQ7Button->Push();
    };
    auto noRetries = [] { EXPECT_EQ(MCULoader::m_dwTotalBlockRetries, 0u); };

    const std::vector<Row> rows = {
        {"Send All Firmware To Q7, the line pulled during the MCU blocks", "D", 68 * 3 + 20, sendAll,
         [&] {
             return std::vector<std::string>{
                 mcuFailed,
                 SendGoneBox("The MCU firmware load was cut off, and no part after it was sent. The Q7 may wait "
                             "in its boot loader for its MCU firmware.")};
         },
         noRetries},
        {"Send All Firmware To Q7, during the FPF records", "LDF2;", 300, sendAll,
         [&] {
             return std::vector<std::string>{
                 fpfFailed, SendGoneBox("The MCU firmware had been loaded; the FPF firmware load was cut off, "
                                        "and no part after it was sent.")};
         }},
        {"Send All Firmware To Q7, during DSP1", "LDD2;", 400, sendAll,
         [&] {
             return std::vector<std::string>{SendGoneBox(
                 "The MCU and FPF firmware had been loaded; the DSP1 firmware load was cut off, and no part after "
                 "it was sent.")};
         }},
        {"Send All Firmware To Q7, during DSP2", "LDA2;", 400, sendAll,
         [&] {
             return std::vector<std::string>{SendGoneBox(
                 "The MCU, FPF and DSP1 firmware had been loaded; the DSP2 firmware load was cut off, and no part "
                 "after it was sent.")};
         }},
        {"Save Q7 Configuration, while bank 1 is read", "ER01", 0,
         [&] {
             platform::SetFileDialogHook(
                 [&](platform::FileDialogKind, const std::string&, const std::string&, const std::string&) {
                     return configFile;
                 });
             w->SaveConfigButton_Action();
             platform::SetFileDialogHook({});
         },
         [&] {
             return std::vector<std::string>{GoneBox(), "*Unable to read EEPROM address 001.000"};
         },
         [&] { EXPECT_FALSE(QFile::exists(QString::fromStdString(configFile))) << "a partial file was kept"; }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StandingClock clock;
        sim.UnplugAtCommand(row.at, row.after, [&clock] { clock.Stand(); });
        boxesBefore = boxes.Texts().size();
        w->StatusField->SetText("");
        sim.ClearLogs();

        row.run();
        // The news of the device may still wait in the event queue when the action returns.
        PumpUntil([this] { return !Port().IsOpen(); }, 30000);
        const bool atOnce = clock.Finish();

        ASSERT_FALSE(sim.Plugged()) << "the line was never pulled";
        EXPECT_TRUE(atOnce) << "the operation waited on the clock after the line went";
        EXPECT_EQ(BoxesSince(boxesBefore), row.told());
        EXPECT_NE(w->StatusField->Text().find(Gone()), std::string::npos) << w->StatusField->Text();
        EXPECT_FALSE(Port().IsOpen());
        EXPECT_EQ(DeletedTerminalsHeld(), std::vector<std::string>{});
        EXPECT_FALSE(RadioLink::Busy());
        EXPECT_TRUE(QuitAllowed());
        row.check();

        // Plugged in again, under the same name: "Check Revisions Now" finds the radio.
        sim.Plug();
        sim.SetMode(q7sim::FirmwareMode::Main);
        CheckRevisions();
        ASSERT_TRUE(Port().IsOpen()) << w->StatusField->Text();
        EXPECT_NE(w->StatusField->Text().find("RS-232 speed 38400 bps."), std::string::npos)
            << w->StatusField->Text();
        if (HasFailure()) break;
    }
}

}  // namespace
