// The Configuration tab's "Configure Crystal Filters..." button.
#include "filters/FilterConfig.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

void Window1::EditFiltersButton_Action() {
    // The window reads the radio as it opens: with the radio busy it is not opened at all.
    if (RadioLink::Busy()) {
        RadioLink::TellUserBusy();
        return;
    }
    if (TabPanel1) TabPanel1->SetEnabled(false);
    FilterConfig* window = FilterConfig::Instance();
    if (!window->IsClosed()) window->ShowModal();
    if (TabPanel1) TabPanel1->SetEnabled(true);
}
