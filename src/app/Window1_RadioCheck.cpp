// The main window's radio identification check and its communication test.
#include <cmath>

#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "terminal/Terminal.h"
#include "ui/mainwindow/Window1.h"

namespace {

// "#####": the whole number without leading zeros.
std::string Speed() { return std::to_string(std::llround(Globals::m_dwBaudRate)); }

const char* const kNoPortChosenMessage =
    "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port tab.";

std::string NotConnectedMessage(const std::string& port) {
    return "The serial port " + port + " is not connected. Plug it in or choose another port in the menu.";
}

// "/dev/ttyUSB0" is "ttyUSB0", as the port list names it.
std::string DeviceName(const std::string& path) {
    const std::string dev = "/dev/";
    return path.size() > dev.size() && path.compare(0, dev.size(), dev) == 0 ? path.substr(dev.size()) : path;
}

const char* const kStillOnTheAir =
    "The Q7 was transmitting and may still be: switch it back to receive on the radio itself.";

// The device the title names; empty while it names none.
std::string gTitledPort;

bool StatusIs(Globals::FirmwareStatus status) { return Globals::FirmwareStatusIs(status); }

void SetLabel(platform::Label* label, const std::string& text) {
    if (label) label->SetText(text);
}

void SetEnabled(platform::PushButton* button, bool on) {
    if (button) button->SetEnabled(on);
}

}  // namespace

bool Window1::isQ7() { return RadioState::IsQ7(); }

bool Window1::AnotherDeviceAnswers() {
    if (StatusIs(Globals::FirmwareStatus::Unknown)) return false;
    return !isQ7() && !StatusIs(Globals::FirmwareStatus::Unknown);
}

void Window1::DeviceNotQ7() {
    platform::MsgBox("Connected device does not appear\n to be a Norvail Q7");
    Globals::SetStatusText("Connected device does not appear to be a Norvail Q7", false);
    for (platform::Label* label :
         {MCUinstalledText, DSP1installedText, DSP2installedText, DVRinstalledText, FPFinstalledText})
        SetLabel(label, "N/A");
    EndRadioTitle();
    for (platform::PushButton* button :
         {SaveConfigButton, RestoreConfigButton, EditFiltersButton, CalibrateButton, EditBannerButton,
          EditCWMemoriesButton, SetTimeButton, CalibrateRFButton, SendQ7Button, SendQ7AllButton})
        SetEnabled(button, false);
}

Window1::ChosenPort Window1::OpenChosenPortTelling() {
    std::string portName;
    const ChosenPort chosen = OpenChosenPort(portName);
    if (chosen == ChosenPort::NoneChosen) {
        MyMsgBox(kNoPortChosenMessage);
    } else if (chosen == ChosenPort::NotConnected) {
        const std::string text = NotConnectedMessage(portName);
        MyMsgBox(text);
        Globals::SetStatusText(text, false);
    } else if (chosen == ChosenPort::OpenFailed) {
        const std::string text = "Unable to open serial port " + portName + ": " + Serial1.LastError();
        MyMsgBox(text);
        Globals::SetStatusText(text, false);
    }
    return chosen;
}

bool Window1::OpenClosedChosenPort() {
    // A user of the radio holds the port as it is; the revision check after this tells the user.
    RadioLink::Hold link(RadioLink::WhenBusy::Skip);
    return !link.Held() || OpenChosenPortTelling() == ChosenPort::Open;
}

void Window1::TestCommsButton_Action() {
    RadioLink::Hold port;
    if (!port.Held()) return;
    const ChosenPort chosen = OpenChosenPortTelling();
    const bool ok = chosen == ChosenPort::Open && RadioState::Refresh();
    if (chosen != ChosenPort::Open) {
        // Nothing was asked of the radio: its state is what a test without an answer leaves.
        RadioState::setStatus(Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown));
    }
    if (AnotherDeviceAnswers()) {
        DeviceNotQ7();
        return;
    }

    // What answered; a port that could not be opened has been told.
    if (chosen == ChosenPort::Open) {
        if (StatusIs(Globals::FirmwareStatus::BootLoader)) {
            const std::string text =
                "Q7 boot loader is ready for MCU firmware load. RS-232 " + Speed() + " bps.";
            MyMsgBox(text);
            Globals::SetStatusText(text, false);
        } else if (StatusIs(Globals::FirmwareStatus::Main)) {
            MyMsgBox("Q7 MCU revision " + Globals::m_strMcuRevision + ". \nRS-232 speed " + Speed() +
                     " bps.");
            Globals::SetStatusText(
                "Q7 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed " + Speed() + " bps.", true);
        } else {
            MyMsgBox("Q7 is not responding.");
        }
    }

    ShowInstalledRevisions(ok);
    if (ok) {
        ShowRadioTitle();
        for (platform::PushButton* button : {SaveConfigButton, RestoreConfigButton, EditFiltersButton})
            SetEnabled(button, true);
        // Transmit gain calibration needs MCU firmware 2.45; older firmware leaves the button alone.
        if (Globals::m_dwMcuRevision >= 245) SetEnabled(CalibrateButton, true);
        for (platform::PushButton* button :
             {EditBannerButton, EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            SetEnabled(button, true);
    } else {
        EndRadioTitle();
        for (platform::PushButton* button :
             {SaveConfigButton, RestoreConfigButton, EditFiltersButton, CalibrateButton, EditBannerButton,
              EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
            SetEnabled(button, false);
    }
    SetAdvancedControls(Globals::m_AdvancedMode);

    SetEnabled(TxGainSummaryButton, TxGainSummaryAvailable());

    // The comparison after a test neither beeps nor opens the new-firmware notice.
    Globals::mstartup = true;
    CheckNewRevisions();
    Globals::mstartup = false;
}

void Window1::LogRadioStatus() {
    if (StatusIs(Globals::FirmwareStatus::Unknown))
        Globals::SetStatusText("Q7 is not responding.", false);
    else if (StatusIs(Globals::FirmwareStatus::BootLoader))
        Globals::SetStatusText("Q7 boot loader is waiting for MCU firmware load.", false);
    else if (StatusIs(Globals::FirmwareStatus::Main))
        Globals::SetStatusText(
            "Q7 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed " + Speed() + " bps.", false);
}

void Window1::ShowInstalledRevisions(bool read) {
    SetLabel(MCUinstalledText, read ? Globals::m_strMcuRevision : "--");
    SetLabel(DSP1installedText, read ? Globals::m_strDspRevision : "--");
    SetLabel(DSP2installedText, read ? Globals::m_strauxRevision : "--");
    SetLabel(DVRinstalledText, read ? Globals::m_strDvrRevision : "--");
    SetLabel(FPFinstalledText, read ? Globals::m_strFpfRevision : "--");
}

// The title names the open port, which the menu need not show (after a refresh it shows no row).
void Window1::ShowRadioTitle() {
    std::string name;
    if (Serial1.IsOpen())
        for (const platform::SerialPortInfo& p : platform::ListSerialPorts())
            if (p.path == Serial1.Path()) name = p.name;
    // A port the system does not list (any more) goes by the menu's row, or else by its device.
    if (name.empty() && SerialPortMenu) name = SerialPortMenu->Text();
    if (name.empty() && Serial1.IsOpen()) name = DeviceName(Serial1.Path());
    const std::string port = RadioText::upper(name);
    gTitledPort = Serial1.IsOpen() ? Serial1.Path() : std::string();
    if (gTitledPort.empty()) return EndRadioTitle();
    SetTitle("Norvail Q7 Zadovuv v" + ProgramVersion() + " - S/N " +
             RadioText::zeroPadded(Globals::m_SerialNumber, 5) + " on " + port + " at " + Speed() + " bps");
}

void Window1::EndRadioTitle() {
    gTitledPort.clear();
    SetTitle(IdleTitle());
}

std::string Window1::PortGoneMessage(const std::string& portName) {
    return "The serial port " + portName + " went away (the radio's cable or adapter was unplugged).";
}

std::string Window1::PortGoneAdvice() {
    return "Plug it back in, then press \"Check Revisions Now\" to find the Q7 again.";
}

bool Window1::LetGoOfGonePort() {
    // Once: the terminal's ending below lets events run, which may bring the news again.
    static bool lettingGo = false;
    if (lettingGo || !Serial1.IsOpen() || !Serial1.Gone()) return false;
    lettingGo = true;
    m_LostPortName = PortNameOf(Serial1.Path());
    // In RTTY and PSK31 the radio transmits until it is told the end of the transmission, which
    // can no longer reach it.
    m_LostWhileOnTheAir = Terminal::m_fTransmitAllowed && Terminal::GetCurrentMode() != Terminal::CW;
    // The terminal ends as it does for another tab: a transmission is ended as far as the port
    // allows (a write to it fails at once), and the radio is let go of.
    StopTerminal();
    // Held no longer: the system can give the adapter its name back when it is plugged in again,
    // and whoever still waits on the radio finds a closed port and ends by its own failure path.
    Serial1.Close();
    ++m_PortsLost;
    EndRadioTitle();
    Globals::SetStatusText(PortGoneMessage(m_LostPortName), false);
    lettingGo = false;
    return true;
}

void Window1::TellIfPortGone() {
    // A firmware send tells it at its end, with what it had sent.
    if (LetGoOfGonePort() && !m_FirmwareSendRunning)
        platform::MsgBox(PortGoneMessage(m_LostPortName) + "\n\n" +
                         (m_LostWhileOnTheAir ? std::string(kStillOnTheAir) + "\n\n" : std::string()) +
                         PortGoneAdvice());
}

void Window1::Serial1_Disconnected() {
    TellIfPortGone();
    if (gTitledPort.empty()) return;
    if (Serial1.IsOpen() && Serial1.Path() == gTitledPort && !Serial1.Gone()) return;
    EndRadioTitle();
}
