// A user inside the real program: preloaded into q7zadovuv by the tests that run the program as
// its own process (sim_signals.cpp), it clicks and types through Qt as a user would, nothing
// else. What it does is named by Q7_DRIVE:
//   "terminal"  types "ab" into the Terminal tab's typing area and presses Transmit
//   "terminal then <mode>"  does so, then, once transmit is on, clicks the mode button with that
//               caption ("RTTY", "PSK 31", "CW") and types "cd"
//   "txgain"    presses "Calibrate Transmitter Gain...", then Next until a Calibrate button shows,
//               and presses it
//   "firmware"  presses "Send All Firmware To Q7"
//   "download"  once start-up is over, shows the Firmware tab and presses "Copy New Files from
//               Norvail"; "alert box" ticks "Check Revisions every 6 hours" instead
//   "quit"      once start-up is over, writes "driver: quitting" and closes the main window
//   anything else: nothing
// It writes "driver: done" to standard error once it has done its part. When Q7_STALL_FILE names
// a file, the driver then waits for that file to appear and from then on keeps the program's main
// thread busy for good ("driver: stalled"), as a long exchange would: only what the program does on
// its other threads still happens. When Q7_NO_DRAIN_FILE names a file, once it exists, no drain of
// the program's (tcdrain) returns any more, as on a USB adapter that stopped taking bytes: a
// pseudo-terminal's own drain returns at once, whatever its other side does. When Q7_END_FILE
// names a file, once it exists the driver ends the program as the user does, by Q7_END: "menu"
// chooses File > Quit, "close box" presses the main window's close box (the window manager's
// request, through the X server: the xcb platform only); it writes "driver: ending".
#include <dlfcn.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/WindowSystem.h"

extern "C" int tcdrain(int fd) {
    using Drain = int (*)(int);
    static const Drain real = reinterpret_cast<Drain>(::dlsym(RTLD_NEXT, "tcdrain"));
    const char* file = std::getenv("Q7_NO_DRAIN_FILE");
    if (file && *file && ::access(file, F_OK) == 0) {
        for (;;) ::pause();
    }
    return real(fd);
}

namespace {

bool Usable(QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// A usable push button with this caption in one of the windows shown.
QAbstractButton* Button(const QString& caption) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* b = qobject_cast<QPushButton*>(w);
        if (b && Usable(b) && b->text() == caption) return b;
    }
    return nullptr;
}

// A usable radio button with this caption in one of the windows shown.
QAbstractButton* RadioButton(const QString& caption) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* b = qobject_cast<QRadioButton*>(w);
        if (b && Usable(b) && b->text() == caption) return b;
    }
    return nullptr;
}

// A label showing this text in one of the windows shown.
bool Showing(const QString& text) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* l = qobject_cast<QLabel*>(w);
        if (l && l->isVisible() && l->text() == text) return true;
    }
    return false;
}

// The Terminal tab's typing area: the one text area shown that takes typing.
QWidget* TypingArea() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (!Usable(w)) continue;
        if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly()) return t;
        if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && !t->isReadOnly()) return t;
    }
    return nullptr;
}

// Pressed from an event of its own: a press that opens a modal window returns only when it
// closes, and the driver must go on meanwhile.
void Press(QAbstractButton* b) {
    QPointer<QAbstractButton> button = b;
    QTimer::singleShot(0, [button] {
        if (button) button->click();
    });
}

void StallWhenAsked() {
    const char* file = std::getenv("Q7_STALL_FILE");
    if (!file || !*file) return;
    const std::string path = file;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        if (::access(path.c_str(), F_OK) != 0) return;
        timer->stop();
        std::fprintf(stderr, "driver: stalled\n");
        std::fflush(stderr);
        for (;;) ::usleep(1000);
    });
    timer->start();
}

// Shows the tab with this caption, as a click on it does; false when there is none.
bool ShowTab(const QString& caption) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs || !tabs->isVisible()) continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i).remove('&') != caption) continue;
            tabs->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QMainWindow* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(w);
        if (main && main->isVisible()) return main;
    }
    return nullptr;
}

// File > Quit, as the user chooses it.
bool ChooseQuit() {
    for (QWidget* w : QApplication::allWidgets()) {
        for (QAction* a : w->actions()) {
            if (a->text().remove('&') == "Quit" && a->isEnabled()) {
                a->trigger();
                return true;
            }
        }
    }
    return false;
}

void EndWhenAsked() {
    const char* file = std::getenv("Q7_END_FILE");
    const char* how = std::getenv("Q7_END");
    if (!file || !*file || !how) return;
    const std::string path = file;
    const std::string by = how;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, by] {
        if (::access(path.c_str(), F_OK) != 0) return;
        timer->stop();
        std::fprintf(stderr, "driver: ending\n");
        std::fflush(stderr);
        // From an event of its own: the quit may not return before the program has gone.
        QTimer::singleShot(0, [by] {
            bool done = false;
            if (by == "menu") {
                done = ChooseQuit();
            } else if (by == "close box") {
                QMainWindow* main = MainWindow();
                done = main && testsupport::PressCloseBox(main->windowHandle());
            }
            if (!done) {
                std::fprintf(stderr, "driver: cannot end by %s\n", by.c_str());
                std::fflush(stderr);
            }
        });
    });
    timer->start();
}

void Done() {
    std::fprintf(stderr, "driver: done\n");
    std::fflush(stderr);
    StallWhenAsked();
    EndWhenAsked();
}

void Start() {
    const char* drive = std::getenv("Q7_DRIVE");
    if (!drive) return;
    const std::string what = drive;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    auto step = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, what, step] {
        if (what.rfind("terminal", 0) == 0) {
            const std::string then = "terminal then ";
            const QString mode =
                what.rfind(then, 0) == 0 ? QString::fromStdString(what.substr(then.size())) : QString();
            QWidget* typing = TypingArea();
            if (*step == 0) {
                QAbstractButton* transmit = Button("Transmit");
                if (!transmit || !typing) return;
                QTest::keyClicks(typing, "ab");
                Press(transmit);
                *step = 1;
                if (!mode.isEmpty()) return;
            } else {
                // Transmit is on: "ab" has gone to the radio.
                QAbstractButton* button = RadioButton(mode);
                if (!Button("Stop") || !button || !typing) return;
                button->click();
                QTest::keyClicks(typing, "cd");
            }
            timer->stop();
            Done();
        } else if (what == "txgain") {
            if (*step == 0) {
                if (QAbstractButton* open = Button("Calibrate Transmitter Gain...")) {
                    Press(open);
                    *step = 1;
                }
            } else if (QAbstractButton* calibrate = Button("Calibrate")) {
                Press(calibrate);
                timer->stop();
                Done();
            } else if (QAbstractButton* next = Button("Next >")) {
                Press(next);
            }
        } else if (what == "firmware") {
            if (QAbstractButton* send = Button("Send All Firmware To Q7")) {
                Press(send);
                timer->stop();
                Done();
            }
        } else if (what == "download" || what == "alert box") {
            if (Showing("Initializing...") || !ShowTab("Firmware")) return;
            QAbstractButton* b = what == "download" ? Button("Copy New Files from Norvail") : nullptr;
            if (what == "alert box") {
                for (QWidget* w : QApplication::allWidgets()) {
                    auto* box = qobject_cast<QAbstractButton*>(w);
                    if (box && Usable(box) && box->isCheckable() &&
                        box->text() == "Check Revisions every 6 hours")
                        b = box;
                }
            }
            if (!b) return;
            Press(b);
            timer->stop();
            Done();
        } else if (what == "quit") {
            // Start-up is over once its busy notice has gone and the Port tab's button can be
            // pressed.
            if (Showing("Initializing...") || !Button("Test Communications")) return;
            if (QMainWindow* main = MainWindow()) {
                timer->stop();
                std::fprintf(stderr, "driver: quitting\n");
                std::fflush(stderr);
                QPointer<QMainWindow> window = main;
                QTimer::singleShot(0, [window] {
                    if (window) window->close();
                });
                Done();
                return;
            }
        } else {
            timer->stop();
        }
    });
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
