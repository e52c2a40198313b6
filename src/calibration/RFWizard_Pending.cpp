// Placeholder until the RF gain wizard is built: it has no log areas yet.
#include "calibration/RFWizard.h"

RFWizard* RFWizard::Instance() { return platform::SingleInstance<RFWizard>::Get(); }

bool RFWizard::HasInstance() { return platform::SingleInstance<RFWizard>::Has(); }

RFWizard::RFWizard() { SetTitle("RF Gain Calibration"); }

void RFWizard::AppendText(const std::string&) {}
