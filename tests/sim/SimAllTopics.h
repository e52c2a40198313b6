#pragma once
// Every part of the radio the simulator models, as the command-line radio q7sim has them: the
// loaders, the crystal filters, the terminal, the transmitter, the CW memories, the receivers'
// calibration side and the clock.
#include <memory>

#include "SimCalibration.h"
#include "SimClock.h"
#include "SimFilters.h"
#include "SimLoaders.h"
#include "SimTerminal.h"
#include "SimTransmit.h"
#include "Simulator.h"

namespace q7sim {

struct AllTopics {
    std::unique_ptr<SimLoaders> loaders;
    std::unique_ptr<SimFilters> filters;
    std::unique_ptr<SimTerminal> terminal;
    std::unique_ptr<SimTransmit> transmit;
    std::unique_ptr<SimCalibration> calibration;
    std::unique_ptr<SimClock> clock;
};

// Installs them all; `reversed` makes them in the opposite order (the radio must not care).
// The terminal sends at about RTTY's pace, the clock runs 83 s behind the computer's (UTC) and the
// calibration's generator is at S9.
std::unique_ptr<AllTopics> InstallAllTopics(Simulator& sim, bool reversed = false);

}  // namespace q7sim
