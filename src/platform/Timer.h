#pragma once
// Timer with the framework's modes: off, single (fires once) and multiple (repeats).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace platform {

class Timer {
public:
    enum Mode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Mode_() const { return mode_; }
    int Mode() const { return mode_; }
    void SetMode(int mode);      // starts or stops
    int Period() const { return period_; }
    void SetPeriod(int ms);      // restarts a running timer with the new period
    void Reset();                // restarts the period from now
    std::function<void()> Action;

private:
    std::unique_ptr<QTimer> timer_;
    int mode_ = ModeOff;
    int period_ = 1000;
    std::atomic<int64_t> dueUs_{0};  // the period's end on the program's clock (looked at while a test holds it)
    void apply();
};

}  // namespace platform
