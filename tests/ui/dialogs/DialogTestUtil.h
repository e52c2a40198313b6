#pragma once
// Helpers for driving the program's windows in tests: keys with Ctrl held, contextual
// clicks and their pop-up menus, and actions run from inside a modal loop.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "platform/Control.h"
#include "support/MainWindowSetup.h"
#include "ui/mainwindow/Window1.h"

namespace testutil {

// Runs deferred deletions, so windows closed by a test are really gone.
inline void DrainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The main window, opened the way a run after an accepted licence opens it (its opening is
// the program's start-up), with the help folder of the source tree.
inline Window1* MainWindow() {
    testsupport::EnsureMainWindow();
    Window1* w = Window1::Instance();
    DrainEvents();
    return w;
}

// Presses and releases `key` with Ctrl (and Shift) held, as the keyboard would send it to `target`.
inline void CtrlKey(QWidget* target, int key, bool shift = false) {
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (shift) mods |= Qt::ShiftModifier;
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(target, &ctrlDown);
    if (shift) {
        QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, mods);
        QCoreApplication::sendEvent(target, &shiftDown);
    }
    // With Ctrl held the key's text is the control character.
    const QString text =
        (key >= Qt::Key_A && key <= Qt::Key_Z) ? QString(QChar(key - Qt::Key_A + 1)) : QString();
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &up);
    if (shift) {
        QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
        QCoreApplication::sendEvent(target, &shiftUp);
    }
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ctrlUp);
}

inline void PlainKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

// What a pop-up menu offered and what the test chose in it.
struct MenuSeen {
    bool shown = false;
    std::vector<std::string> items;
    std::vector<bool> enabled;
};

// A separator in a pop-up menu, as MenuSeen records it: as its own (empty, enabled) action, or as
// "-" and not enabled.
enum class Separators { AsAction, AsDash };

// Clicks with the secondary button at `at` in `target`; while the pop-up menu it opens is up,
// records the items and chooses the item `choose` (-1 dismisses the menu).
inline MenuSeen ContextClickAt(QWidget* target, QPoint at, int choose,
                               Separators separators = Separators::AsAction) {
    MenuSeen seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&seen, choose, separators, &timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer.stop();
        seen.shown = true;
        const auto actions = menu->actions();
        for (QAction* a : actions) {
            const bool dash = separators == Separators::AsDash && a->isSeparator();
            seen.items.push_back(dash ? "-" : a->text().toStdString());
            seen.enabled.push_back(!dash && a->isEnabled());
        }
        if (choose >= 0 && choose < actions.size() && actions[choose]->isEnabled()) {
            menu->setActiveAction(actions[choose]);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        } else {
            menu->close();
        }
    });
    timer.start();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    timer.stop();
    return seen;
}

// Clicks with the secondary button in a text area; while its pop-up menu is open, records
// the items and chooses the item `choose` (-1 dismisses the menu).
inline MenuSeen ContextClick(platform::TextArea* area, int choose) {
    auto* edit = qobject_cast<QTextEdit*>(area->widget());
    return ContextClickAt(edit->viewport(), QPoint(10, 10), choose);
}

// The same in a one-line field.
inline MenuSeen ContextClick(platform::TextField* field, int choose,
                             Separators separators = Separators::AsAction) {
    return ContextClickAt(field->widget(), QPoint(5, 5), choose, separators);
}

// The text a control shows: a label's or a field's text, a button's or a group box's caption
// ("" for a control without one).
inline std::string ShownText(platform::Control* c) {
    if (auto* x = dynamic_cast<platform::Label*>(c)) return x->Text();
    if (auto* x = dynamic_cast<platform::TextField*>(c)) return x->Text();
    if (auto* x = dynamic_cast<platform::TextArea*>(c)) return x->Text();
    if (auto* x = dynamic_cast<platform::PushButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<platform::BevelButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<platform::CheckBox*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<platform::RadioButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<platform::GroupBox*>(c)) return x->Caption();
    return "";
}

// Runs `action` once the next modal loop has started (used to press a dialog's button).
inline void WhenModal(std::function<void()> action) {
    QTimer::singleShot(0, [action = std::move(action)] { action(); });
}

}  // namespace testutil
