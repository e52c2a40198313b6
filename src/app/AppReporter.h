#pragma once
// The application's reporter: what the radio engines report goes to the main window's activity
// log, the progress window, the program's message boxes and its Yes/Cancel question. Once the
// main window has closed, status lines have nowhere to go and are dropped.
namespace AppReporter {

// Installs the application's reporter (idempotent). The main window's opening calls it.
void Install();

}  // namespace AppReporter
