#include "platform/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "platform/Internal.h"
#include "platform/Services.h"
#include "platform/Window.h"

namespace platform {

namespace {
Application* gApp = nullptr;

// Qt's own requests to quit (the session's end sends one, and so does a quit asked through Qt
// alone) are the program's Quit, refused whole or carried out whole. Left to Qt, a request closes
// the first window it finds shown, through that window's close box, however CancelQuit would
// have answered.
class QuitRequests : public QObject {
public:
    QuitRequests(QObject* parent, Application* app) : QObject(parent), app_(app) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Quit || o != QCoreApplication::instance()) return false;
        // The program's own quit, with its windows closed, ends the run through Qt.
        if (app_->Quitting()) return false;
        app_->Quit();
        // A platform that asks learns whether the program ends.
        e->setAccepted(app_->Quitting());
        return true;
    }

private:
    Application* app_;
};
}  // namespace

Application::Application() {
    gApp = this;
    detail::ensureAppSetUp();
    // The program quits after its last window itself (SetAutoQuit).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto* holder = new QObject(app);
        filter_ = holder;
        app->installEventFilter(new QuitRequests(holder, this));
        QObject::connect(app, &QGuiApplication::applicationStateChanged, holder,
                         [this](Qt::ApplicationState s) {
                             const bool active = s == Qt::ApplicationActive;
                             if (active == active_) return;
                             active_ = active;
                             if (active) {
                                 if (Activate) detail::guarded("App.Activate", [&] { Activate(); });
                             } else {
                                 if (Deactivate) detail::guarded("App.Deactivate", [&] { Deactivate(); });
                             }
                         });
    }
}

Application::~Application() {
    delete filter_;
    if (gApp == this) gApp = nullptr;
}

Application* Application::Instance() { return gApp; }

int Application::Run() {
    // Opening runs from the event loop, so quitting during start-up works.
    QTimer::singleShot(0, filter_, [this] {
        if (Open) detail::guarded("App.Open", [&] { Open(); });
    });
    return QCoreApplication::exec();
}

void Application::Quit() {
    if (quitting_) return;  // already closing the windows
    // Asked before anything closes, so a refused quit leaves every window as it was.
    if (CancelQuit && detail::guarded("App.CancelQuit", [&] { return CancelQuit(); })) return;
    quitting_ = true;
    // Windows close first, last opened first; one that refuses stops the quitting. Only the
    // program's own windows are asked, one at a time: Qt's closing of every window would close
    // a modal box first and leave the windows behind a refusing one open.
    auto windows = Window::AllWindows();
    std::reverse(windows.begin(), windows.end());
    for (Window* w : windows) {
        // A window's closing may run events, and another window may be gone by now.
        const auto live = Window::AllWindows();
        if (std::find(live.begin(), live.end(), w) == live.end()) continue;
        w->Close();
        if (!w->IsClosed()) {
            quitting_ = false;
            return;
        }
    }
    // Every window of ours is closed: the loop ends (Qt closes what is left of its own).
    QCoreApplication::quit();
}

void Application::SetAutoQuit(bool on) { autoQuit_ = on; }

namespace detail {
int& modalBoxesUp() {
    static int n = 0;
    return n;
}
}  // namespace detail

ModalBoxScope::ModalBoxScope() { ++detail::modalBoxesUp(); }
ModalBoxScope::~ModalBoxScope() {
    --detail::modalBoxesUp();
    // The box may have been all that was left open.
    if (Application* app = Application::Instance()) app->WindowClosed();
}

void Application::WindowClosed() {
    if (!autoQuit_ || quitting_ || detail::modalBoxesUp() > 0) return;
    if (Window::AnyOpen()) return;
    Quit();
}

std::string Application::ShortVersion() const { return detail::ss(QCoreApplication::applicationVersion()); }

std::string Application::ExecutableFolder() const {
    return detail::ss(QCoreApplication::applicationDirPath());
}

std::string Application::ResourcesFolder() const { return ExecutableFolder(); }

}  // namespace platform
