// The transmit gain wizard around its runs: opening (the radio link, the option query, the
// tables and intervals), the page flow of Back and Next, the antenna choice, the Calibrate
// buttons with the transmit-test check, Cancel and the close box, Help, the debug switch, the
// option tests, and closing.
#include <Qt>
#include <optional>

#include "app/UniHelpGlobals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/PromIO.h"
#include "radio/RadioStatusBits.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x009900;
constexpr uint32_t kRed = 0x990000;

const char* const kStartLines[3] = {"Starting 5 watt calibration.", "Starting 50 watt calibration.",
                                    "Starting 1 milliwatt calibration."};
const char* const kFailureLines[3] = {"5 watt calibration failed.", "50 watt calibration failed.",
                                      "1 milliwatt calibration failed."};
const char* const kStatusUnknownLine =
    "The Q7 did not report whether it is in \"TX NORM\": check the radio's connection and try again";

void EnableMainCalibrateButton() {
    if (Window1::HasInstance() && Window1::Instance()->CalibrateButton)
        Window1::Instance()->CalibrateButton->SetEnabled(true);
}

}  // namespace

WizardWindow1::~WizardWindow1() {
    // Torn down without its closing (the program going away): a run must not leave TUNE keyed.
    if (m_fRequestInProgress) ForceReceive();
    if (!IsClosed()) Globals::m_TxCalActive = Globals::m_bTxCalActive = false;
}

// ---- Opening and closing --------------------------------------------------------------------

void WizardWindow1::Event_Open() {
    // The wizard is the radio's one user until it closes; its runs' replies come through here.
    if (!m_link.Begin(RadioLink::WhenBusy::Tell, [this](platform::Serial& port) { TakeReplies(port); })) {
        Close();
        return;
    }
    Globals::m_TxCalActive = true;
    Globals::m_bTxCalActive = true;
    if (Window1::HasInstance()) {
        Window1* main = Window1::Instance();
        SetLeft(main->Left() + 60);
        SetTop(main->Top() + 90);
    }
    // Any stored choice but ANT1 is ANT2, as the page shows it, and is kept that way.
    if (Globals::m_ANT != 1) Globals::m_ANT = 2;
    if (Globals::m_ANT == 1)
        ANTButton1()->SetValue(true);
    else
        ANTButton2()->SetValue(true);

    c_apszCalibrationFrequencies = {"FA00001900000;", "FA00003750000;", "FA00005366000;", "FA00007150000;",
                                    "FA00010125000;", "FA00014200000;", "FA00018110000;", "FA00021200000;",
                                    "FA00024930000;", "FA00029000000;", "FA00052000000;"};
    c_apszCalibrationPowers = {"PC005;", "PC050;", Globals::m_dwMcuRevision < 443 ? "PC010;" : "PC100;"};

    Globals::TimeIntervalMinimum = 5;
    Globals::TimeIntervalExitMenu = 20;
    Globals::TimeIntervalNoResponse = 100;
    Globals::TimeIntervalSetZEB6 = 200;
    Globals::TimeIntervalNormal = 200;
    Globals::TimeIntervalPowerSample = 100;
    Globals::TimeIntervalStartTune = 200;
    Globals::TimeIntervalDSResponse = 250;
    Globals::TimeIntervalRetry = 300;
    Globals::TimeIntervalStopTune = 600;
    Globals::TimeIntervalBandChange = 600;

    std::string options;
    if (!PromIO::SendMainCommandReadToSemicolon("OM;", options)) {
        Report::Message("Q7 Not Responding! Fix problem and restart.");
        Close();
        return;
    }
    Globals::m_strOMCommandResponse = options;

    if (IsLUM4Enabled()) {
        sText50Watt()->SetTextColor(kBlack);
        Bullet50Watt()->SetFillColor(kBlack);
    }
    if (IsROD9Enabled()) {
        sTextMilliwatt()->SetTextColor(kBlack);
        sTextXVTR()->SetTextColor(kBlack);
        BulletMilliwatt()->SetFillColor(kBlack);
        BulletXVTR()->SetFillColor(kBlack);
    }
    m_debugmode = Globals::m_TraceMode;
}

bool WizardWindow1::Event_CancelClose() {
    // The transmit-test check is a short exchange: the close waits for it.
    if (m_fCheckingTxTest) return true;
    if (m_fRequestInProgress) {
        // As Cancel: the run restores the radio, then the close timer closes the window.
        m_fCancelRequested = true;
        StartCancel();
        return true;
    }
    return false;
}

void WizardWindow1::Event_Close() {
    KillIntervalTimer();
    closeTimer_.SetMode(platform::Timer::ModeOff);
    if (m_fRequestInProgress) ForceReceive();
    Globals::m_TxCalActive = false;
    Globals::m_bTxCalActive = false;
    WriteTxGainSummaryFile();
    if (Window1::HasInstance() && Window1::Instance()->TabPanel1)
        Window1::Instance()->TabPanel1->SetEnabled(true);
    m_link.End();
}

void WizardWindow1::ForceReceive() {
    KillIntervalTimer();
    m_fRequestInProgress = false;
    // The run's last step stays set until its "RX;" has gone: the program's last words at this
    // moment still let TUNE go, and so do they later when this "RX;" could not be written.
    platform::Serial& port = RadioLink::Port();
    if (m_link.Active() && port.IsOpen()) {
        if (RadioLink::WriteStep("transmit gain", "RX;")) port.XmitWait();
    } else {
        RadioLink::SetLastStep("transmit gain", "");
    }
}

bool WizardWindow1::Event_KeyDown(const std::string& key, int qtKey) {
    if (platform::ControlKeyDown() && (qtKey == Qt::Key_D || RadioText::equalsNoCase(key, "d"))) {
        m_debugmode = !m_debugmode;
        debugtext()->SetVisible(m_debugmode);
    }
    return false;
}

// ---- Option modules ---------------------------------------------------------------------------

bool WizardWindow1::IsOptionEnabled(int64_t position) {
    const std::string& reply = Globals::m_strOMCommandResponse;
    if (reply.size() <= 8 || position < 1 || position > int64_t(reply.size())) return false;
    return reply[size_t(position - 1)] != '-';
}

bool WizardWindow1::IsZEB6Enabled() const { return IsOptionEnabled(4); }
bool WizardWindow1::IsLUM4Enabled() const { return IsOptionEnabled(5); }
bool WizardWindow1::IsROD9Enabled() const { return IsOptionEnabled(6); }
bool WizardWindow1::IsHIB2Enabled() const { return IsOptionEnabled(7); }
bool WizardWindow1::IsFUNG5Enabled() const { return IsOptionEnabled(8); }

// ---- Pages ------------------------------------------------------------------------------------

int WizardWindow1::NextPage(int page) const {
    switch (page) {
        case 0:
        case 1:
        case 2:
            return 3;  // pages 1 and 2 are never shown
        case 3:
            return 4;
        case 4:
            return IsLUM4Enabled() ? 5 : IsROD9Enabled() ? 6 : 8;
        case 5:
            return IsROD9Enabled() ? 6 : 8;
        case 6:
            return 7;
        default:
            return 8;
    }
}

int WizardWindow1::PreviousPage(int page) const {
    switch (page) {
        case 4:
            return 3;
        case 5:
            return 4;
        case 6:
            return IsLUM4Enabled() ? 5 : 4;
        case 7:
            return 6;
        case 8:
            return IsROD9Enabled() ? 7 : IsLUM4Enabled() ? 5 : 4;
        default:
            return 0;
    }
}

void WizardWindow1::SetControls(int64_t page) {
    if (page != 0) return;
    auto show = [](platform::Label* label, bool enabled) {
        label->SetText(enabled ? "Enabled" : "Disabled");
        label->SetTextColor(enabled ? kGreen : kRed);
    };
    const bool tuner = IsZEB6Enabled();
    show(ZEB6EnabledText(), tuner);
    ANTButton1()->SetEnabled(tuner);
    ANTButton2()->SetEnabled(tuner);
    if (!tuner) ANTButton1()->SetValue(true);
    const bool amplifier = IsLUM4Enabled();
    show(LUM4EnabledText(), amplifier);
    m_Wattage = amplifier ? 50 : 5;
    show(ROD9EnabledText(), IsROD9Enabled());
    ConnectText()->SetText("Connect a " + std::to_string(m_Wattage) + "-watt (or greater) dummy load to " +
                           (ANTButton1()->Value() ? "ANT1." : "ANT2."));
}

void WizardWindow1::ANTButton1_Action() {
    if (!ANTButton1()->Value()) return;
    ConnectText()->SetText("Connect a " + std::to_string(m_Wattage) +
                           "-watt (or greater) dummy load to ANT1");
    Globals::m_ANT = 1;
}

void WizardWindow1::ANTButton2_Action() {
    if (!ANTButton2()->Value()) return;
    ConnectText()->SetText("Connect a " + std::to_string(m_Wattage) +
                           "-watt (or greater) dummy load to ANT2");
    Globals::m_ANT = 2;
}

void WizardWindow1::NextButton_Action() {
    const int page = Wizardpanel()->Value();
    if (page == 8) {
        Close();
        EnableMainCalibrateButton();
        return;
    }
    const int next = NextPage(page);
    Wizardpanel()->SetValue(next);
    if (next == 8) {
        NextButton()->SetCaption("Finish");
        if (CalibrateSummaryText()->Text().empty()) AppendSummaryText("No calibration was attempted.");
    }
    BackButton()->SetEnabled(true);
    SetControls(next);
}

void WizardWindow1::BackButton_Action() {
    const int page = Wizardpanel()->Value();
    if (page == 8) NextButton()->SetCaption("Next >");
    if (page == 3) BackButton()->SetEnabled(false);
    const int previous = PreviousPage(page);
    Wizardpanel()->SetValue(previous);
    SetControls(previous);
}

void WizardWindow1::CancelButton_Action() {
    if (m_fCheckingTxTest) return;  // the check before a run is short: Cancel waits for it
    if (m_fRequestInProgress) {
        m_fCancelRequested = true;
        StartCancel();
    } else {
        EnableMainCalibrateButton();
        Close();
    }
}

void WizardWindow1::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    if (engine) engine->Run(engine->PageFile("TxGainCalibration.htm"));
}

void WizardWindow1::CloseTimer_Action() { Close(); }

// ---- Starting, cancelling and ending a run -----------------------------------------------------

void WizardWindow1::Calibrate5WattButton_Action() {
    NextButton()->SetEnabled(false);
    BackButton()->SetEnabled(false);
    HelpButton()->SetEnabled(false);
    Calibrate5WattButton()->SetEnabled(false);
    StartCalibrate(0);
}

void WizardWindow1::Calibrate50WattButton_Action() {
    NextButton()->SetEnabled(false);
    BackButton()->SetEnabled(false);
    HelpButton()->SetEnabled(false);
    Calibrate50WattButton()->SetEnabled(false);
    StartCalibrate(1);
}

void WizardWindow1::CalibrateMilliwattButton_Action() {
    NextButton()->SetEnabled(false);
    BackButton()->SetEnabled(false);
    HelpButton()->SetEnabled(false);
    CalibrateMilliwattButton()->SetEnabled(false);
    StartCalibrate(2);
}

void WizardWindow1::StartCalibrate(Globals::CalibrationType type) {
    if (m_fRequestInProgress || m_fCheckingTxTest) return;
    m_calibrationType = type;
    const size_t t = type >= 0 && type <= 2 ? size_t(type) : 0;
    AppendText(Window1::VersionLine());
    if (Window1::HasInstance())
        Window1::Instance()->GetOSVersion();
    else
        AppendText(Window1::OSVersionLine());
    const std::string baud =
        Globals::m_dwBaudRate >= 1 ? std::to_string(int64_t(Globals::m_dwBaudRate + 0.5)) : "";
    AppendText("Q7 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed " + baud + " bps.");
    AppendText(kStartLines[t]);

    // One plain status query: nothing on the radio changes. A radio whose status cannot be read
    // is not keyed on a guess.
    m_fCheckingTxTest = true;
    const std::optional<bool> txTest = RadioStatus::IsTxTest();
    m_fCheckingTxTest = false;
    if (!txTest || *txTest) {
        AppendText(txTest ? "Q7 must be in  \"TX NORM\" for Tx Gain Calibration" : kStatusUnknownLine);
        AppendText(kFailureLines[t]);
        NotifyComplete();
        return;
    }
    if (Globals::m_ANT == 1)
        m_strDummyLoadAntenna = "AN1;";
    else if (Globals::m_ANT == 2)
        m_strDummyLoadAntenna = "AN2;";
    m_fMayStillTransmit = false;
    m_fRequestInProgress = true;
    // A run keys TUNE: should the program end in the middle of it, the radio still goes back to receive.
    RadioLink::SetLastStep("transmit gain", "RX;");
    SetIntervalTimer(0, Globals::TimeIntervalMinimum);
    m_totalticks = static_cast<double>(platform::Microseconds());
}

void WizardWindow1::StartCancel() {
    if (!m_fRequestInProgress) return;
    m_fErrorStop = true;
    AppendText("Cancelling...");
}

void WizardWindow1::NotifyComplete() {
    NextButton()->SetEnabled(true);
    BackButton()->SetEnabled(true);
    HelpButton()->SetEnabled(true);
    if (m_calibrationType == 0) Calibrate5WattButton()->SetEnabled(true);
    if (m_calibrationType == 1) Calibrate50WattButton()->SetEnabled(true);
    if (m_calibrationType == 2) CalibrateMilliwattButton()->SetEnabled(true);
    if (m_fCancelRequested) closeTimer_.SetMode(platform::Timer::ModeSingle);
}
