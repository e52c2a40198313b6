#pragma once
// The stop signals (SIGTERM, SIGHUP, SIGINT: a logout, a shutdown, a desktop's "force quit",
// Ctrl-C) end the program the way its Quit does, the radio first, instead of killing it with the
// radio keyed.
//
// The handler only passes the signal on: a thread of this module hands it to the event loop,
// and should the program still be running when the grace period is over (its main thread stuck,
// or its quit refused), writes the radio's last steps (RadioLink) and ends the process. A second
// signal ends the process at once.
#include <functional>

namespace SignalQuit {

// How long the program has, after the first signal, to end by its own quit: long enough for a
// transmit gain run to put the radio back, short enough for a logout.
inline constexpr int kGraceMs = 8000;

// Installs the handlers; `onSignal` runs on the main thread, from the event loop, with the
// signal's number. The application object must exist.
void Install(std::function<void(int signal)> onSignal);
// The system's own handling again (the event loop has ended).
void Uninstall();
// The first stop signal received, 0 when none came.
int Received();

}  // namespace SignalQuit
