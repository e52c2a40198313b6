#pragma once
// The computer's local date and time, with a fixed value that tests can put in place.
#include <QDateTime>
#include <optional>

namespace platform {

// Current local date and time (or the fixed one while set).
QDateTime LocalNow();

// Fixes what LocalNow returns; std::nullopt goes back to the real clock.
void SetLocalNowForTesting(std::optional<QDateTime> fixed);

// Makes LocalNow a running clock that shows `startsAt` now and goes on in real time (its time
// zone or offset is the one `startsAt` carries); std::nullopt goes back to the real clock.
void SetLocalClockForTesting(std::optional<QDateTime> startsAt);

}  // namespace platform
