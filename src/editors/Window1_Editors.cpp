// The main window's buttons that open the EEPROM editors: "Edit CW Memories..." and "Edit Power
// On Banner..." on the Configuration tab (modal, with the tabs disabled meanwhile) and "Edit
// Macros" on the Command Tester tab (not modal).
#include "editors/banner/BannerWindow.h"
#include "editors/cw-memories/CWMemoryEdit.h"
#include "editors/macros/CommandMacroWin1.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Runs a modal editor with the tab panel disabled. An editor reads the radio as it opens, so
// none is opened while another radio operation holds the link.
template <class Editor>
void RunModalEditor(Window1& w) {
    if (RadioLink::Busy()) {
        RadioLink::TellUserBusy();
        return;
    }
    if (w.TabPanel1) w.TabPanel1->SetEnabled(false);
    Editor::Instance()->ShowModal();
    if (w.IsClosed()) return;
    if (w.TabPanel1) w.TabPanel1->SetEnabled(true);
}

}  // namespace

void Window1::EditCWMemoriesButton_Action() { RunModalEditor<CWMemoryEdit>(*this); }

void Window1::EditBannerButton_Action() { RunModalEditor<BannerWindow>(*this); }

void Window1::EditMacrosButton_Action() { CommandMacroWin1::Instance()->Show(); }
