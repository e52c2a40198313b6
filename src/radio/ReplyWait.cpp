/*
 * Tells the reply wait when the link's port is dead.
 */
#include "radio/ReplyWait.h"

#include "platform/Serial.h"
#include "radio/RadioLink.h"

namespace ReplyWait {

bool PortLost() { return !RadioLink::Port().Live(); }

}  // namespace ReplyWait
