// Start-up steps whose work belongs to other subsystems. Each placeholder is replaced by the
// real body when its subsystem is built.
#include "ui/mainwindow/Window1.h"

// The terminal's key-name table: comes with the terminal.
void Window1::initKeycodes() {}
