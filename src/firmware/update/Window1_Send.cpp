// "Send All New Firmware to Q7" and "Send All Firmware to Q7" (in advanced mode "Send Checked
// Items To Q7"): the parts go to the radio in the order MCU, FPF, DSP1, DSP2, each at 38400
// bit/s, and the speed in use before comes back at the end.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/update/FirmwareDownload.h"
#include "firmware/update/FolderScan.h"
#include "firmware/update/Panadapter.h"
#include "firmware/update/RevisionCompare.h"
#include "firmware/update/SendParts.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

bool IsNA(const std::string& text) { return RadioText::equalsNoCase(text, "N/A"); }

enum class Part { MCU, FPF, DSP1, DSP2 };

struct PartInfo {
    std::string* file;
    const char* name;
    const char* pattern;  // the family's file names
    const char* start;
    const char* failure;
};

PartInfo Info(Part p) {
    switch (p) {
        case Part::MCU:
            return {&RevisionedFilename::m_mstrPath, "MCU", "hmcu*.hex", "Starting MCU firmware load",
                    "MCU firmware load failed"};
        case Part::FPF:
            return {&RevisionedFilename::m_fstrpath, "FPF", "hfpf*.hex", "Starting FPF firmware load",
                    "FPF firmware load failed"};
        case Part::DSP1:
            return {&RevisionedFilename::m_dstrPath, "DSP1", "hdsp*.hex", "Starting DSP1 firmware load",
                    "DSP1 firmware load failed"};
        case Part::DSP2:
            break;
    }
    return {&RevisionedFilename::m_astrPath, "DSP2", "haux*.hex", "Starting DSP2 firmware load",
            "DSP2 firmware load failed"};
}

bool HasFile(Part part) { return *Info(part).file != "-"; }

// A part the run would send but the folder has no file for: passed over, and the user told which
// and why, in the activity log and the progress window.
void TellNotSent(Part part) {
    const PartInfo info = Info(part);
    const std::string line = std::string(info.name) + " firmware not sent: no " + info.name + " file (" +
                             info.pattern + ") in the folder";
    Report::ProgressLine(line);
    Globals::SetStatusText(line, false);
}

// Switches the radio's speed when no one else holds the link (the loaders hold it themselves).
void SetSpeed(double speed) {
    RadioLink::Hold link(RadioLink::WhenBusy::Skip);
    if (link.Held()) RadioState::SetBaudRate(speed);
}

// Sends one part; false after its failure line. A part without a file is passed over, with a
// line that says so.
bool SendPart(Part part, bool announce = true) {
    if (!HasFile(part)) {
        TellNotSent(part);
        return true;
    }
    const PartInfo info = Info(part);
    RevisionedFilename::m_strpath = *info.file;
    Report::ProgressValue(0);
    SetSpeed(38400);
    if (announce) Report::ProgressLine(info.start);
    const SendParts::Loaders& loaders = SendParts::Current();
    const std::function<bool()>& loader = part == Part::MCU   ? loaders.mcu
                                          : part == Part::FPF ? loaders.fpf
                                                              : loaders.dsp;
    const bool ok = loader && loader();
    if (!ok) Globals::SetStatusText(info.failure, false);
    return ok;
}

// One send run. While it lasts the timers leave the port and the folder alone.
class Run {
public:
    Run(Window1& w, platform::PushButton* button, bool allNew)
        : w_(w), button_(button), allNew_(allNew), lostAtStart_(w.m_PortsLost) {
        w_.m_FirmwareSendRunning = true;
    }
    ~Run() {
        // However the run ended: a port that went away meanwhile is told once, with what was sent.
        if (PortWentAway())
            platform::MsgBox(Window1::PortGoneMessage(w_.m_LostPortName) + "\n\n" + WhatWasSent() + "\n\n" +
                             "Plug it back in, press \"Check Revisions Now\", then send the firmware again.");
        w_.m_FirmwareSendRunning = false;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Sends one part (SendPart) and keeps what became of it: a part whose port went away while
    // it loaded is the one that was cut off.
    bool Send(Part part, bool announce = true) {
        const bool ok = SendPart(part, announce);
        if (!HasFile(part)) return ok;  // not sent (and told so)
        const std::string name = Info(part).name;
        if (ok) {
            if (std::find(loaded_.begin(), loaded_.end(), name) == loaded_.end()) loaded_.push_back(name);
        } else {
            // Looked at now: the news of the device may still wait in the event queue.
            w_.LetGoOfGonePort();
            if (PortWentAway() && cut_.empty()) cut_ = name;
        }
        return ok;
    }

    // The opening both sends share: the checks, then the progress window. False when the run
    // ended there.
    bool Open() {
        w_.TabPanel1->SetEnabled(false);
        if (allNew_) button_->SetEnabled(false);
        bool closing = false;
        if (!RadioChecks(closing) || !FileChecks(closing)) {
            if (closing) Closing();
            return false;
        }
        OpenProgress();
        return true;
    }

    // The speed back as it was, then the closing steps. A port that went away is said in the
    // progress window and the activity log first, with what was sent.
    void End() {
        w_.LetGoOfGonePort();
        if (PortWentAway()) {
            Report::ProgressLine(Window1::PortGoneMessage(w_.m_LostPortName));
            Report::ProgressLine(WhatWasSent());
            Globals::SetStatusText(WhatWasSent(), false);
        }
        SetSpeed(saved_);
        Closing();
    }

    bool PortWentAway() const { return w_.m_PortsLost != lostAtStart_; }

    // "The MCU and FPF firmware had been loaded; the DSP1 firmware load was cut off, and no part
    // after it was sent."
    std::string WhatWasSent() const {
        std::string parts;
        for (size_t i = 0; i < loaded_.size(); ++i)
            parts += (i == 0 ? "" : i + 1 == loaded_.size() ? " and " : ", ") + loaded_[i];
        std::string text;
        if (!loaded_.empty()) text = "The " + parts + " firmware had been loaded";
        if (!cut_.empty()) {
            const std::string cut = "the " + cut_ + " firmware load was cut off, and no part after it was sent.";
            text = text.empty() ? std::string(1, char(std::toupper(cut[0]))) + cut.substr(1) : text + "; " + cut;
            if (cut_ == "MCU") text += " The Q7 may wait in its boot loader for its MCU firmware.";
        } else if (!text.empty()) {
            text += ".";
        } else {
            text = "No firmware had been sent.";
        }
        return text;
    }

    static void Enable(platform::Control* c) {
        if (c) c->SetEnabled(true);
    }

private:
    void Closing() {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
        Globals::SetStatusText("Elapsed time: " + std::to_string(seconds.count()) + " seconds", true);
        if (Globals::m_TraceMode) {
            if (!progressOpen_) Report::ProgressOpen("Loading Q7 Firmware");
            if (ProgressWin::HasInstance()) ProgressWin::Instance()->CloseIt->SetEnabled(true);
            Report::ProgressLine("Click \"Close\" to close this window");
            Report::ProgressMaximum(100);
            Report::ProgressValue(100);
            platform::DoEvents(0);
        } else {
            Report::ProgressClose();
        }
        w_.CheckQ7Revisions();
        if (allNew_) {
            Enable(w_.TabPanel1);
            Globals::SetStatusText("Ready", false);
        } else {
            Globals::SetStatusText("Ready", false);
            Enable(button_);
            Enable(w_.TabPanel1);
            platform::DoEvents(0);
        }
    }

    // The radio checks; false when the run ends here. `closing` tells whether the closing steps
    // are still due.
    bool RadioChecks(bool& closing) {
        closing = false;
        // A port let go of (its adapter pulled, and plugged in again since) is opened again, as
        // "Check Revisions Now" opens it; one that cannot be opened has been told, and no radio
        // can be asked on it.
        if (!w_.OpenClosedChosenPort()) {
            RadioState::setStatus(Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown));
            w_.ShowRevisionCheck(false);
            if (allNew_) Enable(button_);
            Enable(w_.TabPanel1);
            return false;
        }
        if (!w_.CheckQ7Revisions()) {
            // A boot loader waits for the MCU firmware, which both sends bring it.
            if (allNew_ && !Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader)) {
                Enable(button_);
                closing = true;
                return false;
            }
            if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) {
                Enable(w_.TabPanel1);
                return false;
            }
        }
        bool another = false;
        {
            RadioLink::Hold link;
            if (!link.Held()) {  // told by the hold: nothing is sent now
                Enable(w_.TabPanel1);
                if (allNew_) Enable(button_);
                return false;
            }
            another = w_.AnotherDeviceAnswers();
        }
        if (another) {
            w_.DeviceNotQ7();
            Enable(w_.TabPanel1);
            if (allNew_) Enable(button_);
            return false;
        }
        saved_ = Globals::m_dwBaudRate;
        return true;
    }

    // The folder and the panadapter; false when the run ends here.
    bool FileChecks(bool& closing) {
        closing = false;
        w_.Checklocalfiles();
        if (!w_.HasRequiredFiles()) {
            Globals::SetStatusText("One or more required firmware files is missing.", false);
            Globals::SetStatusText("Copy new files from Norvail server", false);
            platform::MsgBox(
                "One or more required firmware files is missing.\n\nCopy new files from Norvail server");
            SetSpeed(saved_);
            closing = true;
            return false;
        }
        if (w_.detectD8()) {
            if (allNew_) Enable(button_);
            Enable(w_.TabPanel1);
            return false;
        }
        return true;
    }

    void OpenProgress() {
        Report::ProgressOpen("Loading Q7 Firmware");
        progressOpen_ = true;
        if (ProgressWin::HasInstance()) ProgressWin::Instance()->CloseIt->SetEnabled(false);
        Report::ProgressLine(Window1::VersionLine());
        w_.GetOSVersion();
        Report::ProgressLine("Q7 MCU revision " + Globals::m_strMcuRevision + ".  RS232 speed " +
                             std::to_string(std::llround(Globals::m_dwBaudRate)) + " bit/s.");
        Globals::SetStatusText("Loading firmware from " + Globals::m_FolderPath, true);
    }

    Window1& w_;
    platform::PushButton* button_;
    bool allNew_;
    int lostAtStart_;
    std::vector<std::string> loaded_;  // the parts loaded, in their order
    std::string cut_;                  // the part whose port went away while it loaded
    double saved_ = 0;
    bool progressOpen_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

bool DataTableTicked(Window1& w) { return w.DataTableCheck && w.DataTableCheck->Value(); }

// A send waits for the radio and for a download of new files (the part boxes and the revision
// check can enable a send button while one runs): the user is told, nothing is sent.
bool SendMayStart() {
    if (!RadioLink::Busy() && !FirmwareDownload::Running()) return true;
    RadioLink::TellUserBusy();
    return false;
}

}  // namespace

bool Window1::detectD8() {
    RadioLink::Hold link;
    if (!link.Held()) return true;  // someone else has the line: do not send now
    return Panadapter::detectD8(Serial1, [] {
        platform::Beep();
        platform::ButtonBox question;
        question.icon = platform::BoxIcon::Stop;
        question.text = "D8 must be switched off to send Q7 firmware.";
        question.buttons = {"Cancel", "Retry"};
        question.defaultButton = 0;
        question.cancelButton = 1;
        return platform::MsgBoxWithButtons(question) == 1;  // "Retry"
    });
}

void Window1::SendQ7AllButton_Action() {
    if (!SendMayStart()) return;
    platform::PushButton* button = SendQ7AllButton;
    Run run(*this, button, true);
    if (!run.Open()) return;

    auto failed = [&] {
        Run::Enable(button);
        run.End();
    };
    if (newMCUavailable || Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader)) {
        if (!run.Send(Part::MCU)) return failed();
        CheckQ7Revisions();
        Checklocalfiles();
        Globals::mstartup = true;
        CheckNewRevisions();
        Globals::mstartup = false;
        button->SetEnabled(false);
    }
    // A part the folder has no file for is never newer; the user is told it was not sent.
    if (newFPFavailable) {
        if (!run.Send(Part::FPF)) return failed();
    } else if (!HasFile(Part::FPF)) {
        TellNotSent(Part::FPF);
    }
    if (newDSP1available) {
        Globals::m_LoadDataTable = newDTBL1available || DataTableTicked(*this);
        if (!run.Send(Part::DSP1)) return failed();
    }
    if (newDSP2available) {
        Globals::m_LoadDataTable = newDTBL1available || DataTableTicked(*this);
        if (!run.Send(Part::DSP2) && !IsNA(Globals::m_strauxRevision)) return failed();
    } else if (!HasFile(Part::DSP2) && !IsNA(Globals::m_strauxRevision)) {
        TellNotSent(Part::DSP2);
    }
    if (newDTBL1available && !newDSP1available && !newDSP2available) {
        Globals::m_LoadDataTable = true;
        if (!run.Send(Part::DSP1, false)) return failed();
        // (A DSP2 without a file was told above.)
        if (!IsNA(Globals::m_strauxRevision) && HasFile(Part::DSP2) && !run.Send(Part::DSP2, false))
            return failed();
    }
    run.End();
}

void Window1::SendQ7Button_Action() {
    if (!SendMayStart()) return;
    Run run(*this, SendQ7Button, false);
    if (!run.Open()) return;

    const bool advanced = Globals::m_AdvancedMode;
    auto chosen = [&](platform::CheckBox* box) { return !advanced || (box && box->Value()); };
    if (chosen(MCUcheck) && !run.Send(Part::MCU)) return run.End();
    if (chosen(FPFcheck) && !run.Send(Part::FPF)) return run.End();
    // The data-table file's revision against the radio's tables, in advanced mode.
    const double tableFile = FolderScan::DataTableFileRevision(Dtbl1Revision);
    if (chosen(DSP1check)) {
        Globals::m_LoadDataTable = !advanced ||
                                   tableFile > RevisionCompare::Number(Globals::m_strDtbl1Revision) + 1e-9 ||
                                   (IsNA(Globals::m_strDspRevision) &&
                                    RevisionCompare::Number(DSP1availableText->Text()) > 1.37 + 1e-9) ||
                                   DataTableTicked(*this);
        if (!run.Send(Part::DSP1)) return run.End();
    }
    const bool dsp2 = advanced ? (DSP2check && DSP2check->Value()) : !IsNA(Globals::m_strauxRevision);
    if (dsp2) {
        Globals::m_LoadDataTable = !advanced ||
                                   FolderScan::DataTableFileRevision(Dtbl2Revision) >
                                       RevisionCompare::Number(Globals::m_strDtbl2Revision) + 1e-9 ||
                                   DataTableTicked(*this);
        if (!run.Send(Part::DSP2)) return run.End();
    }
    run.End();
}
