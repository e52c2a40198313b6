#pragma once
// The menu-item accessors of a window that shows MenuBar1. Each finds the item of its own
// name in the bar the window took as its own; the window handles none of them (the main
// window does).
#include "platform/MenuBar.h"

namespace platform {
class Window;
}

class MenuBar1Items {
public:
    platform::MenuItem* HelpMenu() const { return item("HelpMenu"); }
    platform::MenuItem* BrowserHelp() const { return item("BrowserHelp"); }
    platform::MenuItem* UntitledSeparator() const { return item("UntitledSeparator"); }
    platform::MenuItem* HelpAboutQ7Zovu() const { return item("HelpAboutQ7Zovu"); }  // the About kind
    platform::MenuItem* HelpReleaseNotes() const { return item("HelpReleaseNotes"); }
    platform::MenuItem* HelpQ7ZovuHelp() const { return item("HelpQ7ZovuHelp"); }
    platform::MenuItem* WindowMenu() const { return item("WindowMenu"); }
    platform::MenuItem* WindowSetToDefaultPosition() const { return item("WindowSetToDefaultPosition"); }
    platform::MenuItem* UntitledItem1() const { return item("UntitledItem1"); }
    platform::MenuItem* WindowZoom() const { return item("WindowZoom"); }
    platform::MenuItem* WindowMinimize() const { return item("WindowMinimize"); }
    platform::MenuItem* ViewMenu() const { return item("ViewMenu"); }
    platform::MenuItem* ViewVerboseLogging() const { return item("ViewVerboseLogging"); }
    platform::MenuItem* ViewTrace() const { return item("ViewTrace"); }
    platform::MenuItem* ViewAdvancedMode() const { return item("ViewAdvancedMode"); }
    platform::MenuItem* FileMenu() const { return item("FileMenu"); }
    platform::MenuItem* FileQuit() const { return item("FileQuit"); }  // the Quit kind

protected:
    // What the window is. On Linux the main window and the document windows (editors, wizards,
    // viewers) show the menu bar; message boxes, questions, the busy notice and the progress
    // window show none, and their accessors still reach the shared items.
    enum class WindowRole { Document, Box };

    // Makes MenuBar1 the window's menu bar; the window's layout step calls this before it
    // applies its design. A document window shows its own copy of the bar above the content,
    // whose size stays the design size.
    void TakeMenuBar1(platform::Window& window, WindowRole role = WindowRole::Document);

private:
    platform::MenuItem* item(const char* name) const;
    const platform::MenuBar* bar_ = nullptr;
};
