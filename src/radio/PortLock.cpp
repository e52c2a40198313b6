/*
 * One flag, shared by the whole program, records that the port is held; the first lock sets it and
 * later ones are refused until it is cleared.
 */
#include "radio/PortLock.h"

#include "ui/mainwindow/Window1.h"

namespace RadioState {

namespace {
bool gPortHeld = false;
}  // namespace

bool PortBusy() { return gPortHeld; }

PortLock::PortLock(WhenBusy whenBusy) {
    if (!gPortHeld) {
        gPortHeld = true;
        held_ = true;
    } else if (whenBusy == WhenBusy::Tell) {
        TellUserPortBusy();
    }
}

PortLock::~PortLock() {
    // A refused lock leaves the flag alone, so the running operation keeps the port.
    if (held_) gPortHeld = false;
}

void TellUserPortBusy(const std::string& text) {
    if (Window1::HasInstance()) Window1::Instance()->MyMsgBox(text);
}

}  // namespace RadioState
