#pragma once
// For the X11 tests: what the user and the window system do to a window, by the paths real input
// takes, so that a window a modal window blocks refuses them as it would refuse the user: a click
// at a point of a widget (through Qt's window-system input, which drops input to a blocked window)
// and the close box's request, sent to the X server as a window manager sends it. Also a wait for
// a condition with the event loop running, and a picture of the whole screen.
#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace testsupport {

// Lets events run until `done` holds; false when it did not within `boundMs` (a bound for a
// broken run, far beyond any busy machine's slowness).
inline bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline bool Exposed(const QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A left click at `at` in the widget (its centre by default), delivered to its window as the
// window system delivers the user's.
inline void ClickIn(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
}

// The close box pressed: the window manager's WM_DELETE_WINDOW request, through the X server;
// false when there is no X server to send it through.
inline bool PressCloseBox(QWindow* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window) return false;
    xcb_connection_t* c = x11->connection();
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

// With Q7_SCREENSHOT_DIR set, the whole screen as the X server has it, saved there as name.png.
inline void SaveScreen(const std::string& name) {
    const QString folder = QProcessEnvironment::systemEnvironment().value("Q7_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen()) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + QString::fromStdString(name) +
                                                         ".png");
}

}  // namespace testsupport
