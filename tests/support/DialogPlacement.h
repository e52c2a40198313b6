#pragma once
// For the X11 tests: where one of Qt's own dialogs (a message box, a file dialog) came on a real
// X server, and whether it stands centred over the window it concerns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "support/WindowSystem.h"

namespace testsupport {

// A box as the X server showed it.
struct Caught {
    bool seen = false;
    QRect frame;
    QWindow* owner = nullptr;
};

// Runs `show`, which puts up one of Qt's dialogs and waits for it; notes the dialog once it is on
// screen, then `answer` closes it (by default it is rejected, as Cancel or Escape would).
inline Caught CatchDialog(const std::function<void()>& show,
                          const std::function<void(QDialog&)>& answer = [](QDialog& d) { d.reject(); }) {
    Caught c;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !Exposed(d)) continue;
            c.seen = true;
            c.frame = d->frameGeometry();
            c.owner = d->windowHandle()->transientParent();
            poll.stop();
            answer(*d);
            return;
        }
    });
    poll.start();
    show();
    poll.stop();
    return c;
}

inline QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Qt places its own dialogs as if the window system gave them a title bar and borders: on a server
// that draws none, it guesses them (40 and 10 pixels), and the box stands that much higher and
// further left than the middle.
inline const QPoint kQtFrameGuess(10, 40);

// Centred on `over` (to a pixel's rounding, and to `slack` more up and left) and wholly on the
// screen.
inline ::testing::AssertionResult CentredOn(const QRect& box, const QRect& over, QPoint slack = {}) {
    const QPoint d = box.center() - over.center();
    if (d.x() > 1 || d.y() > 1 || d.x() < -1 - slack.x() || d.y() < -1 - slack.y())
        return ::testing::AssertionFailure()
               << "box centred at " << box.center().x() << "," << box.center().y() << ", its window at "
               << over.center().x() << "," << over.center().y();
    if (!Screen().contains(box)) return ::testing::AssertionFailure() << "not all of the box is on the screen";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
