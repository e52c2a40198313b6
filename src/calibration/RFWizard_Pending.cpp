// Placeholder until the RF gain wizard is built: it has no log areas yet.
#include "calibration/RFWizard.h"

namespace {
RFWizard* gRFWizard = nullptr;
}

RFWizard* RFWizard::Instance() {
    if (!gRFWizard) {
        gRFWizard = new RFWizard();
        gRFWizard->OnDestroyed = [] { gRFWizard = nullptr; };
        gRFWizard->RunOpen();
    }
    return gRFWizard;
}

bool RFWizard::HasInstance() { return gRFWizard != nullptr; }

RFWizard::RFWizard() { SetTitle("RF Gain Calibration"); }

RFWizard::~RFWizard() {
    if (gRFWizard == this) gRFWizard = nullptr;
}

void RFWizard::AppendText(const std::string&) {}
