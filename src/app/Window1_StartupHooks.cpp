// Start-up steps whose work belongs to other subsystems. Each placeholder is replaced by the
// real body when its subsystem is built.
#include "ui/mainwindow/Window1.h"

// The terminal's key-name table: comes with the terminal.
void Window1::initKeycodes() {}

// The firmware folder check: comes with the firmware update.
void Window1::Checklocalfiles() {}

// The radio revision check: comes with the firmware update. Until then no radio is sensed.
bool Window1::CheckQ7Revisions() { return false; }
