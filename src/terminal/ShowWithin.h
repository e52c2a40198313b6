#pragma once
// Showing one of the terminal's windows within the window that opens it, without waiting: it is
// a window of its own that stays above its parent and goes with it, and it first comes down and
// to the right of its parent's corner, on the screen.
namespace platform {
class Window;
}

void ShowWithin(platform::Window& window, platform::Window& parent);
