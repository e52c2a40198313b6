#pragma once
// A pop-up menu built at run time and shown at the mouse.
#include <string>
#include <vector>

namespace platform {

struct MenuChoice {
    std::string text;
    bool enabled = true;
};

// Shows the items at the mouse position and waits for the user's choice.
// Returns the index of the chosen item, or -1 when the menu was dismissed. An item whose text
// is "-" is a separator line; it keeps its place in the counting and is never chosen.
int ShowContextMenu(const std::vector<MenuChoice>& items);

}  // namespace platform
