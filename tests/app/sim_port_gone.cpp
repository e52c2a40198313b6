// The radio's line pulled out in the middle of an operation, as a USB adapter is pulled: the
// simulated radio's pseudo-terminal goes (its master side closed, the program's side hung up and
// its device file removed) while the operation waits on the radio. Each row runs the whole user
// action on the real main window, with the line at its rate both ways, and pulls the line at a
// point of the radio's own progress. From that moment the program's clock runs on only as far as
// a pause already under way may take it, and then stands still: an operation that sees the port
// gone ends without the clock, whereas one that waited out a reply deadline, a retry or a protocol
// pause would wait for ever (a watchdog then lets the clock run so that the test can end, and
// fails the row). Each row checks that the operation ended so,
// what the user was told, that the port was let go of (no descriptor of a removed device stays
// open), and that quitting is allowed. The port comes back on a new pseudo-terminal under the
// same stable name, and "Check Revisions Now" finds the radio again.
#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimCalibration.h"
#include "SimClock.h"
#include "SimEditors.h"
#include "SimTerminal.h"
#include "SimTransmit.h"
#include "app/AppReporter.h"
#include "calibration/RFWizard.h"
#include "calibration/TxGainTestSupport.h"
#include "clock/SetTime.h"
#include "editors/banner/BannerWindow.h"
#include "firmware/LoaderTestSupport.h"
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

const std::string kBusy =
    "The Q7 is busy with an operation. Please wait until it has finished before quitting.";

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
    std::string wizardLog;  // the transmit gain run's log as the wizard closed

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
        ChooseStableLink(*w, link);
        if (HasFatalFailure()) return;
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
        return Gone() + "\n\n" + sent +
               "\n\nPlug it back in, press \"Check Revisions Now\", then send the firmware again.";
    }

    // Quitting is allowed now: the main window's closing is not refused, and nobody is told the
    // radio is busy.
    bool QuitAllowed() {
        const bool refused = w->Event_CancelClose();
        PumpUntil([] { return false; }, 20);
        return !refused && radiotest::MessageWindowText() != kBusy;
    }
};

// The boxes told, each given as the expected one when it begins with what an expected text that
// ends in "..." gives before it.
std::vector<std::string> Matched(std::vector<std::string> told, const std::vector<std::string>& expected) {
    for (size_t i = 0; i < told.size() && i < expected.size(); ++i) {
        const std::string& e = expected[i];
        if (e.size() > 3 && e.compare(e.size() - 3, 3, "...") == 0 &&
            told[i].rfind(e.substr(0, e.size() - 3), 0) == 0)
            told[i] = e;
    }
    return told;
}

struct Row {
    std::string what;
    std::string at;                                  // the line goes once the radio has taken this command...
    uint64_t after = 0;                              // ...and this many bytes after it
    std::function<void()> run;                       // the user's action, until it is over
    std::function<std::vector<std::string>()> told;  // the boxes since the line went
    std::function<void()> check = [] {};
};

TEST_F(PortGone, EachOperationEndsAtOnceTellsWhyAndLetsThePortGo) {
    const std::string mcuFailed =
        "MCU programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then re-try "
        "the "
        "firmware load.";
    const std::string fpfFailed =
        "FPF programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then re-try "
        "the "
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
                 SendGoneBox(
                     "The MCU firmware load was cut off, and no part after it was sent. The Q7 may wait "
                     "in its boot loader for its MCU firmware.")};
         },
         noRetries},
        {"Send All Firmware To Q7, during the FPF records", "LDF2;", 300, sendAll,
         [&] {
             return std::vector<std::string>{
                 fpfFailed,
                 SendGoneBox("The MCU firmware had been loaded; the FPF firmware load was cut off, "
                             "and no part after it was sent.")};
         }},
        {"Send All Firmware To Q7, during DSP1", "LDD2;", 400, sendAll,
         [&] {
             return std::vector<std::string>{
                 SendGoneBox("The MCU and FPF firmware had been loaded; the DSP1 firmware load was cut off, "
                             "and no part after "
                             "it was sent.")};
         }},
        {"Send All Firmware To Q7, during DSP2", "LDA2;", 400, sendAll,
         [&] {
             return std::vector<std::string>{
                 SendGoneBox("The MCU, FPF and DSP1 firmware had been loaded; the DSP2 firmware load was cut "
                             "off, and no part "
                             "after it was sent.")};
         }},
        {"Save Q7 Configuration, while bank 1 is read", "ER01", 0,
         [&] {
             platform::SetFileDialogHook([&](platform::FileDialogKind, const std::string&, const std::string&,
                                             const std::string&) { return configFile; });
             w->SaveConfigButton_Action();
             platform::SetFileDialogHook({});
         },
         [&] {
             return std::vector<std::string>{GoneBox(), "*Unable to read EEPROM address 001.000"};
         },
         [&] {
             EXPECT_FALSE(QFile::exists(QString::fromStdString(configFile))) << "a partial file was kept";
         }},
        {"Restore Q7 Configuration, while bank 1 is written", "EW01", 0,
         [&] {
             // A file of this radio, saved first (the save sends no "EW").
             platform::SetFileDialogHook([&](platform::FileDialogKind, const std::string&, const std::string&,
                                             const std::string&) { return configFile; });
             w->SaveConfigButton_Action();
             ASSERT_TRUE(QFile::exists(QString::fromStdString(configFile)));
             w->RestoreConfigButton_Action();
             platform::SetFileDialogHook({});
             QFile::remove(QString::fromStdString(configFile));
         },
         [&] {
             return std::vector<std::string>{
                 GoneBox(),
                 "The Q7 is not responding. Could not write EEPROM address 001.000.\n\n"
                 "The configuration was not completely restored."};
         },
         [&] {
             EXPECT_NE(w->StatusField->Text().find("Configuration was not restored"), std::string::npos);
         }},
        {"the power-on banner window, while it reads the banner", "ER83E0", 0,
         [&] {
             QTimer closer;
             QObject::connect(&closer, &QTimer::timeout, [] {
                 if (!BannerWindow::HasInstance()) return;
                 BannerWindow* b = BannerWindow::Instance();
                 if (b->IsModal() && !b->TransferRunning() && !Port().IsOpen()) b->Close();
             });
             closer.start(5);
             w->EditBannerButton->SetEnabled(true);
             w->EditBannerButton_Action();
             closer.stop();
         },
         [&] {
             return std::vector<std::string>{
                 GoneBox(),
                 "The power-on banner could not be read from the Q7.\n\nThe Q7 did not answer.\n\nClose this "
                 "window and open it again to try once more."};
         }},
        {"the Terminal tab, transmitting in RTTY", "KY", 0,
         [&] {
             w->Show();
             w->TabPanel1->SetValue(Globals::kTabTerminal);
             if (w->RTTYButton->Value()) w->RTTYButton->SetValue(false);
             w->RTTYButton->SetValue(true);
             terminal.SetMode(q7sim::SimTerminal::Mode::RTTY);
             ASSERT_TRUE(w->m_TerminalActive);
             terminaltest::Type(w->InputText->widget(), "CQ CQ DE Q7 ");
             w->TransmitButton->Push();
             ASSERT_TRUE(Terminal::m_fTransmitAllowed);
             PumpUntil([this] { return !w->m_TerminalActive; }, 60000);
         },
         [&] {
             return std::vector<std::string>{GoneBox(
                 "The Q7 was transmitting and may still be: switch it back to receive on the radio itself.")};
         },
         [&] {
             EXPECT_FALSE(Terminal::m_fTransmitAllowed);
             EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
             w->TabPanel1->SetValue(Globals::kTabFirmware);
         }},
        {"the clock window, while it reads the radio's clock", "DS;", 30,
         [&] {
             bool quitOk = false, asked = false;
             QTimer driver;
             QObject::connect(&driver, &QTimer::timeout, [&] {
                 if (asked || !SetTime::HasInstance() || !SetTime::Instance()->IsModal()) return;
                 if (Port().IsOpen() || SetTime::Instance()->GetQ7TimeThread.IsRunning()) return;
                 asked = true;
                 quitOk = QuitAllowed();  // closes the clock window as its Cancel does
             });
             driver.start(5);
             w->SetTimeButton->SetEnabled(true);
             w->SetTimeButton_Action();
             driver.stop();
             EXPECT_TRUE(asked);
             EXPECT_TRUE(quitOk);
         },
         [&] { return std::vector<std::string>{GoneBox()}; }},
        {"Test Communications, while it reads the revisions", "RVD;", 0, [&] { w->TestCommsButton_Action(); },
         [&] { return std::vector<std::string>{GoneBox()}; },
         [&] { EXPECT_EQ(radiotest::MessageWindowText(), "Q7 is not responding."); }},
        {"Check Revisions Now, while it reads the revisions", "RVA;", 0, [&] { w->GetRevButton_Action(); },
         [&] { return std::vector<std::string>{GoneBox()}; },
         [&] { EXPECT_EQ(w->MCUinstalledText->Text(), "--"); }},
        {"the transmit gain wizard, TUNE keyed", "SWH16;", 0,
         [&] {
             Globals::m_TxGainFolderPath = linkDir.path().toStdString() + "/";
             Globals::m_ANT = 1;
             bool quitOk = false;
             txgaintest::WizardScript script;
             script.Opened()
                 .Do("its trace on", [](WizardWindow1& wizard) { wizard.m_debugmode = true; })
                 .Calibrate(0)
                 .Then(
                     "the line is out", [](WizardWindow1&) { return !RadioLink::Port().IsOpen(); },
                     [](WizardWindow1&) {})
                 .WaitForRunEnd()
                 .Do("quit", [&](WizardWindow1& wizard) {
                     wizardLog = wizard.Calibrate5WattText()->Text();
                     quitOk = QuitAllowed();  // closes the wizard as its Cancel does
                 });
             script.Play(120);
             EXPECT_TRUE(quitOk);
             EXPECT_FALSE(WizardWindow1::HasInstance());
         },
         [&] {
             return std::vector<std::string>{
                 GoneBox(),
                 "The Q7 did not confirm that these settings are back as they were before the calibration. "
                 "Please check them on the Q7:\n\n..."};
         },
         [&] {
             // After "SWH16;" (TUNE) the run asks once whether the radio transmits, then tries to
             // take it back to receive, twice as it does when TUNE is not confirmed ended; no command is
             // asked again, and the log says the radio may still transmit.
             const std::string after = wizardLog.substr(wizardLog.rfind("Send 'SWH16;'") + 1);
             auto count = [&](const std::string& what) {
                 size_t n = 0;
                 for (size_t at = after.find(what); at != std::string::npos; at = after.find(what, at + 1))
                     ++n;
                 return n;
             };
             EXPECT_EQ(count("Send 'TQ;'"), 2u) << after;
             EXPECT_EQ(count("Send 'RX;'"), 2u) << after;
             EXPECT_NE(after.find("It may still be transmitting: check the Q7 now."), std::string::npos)
                 << after;
             EXPECT_NE(after.find("5 watt calibration failed."), std::string::npos) << after;
         }},
        {"the RF gain wizard, calibrating the main receiver", "!", 0,
         [&] {
             bool ran = false;
             RFWizard::LevelQuestionHook = [](const std::string&) { return 2; };
             QTimer driver;
             QObject::connect(&driver, &QTimer::timeout, [&] {
                 if (ran || !RFWizard::HasInstance()) return;
                 RFWizard* wizard = RFWizard::Instance();
                 if (!wizard->IsModal() || !wizard->Visible()) return;
                 ran = true;
                 for (int i = 0; i < 10 && wizard->Wizardpanel->Value() != 4; ++i) {
                     if (wizard->Wizardpanel->Value() == 1) cal.SetGeneratorLevel(-73);
                     wizard->NextButton->Push();
                 }
                 ASSERT_EQ(wizard->Wizardpanel->Value(), 4);
                 wizard->CalibrateMainButton->Push();
                 PumpUntil([] { return !RadioLink::Port().IsOpen(); }, 30000);
                 // The user closes what the failed step left open.
                 if (RFWizard::HasInstance() && !RFWizard::Instance()->IsClosed())
                     RFWizard::Instance()->CancelButton->Push();
             });
             driver.start(5);
             w->CalibrateRFButton->SetEnabled(true);
             w->CalibrateRFButton_Action();
             driver.stop();
             RFWizard::LevelQuestionHook = nullptr;
             EXPECT_TRUE(ran);
             EXPECT_FALSE(RFWizard::HasInstance());
         },
         [&] {
             return std::vector<std::string>{
                 GoneBox(), "The Q7 did not answer, so these settings may not have been put back: ..."};
         }},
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
        PumpUntil([] { return !Port().IsOpen(); }, 30000);
        const bool atOnce = clock.Finish();

        ASSERT_FALSE(sim.Plugged()) << "the line was never pulled";
        EXPECT_TRUE(atOnce) << "the operation waited on the clock after the line went";
        EXPECT_EQ(Matched(BoxesSince(boxesBefore), row.told()), row.told());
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

// The adapter pulled while nothing runs, then plugged in again: the program has let the port go
// (told once), and "Send All Firmware To Q7" opens it again by itself, finds the radio and loads
// every part.
TEST_F(PortGone, OnceTheLineIsBackSendAllFirmwareFindsTheRadio) {
    OlderRadio();
    CheckRevisions();
    w->Checklocalfiles();
    ASSERT_TRUE(w->SendQ7Button->Enabled());
    boxesBefore = boxes.Texts().size();
    sim.Unplug();
    ASSERT_TRUE(PumpUntil([] { return !Port().IsOpen(); }, 30000)) << "the port was kept";
    EXPECT_EQ(BoxesSince(boxesBefore), std::vector<std::string>{GoneBox()});
    EXPECT_EQ(DeletedTerminalsHeld(), std::vector<std::string>{});

    sim.Plug();
    boxesBefore = boxes.Texts().size();
    w->SendQ7Button->Push();
    EXPECT_EQ(BoxesSince(boxesBefore), std::vector<std::string>{});
    EXPECT_TRUE(Port().IsOpen());
    EXPECT_EQ(Port().Path(), link);
    EXPECT_TRUE(loaders.McuLoadEnded());
    EXPECT_EQ(w->MCUinstalledText->Text(), "04.60");
    EXPECT_EQ(w->FPFinstalledText->Text(), "01.30");
    EXPECT_EQ(w->DSP1installedText->Text(), "03.10");
    EXPECT_EQ(w->DSP2installedText->Text(), "03.10");
}

}  // namespace
