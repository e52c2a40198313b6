// Placeholders until the transmit gain wizard is built: it has no log areas and no steps.
#include <cctype>

#include "calibration/WizardWindow1.h"
#include "platform/Time.h"

namespace {
WizardWindow1* gWizard = nullptr;
}

WizardWindow1* WizardWindow1::Instance() {
    if (!gWizard) {
        gWizard = new WizardWindow1();
        gWizard->OnDestroyed = [] { gWizard = nullptr; };
        gWizard->RunOpen();
    }
    return gWizard;
}

bool WizardWindow1::HasInstance() { return gWizard != nullptr; }

WizardWindow1::WizardWindow1() { SetTitle("Transmit Gain Calibration"); }

WizardWindow1::~WizardWindow1() {
    if (gWizard == this) gWizard = nullptr;
}

void WizardWindow1::AppendTrace(const std::string& text) {
    if (!m_debugmode) return;
    AppendText(text);
    m_totalmicroseconds = static_cast<double>(platform::Microseconds());
}

bool WizardWindow1::StartsWith(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

void WizardWindow1::Action() {}

void WizardWindow1::AppendText(const std::string&) {}
