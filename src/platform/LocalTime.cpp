/*
 * Answers what the local time is from one of three sources checked in turn, a fixed value, a
 * running test clock or the system clock, with one mutex guarding the shared state.
 */
#include "platform/LocalTime.h"

#include <chrono>
#include <mutex>

namespace platform {

namespace {
std::mutex gMutex;
std::optional<QDateTime> gFixed;
std::optional<QDateTime> gRunningFrom;
std::chrono::steady_clock::time_point gRunningSince;
}  // namespace

QDateTime LocalNow() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFixed) return *gFixed;
    if (gRunningFrom) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - gRunningSince)
                            .count();
        return gRunningFrom->addMSecs(ms);
    }
    return QDateTime::currentDateTime();
}

void SetLocalNowForTesting(std::optional<QDateTime> fixed) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFixed = std::move(fixed);
}

void SetLocalClockForTesting(std::optional<QDateTime> startsAt) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRunningFrom = std::move(startsAt);
    // Taken together with the new start under one lock, so LocalNow never pairs a start with an
    // older moment.
    gRunningSince = std::chrono::steady_clock::now();
}

}  // namespace platform
