#pragma once
// The one-line busy notice shown while the program works (start-up, radio resets).
// Shown without waiting; the caller sets the text and the place and closes it.
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class initWin : public platform::Window, public MenuBar1Items {
public:
    static initWin* Instance() { return platform::SingleInstance<initWin>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<initWin>::Has(); }

    initWin();

    platform::Label* StaticText1 = nullptr;

private:
    void Layout();
    void CreateControls();
};
