/*
 * Builds one shared menu bar on first use and finds its items by name. The constructor runs four
 * steps, each appending a menu with addMenu and then filling it with addItem, which looks that
 * menu up again by name. InstallOn and Item go through Instance, so whichever runs first triggers
 * the build.
 */
#include "app/MenuBar1.h"

#include "platform/Window.h"

using platform::MenuItem;

MenuBar1* MenuBar1::Instance() {
    // Lives for the whole run: windows keep pointing at its items until the very end.
    static MenuBar1* bar = new MenuBar1();
    return bar;
}

// The base class is named explicitly because this static function hides the inherited one; without
// the qualifier the call would recurse into itself.
void MenuBar1::InstallOn(platform::Window& window) { Instance()->platform::MenuBar::InstallOn(window); }

MenuItem* MenuBar1::Item(const std::string& name) { return Instance()->FindItem(name); }

MenuBar1::MenuBar1() { Constructor(); }

// Runs once, from the constructor; a second call would append all four menus again.
void MenuBar1::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

void MenuBar1::addMenu(const std::string& name, const std::string& caption) {
    auto menu = std::make_unique<MenuItem>(name, caption);
    menu->SetAutoEnable(true);
    menu->SetVisible(true);
    menu->SetShortcut({});
    Append(std::move(menu));
}

MenuItem* MenuBar1::addItem(const std::string& menu, const std::string& name, const std::string& caption,
                            const std::string& shortcut, MenuItem::Kind kind) {
    auto item = std::make_unique<MenuItem>(name, caption, kind);
    item->SetAutoEnable(true);
    item->SetVisible(true);
    item->SetShortcut(shortcut);
    // Taken before the move, which leaves item null; the menu then owns the object and callers
    // only borrow it.
    MenuItem* raw = item.get();
    // The menu must already have been added, since the lookup gives nullptr for an unknown name.
    FindItem(menu)->Append(std::move(item));
    return raw;
}

void MenuBar1::Untitled0() {
    addMenu("FileMenu", "File");
    addItem("FileMenu", "FileQuit", "Quit", "Q", MenuItem::Kind::Quit);
}

void MenuBar1::Untitled1() {
    addMenu("ViewMenu", "View");
    addItem("ViewMenu", "ViewAdvancedMode", "Advanced Mode")->SetCheckable(true);
    addItem("ViewMenu", "ViewTrace", "Trace")->SetCheckable(true);
    addItem("ViewMenu", "ViewVerboseLogging", "Verbose Logging")->SetCheckable(true);
}

void MenuBar1::Untitled2() {
    addMenu("WindowMenu", "Window");
    addItem("WindowMenu", "WindowMinimize", "Minimize", "M");
    addItem("WindowMenu", "WindowZoom", "Zoom");
    addItem("WindowMenu", "UntitledItem1", "-", {}, MenuItem::Kind::Separator);
    addItem("WindowMenu", "WindowSetToDefaultPosition", "Set To Default Position");
}

void MenuBar1::Untitled3() {
    addMenu("HelpMenu", "Help");
    addItem("HelpMenu", "HelpQ7ZovuHelp", "Q7Vuridud Help", "?");
    addItem("HelpMenu", "HelpReleaseNotes", "Q7 Firmware Release Notes");
    addItem("HelpMenu", "HelpAboutQ7Zovu", "About Q7 Zadovuv", {}, MenuItem::Kind::About);
    // Lookups span the whole bar, so this separator's name differs from the Window menu's
    // UntitledItem1.
    addItem("HelpMenu", "UntitledSeparator", "-", {}, MenuItem::Kind::Separator);
    addItem("HelpMenu", "BrowserHelp", "Open Help In Browser");
}
