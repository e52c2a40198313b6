/*
 * Polls a window with a single-shot timer, re-armed every 10 ms while the window is hidden, and
 * runs the given callback at the first tick that finds it visible.
 */
#include "editors/ReadOnceShown.h"

#include "platform/Window.h"

void ReadOnceShown::Start(platform::Window& window, std::function<void()> read) {
    window_ = &window;
    read_ = std::move(read);
    timer_.SetPeriod(0);
    timer_.Action = [this] { Tick(); };
    timer_.SetMode(platform::Timer::ModeSingle);
}

void ReadOnceShown::Tick() {
    if (!window_ || window_->IsClosed() || started_) return;
    if (!window_->Visible()) {
        timer_.SetPeriod(10);
        timer_.SetMode(platform::Timer::ModeSingle);
        return;
    }
    // Set before the call, so a tick arriving while the read is still running cannot start a
    // second one.
    started_ = true;
    if (read_) read_();
}
