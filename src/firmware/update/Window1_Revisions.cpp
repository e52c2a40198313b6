// The radio's installed revisions beside the folder's newest files: the Firmware tab's rows, the
// radio tools' buttons, the newer-part flags and the new-firmware notice.
#include <cmath>

#include "app/Globals.h"
#include "firmware/update/FolderScan.h"
#include "firmware/update/RevisionCompare.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

// A label that does not exist reads as empty text, which RevisionCompare::Number counts as 0.
std::string Text(platform::Label* label) { return label ? label->Text() : std::string(); }

void Enable(platform::PushButton* button, bool on) {
    if (button) button->SetEnabled(on);
}

}  // namespace

// Reads the radio and shows what it reported. True means the revisions were read anew; false
// covers a busy link, another device on the port and a failed refresh alike.
bool Window1::CheckQ7Revisions() {
    // Start-up and the timers never wait for another radio user: they leave it for this turn.
    RadioLink::Hold link(Globals::mstartup ? RadioLink::WhenBusy::Skip : RadioLink::WhenBusy::Tell);
    // Nothing has been asked yet, so the rows and buttons keep showing the last result.
    if (!link.Held()) return false;
    const bool refreshed = RadioState::Refresh();
    // Must come before the log and the rows, or another device's answer would be shown as the Q7's
    // revisions.
    if (AnotherDeviceAnswers()) {
        DeviceNotQ7();
        return false;
    }
    LogRadioStatus();
    ShowRevisionCheck(refreshed);
    return refreshed;
}

// Brings the rows, the title and the tool buttons in line with the last read. The tools are
// enabled only after a successful read.
void Window1::ShowRevisionCheck(bool refreshed) {
    if (refreshed) {
        ShowInstalledRevisions(true);
        ShowRadioTitle();
        for (platform::PushButton* b : {SaveConfigButton, RestoreConfigButton, EditFiltersButton}) Enable(b, true);
        // Calibration alone among these tools also depends on the MCU revision, from 245 on.
        if (Globals::m_dwMcuRevision >= 245) Enable(CalibrateButton, true);
        for (platform::PushButton* b : {EditBannerButton, EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            Enable(b, true);
        SetAdvancedControls(Globals::m_AdvancedMode);
    } else if (!Globals::mstartup) {
        // During start-up a failed read leaves the rows, title and tool buttons as they are; this
        // branch clears them only afterwards.
        ShowInstalledRevisions(false);
        EndRadioTitle();
        for (platform::PushButton* b : {SaveConfigButton, RestoreConfigButton, EditFiltersButton, CalibrateButton,
                                        EditBannerButton, EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            Enable(b, false);
        SetAdvancedControls(Globals::m_AdvancedMode);
    }
    // At start-up neither branch above runs after a failed read, yet a radio waiting in its boot
    // loader must still be able to get firmware, so the send button is settled here.
    if (!refreshed && Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader)) SetAdvancedControls(Globals::m_AdvancedMode);
    Enable(TxGainSummaryButton, TxGainSummaryAvailable());
}

// Compares the texts the labels show at this moment, so the folder scan and the installed rows
// must be up to date before the call.
void Window1::CheckNewRevisions() {
    const RevisionCompare::Newer newer = RevisionCompare::Compare(
        {Text(MCUinstalledText), Text(FPFinstalledText), Text(DSP1installedText), Text(DSP2installedText),
         Globals::m_strDtbl1Revision},
        {Text(MCUavailableText), Text(FPFavailableText), Text(DSP1availableText), Text(DSP2availableText),
         Dtbl1Revision});
    newMCUavailable = newer.mcu;
    newFPFavailable = newer.fpf;
    newDSP1available = newer.dsp1;
    newDSP2available = newer.dsp2;
    newDTBL1available = newer.dataTable;
    // Taken before the boot loader case forces the MCU flag, so that flag alone brings no notice
    // and does not enable SendQ7AllButton.
    const bool anyNewer = newer.Any();

    if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader) && Globals::m_isQ7) {
        newMCUavailable = true;  // the boot loader waits for the MCU firmware
        Enable(SendQ7Button, true);
    }
    if (anyNewer && !Globals::FirmwareStatusIs(Globals::FirmwareStatus::Unknown) && Globals::m_isQ7) {
        // The beep and the message window are kept for a radio running its main firmware after
        // start-up; otherwise the status line alone tells the user.
        if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main) && !Globals::mstartup) {
            platform::Beep();
            MessageWindow::Instance()->ShowModal();
        }
        Globals::SetStatusText("New firmware is available for your Q7", false);
        // The revision rows have no line for the data tables: they are named when they are newer.
        if (newDTBL1available && Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main))
            Globals::SetStatusText("The folder's DSP data tables " +
                                       FolderScan::FormatRevision(Dtbl1Revision) +
                                       " are newer than the Q7's " + Globals::m_strDtbl1Revision,
                                   false);
        Enable(SendQ7AllButton, true);
    } else {
        // Also reached with newer files in the folder when the radio's status is unknown or the
        // device is not a Q7.
        Enable(SendQ7AllButton, false);
    }
}
