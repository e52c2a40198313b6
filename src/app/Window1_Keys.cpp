// The main window's Ctrl-key shortcuts: select all, copy and cut in the activity log
// (Firmware tab) and in the command tester's reply area, and Ctrl-= to show or hide the
// "Always load DSP data tables" box. The key is never marked handled, so the focused
// control's own handling goes on as usual.
#include <Qt>
#include <cctype>

#include "app/Globals.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The pressed key as a lower-case character. With Ctrl held the key text is often a control
// character, so the Qt key code decides where the text does not.
char keyChar(const std::string& key, int qtKey) {
    if (key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0])))
        return static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<char>('a' + (qtKey - Qt::Key_A));
    if (qtKey == Qt::Key_Equal) return '=';
    return 0;
}

void cut(platform::TextArea* area) {
    if (!area || area->SelLength() == 0) return;
    area->Copy();
    area->SetSelText("");
}

}  // namespace

bool Window1::Event_KeyDown(const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return false;
    const char c = keyChar(key, qtKey);
    platform::TextArea* area = nullptr;
    if (Globals::m_TabPanel == Globals::kTabFirmware)
        area = StatusField;
    else if (Globals::m_TabPanel == Globals::kTabCommandTester)
        area = TesterTermField;
    else
        return false;
    if (!area) return false;

    switch (c) {
        case 'a':
            area->SelectAll();
            break;
        case 'c':
            area->Copy();
            break;
        case 'x':
            cut(area);
            break;
        case '=':
            if (Globals::m_TabPanel == Globals::kTabFirmware && DataTableCheck)
                DataTableCheck->SetVisible(!DataTableCheck->Visible());
            break;
        default:
            break;
    }
    return false;
}
