#pragma once
// The new-firmware notice. "View Release Notes" opens the release notes and leaves the
// notice open; "Close" answers "Ok" through Globals::m_MessageWindowResponse.
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class MessageWindow : public platform::Window, public MenuBar1Items {
public:
    static MessageWindow* Instance() { return platform::SingleInstance<MessageWindow>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<MessageWindow>::Has(); }

    MessageWindow();

    platform::Label* StaticText1 = nullptr;
    platform::PushButton* PushButton1 = nullptr;  // "View Release Notes"
    platform::PushButton* CloseButton = nullptr;

    void PushButton1_Action();
    void CloseButton_Action();
    void Event_Open();

private:
    void Layout();
    void CreateControls();
};
