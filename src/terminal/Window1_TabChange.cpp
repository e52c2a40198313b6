// The main window's tab change: remembers the tab and prepares the tab now shown.
#include <cctype>

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

namespace {
bool firmwareIsMain() {
    std::string s = Globals::m_FirmwareStatus;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "main";
}
}  // namespace

void Window1::TabPanel1_Change() {
    // First, so serial data arriving from here on is routed by the new tab.
    Globals::m_TabPanel = TabPanel1->Value();

    // Entering and leaving the Terminal tab starts and stops the terminal engine: that comes
    // with the engine.

    if (Globals::m_TabPanel == 4) {
        const bool main = firmwareIsMain();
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
    } else if (Globals::m_TabPanel == 1) {
        StatusField->SetFocus();
    }
}
