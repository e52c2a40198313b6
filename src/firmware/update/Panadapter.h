#pragma once
// The maker's panadapter (the D8) can share the radio's serial line. Before firmware is sent, a
// switched-on D8 below revision 0.37 must be switched off; one of 0.37 or later is told to pass
// the line through ("#PT;").
#include <functional>

namespace platform {
class Serial;
}

namespace Panadapter {

// Asks the user to switch the D8 off: true for "Retry", false for "Cancel".
using AskRetry = std::function<bool()>;

// Talks to the line through the radio port (the caller holds the link). True when the send
// must not go on: an old D8 is on and the user chose "Cancel".
bool detectD8(platform::Serial& port, const AskRetry& askRetry);

}  // namespace Panadapter
