#pragma once
// Windows with the framework vocabulary the program's windows are written in.
//
// A Window owns a top-level Qt window. Controls are placed at window coordinates (also when
// they sit inside a group box or on a tab page); a control on a tab or page panel page is
// shown only while that page is the current one. Lock* anchors are applied on resize.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QMainWindow;
class QMenuBar;
class QEventLoop;

namespace platform {

class Control;

enum class FrameKind { Document, Modal, MovableModal, Sheet, Floating, PlainBox, Shadowed };

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Qt objects behind the window; content() is the area controls are placed in.
    QMainWindow* widget() const;
    QWidget* content() const;

    std::string Title() const;
    void SetTitle(const std::string& title);

    // Content area geometry in screen coordinates, as the framework has it.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);
    void SetMinimumSize(int w, int h);
    void SetMaximumSize(int w, int h);

    // Design settings, applied before the window is first shown.
    void SetFrame(FrameKind kind);
    FrameKind Frame() const;
    void SetCloseBox(bool on);
    void SetMinimizeBox(bool on);
    void SetZoomBox(bool on);
    void SetResizable(bool on);
    void SetMenuBar(QMenuBar* bar);  // the window takes its own copy of the shared menu bar
    QMenuBar* MenuBar() const;
    void SetMenuBarVisible(bool on);
    void CenterOnParent(Window* parent);  // parent nullptr: centre on the main screen
    // Whether the user can take the window by its title bar: a piece of it wide enough to grab
    // lies in the free area of one of the screens. Before the window system has framed the
    // window, its title bar is taken to be as high as a usual one, just above the window.
    bool TitleBarOnAScreen() const;
    // A box (question, notice, message): each time it comes on screen it is centred over the
    // window it concerns (BoxOwner), all of it on that window's screen, and stays above it.
    void SetShownOverOwner(bool on);

    // Showing and closing.
    void Show();       // non-modal; brings an open window to the front
    void ShowModal();  // application-modal; returns once the window has closed
    void Hide();
    // Runs CancelClose (which may refuse), hides the window, runs CloseEvent and OnDestroyed.
    // The object is deleted once control is back in the event loop that was running when Close
    // was called (for a modal window: the caller's loop, after ShowModal returned), so the
    // handler that closed it, and the caller of ShowModal, may still use it.
    void Close();
    bool Visible() const;
    bool IsModal() const;
    bool IsClosed() const { return closed_; }
    void Minimize();
    void Maximize();  // "zoom"
    void Restore();
    void Activate();  // bring to front and give it the keyboard focus
    void Refresh();

    // Controls added to this window, in creation order (a later one lies above).
    template <class T>
    T* Add(std::unique_ptr<T> control) {
        T* raw = control.get();
        adopt(std::move(control));
        return raw;
    }
    Control* FindControl(const std::string& name) const;
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
    Control* Focus() const;  // the control holding the keyboard focus, or nullptr

    // Events. KeyDown gets the pressed key's text and Qt key code; true means handled. It sees
    // the keys pressed in any of the window's controls first. Key texts: arrows "\x1c".."\x1f"
    // (left, right, up, down), Backspace "\x08", forward Delete "\x7f", Home "\x01", End "\x04",
    // Page Up "\x0b", Page Down "\x0c", Return and Enter "\r", Tab "\t", Escape "\x1b"; with Ctrl
    // held a letter key gives its letter ("a", or "A" with Shift).
    std::function<void()> Open;
    std::function<void()> Activate_;
    std::function<void()> Deactivate;
    std::function<void()> Resized;
    std::function<void()> Moved;
    std::function<bool()> CancelClose;  // true refuses the close
    std::function<void()> CloseEvent;
    std::function<bool(const std::string& key, int qtKey)> KeyDown;

    // Runs the Open event once; accessors call it after construction.
    void RunOpen();

    // Called by the single-instance holder so the next accessor call creates a new window.
    std::function<void()> OnDestroyed;

    // Design size the Lock* anchors are measured from (set from the first SetBounds/Width/Height).
    void ApplyLocks();

    // Every window not closed, in creation order. A closed window is deleted at the next turn
    // of the event loop, so it is never handed out.
    static std::vector<Window*> AllWindows();
    // True while a window is open that is shown or has not been shown yet (one being prepared).
    static bool AnyOpen();

    // The window a box concerns: the modal window on top, else the program's active window (for
    // a box, the window it stands over), else the first of the program's windows on screen (the
    // main window); nullptr when none is on screen. `box` itself is never the answer.
    static QWidget* BoxOwner(const QWidget* box = nullptr);
    // For a dialog of Qt's own (a message box, a file dialog) about to be shown: it stands above
    // the window it concerns, and Qt's dialog placement centres it over that window.
    static void OwnBox(QWidget* dialog);

private:
    friend class Control;
    friend class WindowEventFilter;
    void adopt(std::unique_ptr<Control> control);
    void handleClosed();

    QPointer<QMainWindow> main_;
    QWidget* content_ = nullptr;
    std::vector<std::unique_ptr<Control>> controls_;
    FrameKind frame_ = FrameKind::Document;
    bool closeBox_ = true, minimizeBox_ = true, zoomBox_ = true, resizable_ = true;
    bool closed_ = false;
    bool opened_ = false;
    bool closing_ = false;
    QEventLoop* modalLoop_ = nullptr;
    int designW_ = 0, designH_ = 0;
    QObject* filter_ = nullptr;
    bool overOwner_ = false;
    QPointer<QWidget> owner_;  // the window a box was last placed over
    void placeOverOwner();
    void applyFlags();
    bool everShown_ = false;
    bool deleteScheduled_ = false;
    int curDW_ = 0, curDH_ = 0;  // current size minus design size
    int menuBarHeight() const;
    void setGeom(int left, int top, int width, int height);
    void prepareShow();
    void scheduleDelete();
};

// Holder for the implicit single instance of a window class: created on first use,
// gone once closed.
template <class T>
class SingleInstance {
public:
    static T* Get() {
        if (!ptr_) {
            closed_ = false;
            ptr_ = new T();
            ptr_->OnDestroyed = [] {
                ptr_ = nullptr;
                closed_ = true;
            };
            ptr_->RunOpen();
        }
        return ptr_;
    }
    static bool Has() { return ptr_ != nullptr; }
    // True once the instance Get() made has gone, until Get() makes a new one.
    static bool HasClosed() { return closed_; }

private:
    static inline T* ptr_ = nullptr;
    static inline bool closed_ = false;
};

}  // namespace platform
