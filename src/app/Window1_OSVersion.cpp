// The program's version line and the operating-system line written to the log in use.
#include "app/Globals.h"
#include "calibration/RFWizard.h"
#include "calibration/WizardWindow1.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

namespace {

std::string SystemName() {
    const std::string name = platform::GetOSVersion().name;
    return name.empty() ? std::string("Linux") : name;
}

}  // namespace

std::string Window1::ProgramVersion() {
    std::string v;
    if (platform::Application::Instance()) v = platform::Application::Instance()->ShortVersion();
    return v.empty() ? std::string(Q7_VERSION) : v;
}

std::string Window1::IdleTitle() { return "Norvail Q7 Zadovuv Revision " + ProgramVersion(); }

std::string Window1::VersionLine() {
    return "Norvail Q7 Zadovuv for " + SystemName() + " Revision " + ProgramVersion();
}

std::string Window1::OSVersionLine() {
    // Read afresh each time: nothing is cached.
    const platform::OSVersion v = platform::GetOSVersion();
    return (v.name.empty() ? std::string("Linux") : v.name) + " Version " + std::to_string(v.major) + "." +
           std::to_string(v.minor) + "." + std::to_string(v.bugfix);
}

void Window1::GetOSVersion() {
    const std::string line = OSVersionLine();
    // An open calibration wizard keeps the line in its own log; the transmit gain wizard wins
    // when both are open.
    if (Globals::m_RFGainCalActive && !Globals::m_bTxCalActive) {
        RFWizard::Instance()->AppendText(line);
    } else if (Globals::m_bTxCalActive) {
        WizardWindow1::Instance()->AppendText(line);
    } else {
        Globals::SetStatusText(line, false);
    }
}
