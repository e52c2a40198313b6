/*
 * Builds a full simulated radio by running a list of installation steps forwards or backwards,
 * each making one model on the given simulator; the editor memories are installed too but leave
 * nothing in the returned set.
 */
#include "SimAllTopics.h"

#include <functional>
#include <vector>

#include "SimEditors.h"

namespace q7sim {

std::unique_ptr<AllTopics> InstallAllTopics(Simulator& sim, bool reversed) {
    auto all = std::make_unique<AllTopics>();
    // The steps write through this reference into the heap object, which stays put when the owning
    // pointer is returned.
    AllTopics& t = *all;
    std::vector<std::function<void()>> steps = {
        [&] { t.loaders = std::make_unique<SimLoaders>(sim); },
        [&] { t.filters = std::make_unique<SimFilters>(sim); },
        [&] {
            t.terminal = std::make_unique<SimTerminal>(sim);
            t.terminal->SetCharsPerSecond(6);
        },
        [&] { t.transmit = std::make_unique<SimTransmit>(sim); },
        [&] { InstallEditorMemories(sim); },
        [&] { t.calibration = std::make_unique<SimCalibration>(sim); },
        [&] {
            t.clock = std::make_unique<SimClock>(sim);
            t.clock->SetLeadMs(-83'000);
        },
    };
    if (reversed)
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
    else
        for (auto& step : steps) step();
    return all;
}

}  // namespace q7sim
