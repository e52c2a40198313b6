#include "platform/Timer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "platform/Internal.h"
#include "platform/Time.h"

namespace platform {

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
    // Actions always run on the main thread.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        timer_->moveToThread(app->thread());
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (ClockHoldsUsedForTesting() && mode_ != ModeOff) {
            // A test holds the program's clock while its simulated radio works: a period is over
            // only once it has passed on that clock.
            const int64_t left = dueUs_ - Microseconds();
            if (left > 0) {
                timer_->setSingleShot(true);
                timer_->start(int(std::min<int64_t>((left + 999) / 1000, 1 << 30)));
                return;
            }
            dueUs_ = Microseconds() + int64_t(period_) * 1000;
            if (mode_ == ModeMultiple && (timer_->isSingleShot() || timer_->interval() != period_)) {
                timer_->setSingleShot(false);
                timer_->start(period_);
            }
        }
        if (mode_ == ModeSingle) mode_ = ModeOff;  // fired once: off until started again
        if (mode_ == ModeOff) timer_->stop();
        // A copy, so a handler that deletes this timer does not destroy the running function.
        auto action = Action;
        if (action) detail::guarded("Timer.Action", [&] { action(); });
    });
}

Timer::~Timer() {
    // A QTimer may only be stopped from its own thread.
    if (timer_ && QThread::currentThread() != timer_->thread()) {
        QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
        timer_.release()->deleteLater();
    }
}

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
    dueUs_ = Microseconds() + int64_t(period_) * 1000;
    auto start = [t = timer_.get(), mode = mode_, period = period_] {
        t->stop();
        if (mode == ModeOff) return;
        t->setSingleShot(mode == ModeSingle);
        t->setInterval(period);
        t->start();
    };
    // Set from another thread (the clock reader): the main thread starts or stops it.
    if (QThread::currentThread() == timer_->thread())
        start();
    else
        QMetaObject::invokeMethod(timer_.get(), start, Qt::QueuedConnection);
}

}  // namespace platform
