#pragma once
// For the X11 tests: finds the real message box on screen and watches it from inside whatever
// event loop runs (the box's own, while the operation that called it waits), then presses OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The message box shown on screen now, or nullptr.
inline QMessageBox* ShownMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Once a box is on screen, checks on every turn that it is still there and that `stillWaiting`
// holds, for `turns` turns from when the X server has shown it; then presses its OK button, or the
// button captioned `press` when one is given. The turns start only once the X server has shown the
// box, however long a busy machine takes for that.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<bool()> stillWaiting, int turns = 50, std::string press = {})
        : stillWaiting_(std::move(stillWaiting)), turns_(turns), press_(std::move(press)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    bool seen = false;          // a box came on screen
    std::string text;           // its text
    bool exposed = false;       // the X server showed it
    bool vanished = false;      // it went before OK was pressed
    bool waited = true;         // stillWaiting held on every turn it was up
    bool pressed = false;       // OK (or the button asked for) was pressed
    std::string defaultButton;  // the caption of the box's default button

    std::string escapeButton;          // the caption of the button Escape presses
    std::string explanation;           // the box's informative text
    std::vector<std::string> buttons;  // the captions of its buttons, as the box orders them
    int turnsUp = 0;

private:
    void look() {
        QMessageBox* box = ShownMessageBox();
        if (!seen) {
            if (!box) return;
            seen = true;
            text = box->text().toStdString();
            if (box->defaultButton()) defaultButton = box->defaultButton()->text().toStdString();
            if (box->escapeButton()) escapeButton = box->escapeButton()->text().toStdString();
            explanation = box->informativeText().toStdString();
            for (QAbstractButton* b : box->buttons()) buttons.push_back(b->text().toStdString());
        }
        if (!box) {
            vanished = true;
            timer_.stop();
            return;
        }
        if (box->windowHandle() && box->windowHandle()->isExposed()) exposed = true;
        if (stillWaiting_ && !stillWaiting_()) waited = false;
        // The turns count from when the X server has shown the box. A server that has not shown
        // it after a very long time is broken, not busy: the test fails, and the box is pressed
        // so that the test ends.
        if (!exposed) {
            if (!sinceSeen_.isValid()) sinceSeen_.start();
            if (sinceSeen_.elapsed() < kNeverExposedMs) return;
            ADD_FAILURE() << "the X server did not show the box \"" << text << "\" within "
                          << kNeverExposedMs / 1000 << " seconds";
            turnsUp = turns_;
        }
        if (++turnsUp < turns_) return;
        timer_.stop();
        QAbstractButton* button = press_.empty() ? box->button(QMessageBox::Ok) : nullptr;
        for (QAbstractButton* b : box->buttons())
            if (!press_.empty() && b->text().toStdString() == press_) button = b;
        if (!button) {  // not a button this box has: the box is closed, and the test sees it unpressed
            box->reject();
            return;
        }
        pressed = true;
        button->click();
    }

    static constexpr qint64 kNeverExposedMs = 120000;
    std::function<bool()> stillWaiting_;
    int turns_;
    QElapsedTimer sinceSeen_;
    std::string press_;
    QTimer timer_;
};

// The box came on screen and stayed there, the caller waiting, until the watcher pressed it.
inline ::testing::AssertionResult StayedUntilPressed(const BoxWatcher& w) {
    if (!w.seen) return ::testing::AssertionFailure() << "no box came on screen";
    if (w.vanished) return ::testing::AssertionFailure() << "the box went before it was answered";
    if (!w.waited) return ::testing::AssertionFailure() << "the caller went on while the box was up";
    if (!w.pressed) return ::testing::AssertionFailure() << "the box's button was never pressed";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
