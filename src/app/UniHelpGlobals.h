#pragma once
// The program's help engine: made once while the application opens, with the program's
// settings, and kept for the run in UniHelpGlobals::UniHelp (platform/HelpEngine.h).
#include <memory>

#include "platform/HelpEngine.h"

namespace UniHelpGlobals {

// A new engine with the program's settings; its first viewer opens 80 points right of and
// below the main window's top left corner as it stands now.
std::unique_ptr<platform::HelpEngine> MakeEngine();

// The run's engine, made on first use when the application's opening has not made it.
platform::HelpEngine* Engine();

}  // namespace UniHelpGlobals
