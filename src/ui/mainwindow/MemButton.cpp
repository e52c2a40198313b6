/*
 * Gives each memory button the same name; the index distinguishes them.
 */
#include "ui/mainwindow/MemButton.h"

MemButton::MemButton(platform::Window* window, int index) : platform::PushButton(window, "MemButton") {
    SetIndex(index);
}
