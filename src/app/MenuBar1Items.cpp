#include "app/MenuBar1Items.h"

#include "app/MenuBar1.h"
#include "platform/Window.h"

void MenuBar1Items::TakeMenuBar1(platform::Window& window, WindowRole role) {
    bar_ = MenuBar1::Instance();
    if (role == WindowRole::Box) return;  // no bar of its own: switching it on shows nothing
    MenuBar1::InstallOn(window);
    // Shown unless the window's design switches it off.
    window.SetMenuBarVisible(true);
}

platform::MenuItem* MenuBar1Items::item(const char* name) const {
    return bar_ ? bar_->FindItem(name) : nullptr;
}
