#pragma once
// The program's one menu bar: File, View, Window and Help. Every window shows it; only the
// main window handles its items.
#include "platform/MenuBar.h"

namespace platform {
class Window;
}

class MenuBar1 : public platform::MenuBar {
public:
    // The shared bar, built on the first call.
    static MenuBar1* Instance();

    // Gives a window its own view of the shared bar (each window's layout step calls this).
    static void InstallOn(platform::Window& window);

    // Lookup of an item by name anywhere in the bar; nullptr when no item has that name.
    static platform::MenuItem* Item(const std::string& name);

    // Builds the four menus in order.
    void Constructor();
    void Untitled0();  // File
    void Untitled1();  // View
    void Untitled2();  // Window
    void Untitled3();  // Help

private:
    MenuBar1();
    void addMenu(const std::string& name, const std::string& caption);
    platform::MenuItem* addItem(const std::string& menu, const std::string& name, const std::string& caption,
                                const std::string& shortcut = {},
                                platform::MenuItem::Kind kind = platform::MenuItem::Kind::Normal);
};
