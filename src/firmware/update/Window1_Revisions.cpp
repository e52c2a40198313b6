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

std::string ShortVersion() {
    if (platform::Application::Instance()) {
        const std::string v = platform::Application::Instance()->ShortVersion();
        if (!v.empty()) return v;
    }
    return Q7_VERSION;
}

bool StatusIs(const char* status) { return RadioText::equalsNoCase(Globals::m_FirmwareStatus, status); }

std::string Speed() { return std::to_string(std::llround(Globals::m_dwBaudRate)); }

std::string Text(platform::Label* label) { return label ? label->Text() : std::string(); }

void Enable(platform::PushButton* button, bool on) {
    if (button) button->SetEnabled(on);
}

}  // namespace

bool Window1::CheckQ7Revisions() {
    // Start-up and the timers never wait for another radio user: they leave it for this turn.
    RadioLink::Hold link(Globals::mstartup ? RadioLink::WhenBusy::Skip : RadioLink::WhenBusy::Tell);
    if (!link.Held()) return false;
    const bool refreshed = RadioState::Refresh();
    if (!StatusIs("Unknown") && !isQ7()) {
        DeviceNotQ7();
        return false;
    }
    if (StatusIs("Unknown"))
        Globals::SetStatusText("Q7 is not responding.", false);
    else if (StatusIs("BootLoader"))
        Globals::SetStatusText("Q7 boot loader is waiting for MCU firmware load.", false);
    else if (StatusIs("Main"))
        Globals::SetStatusText("Q7 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed " + Speed() + " bps.",
                               false);

    if (refreshed) {
        MCUinstalledText->SetText(Globals::m_strMcuRevision);
        DSP1installedText->SetText(Globals::m_strDspRevision);
        DSP2installedText->SetText(Globals::m_strauxRevision);
        DVRinstalledText->SetText(Globals::m_strDvrRevision);
        FPFinstalledText->SetText(Globals::m_strFpfRevision);
        const std::string port = RadioText::upper(SerialPortMenu ? SerialPortMenu->Text() : std::string());
        SetTitle("Norvail Q7 Zadovuv v" + ShortVersion() + " - S/N " + RadioText::zeroPadded(Globals::m_SerialNumber, 5) +
                 " on " + port + " at " + Speed() + " bps");
        for (platform::PushButton* b : {SaveConfigButton, RestoreConfigButton, EditFiltersButton}) Enable(b, true);
        if (Globals::m_dwMcuRevision >= 245) Enable(CalibrateButton, true);
        for (platform::PushButton* b : {EditBannerButton, EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            Enable(b, true);
        SetAdvancedControls(Globals::m_AdvancedMode);
    } else if (!Globals::mstartup) {
        for (platform::Label* l :
             {MCUinstalledText, DSP1installedText, DSP2installedText, FPFinstalledText, DVRinstalledText})
            l->SetText("--");
        SetTitle("Norvail Q7 Zadovuv Revision " + ShortVersion());
        for (platform::PushButton* b : {SaveConfigButton, RestoreConfigButton, EditFiltersButton, CalibrateButton,
                                        EditBannerButton, EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            Enable(b, false);
        SetAdvancedControls(Globals::m_AdvancedMode);
    }
    if (!refreshed && StatusIs("BootLoader")) SetAdvancedControls(Globals::m_AdvancedMode);
    Enable(TxGainSummaryButton, TxGainSummaryAvailable());
    return refreshed;
}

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
    const bool anyNewer = newer.Any();

    if (StatusIs("BootLoader") && Globals::m_isQ7) {
        newMCUavailable = true;  // the boot loader waits for the MCU firmware
        Enable(SendQ7Button, true);
    }
    if (anyNewer && !StatusIs("Unknown") && Globals::m_isQ7) {
        if (StatusIs("Main") && !Globals::mstartup) {
            platform::Beep();
            MessageWindow::Instance()->ShowModal();
        }
        Globals::SetStatusText("New firmware is available for your Q7", false);
        Enable(SendQ7AllButton, true);
    } else {
        Enable(SendQ7AllButton, false);
    }
}
