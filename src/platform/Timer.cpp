#include "platform/Timer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "platform/Internal.h"

namespace platform {

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
    // Actions always run on the main thread.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        timer_->moveToThread(app->thread());
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (mode_ == ModeSingle) mode_ = ModeOff;  // fired once: off until started again
        if (mode_ == ModeOff) timer_->stop();
        // A copy, so a handler that deletes this timer does not destroy the running function.
        auto action = Action;
        if (action) detail::guarded("Timer.Action", [&] { action(); });
    });
}

Timer::~Timer() = default;

void Timer::SetMode(int mode) {
    if (mode != ModeOff && mode != ModeSingle && mode != ModeMultiple) mode = ModeOff;
    mode_ = mode;
    apply();
}

void Timer::SetPeriod(int ms) {
    period_ = ms < 0 ? 0 : ms;
    if (mode_ != ModeOff) apply();
}

void Timer::Reset() {
    if (mode_ != ModeOff) apply();
}

void Timer::apply() {
    timer_->stop();
    if (mode_ == ModeOff) return;
    timer_->setSingleShot(mode_ == ModeSingle);
    timer_->setInterval(period_);
    timer_->start();
}

}  // namespace platform
