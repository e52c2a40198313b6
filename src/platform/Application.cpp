#include "platform/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "platform/Internal.h"
#include "platform/Window.h"

namespace platform {

namespace {
Application* gApp = nullptr;
}

Application::Application() {
    gApp = this;
    detail::ensureAppSetUp();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto* holder = new QObject(app);
        filter_ = holder;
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
    // Asked before anything closes, so a refused quit leaves every window as it was.
    if (CancelQuit && detail::guarded("App.CancelQuit", [&] { return CancelQuit(); })) return;
    quitting_ = true;
    // Windows close first, last opened first; one that refuses stops the quitting.
    auto windows = Window::AllWindows();
    std::reverse(windows.begin(), windows.end());
    for (Window* w : windows) {
        const auto live = Window::AllWindows();
        if (std::find(live.begin(), live.end(), w) == live.end() || w->IsClosed()) continue;
        w->Close();
        if (!w->IsClosed()) {
            quitting_ = false;
            return;
        }
    }
    QCoreApplication::quit();
}

void Application::SetAutoQuit(bool on) { QGuiApplication::setQuitOnLastWindowClosed(on); }
bool Application::AutoQuit() const { return QGuiApplication::quitOnLastWindowClosed(); }

std::string Application::ShortVersion() const { return detail::ss(QCoreApplication::applicationVersion()); }

std::string Application::ExecutableFolder() const {
    return detail::ss(QCoreApplication::applicationDirPath());
}

std::string Application::ResourcesFolder() const { return ExecutableFolder(); }

}  // namespace platform
