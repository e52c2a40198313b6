/*
 * Gives each macro button the same name; the index distinguishes them.
 */
#include "ui/mainwindow/CommandMacroButton.h"

CommandMacroButton::CommandMacroButton(platform::Window* window, int index)
    : platform::PushButton(window, "CommandMacroButton") {
    SetIndex(index);
}
