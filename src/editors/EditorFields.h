#pragma once
// The editing commands of the editors' text fields: Ctrl-A, Ctrl-C, Ctrl-X and Ctrl-V (Ctrl is
// the Command key here) and the contextual menu "Cut", "Copy", "Paste", "Delete", a separator,
// "Select All". The menu bar has no Edit menu, so these are the fields' only clipboard commands.
#include <functional>
#include <string>

namespace platform {
class TextField;
}

namespace EditorFields {

// Limits what can be typed or pasted into the field to `limit` characters. A longer text the
// program puts there (a caption from the preferences, a memory from the radio) stays whole, and
// the user can shorten it but not lengthen it.
void LimitTyping(platform::TextField& field, int limit);

// What a paste inserts, given the clipboard's text.
using PasteFilter = std::function<std::string(const std::string& clipboard)>;

// Handles a key pressed with Ctrl held: "a" selects all, "c" copies and "x" cuts a selection,
// "v" replaces the selection with the (filtered) clipboard text; any other key does nothing.
// True for every key pressed with Ctrl (the key is consumed), false without Ctrl.
bool CommandKey(platform::TextField& field, const std::string& key, const PasteFilter& paste = {});

// The contextual menu, on a contextual click (true: the click is consumed). The field takes the
// focus; "Cut", "Copy" and "Delete" are offered with a selection, "Paste" while the clipboard
// holds text, "Select All" always or, with `selectAllNeedsText`, only while the field has text.
bool ContextMenu(platform::TextField& field, bool contextual, const PasteFilter& paste = {},
                 bool selectAllNeedsText = false);

}  // namespace EditorFields
