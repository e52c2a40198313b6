#pragma once
// The main window's Terminal tab as the terminal engine sees it.
class Window1;

namespace TerminalTab {

// Gives the engine the window's Terminal tab controls, timers, mode and memories (once a window).
void Attach(Window1& w);

}  // namespace TerminalTab
