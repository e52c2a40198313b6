#pragma once
// The program's own non-modal message window: the icon, a text and "OK".
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class MyMsgBoxWin : public platform::Window, public MenuBar1Items {
public:
    static MyMsgBoxWin* Instance() { return platform::SingleInstance<MyMsgBoxWin>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<MyMsgBoxWin>::Has(); }

    MyMsgBoxWin();

    platform::Canvas* Canvas1 = nullptr;
    platform::Label* MyMsgBoxText = nullptr;
    platform::PushButton* OKButton = nullptr;

    void OKButton_Action();

private:
    void Layout();
    void CreateControls();
};
