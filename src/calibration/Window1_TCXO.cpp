// The Calibration tab's "Enter TCXO Data..." (hidden and disabled in the design, so never pressed
// in use): the reference oscillator window, shown modally with the tabs off until it has closed.
#include "calibration/TCXO.h"
#include "ui/mainwindow/Window1.h"

void Window1::EnterTCXOBUTTON_Action() {
    TabPanel1->SetEnabled(false);
    TCXO::Instance()->ShowModal();
    TabPanel1->SetEnabled(true);
}
