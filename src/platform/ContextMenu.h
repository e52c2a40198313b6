#pragma once
// A pop-up menu built at run time and shown at the mouse.
#include <string>
#include <vector>

namespace platform {

struct MenuChoice {
    std::string text;
    bool enabled = true;
};

// Shows the items at the mouse position and waits for the user's choice; an item "-" is a
// separator line. Returns the index of the chosen item, or -1 when the menu was dismissed.
int ShowContextMenu(const std::vector<MenuChoice>& items);

}  // namespace platform
