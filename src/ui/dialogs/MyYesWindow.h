#pragma once
// The program's modal Yes/Cancel question: the icon, two lines of text from the caller and
// the buttons "Yes" and "Cancel". The answer is Window1::m_MyYesWindowResponse, true only
// after "Yes".
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class MyYesWindow : public platform::Window, public MenuBar1Items {
public:
    static MyYesWindow* Instance() { return platform::SingleInstance<MyYesWindow>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<MyYesWindow>::Has(); }

    MyYesWindow();

    platform::GroupBox* GroupBox1 = nullptr;
    platform::Label* LabelText2 = nullptr;
    platform::Label* LabelText = nullptr;
    platform::Canvas* Canvas1 = nullptr;
    platform::PushButton* YesButton = nullptr;
    platform::PushButton* CancelButton = nullptr;

    void YesButton_Action();
    void CancelButton_Action();
    void Event_Open();
    void Event_Activate();

private:
    void Layout();
    void CreateControls();
};
