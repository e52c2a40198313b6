// Compiled into q7zadovuv_testbuild only, the program as the tests that run it as a process start
// it: the settings those tests need come from its environment. The program a user runs reads
// none of them.
//   Q7_STOP_LIMIT_MS  the limit after a stop signal (SignalQuit)
//   Q7_TIME_SCALE     the scale of the long fixed protocol waits (platform::SetTimeScale)
//   Q7_AFTER_LOOP     "hold": once the event loop is over and the program's end is under way, it is
//                     held for good (it writes "test build: held after the event loop" to standard
//                     output), as by whatever its end may wait on; "hold SIGTERM", "hold SIGHUP":
//                     the program is sent that signal as it is held
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/SignalQuit.h"
#include "platform/Time.h"

namespace {

// Before main, so before the program installs its signal handling or waits for anything.
const bool gApplied = [] {
    if (const char* ms = std::getenv("Q7_STOP_LIMIT_MS")) SignalQuit::SetLimitMsForTesting(std::atoi(ms));
    if (const char* scale = std::getenv("Q7_TIME_SCALE")) platform::SetTimeScale(std::atof(scale));
    if (const char* after = std::getenv("Q7_AFTER_LOOP")) {
        SignalQuit::SetAfterTheLoopForTesting([how = std::string(after)] {
            std::fputs("test build: held after the event loop\n", stdout);
            std::fflush(stdout);
            if (how == "hold SIGTERM") ::kill(::getpid(), SIGTERM);
            if (how == "hold SIGHUP") ::kill(::getpid(), SIGHUP);
            for (;;) ::pause();
        });
    }
    return true;
}();

}  // namespace
