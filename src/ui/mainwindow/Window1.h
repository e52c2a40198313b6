#pragma once
// The main window. Declared once here; member functions are defined in the folder of the
// subsystem that owns their behaviour.
#include <memory>
#include <string>

#include "platform/Control.h"
#include "platform/Serial.h"
#include "platform/Window.h"

class Window1 : public platform::Window {
public:
    static Window1* Instance();  // created on first use
    static bool HasInstance();

    Window1();
    ~Window1() override;

    // Serial port owned by the main window for the whole run.
    platform::Serial Serial1;

    // Activity log on the Firmware tab.
    platform::TextArea* StatusField = nullptr;

    // Dialog result channels.
    int64_t m_ChoicePressed = 0;          // 0 Yes, 1 Cancel
    bool m_MyYesWindowResponse = false;   // true on Yes
    bool m_Agree = false;                 // licence accepted

    // Activity log lines.
    void UpdateTimeStamp();
    void SetStatus();
    void StatusField_Open();
    void StatusField_TextChange();
    bool StatusField_MouseDown(int x, int y, bool contextual);
    bool StatusField_KeyDown(const std::string& key, int qtKey);

    // The program's own non-modal message window.
    void MyMsgBox(const std::string& text);

private:
    void CreateControls();
};
