#pragma once
// Ctrl-A, Ctrl-C and Ctrl-X of the logs and viewers (Ctrl is the Command key here), and the
// handling the program's read-only logs share.
#include <functional>
#include <string>

namespace platform {
class TextArea;
}

namespace dialogs {

// 'a', 'c' or 'x' when Ctrl is held with one of those keys (Shift doesn't matter), else 0.
char CommandEditLetter(const std::string& key, int qtKey);

// A read-only log (the activity log, the progress window's log, ...): Ctrl-A, Ctrl-C and Ctrl-X act
// only on a selection, and the contextual menu offers "Copy", "Cut" and "Delete", enabled with a
// selection. `removeSelection` takes the selected text out of the log. Both answer true when
// they handled the event, so the toolkit's own shortcut or menu doesn't act as well.
bool ReadOnlyLogKeyDown(platform::TextArea& log, const std::string& key, int qtKey,
                        const std::function<void()>& removeSelection);
bool ReadOnlyLogMouseDown(platform::TextArea& log, bool contextual, const std::function<void()>& removeSelection);

}  // namespace dialogs
