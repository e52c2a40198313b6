#pragma once
// The opening read of an EEPROM editor: it runs from the window's own event loop once the
// window is on screen, once, and never after the window has closed.
#include <functional>

#include "platform/Timer.h"

namespace platform {
class Window;
}

class ReadOnceShown {
public:
    ReadOnceShown() = default;
    ReadOnceShown(const ReadOnceShown&) = delete;
    ReadOnceShown& operator=(const ReadOnceShown&) = delete;
    ~ReadOnceShown() { Stop(); }

    // Runs `read` once `window` shows (looked at again every 10 ms until it does).
    void Start(platform::Window& window, std::function<void()> read);
    // No read starts after this (the window closes).
    void Stop() { timer_.SetMode(platform::Timer::ModeOff); }

private:
    void Tick();

    platform::Timer timer_;
    platform::Window* window_ = nullptr;
    std::function<void()> read_;
    bool started_ = false;
};
