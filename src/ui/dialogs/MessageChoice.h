#pragma once
// The unsaved-changes question. "Yes" answers 0 and "Cancel" 1 through
// Window1::m_ChoicePressed; a close by any other way counts as "Cancel", so no
// unsaved work is dropped by accident.
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class MessageChoice : public platform::Window, public MenuBar1Items {
public:
    static MessageChoice* Instance() { return platform::SingleInstance<MessageChoice>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<MessageChoice>::Has(); }

    MessageChoice();

    platform::Label* StaticText1 = nullptr;
    platform::PushButton* YesButton = nullptr;
    platform::PushButton* CancelButton = nullptr;

    void YesButton_Action();
    void CancelButton_Action();
    void Event_Close();

private:
    void Layout();
    void CreateControls();
    bool answered_ = false;
};
