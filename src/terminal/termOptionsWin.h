#pragma once
// The terminal options window: the transmit idle time-out, the font panel and the help page.
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class termOptionsWin : public platform::Window, public MenuBar1Items {
public:
    static termOptionsWin* Instance() { return platform::SingleInstance<termOptionsWin>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<termOptionsWin>::Has(); }

    termOptionsWin();

    platform::Label* Label1 = nullptr;
    platform::TextField* timeoutText = nullptr;
    platform::PushButton* PushButton1 = nullptr;  // "Font..."
    platform::PushButton* PushButton2 = nullptr;  // "Close"
    platform::PushButton* PushButton3 = nullptr;  // "Help"

    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void Event_Open();

    // The field shows a value that cannot be taken (Close refused it).
    bool Marked() const { return marked_; }

private:
    void Layout();
    void CreateControls();
    void mark(bool on);
    bool marked_ = false;
};
