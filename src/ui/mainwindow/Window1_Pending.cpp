// Main-window handlers whose work comes with the subsystems that own it. Each group moves to
// its subsystem's folder, with its real body, when that subsystem is built; until then the
// controls are in place and their events do nothing.
#include "ui/mainwindow/Window1.h"

// (Start-up, shutdown, the serial port and the data routing are in app/.)

void Window1::MyShell_Completed() {}
void Window1::MyShell_DataAvailable() {}

// Command tester.
void Window1::EditMacrosButton_Action() {}

// Terminal.
void Window1::CWButton_Action() {}
void Window1::RTTYButton_Action() {}
void Window1::PSKButton_Action() {}
bool Window1::OutputText_MouseDown(int, int, bool) { return false; }
bool Window1::OutputText_KeyDown(const std::string&, int) { return false; }
bool Window1::InputText_KeyDown(const std::string&, int) { return false; }
bool Window1::InputText_MouseDown(int, int, bool) { return false; }
void Window1::TransmitButton_Action() {}
void Window1::EditMemoriesButton_Action() {}
void Window1::ClearButton_Action() {}
void Window1::OptionsButton_Action() {}
void Window1::MemButton_Action(int) {}
void Window1::TermSeparator_MouseEnter() {}
void Window1::TermSeparator_MouseExit() {}
void Window1::TermSeparator_MouseDrag(int, int) {}
bool Window1::TermSeparator_MouseDown(int, int) { return false; }
void Window1::TerminalTBtimer_Action() {}
void Window1::killTimer_Action() {}
void Window1::TerminalTimer_Action() {}
void Window1::TerminalKeyboardTimer_Action() {}

// Tool windows opened from the Configuration and Calibration tabs.
void Window1::EditFiltersButton_Action() {}
void Window1::EditCWMemoriesButton_Action() {}
void Window1::EditBannerButton_Action() {}
void Window1::CalibrateRFButton_Action() {}
void Window1::CalibrateButton_Action() {}
void Window1::TxGainSummaryButton_Action() {}
