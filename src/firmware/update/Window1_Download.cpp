// Downloading new firmware from the maker's server: "Copy New Files from Norvail", the alert box
// "Check Revisions every 6 hours" with its timer, and "Check Revisions Now" (no download).
#include <QCoreApplication>
#include <QTimer>
#include <cmath>

#include "app/Globals.h"
#include "app/PrefKeys.h"
#include "firmware/update/FirmwareDownload.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kSixHoursMs = 21'600'000;

// Whether the main window has closed since `w` started a download. A quit during a download ends
// it and lets the window go, which may already be deleted when the download returns: nothing of
// it may be touched then, and this asks without touching it.
bool Gone(const Window1* w) { return !Window1::HasInstance() || Window1::Instance() != w; }

// The send buttons stay disabled while a download runs, and come back as they were.
class SendButtonsHeld {
public:
    explicit SendButtonsHeld(Window1& w) : w_(w) {
        all_ = w.SendQ7Button && w.SendQ7Button->Enabled();
        allNew_ = w.SendQ7AllButton && w.SendQ7AllButton->Enabled();
        if (w.SendQ7Button) w.SendQ7Button->SetEnabled(false);
        if (w.SendQ7AllButton) w.SendQ7AllButton->SetEnabled(false);
    }
    // The radio check after the download has settled them anew.
    void Settled() { settled_ = true; }
    ~SendButtonsHeld() {
        if (settled_ || Gone(&w_)) return;
        if (w_.SendQ7Button) w_.SendQ7Button->SetEnabled(all_ && !w_.m_FirmwareFilesMissing);
        if (w_.SendQ7AllButton) w_.SendQ7AllButton->SetEnabled(allNew_ && !w_.m_FirmwareFilesMissing);
    }

private:
    Window1& w_;
    bool all_ = false, allNew_ = false, settled_ = false;
};

// Whether a download may start now: one at a time, and never beside a radio operation or a
// firmware send, whose files and port it would disturb.
bool MayStart(Window1& w) {
    return !FirmwareDownload::Running() && !RadioLink::Busy() && !w.m_FirmwareSendRunning;
}

}  // namespace

void Window1::DoMacDownload() {
    SendButtonsHeld held(*this);
    FirmwareDownload::LocalRevisions local{hMcuRevisionO, hMcuRevisionA, hMcuRevisionB, tbootRevision,
                                          hDspRevision,  hauxRevision,  Dtbl1Revision, hFpfRevision};
    const FirmwareDownload::Result result = FirmwareDownload::Run(local);
    if (Gone(this) || result == FirmwareDownload::Result::Ended) return;
    if (result != FirmwareDownload::Result::Done) {
        if (CopyNewFilesButton) CopyNewFilesButton->SetEnabled(true);
        return;
    }
    Checklocalfiles();

    // Read the radio again, unless another radio operation holds it meanwhile.
    bool read = false, refreshed = false;
    {
        RadioLink::Hold link(RadioLink::WhenBusy::Skip);
        if (link.Held()) {
            read = true;
            refreshed = RadioState::Refresh();
            if (AnotherDeviceAnswers()) {
                DeviceNotQ7();
                held.Settled();
                return;
            }
        }
    }
    if (read) {
        LogRadioStatus();
        ShowInstalledRevisions(refreshed);
        if (refreshed) {
            SetAdvancedControls(Globals::m_AdvancedMode);
            CheckNewRevisions();
            held.Settled();
        }
    }
    if (CopyNewFilesButton) CopyNewFilesButton->SetEnabled(true);
}

// The four steps every starter runs around a download.
static void StartDownload(Window1& w) {
    w.Checklocalfiles();
    if (w.StatusField) w.StatusField->SetScrollPosition(w.StatusField->LineNumAtCharPos(int(w.StatusField->Text().size())));
    Globals::mRETR = false;
    w.DoMacDownload();
}

void Window1::CopyNewFilesButton_Action() {
    if (FirmwareDownload::Running()) return;
    if (RadioLink::Busy() || m_FirmwareSendRunning) {
        RadioLink::TellUserBusy();
        return;
    }
    CopyNewFilesButton->SetEnabled(false);
    StartDownload(*this);
    if (!Gone(this)) CopyNewFilesButton->SetEnabled(true);
}

void Window1::GetRevisions() {
    if (!MayStart(*this)) return;  // this turn is skipped
    CopyNewFilesButton->SetEnabled(false);
    StartDownload(*this);
    if (!Gone(this)) CopyNewFilesButton->SetEnabled(true);
}

void Window1::Timer1_Action() { GetRevisions(); }

void Window1::AutoAlertCheck_Action() {
    if (AutoAlertCheck->Value()) {
        Timer1.SetPeriod(kSixHoursMs);
        Timer1.SetMode(platform::Timer::ModeMultiple);
    } else {
        Timer1.SetMode(platform::Timer::ModeOff);
    }
    if (!AutoAlertCheck->Value() || Globals::mstartup || FirmwareDownload::Running()) return;
    if (!MayStart(*this)) {
        // The user ticked the box: the check it starts at once waits for the radio, and says so.
        RadioLink::TellUserBusy();
        return;
    }
    GetRevButton->SetEnabled(false);
    // From the event loop, once the box's own handling is over: a quit during the download lets
    // the window and the box go, and the toolkit's handling of a tick must not be under way then.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (!Window1::HasInstance() || Window1::Instance()->IsClosed()) return;
        Window1* w = Window1::Instance();
        if (w->AutoAlertCheck->Value() && !Globals::mstartup && MayStart(*w)) StartDownload(*w);
        if (!Gone(w)) w->GetRevButton->SetEnabled(true);
    });
}

void Window1::AutoAlertCheck_Close() { PrefKeys::Set(PrefKeys::AutoAlert, AutoAlertCheck->Value()); }

void Window1::GetRevButton_Action() {
    if (RadioLink::Busy()) {
        RadioLink::TellUserBusy();
        return;
    }
    GetRevButton->SetEnabled(false);
    Checklocalfiles();
    if (!OpenClosedChosenPort()) {
        // The chosen port could not be opened, and the user has been told why: no radio can be
        // asked on it, and the window shows none, as after a test of the link on that port.
        RadioState::setStatus(Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown));
        ShowRevisionCheck(false);
    } else {
        CheckQ7Revisions();
    }
    CheckNewRevisions();
    if (!IsClosed()) GetRevButton->SetEnabled(true);
}
