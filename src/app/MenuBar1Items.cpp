#include "app/MenuBar1Items.h"

#include "app/MenuBar1.h"
#include "platform/Window.h"

void MenuBar1Items::TakeMenuBar1(platform::Window& window) {
    MenuBar1::InstallOn(window);
    // Shown unless the window's design switches it off.
    window.SetMenuBarVisible(true);
    bar_ = MenuBar1::Instance();
}

platform::MenuItem* MenuBar1Items::item(const char* name) const {
    return bar_ ? bar_->FindItem(name) : nullptr;
}
