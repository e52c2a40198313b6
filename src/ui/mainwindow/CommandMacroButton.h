#pragma once
// One of the command tester's 32 command macro buttons (a control array member).
#include "platform/Control.h"

class CommandMacroButton : public platform::PushButton {
public:
    // Makes the member of the given index; the window places it and binds its Action.
    CommandMacroButton(platform::Window* window, int index);
};
