#pragma once
// Configuration-memory write faults of the simulated radio: block writes ("EW") it refuses or
// stores wrongly while acknowledging them, and byte writes ("LDPW") that store another value.
// Each fault hits the given number of writes (-1: every one), then the radio writes normally.
#include "Simulator.h"

namespace q7sim {

// An "EW" block that starts at bank/address is answered "?;" and nothing is stored.
void RefuseBlockWrite(Simulator& sim, int bank, int address, int times = -1);

// An "EW" block that starts at bank/address is acknowledged as usual, but its byte number
// `offset` is stored with its lowest bit inverted.
void CorruptBlockWrite(Simulator& sim, int bank, int address, int offset, int times = -1);

// "LDPW" to bank/address stores the value with its lowest bit inverted.
void CorruptByteWrite(Simulator& sim, int bank, int address, int times = -1);

}  // namespace q7sim
