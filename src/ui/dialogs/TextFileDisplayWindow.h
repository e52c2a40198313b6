#pragma once
// Shows the whole text of one file in an editable area with "Close" under it. The caller
// sets the title and the text and shows the window modally; nothing is ever saved.
#include <string>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class TextFileDisplayWindow : public platform::Window, public MenuBar1Items {
public:
    static TextFileDisplayWindow* Instance() {
        return platform::SingleInstance<TextFileDisplayWindow>::Get();
    }
    static bool HasInstance() { return platform::SingleInstance<TextFileDisplayWindow>::Has(); }

    TextFileDisplayWindow();

    platform::TextArea* EditField1 = nullptr;
    platform::PushButton* PushButton1 = nullptr;

    void PushButton1_Action();
    // Ctrl-A/C/X act on the text area whichever control has the focus.
    bool Event_KeyDown(const std::string& key, int qtKey);
    void Event_Open();

private:
    void Layout();
    void CreateControls();
};
