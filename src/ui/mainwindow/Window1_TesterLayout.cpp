// The Command Tester tab's two layouts: with advanced mode the second sixteen macro buttons
// show and the reply area starts below them; without, the reply area takes their place.
#include "ui/mainwindow/Window1.h"

void Window1::arrangeTesterTab(bool advanced) {
    for (size_t i = 16; i < CommandMacroButton.size(); ++i)
        if (CommandMacroButton[i]) CommandMacroButton[i]->SetVisible(advanced);
    if (MacroButtonGroup) MacroButtonGroup->SetHeight(advanced ? 270 : 140);
    if (TesterTermField) {
        // The reply area's bottom edge stays where it is (inside the tab panel, following the
        // window's bottom edge); only its top moves.
        const int bottom = TesterTermField->Top() + TesterTermField->Height();
        const int top = advanced ? 383 : 253;
        TesterTermField->SetTop(top);
        TesterTermField->SetHeight(bottom - top);
    }
}
