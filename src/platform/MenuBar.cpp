#include "platform/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "platform/Application.h"
#include "platform/Internal.h"
#include "platform/Window.h"

namespace platform {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What the item's own QAction shows: "&" has a meaning for Qt, the captions mean it literally.
QString actionText(const std::string& caption) { return q(caption).replace("&", "&&"); }

void quitApplication() {
    // The application asks first (it may refuse before any window closes), then closes every
    // window so each can store its state or refuse, then ends the run.
    if (Application* app = Application::Instance())
        app->Quit();
    else
        QCoreApplication::quit();
}

}  // namespace

MenuItem::MenuItem(const std::string& name, const std::string& caption, Kind kind)
    : name_(name), text_(caption), kind_(kind) {
    // The actions belong to the application object so they go when it goes, whatever
    // becomes of the bar.
    action_ = new QAction(actionText(caption), qApp);
    action_->setObjectName(q(name));
    if (kind == Kind::Separator || caption == "-") {
        kind_ = Kind::Separator;
        action_->setSeparator(true);
        action_->setText(QString());  // a separator's "-" would be drawn as a section title
    }
    if (kind_ == Kind::About)
        action_->setMenuRole(QAction::AboutRole);
    else if (kind_ == Kind::Quit)
        action_->setMenuRole(QAction::QuitRole);
    else
        action_->setMenuRole(QAction::NoRole);
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Qt flips a checkable action before it reports the choice; the handler decides.
        if (action_ && action_->isCheckable() && action_->isChecked() != checked_) {
            QSignalBlocker block(action_);
            action_->setChecked(checked_);
        }
        Trigger();
    });
}

MenuItem::~MenuItem() { delete action_.data(); }

void MenuItem::SetText(const std::string& caption) {
    text_ = caption;
    if (action_ && kind_ != Kind::Separator) action_->setText(actionText(caption));
}

void MenuItem::SetShortcut(const std::string& key) {
    shortcut_ = key;
    if (!action_) return;
    if (key.empty())
        action_->setShortcut(QKeySequence());
    else
        action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + q(key)));
}

void MenuItem::SetChecked(bool on) {
    checked_ = on;
    if (!action_) return;
    if (on && !action_->isCheckable()) action_->setCheckable(true);
    if (action_->isCheckable()) {
        QSignalBlocker block(action_);
        action_->setChecked(on);
    }
}

void MenuItem::SetCheckable(bool on) {
    checkable_ = on;
    if (!action_) return;
    action_->setCheckable(on || checked_);
    QSignalBlocker block(action_);
    action_->setChecked(checked_);
}

void MenuItem::SetEnabled(bool on) {
    enabled_ = on;
    if (action_) action_->setEnabled(on);
}

void MenuItem::SetVisible(bool on) {
    visible_ = on;
    if (action_) action_->setVisible(on);
}

void MenuItem::Append(std::unique_ptr<MenuItem> item) {
    item->parent_ = this;
    if (bar_) item->attach(bar_);
    children_.push_back(std::move(item));
}

MenuItem* MenuItem::Item(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

void MenuItem::Trigger() {
    if (kind_ == Kind::Separator) return;
    if (bar_) bar_->Invoke(name_);
}

void MenuItem::attach(MenuBar* bar) {
    bar_ = bar;
    for (auto& c : children_) c->attach(bar);
}

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() { delete qtMenus_.data(); }

void MenuBar::Append(std::unique_ptr<MenuItem> menu) {
    menu->parent_ = nullptr;
    menu->attach(this);
    menus_.push_back(std::move(menu));
}

MenuItem* MenuBar::Menu(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return menus_[static_cast<size_t>(i)].get();
}

MenuItem* MenuBar::FindItem(const std::string& name) const {
    std::function<MenuItem*(MenuItem*)> search = [&](MenuItem* item) -> MenuItem* {
        if (item->Name() == name) return item;
        for (int i = 0; i < item->Count(); ++i)
            if (MenuItem* found = search(item->Item(i))) return found;
        return nullptr;
    };
    for (auto& m : menus_)
        if (MenuItem* found = search(m.get())) return found;
    return nullptr;
}

void MenuBar::SetHandler(const std::string& name, std::function<bool()> handler) {
    handlers_[name] = std::move(handler);
}

void MenuBar::RemoveHandler(const std::string& name) { handlers_.erase(name); }

bool MenuBar::HasHandler(const std::string& name) const { return handlers_.count(name) != 0; }

bool MenuBar::Invoke(const std::string& name) {
    auto it = handlers_.find(name);
    if (it != handlers_.end() && it->second) {
        // Copy: the handler may replace itself (a window closing unregisters its handlers).
        auto handler = it->second;
        return handler();
    }
    MenuItem* item = FindItem(name);
    if (item && item->ItemKind() == MenuItem::Kind::Quit) {
        quitApplication();
        return true;
    }
    return false;
}

QMenuBar* MenuBar::QtMenus() const {
    if (qtMenus_) return qtMenus_;
    // Never shown itself: it only owns the menus that every window's bar shows.
    auto* bar = new QMenuBar();
    bar->setNativeMenuBar(false);
    for (auto& m : menus_) {
        auto* menu = new QMenu(actionText(m->Text()), bar);
        menu->setObjectName(QString::fromStdString(m->Name()));
        menu->menuAction()->setObjectName(QString::fromStdString(m->Name()));
        menu->menuAction()->setVisible(m->Visible());
        for (int i = 0; i < m->Count(); ++i) menu->addAction(m->Item(i)->action());
        bar->addMenu(menu);
    }
    qtMenus_ = bar;
    return bar;
}

void MenuBar::InstallOn(Window& window) const { window.SetMenuBar(QtMenus()); }

}  // namespace platform
