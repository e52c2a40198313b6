#pragma once
// Ctrl-A, Ctrl-C and Ctrl-X of the logs and viewers (Ctrl is the Command key here).
#include <string>

namespace dialogs {

// 'a', 'c' or 'x' when Ctrl is held with one of those keys (Shift doesn't matter), else 0.
char CommandEditLetter(const std::string& key, int qtKey);

}  // namespace dialogs
