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
//   "save config"  presses "Save Q7 Configuration...", types the name Q7_SAVE_NAME into the file
//               dialog, answers Yes should it ask to replace a file, and writes the text of the box
//               that comes after the save ("driver: box: ...", its line breaks as " | ") and closes
//               it (the xcb platform only: there is no file dialog offscreen)
//   "quit"      once start-up is over, writes "driver: quitting" and closes the main window
//   anything else: nothing
// It writes "driver: done" once it has done its part; its lines go to standard output, so a test may
// give the program a standard error nobody reads (the program's own lines never wait on it; the
// driver's must reach the test). When Q7_STALL_FILE names
// a file, the driver then waits for that file to appear and from then on keeps the program's main
// thread busy for good ("driver: stalled"), as a long exchange would: only what the program does on
// its other threads still happens. When Q7_NO_DRAIN_FILE names a file, once it exists, no drain of
// the program's (tcdrain) returns any more, as on a USB adapter that stopped taking bytes: a
// pseudo-terminal's own drain returns at once, whatever its other side does. When Q7_END_FILE
// names a file, once it exists the driver ends the program as the user does, by Q7_END: "menu"
// chooses File > Quit, "close box" presses the main window's close box (the window manager's
// request, through the X server: the xcb platform only); it writes "driver: ending".
// With Q7_CLOSE_WAITS set, once the Q7_NO_DRAIN_FILE exists, closing the port waits for the drain
// too, and so never returns, as a USB adapter's close waits for its output to go (for half a
// minute, or for good).
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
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
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/WindowSystem.h"

namespace {

// A line for the test, on standard output.
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool LineStopped() {
    const char* file = std::getenv("Q7_NO_DRAIN_FILE");
    return file && *file && ::access(file, F_OK) == 0;
}

// The radio's port: the simulated radio's device, the only one in Q7_SERIAL_PORTS.
bool IsThePort(int fd) {
    const char* path = std::getenv("Q7_SERIAL_PORTS");
    struct stat mine {};
    struct stat port {};
    return path && ::fstat(fd, &mine) == 0 && S_ISCHR(mine.st_mode) && ::stat(path, &port) == 0 &&
           mine.st_rdev == port.st_rdev;
}

}  // namespace

extern "C" int tcdrain(int fd) {
    using Drain = int (*)(int);
    static const Drain real = reinterpret_cast<Drain>(::dlsym(RTLD_NEXT, "tcdrain"));
    if (LineStopped()) {
        for (;;) ::pause();
    }
    return real(fd);
}

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    if (std::getenv("Q7_CLOSE_WAITS") && LineStopped() && IsThePort(fd)) {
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
        Say("driver: stalled");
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

// A window of this kind shown at the top level.
template <typename T>
T* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<T*>(w);
        if (t && t->isVisible()) return t;
    }
    return nullptr;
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
        Say("driver: ending");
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
                Say("driver: cannot end by %s", by.c_str());
            }
        });
    });
    timer->start();
}

void Done() {
    Say("driver: done");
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
        } else if (what == "save config") {
            if (*step == 0) {
                QAbstractButton* save = Button("Save Q7 Configuration...");
                if (Showing("Initializing...") || !save) return;
                Press(save);
                *step = 1;
            } else if (*step == 1) {
                // Typed as a user types it; the extension is the program's to add.
                QFileDialog* dialog = Shown<QFileDialog>();
                auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                const char* typed = std::getenv("Q7_SAVE_NAME");
                if (!name || !typed) return;
                name->setText(QString::fromLocal8Bit(typed));
                static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept takes the name typed
                *step = 2;
            } else if (QMessageBox* box = Shown<QMessageBox>()) {
                if (box->text().contains("already exists")) {
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                    return;
                }
                Say("driver: box: %s", box->text().replace('\n', " | ").toLocal8Bit().constData());
                box->accept();
                timer->stop();
                Done();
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
                Say("driver: quitting");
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
