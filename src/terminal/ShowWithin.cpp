#include "terminal/ShowWithin.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

#include "platform/Window.h"

namespace {

// How far down and right of its parent's corner a window first comes.
constexpr int kOffset = 30;

}  // namespace

void ShowWithin(platform::Window& window, platform::Window& parent) {
    QMainWindow* own = window.widget();
    QMainWindow* above = parent.widget();
    if (own && above && own->parentWidget() != above) {
        // A window of its own still (its frame and flags kept), but above its parent.
        own->setParent(above, own->windowFlags());
        QRect g = own->geometry();
        g.moveTopLeft(above->geometry().topLeft() + QPoint(kOffset, kOffset));
        // All of it on the parent's screen, its menu bar first.
        QScreen* screen = above->screen() ? above->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            g.moveLeft(std::max(area.left(), std::min(g.left(), area.right() + 1 - g.width())));
            g.moveTop(std::max(area.top(), std::min(g.top(), area.bottom() + 1 - g.height())));
        }
        own->setGeometry(g);
    }
    window.Show();
}
