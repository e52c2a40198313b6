#pragma once
// One of the terminal's 16 memory buttons (a control array member).
#include "platform/Control.h"

class MemButton : public platform::PushButton {
public:
    // Makes the member of the given index; the window places it and binds its Action.
    MemButton(platform::Window* window, int index);
};
