#pragma once
// The computer's local date and time, with a fixed value that tests can put in place.
#include <QDateTime>
#include <optional>

namespace platform {

// Current local date and time (or the fixed one while set).
QDateTime LocalNow();

// Fixes what LocalNow returns; std::nullopt goes back to the real clock.
void SetLocalNowForTesting(std::optional<QDateTime> fixed);

}  // namespace platform
