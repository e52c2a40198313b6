#pragma once
// The terminal memories editor: the label and the text of the sixteen memory buttons of one
// terminal mode (CW, RTTY or PSK31).
#include <vector>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class CommandMacroWin : public platform::Window, public MenuBar1Items {
public:
    static CommandMacroWin* Instance() { return platform::SingleInstance<CommandMacroWin>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<CommandMacroWin>::Has(); }

    CommandMacroWin();

    platform::Label* StaticText1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    std::vector<platform::TextField*> MacroField;    // button labels, rows 0-15
    std::vector<platform::TextField*> MacroCommand;  // texts to send, rows 0-15
    platform::PushButton* PushButton1 = nullptr;     // "Save"
    platform::PushButton* PushButton2 = nullptr;     // "Cancel"
    platform::Label* Label1 = nullptr;               // the heading

    bool MacroField_KeyDown(platform::TextField& field, const std::string& key, int qtKey);
    bool MacroField_MouseDown(platform::TextField& field, int x, int y, bool contextual);
    bool MacroCommand_MouseDown(platform::TextField& field, int x, int y, bool contextual);
    bool MacroCommand_KeyDown(platform::TextField& field, const std::string& key, int qtKey);
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Open();

    // The mode whose memories the rows hold (1 CW, 2 RTTY, 3 PSK31): the one it was opened for.
    int64_t EditedMode() const { return mode_; }

private:
    void Layout();
    void CreateControls();
    int64_t mode_ = 1;
};
