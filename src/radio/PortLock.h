#pragma once
// One radio user at a time. Radio exchanges are polled on the main thread and every status
// line lets pending events run, so without this a second button or a timer could start an
// exchange in the middle of another one, or close the port under it, and garble both.
//
// A user-started radio operation (a button's handler) holds the main window's port in a
// PortLock for as long as it runs. A second one refuses while the port is held.
#include <string>

namespace RadioState {

// What a control the user worked on says when it refuses because the port is held.
inline constexpr const char* kPortBusyMessage =
    "The Q7 is busy with another operation. Please wait until it has finished.";

// True while a radio operation holds the main window's port. Timer handlers that talk to the
// radio (the revision check, the terminal's polling, the clock) check this first and skip their
// turn silently while it is true, then hold a PortLock (WhenBusy::Skip) for their own exchange.
// While it is true the serial data event hands nothing to the terminal or the command tester:
// received bytes are the running exchange's.
bool PortBusy();

// Holds the port while it lives. Held() is false when another operation already held it; the
// caller must then leave the port alone and return.
class PortLock {
public:
    enum class WhenBusy {
        Tell,  // a user's command: the user is told in the program's message window
        Skip,  // a timer's turn: nothing is said
    };
    explicit PortLock(WhenBusy whenBusy = WhenBusy::Tell);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// Shows `text` in the program's non-modal message window. A modal box would stop the running
// exchange in the middle of a reply until it was answered, and its reply deadlines would pass.
void TellUserPortBusy(const std::string& text = kPortBusyMessage);

}  // namespace RadioState
