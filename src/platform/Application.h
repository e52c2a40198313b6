#pragma once
// The application object: opening, activate and deactivate events, quitting after the
// last window, version text and the executable's location.
#include <QApplication>
#include <functional>
#include <string>

namespace platform {

class Application {
public:
    // Wraps the process's QApplication (created by main or the test main).
    Application();
    virtual ~Application();
    static Application* Instance();

    // Runs Open from the event loop (a zero-delay timer) and then the loop itself.
    int Run();
    // Unless CancelQuit refuses, closes every window (last opened first; their CancelClose may
    // refuse, which stops the quitting), then leaves the event loop.
    void Quit();
    bool Quitting() const { return quitting_; }

    void SetAutoQuit(bool on);  // quit once the last window has closed
    bool AutoQuit() const;

    std::string ShortVersion() const;      // "1.0.0": QCoreApplication::applicationVersion
    std::string ExecutableFolder() const;  // without a trailing "/"
    std::string ResourcesFolder() const;   // folder holding "Help"; without a trailing "/"

    std::function<void()> Open;
    // Asked first by Quit, before any window is closed; true refuses the quit.
    std::function<bool()> CancelQuit;
    std::function<void()> Activate;
    std::function<void()> Deactivate;

private:
    bool quitting_ = false;
    bool active_ = false;
    QObject* filter_ = nullptr;
};

}  // namespace platform
