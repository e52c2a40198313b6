// Compiled into q7zadovuv_testbuild only, the program as the tests that run it as a process start
// it: the settings those tests need come from its environment. The program a user runs reads
// none of them.
//   Q7_STOP_LIMIT_MS  the limit after a stop signal (SignalQuit)
//   Q7_TIME_SCALE     the scale of the long fixed protocol waits (platform::SetTimeScale)
#include <cstdlib>

#include "app/SignalQuit.h"
#include "platform/Time.h"

namespace {

// Before main, so before the program installs its signal handling or waits for anything.
const bool gApplied = [] {
    if (const char* ms = std::getenv("Q7_STOP_LIMIT_MS")) SignalQuit::SetLimitMsForTesting(std::atoi(ms));
    if (const char* scale = std::getenv("Q7_TIME_SCALE")) platform::SetTimeScale(std::atof(scale));
    return true;
}();

}  // namespace
