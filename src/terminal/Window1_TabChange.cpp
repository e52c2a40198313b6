// The main window's tab change: remembers the tab and prepares the tab now shown.
#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

void Window1::TabPanel1_Change() {
    // First, so serial data arriving from here on goes to the new tab's reader.
    Globals::m_TabPanel = TabPanel1->Value();
    ListenForTab(Globals::m_TabPanel);

    // Entering and leaving the Terminal tab starts and stops the terminal engine: that comes
    // with the engine.

    if (Globals::m_TabPanel == Globals::kTabCommandTester) {
        const bool main = Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main);
        for (size_t i = 0; i < CommandMacroButton.size(); ++i) {
            if (!CommandMacroButton[i]) continue;
            if (i >= 16) CommandMacroButton[i]->SetVisible(Globals::m_AdvancedMode);
            CommandMacroButton[i]->SetEnabled(main);
        }
        arrangeTesterTab(Globals::m_AdvancedMode);
        EditMacrosButton->SetEnabled(main);
        ClearTextButton->SetEnabled(main);
        TesterField->SetEnabled(main);
        if (main) TesterField->SetFocus();
    } else if (Globals::m_TabPanel == Globals::kTabFirmware) {
        StatusField->SetFocus();
    }
}
