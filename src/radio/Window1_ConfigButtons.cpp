// The Configuration tab's save and restore buttons.
#include <exception>

#include "app/Globals.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Keeps the user off the other tabs while the radio is busy with the configuration.
template <class Fn>
void RunWithTabsDisabled(Window1& w, Fn fn) {
    RadioLink::Hold port;
    if (!port.Held()) return;
    if (w.TabPanel1) w.TabPanel1->SetEnabled(false);
    w.Serial1.Flush();
    try {
        fn();
    } catch (const std::exception& e) {
        Globals::SetStatusText(std::string("Configuration error: ") + e.what(), false);
    }
    if (w.TabPanel1) w.TabPanel1->SetEnabled(true);
}

}  // namespace

void Window1::SaveConfigButton_Action() {
    RunWithTabsDisabled(*this, [] { SaveRestoreQ7Config::Save(); });
}

void Window1::RestoreConfigButton_Action() {
    RunWithTabsDisabled(*this, [] { SaveRestoreQ7Config::Restore(); });
}
