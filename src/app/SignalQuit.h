#pragma once
// The stop signals (SIGTERM, SIGHUP, SIGINT: a logout, a shutdown, a desktop's "force quit",
// Ctrl-C) end the program the way its Quit does, the radio first, instead of killing it with the
// radio keyed.
//
// The handler only passes the signal on, to a thread of this module. That thread hands the first
// signal to the event loop and then waits: should the program still be running when the limit is
// over (its main thread stuck, or an operation that never lets the radio go), or should another
// signal come meanwhile (a logout sends SIGTERM and SIGHUP at once), it writes the radio's last
// steps (RadioLink) as the port's last words and ends the process. A second thread, which waits
// on nothing but its clock, keeps that end: should the end not be done in time, it ends the
// process itself.
//
// Every other way out has such a bound too: the keeper is armed as the main window's closing
// begins (Closing), which writes the last steps still owed within their time
// (WriteLastStepsAtEnd), and again once the event loop is over (Ending); an exit() of the
// toolkit's (the display gone) writes them as the port's last words under the keeper too. Each
// bound ends the process with its own line and exit status.
//
// What ended the program and what became of the last steps go to standard error, in that order,
// both after the last steps, and only as far as standard error takes them at once: a pipe nobody
// reads or a terminal stopped with Ctrl+S never holds an ending (Say).
#include <functional>
#include <string>

namespace SignalQuit {

// How long the program has, after the first signal, to end by its own quit: long enough for a
// transmit gain run to put the radio back, short enough for a logout.
inline constexpr int kLimitMs = 8000;

// Installs the handlers; `onSignal` runs on the main thread, from the event loop, with the
// signal's number. The application object must exist.
void Install(std::function<void(int signal)> onSignal);
// The event loop has ended: a signal from now on is no longer handed to it (the application is
// about to go). Signals are still caught: a second one writes the last steps and ends the process.
void EndHandOver();
// The main window's closing has begun, the quit going through: whatever holds it from now on (a
// port whose close waits for its output), the program is gone within the closing's bound, with
// the quit's exit status. Main thread.
void Closing();
// The event loop is over and the program goes, with this exit status: whatever holds it from now
// on (a port that never drains, a close that waits on the line), it is gone shortly after. The
// closing's bound gives way to this one.
void Ending(int status);
// The system's own handling again (the radio link has been let go).
void Uninstall();
// The radio's last steps still owed as the program ends by `cause` ("Quit", "SIGTERM", ...),
// within their time; then, when some were owed or they could not go out, standard error names
// the cause and what became of them. `final`: the port's last words. Main thread.
void WriteLastStepsAtEnd(const char* cause, bool final);
// Writes "q7zadovuv: <text>" and a line break to standard error as far as it takes them at once,
// never waiting for it. Any thread.
void Say(const std::string& text);
// From now on the toolkit's own messages (its warnings, a lost display's last words) go to
// standard error as Say writes, never waiting for it. Before the application object is made.
void TakeToolkitMessages();
// The first stop signal received, 0 when none came.
int Received();
// The limit in force (kLimitMs unless a test has set another).
int LimitMs();
// For the test build only: another limit (ms > 0), before Install.
void SetLimitMsForTesting(int ms);
// For the test build only: `hold` runs on the main thread once the event loop is over and the
// program's end armed, before the radio link is let go (AfterTheLoop).
void SetAfterTheLoopForTesting(std::function<void()> hold);
// Runs what the test build set there, if anything. Main thread, right after Ending.
void AfterTheLoop();
// The name of a stop signal, "SIGTERM" for SIGTERM.
const char* Name(int signal);

}  // namespace SignalQuit
