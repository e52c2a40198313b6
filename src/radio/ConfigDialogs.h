#pragma once
// The file dialogs of the configuration save and restore, opened in the configuration folder
// (Globals::m_ConfigFolderPath).
#include <functional>
#include <string>

namespace SaveRestoreQ7Config {

// "Save As" with the suggested name. The answer always ends in ".Q7Config"; when a file of
// that final name exists the user is asked before it is replaced (and may choose again).
// Empty text when cancelled. Without a display it asks the platform's file dialog hook.
std::string ChooseConfigSavePath(const std::string& defaultName);

// The advanced-mode question about a file of another radio; true when the user answers
// "Yes" (restore anyway). "No" is the default button.
bool AskRestoreDespiteSerialNumber();
// Tests answer the question through this instead (empty: the real question; without a
// display the answer is "No").
inline std::function<bool()> AskRestoreDespiteSerialNumberHook;

// "Select Q7Config file" without a type filter; empty text when cancelled.
std::string ChooseConfigRestorePath();

}  // namespace SaveRestoreQ7Config
