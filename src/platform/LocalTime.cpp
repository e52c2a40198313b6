#include "platform/LocalTime.h"

#include <mutex>

namespace platform {

namespace {
std::mutex gMutex;
std::optional<QDateTime> gFixed;
}  // namespace

QDateTime LocalNow() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFixed) return *gFixed;
    return QDateTime::currentDateTime();
}

void SetLocalNowForTesting(std::optional<QDateTime> fixed) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFixed = std::move(fixed);
}

}  // namespace platform
