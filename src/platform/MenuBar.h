#pragma once
// Menu bars shared by several windows.
//
// A MenuBar is one set of menus and items, each with a name unique in the bar. Every window
// that shows the bar gets its own QMenuBar whose menus hold the very same QActions, so a
// check mark or caption set once shows in every window, and choosing an item runs the one
// handler registered for its name, whichever window is in front.
#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Window;
class MenuBar;

class MenuItem {
public:
    // About and Quit are the application's own commands (placed in the application menu
    // where the platform has one); a Separator draws a line.
    enum class Kind { Normal, Separator, About, Quit };

    MenuItem(const std::string& name, const std::string& caption, Kind kind = Kind::Normal);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& Name() const { return name_; }
    Kind ItemKind() const { return kind_; }
    std::string Text() const { return text_; }
    void SetText(const std::string& caption);

    // The key pressed together with the Command key (Ctrl here), such as "Q"; empty for none.
    std::string Shortcut() const { return shortcut_; }
    void SetShortcut(const std::string& key);

    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    // Items that carry a check mark show its place even while unchecked.
    void SetCheckable(bool on);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on) { autoEnable_ = on; }

    // Sub-items of a menu, in order.
    void Append(std::unique_ptr<MenuItem> item);
    int Count() const { return static_cast<int>(children_.size()); }
    MenuItem* Item(int i) const;
    MenuItem* Parent() const { return parent_; }

    // The shared action behind the item (menus have one too, used only for their caption).
    QAction* action() const { return action_; }

    // Runs the item's command as if the user had chosen it.
    void Trigger();

private:
    friend class MenuBar;
    std::string name_;
    std::string text_;
    std::string shortcut_;
    Kind kind_;
    bool checked_ = false;
    bool checkable_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool autoEnable_ = true;
    MenuItem* parent_ = nullptr;
    MenuBar* bar_ = nullptr;
    std::vector<std::unique_ptr<MenuItem>> children_;
    QPointer<QAction> action_;
    void attach(MenuBar* bar);
};

class MenuBar {
public:
    MenuBar();
    virtual ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // Menus, left to right.
    void Append(std::unique_ptr<MenuItem> menu);
    int Count() const { return static_cast<int>(menus_.size()); }
    MenuItem* Menu(int i) const;

    // Searches the whole bar (menus and their items) for a name; nullptr when none has it.
    MenuItem* FindItem(const std::string& name) const;

    // Handlers run when the item of that name is chosen; true means handled.
    void SetHandler(const std::string& name, std::function<bool()> handler);
    void RemoveHandler(const std::string& name);
    bool HasHandler(const std::string& name) const;
    // Runs the handler registered for the name; an item of the Quit kind without a handler
    // quits the application. Returns whether something handled it.
    bool Invoke(const std::string& name);

    // The bar's menus as Qt menus, built on first use; a window's own QMenuBar holds these
    // very menus (Window::SetMenuBar copies the menus, not the items).
    QMenuBar* QtMenus() const;
    // Gives the window its own QMenuBar showing this bar.
    void InstallOn(Window& window) const;

private:
    std::vector<std::unique_ptr<MenuItem>> menus_;
    std::map<std::string, std::function<bool()>> handlers_;
    mutable QPointer<QMenuBar> qtMenus_;
};

}  // namespace platform
