#pragma once
// The one way this program waits for a reply from the radio.
//
// Between looks at the port the caller gives other work its turn (events, a pause). That turn
// may take long: a slow repaint, a busy machine. A reply that came in during it is the radio's
// answer all the same, so the port is always looked at after the clock was read, and the wait
// gives up only when a look made at or after the deadline found nothing.
//
// A port that can bring no reply (closed, or its device gone: an adapter pulled) ends the wait at
// once, after one last look: the radio behind it cannot answer, and waiting out the deadline, and
// every retry after it, would only hold the user up.
#include <cstdint>

#include "platform/Time.h"

namespace ReplyWait {

// True when the radio link's port can bring no reply: it is closed, or its device went away.
bool PortLost();

// Calls `look` until it returns true (the reply is in) and `turn` between looks, until
// `deadlineUs` on the program's monotonic clock. True when the reply came in time.
template <class Look, class Turn>
bool Until(int64_t deadlineUs, Look&& look, Turn&& turn) {
    for (;;) {
        const bool past = platform::Microseconds() >= deadlineUs;
        if (look()) return true;
        if (past || PortLost()) return false;
        turn();
    }
}

}  // namespace ReplyWait
