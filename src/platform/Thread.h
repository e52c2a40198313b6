#pragma once
// One worker thread: Run executes on it after Start. The owner asks it to stop with
// RequestStop; Run checks StopRequested at its own pace. The destructor asks and waits.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    std::function<void()> Run;

    // Starts Run on a new thread; false when it is still running (or Run is empty).
    bool Start();
    bool IsRunning() const { return running_; }
    // Waits until Run has returned (returns at once when called from the thread itself).
    // The object must outlive its Run.
    void Wait();

    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }

private:
    std::thread thread_;
    std::mutex mutex_;  // guards thread_
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::thread::id> runner_{};  // the thread running Run, set by that thread
};

}  // namespace platform
