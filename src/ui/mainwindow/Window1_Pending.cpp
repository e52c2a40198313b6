// Main-window handlers that nothing invokes: the shell object runs only for a download that
// no control starts, and nothing starts killTimer. They are kept so every control of the design
// has its handler.
#include "ui/mainwindow/Window1.h"

void Window1::MyShell_Completed() {}
void Window1::MyShell_DataAvailable() {}

void Window1::killTimer_Action() {}
