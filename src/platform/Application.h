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
    // refuse, which stops the quitting), then leaves the event loop. A quit request of Qt's own
    // (QEvent::Quit: the session's end) comes here too. Quit itself never tries again after a
    // refusal; whoever refused may call it again later (the program's CancelQuit does, once a
    // window that must finish its work first has closed).
    void Quit();
    bool Quitting() const { return quitting_; }

    // Quit once the last of the program's windows has closed. Decided by the program itself when
    // a window closes, never by Qt's own automatic quit: that one posts its quit request and
    // handles it in whatever event loop runs next, and handling it closes the modal box that
    // loop belongs to (Qt closes the active modal window first) and asks every window to close.
    void SetAutoQuit(bool on);
    bool AutoQuit() const { return autoQuit_; }

    // Called by a window that has just closed: with AutoQuit on, quits when no open window is left.
    void WindowClosed();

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
    bool autoQuit_ = false;
    QObject* filter_ = nullptr;
};

}  // namespace platform
