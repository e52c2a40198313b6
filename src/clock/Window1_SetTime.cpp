// The Configuration tab's "Set Q7 Date and Time...": the clock window, shown modally with the
// tabs off until it has closed.
#include "clock/SetTime.h"
#include "ui/mainwindow/Window1.h"

void Window1::SetTimeButton_Action() {
    TabPanel1->SetEnabled(false);
    // None when the radio is busy with another operation (the window has said so).
    if (SetTime* clock = SetTime::Instance()) clock->ShowModal();
    TabPanel1->SetEnabled(true);
}
