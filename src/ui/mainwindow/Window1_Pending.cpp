// Main-window handlers whose work comes with the subsystems that own it. Each group moves to
// its subsystem's folder, with its real body, when that subsystem is built; until then the
// controls are in place and their events do nothing.
#include "ui/mainwindow/Window1.h"

// (Start-up, shutdown, the serial port and the data routing are in app/.)

void Window1::MyShell_Completed() {}
void Window1::MyShell_DataAvailable() {}

// Command tester.

// Terminal.
void Window1::killTimer_Action() {}

// Tool windows opened from the Configuration and Calibration tabs.
