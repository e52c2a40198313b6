#pragma once
// Helpers shared by the platform's own .cpp files; not part of the API the program uses.
#include <QString>
#include <exception>
#include <string>

class QWidget;
class QObject;
class QKeyEvent;

namespace platform {

class Window;
class Control;

namespace detail {

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

void reportHandlerException(const char* what, const char* message);

// Runs an event handler; an exception must never unwind through Qt's event loop.
template <class F>
auto guarded(const char* what, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        reportHandlerException(what, e.what());
    } catch (...) {
        reportHandlerException(what, "unknown exception");
    }
    return decltype(f())();
}

// One-time application set-up shared by windows and the application object:
// Fusion style and the application-wide key filter.
void ensureAppSetUp();

// The platform objects behind Qt widgets.
Window* windowForWidget(const QWidget* w);
Control* controlForWidget(const QWidget* w);  // walks up to the window's content
void tagWindow(QWidget* w, Window* win);
void tagControl(QWidget* w, Control* c);

// The key text handed to KeyDown handlers.
std::string keyText(const QKeyEvent* ke);

// How many modal boxes (ModalBoxScope) are up at the moment.
int& modalBoxesUp();

// Default control font size in pixels.
constexpr int kDefaultTextPx = 13;

}  // namespace detail
}  // namespace platform
