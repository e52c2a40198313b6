#include "platform/Thread.h"

#include <cstdio>
#include <exception>

namespace platform {

Thread::Thread() = default;

Thread::~Thread() {
    RequestStop();
    if (runner_.load() == std::this_thread::get_id()) {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.detach();  // destroyed from its own Run: it ends by itself
        return;
    }
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

bool Thread::Start() {
    std::lock_guard lock(mutex_);
    if (running_ || !Run) return false;
    if (thread_.joinable()) thread_.join();  // the previous run has finished
    stop_ = false;
    running_ = true;
    auto run = Run;
    thread_ = std::thread([this, run] {
        runner_ = std::this_thread::get_id();
        try {
            run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "q7: exception in thread: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "q7: unknown exception in thread\n");
        }
        running_ = false;
    });
    return true;
}

void Thread::Wait() {
    // Asked from Run itself: never wait for ourselves (nor for the lock a waiter holds).
    if (runner_.load() == std::this_thread::get_id()) return;
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
