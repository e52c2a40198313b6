// The Calibration tab's "Calibrate RF Gain..." button.
#include "calibration/RFWizard.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

void Window1::CalibrateRFButton_Action() {
    // The wizard holds the link for as long as it is open: it starts only when nobody else has it.
    if (RadioLink::Busy()) {
        RadioLink::TellUserBusy();
        return;
    }
    if (TabPanel1) TabPanel1->SetEnabled(false);
    RFWizard* wizard = RFWizard::Instance();
    if (wizard->LinkRefused())
        wizard->Dismiss();
    else
        wizard->ShowModal();
    if (TabPanel1) TabPanel1->SetEnabled(true);
}
