#pragma once
// Waits of the tests on real time, for what the test does not drive itself (a box shown by the
// program, a process ending): each gives up after its limit, so a fault fails the test instead
// of hanging it.
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <thread>

namespace testwait {

// Lets events run until `done` holds or `ms` real milliseconds have passed; true when it held.
// Real time: the program's own pause would wait for a clock the test may hold.
inline bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits, without running events, until `done` holds or `ms` real milliseconds have passed.
inline bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testwait
