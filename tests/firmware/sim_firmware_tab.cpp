// The Firmware tab end to end: the real main window's handlers, the simulated radio on the port
// and a local FTP server. The loaders are replaced by recorders that play the radio's side of a
// successful (or failed) load, so the test sees which parts a send chooses, in which order.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

#include "SimLoaders.h"
#include "SimPanadapter.h"
#include "app/AppReporter.h"
#include "app/RevisionedFilename.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/LoaderTestSupport.h"
#include "firmware/update/FirmwareDownload.h"
#include "firmware/update/FolderScan.h"
#include "firmware/update/SendParts.h"
#include "platform/Timer.h"
#include "radio/RadioLink.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyYesWindow.h"

namespace {

using Names = std::vector<std::string>;

struct Load {
    std::string part;  // "MCU", "FPF", "DSP1", "DSP2"
    std::string file;
    bool tables;
};

class FirmwareTab : public radiotest::SimRadioTest {
protected:
    void SetUp() override {
        SimRadioTest::SetUp();
        radiotest::EnsureMainWindow();
        AppReporter::Install();
        w = Window1::Instance();
        folder = local.path().toStdString() + "/";
        Globals::m_FolderPath = folder;
        Globals::m_AdvancedMode = false;
        Globals::mstartup = false;
        Globals::m_MessageWindowResponse.clear();
        w->StatusField->SetText("");
        w->DataTableCheck->SetValue(true);
        // The radio: main firmware, Q7, MCU 4.52, DSPs 3.01, FPF 1.20, data tables 1.37.
        sim.SetRevision('M', 452);
        sim.SetRevision('D', 301);
        sim.SetRevision('A', 301);
        sim.SetRevision('F', 120);
        sim.SetRevision('R', 100);
        sim.SetDataTableRevision(0, 1, 37);
        sim.SetDataTableRevision(1, 1, 37);
        // Loads as the radio would take them: the revision of the file sent becomes the radio's.
        SendParts::Current() = {[this] { return Loaded("MCU", 'M'); }, [this] { return Loaded("FPF", 'F'); },
                                [this] {
                                    const bool dsp1 =
                                        RevisionedFilename::m_strpath == RevisionedFilename::m_dstrPath;
                                    return Loaded(dsp1 ? "DSP1" : "DSP2", dsp1 ? 'D' : 'A');
                                }};
        closer.SetPeriod(20);
        closer.Action = [this] {
            if (MessageWindow::HasInstance() && MessageWindow::Instance()->IsModal()) {
                ++notices;
                MessageWindow::Instance()->CloseButton_Action();
            }
            if (MyYesWindow::HasInstance() && MyYesWindow::Instance()->IsModal()) {
                questions.push_back(MyYesWindow::Instance()->LabelText->Text());
                MyYesWindow::Instance()->CancelButton_Action();
            }
        };
        closer.SetMode(platform::Timer::ModeMultiple);
    }
    void TearDown() override {
        closer.SetMode(platform::Timer::ModeOff);
        SendParts::Restore();
        SimRadioTest::TearDown();
    }

    bool Loaded(const std::string& part, char letter) {
        loads.push_back({part, RevisionedFilename::m_strpath, Globals::m_LoadDataTable});
        auto failing = failParts.find(part);
        if (failing != failParts.end()) return false;
        sim.SetRevision(letter, static_cast<int>(RevisionedFilename::GetRevision()));
        if ((letter == 'D' || letter == 'A') && Globals::m_LoadDataTable) {
            const int table = static_cast<int>(FolderScan::RevisionValue(w->Dtbl1Revision));
            sim.SetDataTableRevision(letter == 'D' ? 0 : 1, table / 100, table % 100);
        }
        return true;
    }

    void ServeFirmware() {
        for (const char* name : {"hmcu0452.hex", "hmcu0460.hex", "tboot0102.hex", "hdsp0301.hex",
                                 "hdsp0310.hex", "haux0310.hex", "dtbl0138.hex", "hfpf0120.hex"})
            server.Put(name, testsupport::MakeHex(200, name[1]));
        server.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.9;\nOSX_C=1.0.0;\n");
        server.Put("hfwnotes.rtf", "{\\rtf1 notes}");
    }

    std::string Label(platform::Label* l) { return l->Text(); }
    std::string Log() { return w->StatusField->Text(); }
    std::vector<std::string> Parts() {
        std::vector<std::string> out;
        for (const Load& l : loads) out.push_back(l.part);
        return out;
    }

    Window1* w = nullptr;
    QTemporaryDir local;
    std::string folder;
    testsupport::FtpServer server;
    radiotest::MsgBoxRecorder boxes;
    platform::Timer closer;
    int notices = 0;
    std::vector<std::string> questions;  // answered "Cancel"
    std::vector<Load> loads;
    std::set<std::string> failParts;
};

TEST_F(FirmwareTab, CopyNewFilesThenSendTheNewParts) {
    ServeFirmware();
    ASSERT_TRUE(server.Start());
    firmwaretest::UseServer(server);

    // The radio's revisions, and an empty folder.
    w->GetRevButton_Action();
    EXPECT_EQ(Label(w->MCUinstalledText), "04.52");
    EXPECT_EQ(Label(w->DSP2installedText), "03.01");
    EXPECT_EQ(Label(w->MCUavailableText), "missing");
    EXPECT_FALSE(w->SendQ7AllButton->Enabled());

    w->CopyNewFilesButton_Action();
    EXPECT_EQ(firmwaretest::FolderNames(folder),
              (Names{"Q7VuridudVersionInfo.txt", "dtbl0138.hex", "haux0310.hex", "hdsp0310.hex",
                     "hfpf0120.hex", "hfwnotes.rtf", "hmcu0460.hex", "tboot0102.hex"}));
    EXPECT_EQ(Label(w->MCUavailableText), "04.60");
    EXPECT_EQ(Label(w->FPFavailableText), "01.20");
    EXPECT_EQ(Label(w->DSP1availableText), "03.10");
    EXPECT_EQ(Label(w->DSP2availableText), "03.10");
    EXPECT_EQ(notices, 1);  // the new-firmware notice
    EXPECT_NE(Log().find("New firmware is available for your Q7"), std::string::npos);
    EXPECT_NE(Log().find("SHA-256 of \"hmcu0460.hex\": "), std::string::npos);
    EXPECT_TRUE(w->newMCUavailable && w->newDSP1available && w->newDSP2available && w->newDTBL1available);
    EXPECT_FALSE(w->newFPFavailable);
    EXPECT_TRUE(w->SendQ7AllButton->Enabled());
    EXPECT_TRUE(w->CopyNewFilesButton->Enabled());
    EXPECT_TRUE(boxes.Texts().empty());

    // Send All New Firmware: the newer parts in order, the DSPs with their tables.
    w->SendQ7AllButton_Action();
    ASSERT_EQ(Parts(), (Names{"MCU", "DSP1", "DSP2"}));
    EXPECT_EQ(loads[0].file, "hmcu0460.hex");
    EXPECT_EQ(loads[1].file, "hdsp0310.hex");
    EXPECT_EQ(loads[2].file, "haux0310.hex");
    EXPECT_TRUE(loads[1].tables && loads[2].tables);
    EXPECT_EQ(Label(w->MCUinstalledText), "04.60");
    EXPECT_EQ(Label(w->DSP1installedText), "03.10");
    EXPECT_EQ(Label(w->DSP2installedText), "03.10");
    EXPECT_EQ(Globals::m_strDtbl1Revision, "01.38");
    EXPECT_TRUE(w->TabPanel1->Enabled());
    EXPECT_FALSE(w->SendQ7AllButton->Enabled());  // left disabled after a complete run
    EXPECT_NE(Log().rfind("Ready"), std::string::npos);
    EXPECT_EQ(notices, 1);  // no notice from the re-check after the MCU load

    // Advanced mode: only the ticked parts.
    loads.clear();
    Globals::m_AdvancedMode = true;
    w->SetAdvancedControls(true);
    EXPECT_FALSE(w->SendQ7Button->Enabled());
    w->FPFcheck->SetValue(true);
    w->DSP2check->SetValue(true);
    EXPECT_TRUE(w->SendQ7Button->Enabled());
    EXPECT_EQ(w->SendQ7Button->Caption(), "Send Checked Items To Q7");
    w->SendQ7Button_Action();
    EXPECT_EQ(Parts(), (Names{"FPF", "DSP2"}));
    EXPECT_TRUE(w->SendQ7Button->Enabled());
    w->FPFcheck->SetValue(false);
    w->DSP2check->SetValue(false);
    Globals::m_AdvancedMode = false;
    w->SetAdvancedControls(false);
}

// A newer file whose transfer is cut off every time: "Copy New Files" ends naming it instead of
// saying the folder is up to date, and the tab shows its family missing; pressed again, the same.
TEST_F(FirmwareTab, CopyNewFilesNamesAFileItCouldNotCopy) {
    ServeFirmware();
    ASSERT_TRUE(server.Start({"--abort", "hdsp0310.hex"}));
    firmwaretest::UseServer(server);
    const std::string notCopied =
        "Unable to copy \"hdsp0310.hex\" from Norvail: your folder does not have the most recent Q7 firmware "
        "files.";
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = Log().find(text); at != std::string::npos; at = Log().find(text, at + 1)) ++n;
        return n;
    };
    for (size_t press = 1; press <= 2; ++press) {
        w->CopyNewFilesButton_Action();
        EXPECT_EQ(count(notCopied), press);
        EXPECT_EQ(count("Unable to copy file \"hdsp0310.hex\""), press);
        EXPECT_EQ(Log().find("most recent Q7 firmware files from Norvail"), std::string::npos);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "hdsp0310.hex")));
        EXPECT_EQ(Label(w->DSP1availableText), "missing");
        EXPECT_EQ(Label(w->MCUavailableText), "04.60");
        EXPECT_TRUE(w->CopyNewFilesButton->Enabled());
    }
    EXPECT_EQ(server.Retrieved().count("hdsp0310.hex"), 6);
}

// A failed part ends the run; nothing after it is sent, and the button comes back.
TEST_F(FirmwareTab, AFailedPartEndsTheSend) {
    for (const char* name : {"hmcu0460.hex", "tboot0102.hex", "hdsp0310.hex", "haux0310.hex", "dtbl0137.hex",
                             "hfpf0130.hex", "Q7VuridudVersionInfo.txt"})
        std::ofstream(folder + name) << testsupport::MakeHex(50);
    w->GetRevButton_Action();
    EXPECT_EQ(notices, 1);
    failParts = {"FPF"};
    w->SendQ7AllButton_Action();
    EXPECT_EQ(Parts(), (Names{"MCU", "FPF"}));
    EXPECT_NE(Log().find("FPF firmware load failed"), std::string::npos);
    EXPECT_TRUE(w->SendQ7AllButton->Enabled());
    EXPECT_TRUE(w->TabPanel1->Enabled());
}

// Missing files stop both sends before the radio is touched by a loader.
TEST_F(FirmwareTab, MissingFilesStopTheSend) {
    std::ofstream(folder + "hmcu0460.hex") << testsupport::MakeHex(50);
    w->SendQ7Button_Action();
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(
        boxes.Texts(),
        (Names{"One or more required firmware files is missing.\n\nCopy new files from Norvail server"}));
    EXPECT_TRUE(w->TabPanel1->Enabled());
}

// An old panadapter switched on is asked to be switched off, in a stop box with "Cancel" (the
// default) and "Retry": Cancel stops the send, Retry after the D8 was switched off goes on.
TEST_F(FirmwareTab, AnOldPanadapterStopsTheSend) {
    for (const char* name : {"hmcu0460.hex", "tboot0102.hex", "hdsp0310.hex", "haux0310.hex", "dtbl0137.hex",
                             "hfpf0130.hex", "Q7VuridudVersionInfo.txt"})
        std::ofstream(folder + name) << testsupport::MakeHex(50);
    q7sim::Panadapter d8(sim);
    d8.SetOn(true);
    d8.SetRevision(36);
    std::vector<platform::ButtonBox> asked;
    int answer = 0;
    platform::SetMsgBoxWithButtonsHook([&](const platform::ButtonBox& box) {
        asked.push_back(box);
        if (answer == 1) d8.SetOn(false);  // the user switches it off, then presses "Retry"
        return answer;
    });
    w->SendQ7Button_Action();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].icon, platform::BoxIcon::Stop);
    EXPECT_EQ(asked[0].text, "D8 must be switched off to send Q7 firmware.");
    EXPECT_EQ(asked[0].explanation, "");
    EXPECT_EQ(asked[0].buttons, (Names{"Cancel", "Retry"}));
    EXPECT_EQ(asked[0].defaultButton, 0);
    EXPECT_EQ(asked[0].cancelButton, 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(w->TabPanel1->Enabled());

    answer = 1;
    w->SendQ7Button_Action();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Parts(), (Names{"MCU", "FPF", "DSP1", "DSP2"}));
    platform::SetMsgBoxWithButtonsHook({});
}

// The 6-hour timer leaves the server, the folder and the port alone while the radio is in use.
TEST_F(FirmwareTab, TheTimerSkipsItsTurnWhileTheRadioIsBusy) {
    ServeFirmware();
    ASSERT_TRUE(server.Start());
    firmwaretest::UseServer(server);
    {
        RadioLink::Hold busy;
        ASSERT_TRUE(busy.Held());
        w->Timer1_Action();
        // Ticking the box checks at once; with the radio busy the user is told and nothing is fetched.
        w->AutoAlertCheck->SetValue(true);
        EXPECT_EQ(radiotest::MessageWindowText(), RadioLink::kBusyMessage);
        w->AutoAlertCheck->SetValue(false);
    }
    EXPECT_TRUE(firmwaretest::FolderNames(folder).empty());
    w->m_FirmwareSendRunning = true;
    w->Timer1_Action();
    w->m_FirmwareSendRunning = false;
    EXPECT_TRUE(firmwaretest::FolderNames(folder).empty());
    w->Timer1_Action();
    EXPECT_FALSE(firmwaretest::FolderNames(folder).empty());
}

// While a download of a 2 MB file runs, held halfway by the server, a 10 ms timer of the window
// keeps running and the send buttons stay disabled; a send button a part box enables meanwhile
// is refused with the busy notice and sends nothing; released, the file arrives whole.
TEST_F(FirmwareTab, TheWindowStaysResponsiveDuringADownload) {
    const std::string big = testsupport::MakeHex(900'000);
    ASSERT_GE(big.size(), 2'000'000u);
    server.Put("hmcu0460.hex", big);
    ASSERT_TRUE(server.Start({"--hold", "hmcu0460.hex"}));
    firmwaretest::UseServer(server, 60);
    w->SendQ7Button->SetEnabled(true);
    // Bytes of the download in the folder so far (the folder starts empty).
    auto received = [&] {
        int64_t bytes = 0;
        for (const std::string& name : firmwaretest::FolderNames(folder))
            bytes += QFileInfo(QString::fromStdString(folder + name)).size();
        return bytes;
    };
    int ticksWhileHeld = 0;
    bool sendEnabledMeanwhile = false;
    std::string busyNotice;
    platform::Timer timer;
    timer.SetPeriod(10);
    timer.Action = [&] {
        if (!FirmwareDownload::Running()) return;
        if (w->SendQ7Button->Enabled() || w->SendQ7AllButton->Enabled()) sendEnabledMeanwhile = true;
        if (ticksWhileHeld >= 20 || received() == 0) return;
        if (++ticksWhileHeld == 10) {
            // As when a part box or the revision check enables the button and the user presses it.
            w->SendQ7Button->SetEnabled(true);
            w->SendQ7Button_Action();
            busyNotice = radiotest::MessageWindowText();
            w->SendQ7Button->SetEnabled(false);
        }
        if (ticksWhileHeld == 20) server.Release();
    };
    timer.SetMode(platform::Timer::ModeMultiple);
    w->CopyNewFilesButton_Action();
    timer.SetMode(platform::Timer::ModeOff);
    EXPECT_EQ(firmwaretest::ReadFile(folder + "hmcu0460.hex"), big);
    EXPECT_EQ(ticksWhileHeld, 20);
    EXPECT_FALSE(sendEnabledMeanwhile);
    EXPECT_EQ(busyNotice, RadioLink::kBusyMessage);
    EXPECT_TRUE(loads.empty());
}

}  // namespace

namespace {

// The same road with the real loaders against the simulator's load protocols: the files come from
// the server, pass the loaders' HEX check, and the radio reports the new revisions.
TEST_F(FirmwareTab, CopyAndSendWithTheRealLoaders) {
    SendParts::Restore();
    q7sim::SimLoaders radioLoads(sim);
    platform::SetTimeScale(0.05);
    using loadertest::DataHex;
    server.Put("hmcu0460.hex", loadertest::McuHex(loadertest::McuImage(4, 1)));
    server.Put("tboot0102.hex", DataHex(hexfiles::Pattern(64, 2)));
    server.Put("hdsp0310.hex", DataHex(hexfiles::Pattern(256, 3)));
    server.Put("haux0310.hex", DataHex(hexfiles::Pattern(256, 4)));
    server.Put("dtbl0137.hex", DataHex(hexfiles::Pattern(128, 5)));
    server.Put("hfpf0120.hex", loadertest::MakeFpf(8, 6).text);
    server.Put("Q7VuridudVersionInfo.txt", "OSX_M=0.9;\n");
    ASSERT_TRUE(server.Start());
    firmwaretest::UseServer(server);
    radioLoads.SetRevisionAfterLoad('M', 460);
    radioLoads.SetRevisionAfterLoad('D', 310);
    radioLoads.SetRevisionAfterLoad('A', 310);

    w->CopyNewFilesButton_Action();
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(w->SendQ7AllButton->Enabled());
    sim.ClearLogs();
    w->SendQ7AllButton_Action();
    std::vector<std::string> loadCommands;
    for (const std::string& c : sim.Commands())
        if (c == "LDM;" || c == "LDD2;" || c == "LDA2;" || c == "LDF2;") loadCommands.push_back(c);
    EXPECT_EQ(loadCommands, (Names{"LDM;", "LDD2;", "LDA2;"}));
    EXPECT_TRUE(radioLoads.McuLoadEnded());
    EXPECT_TRUE(radioLoads.DspLoadClosed('D'));
    EXPECT_TRUE(radioLoads.DspLoadClosed('A'));
    EXPECT_EQ(Label(w->MCUinstalledText), "04.60");
    EXPECT_EQ(Label(w->DSP1installedText), "03.10");
    EXPECT_EQ(Label(w->DSP2installedText), "03.10");
    EXPECT_EQ(Log().find("firmware load failed"), std::string::npos) << Log();
    EXPECT_TRUE(w->TabPanel1->Enabled());
}

}  // namespace
