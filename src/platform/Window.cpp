#include "platform/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/Application.h"
#include "platform/Control.h"
#include "platform/Internal.h"

namespace platform {

namespace detail {

void reportHandlerException(const char* what, const char* message) {
    std::fprintf(stderr, "q7: exception in %s: %s\n", what, message);
}

Window* windowForWidget(const QWidget* w) {
    if (!w) return nullptr;
    const QWidget* top = w->window();
    if (!top) return nullptr;
    return static_cast<Window*>(top->property("q7window").value<void*>());
}

Control* controlForWidget(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (auto* c = static_cast<Control*>(w->property("q7control").value<void*>())) return c;
        if (w->isWindow()) break;
    }
    return nullptr;
}

void tagWindow(QWidget* w, Window* win) { w->setProperty("q7window", QVariant::fromValue<void*>(win)); }
void tagControl(QWidget* w, Control* c) { w->setProperty("q7control", QVariant::fromValue<void*>(c)); }

}  // namespace detail

using detail::guarded;
using detail::qs;
using detail::ss;

namespace {
std::vector<Window*>& liveWindows() {
    static std::vector<Window*> v;
    return v;
}
}  // namespace

// Window-level events of the Qt window: the title-bar close box, resizing, moving, activation.
class WindowEventFilter : public QObject {
public:
    explicit WindowEventFilter(Window* w) : QObject(w->main_), w_(w), watched_(w->main_) {}
    bool allowClose = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Compared as plain objects: while the window is being destroyed (a child window leaving
        // it tells it so), it is no longer a QMainWindow, and a cast to one is undefined.
        if (o != watched_) return false;
        switch (e->type()) {
            case QEvent::Close:
                if (allowClose) return false;
                // The close box: ignore Qt's own close and run ours from the event loop, where
                // CancelClose may refuse it.
                e->ignore();
                if (w_->closeBox_ && !w_->closed_) {
                    QTimer::singleShot(0, w_->main_, [w = w_] { w->Close(); });
                }
                return true;
            case QEvent::Resize:
                w_->ApplyLocks();
                if (w_->Resized) guarded("Window.Resized", [&] { w_->Resized(); });
                break;
            case QEvent::Move:
                if (w_->Moved) guarded("Window.Moved", [&] { w_->Moved(); });
                break;
            case QEvent::WindowActivate:
                if (w_->Activate_) guarded("Window.Activate", [&] { w_->Activate_(); });
                break;
            case QEvent::WindowDeactivate:
                if (w_->Deactivate) guarded("Window.Deactivate", [&] { w_->Deactivate(); });
                break;
            default:
                break;
        }
        return false;
    }

private:
    Window* w_;
    const QObject* watched_;  // the Qt window; this filter is its child and goes with it
};

Window::Window() {
    detail::ensureAppSetUp();
    main_ = new QMainWindow();
    main_->setAttribute(Qt::WA_DeleteOnClose, false);
    detail::tagWindow(main_, this);
    content_ = new QWidget(main_);
    content_->setAutoFillBackground(true);
    QFont f = content_->font();
    f.setPixelSize(detail::kDefaultTextPx);
    content_->setFont(f);
    main_->setCentralWidget(content_);
    filter_ = new WindowEventFilter(this);
    main_->installEventFilter(filter_);
    main_->resize(600, 400);
    liveWindows().push_back(this);
}

Window::~Window() {
    auto& v = liveWindows();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (OnDestroyed) {
        auto f = std::move(OnDestroyed);
        OnDestroyed = nullptr;
        f();
    }
    if (modalLoop_) modalLoop_->quit();
    controls_.clear();
    if (main_) {
        main_->removeEventFilter(filter_);
        delete main_.data();
    }
}

std::vector<Window*> Window::AllWindows() {
    std::vector<Window*> open;
    for (Window* w : liveWindows())
        if (!w->closed_ && !w->closing_) open.push_back(w);
    return open;
}

bool Window::AnyOpen() {
    for (Window* w : AllWindows())
        if (w->Visible() || !w->everShown_) return true;
    return false;
}

QMainWindow* Window::widget() const { return main_; }
QWidget* Window::content() const { return content_; }

std::string Window::Title() const { return main_ ? ss(main_->windowTitle()) : std::string(); }
void Window::SetTitle(const std::string& title) {
    if (main_) main_->setWindowTitle(qs(title));
}

int Window::menuBarHeight() const {
    if (!main_) return 0;
    QWidget* mb = main_->menuWidget();
    if (!mb || mb->isHidden()) return 0;
    return mb->sizeHint().height();
}

int Window::Left() const { return main_ ? main_->geometry().x() : 0; }
int Window::Top() const { return main_ ? main_->geometry().y() + menuBarHeight() : 0; }
int Window::Width() const { return main_ ? main_->geometry().width() : 0; }
int Window::Height() const { return main_ ? main_->geometry().height() - menuBarHeight() : 0; }

void Window::SetLeft(int v) { setGeom(v, Top(), Width(), Height()); }
void Window::SetTop(int v) { setGeom(Left(), v, Width(), Height()); }
void Window::SetWidth(int v) {
    if (designW_ == 0 && !everShown_) designW_ = v;
    setGeom(Left(), Top(), v, Height());
}
void Window::SetHeight(int v) {
    if (designH_ == 0 && !everShown_) designH_ = v;
    setGeom(Left(), Top(), Width(), v);
}

void Window::SetBounds(int left, int top, int width, int height) {
    if (!everShown_) {
        if (designW_ == 0) designW_ = width;
        if (designH_ == 0) designH_ = height;
    }
    setGeom(left, top, width, height);
}

void Window::setGeom(int left, int top, int width, int height) {
    if (!main_) return;
    const int mbh = menuBarHeight();
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!resizable_) main_->setFixedSize(width, height + mbh);
    main_->setGeometry(left, top - mbh, width, height + mbh);
    ApplyLocks();
}

void Window::SetMinimumSize(int w, int h) {
    if (main_) main_->setMinimumSize(w, h + menuBarHeight());
}
void Window::SetMaximumSize(int w, int h) {
    if (main_) main_->setMaximumSize(w, h + menuBarHeight());
}

void Window::SetFrame(FrameKind kind) {
    frame_ = kind;
    applyFlags();
}
FrameKind Window::Frame() const { return frame_; }
void Window::SetCloseBox(bool on) {
    closeBox_ = on;
    applyFlags();
}
void Window::SetMinimizeBox(bool on) {
    minimizeBox_ = on;
    applyFlags();
}
void Window::SetZoomBox(bool on) {
    zoomBox_ = on;
    applyFlags();
}
void Window::SetResizable(bool on) {
    resizable_ = on;
    if (!main_) return;
    if (!on) {
        main_->setFixedSize(main_->size());
    } else {
        main_->setMinimumSize(0, 0);
        main_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    applyFlags();
}

void Window::applyFlags() {
    if (!main_) return;
    Qt::WindowFlags f;
    switch (frame_) {
        case FrameKind::Document:
            f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
            if (minimizeBox_) f |= Qt::WindowMinimizeButtonHint;
            if (zoomBox_ && resizable_) f |= Qt::WindowMaximizeButtonHint;
            break;
        case FrameKind::Modal:
        case FrameKind::MovableModal:
        case FrameKind::Sheet:
            f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
            break;
        case FrameKind::Floating:
            f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            break;
        case FrameKind::PlainBox:
        case FrameKind::Shadowed:
            f = Qt::Dialog | Qt::FramelessWindowHint;
            break;
    }
    if (closeBox_ && frame_ != FrameKind::PlainBox && frame_ != FrameKind::Shadowed)
        f |= Qt::WindowCloseButtonHint;
    if (main_->windowFlags() == f) return;
    // Changing flags hides a shown window; show it again where it was.
    const bool wasVisible = main_->isVisible();
    const QRect g = main_->geometry();
    main_->setWindowFlags(f);
    // New flags also make Qt take the position as the frame's; keep it the content's.
    main_->setGeometry(g);
    if (wasVisible) main_->show();
}

void Window::SetMenuBar(QMenuBar* bar) {
    if (!main_) return;
    const int w = Width(), h = Height(), l = Left(), t = Top();
    if (!bar) {
        main_->setMenuWidget(nullptr);
    } else {
        // Menus are shared; each window gets its own bar holding the same menu actions.
        auto* own = new QMenuBar(main_);
        own->setNativeMenuBar(false);
        for (QAction* a : bar->actions()) own->addAction(a);
        main_->setMenuBar(own);
    }
    setGeom(l, t, w, h);
}

QMenuBar* Window::MenuBar() const { return main_ ? qobject_cast<QMenuBar*>(main_->menuWidget()) : nullptr; }

void Window::SetMenuBarVisible(bool on) {
    if (!main_ || !main_->menuWidget()) return;
    const int w = Width(), h = Height(), l = Left(), t = Top();
    main_->menuWidget()->setVisible(on);
    setGeom(l, t, w, h);
}

void Window::CenterOnParent(Window* parent) {
    QRect area;
    if (parent && parent->main_) {
        area = parent->main_->frameGeometry();
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isEmpty()) return;
    const int w = Width(), h = Height();
    setGeom(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 3, w, h);
}

bool Window::TitleBarOnAScreen() const {
    if (!main_) return false;
    // Enough of it to be found and taken with the mouse.
    constexpr int kGrabWidth = 40, kUsualTitleHeight = 24;
    const QRect frame = main_->frameGeometry(), inner = main_->geometry();
    const int height = inner.top() > frame.top() ? inner.top() - frame.top() : kUsualTitleHeight;
    const QRect bar(frame.left(), inner.top() - height, frame.width(), height);
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect on = bar.intersected(s->availableGeometry());
        if (on.width() >= std::min(kGrabWidth, bar.width()) && on.height() * 2 >= bar.height()) return true;
    }
    return false;
}

void Window::SetShownOverOwner(bool on) { overOwner_ = on; }

namespace {

// Some part of it is on one of the screens (the main window is held far below them during
// start-up).
bool onAScreen(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(frame)) return true;
    return false;
}

bool canOwn(const QWidget* w, const QWidget* box) {
    return w && w != box && w->isWindow() && w->isVisible() && !w->isMinimized() && onAScreen(w);
}

void setTransientParent(QWidget* box, QWidget* owner) {
    box->winId();  // the window system's window, so that it can be told its owner before it shows
    if (QWindow* handle = box->windowHandle())
        handle->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
}

}  // namespace

QWidget* Window::BoxOwner(const QWidget* box) {
    QWidget* modal = QApplication::activeModalWidget();
    if (canOwn(modal, box)) return modal;
    QWidget* active = QApplication::activeWindow();
    if (Window* w = detail::windowForWidget(active); w && w->overOwner_) active = w->owner_;
    if (canOwn(active, box)) return active;
    for (Window* w : liveWindows())
        if (!w->closed_ && !w->closing_ && !w->overOwner_ && canOwn(w->main_, box)) return w->main_;
    return nullptr;
}

void Window::OwnBox(QWidget* dialog) {
    if (dialog) setTransientParent(dialog, BoxOwner(dialog));
}

void Window::placeOverOwner() {
    QWidget* over = BoxOwner(main_);
    owner_ = over;
    QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // The frame's margins are known once the window has been on screen; before that, none.
        const QRect inner = main_->geometry();
        const QRect outer = main_->frameGeometry();
        QRect frame(QPoint(), outer.size());
        frame.moveCenter((over ? over->frameGeometry() : avail).center());
        frame.moveLeft(std::max(avail.left(), std::min(frame.left(), avail.right() + 1 - frame.width())));
        frame.moveTop(std::max(avail.top(), std::min(frame.top(), avail.bottom() + 1 - frame.height())));
        const QPoint content = frame.topLeft() + (inner.topLeft() - outer.topLeft());
        setGeom(content.x(), content.y() + menuBarHeight(), Width(), Height());
    }
    setTransientParent(main_, over);
}

void Window::prepareShow() {
    if (!everShown_) {
        everShown_ = true;
        if (designW_ == 0) designW_ = Width();
        if (designH_ == 0) designH_ = Height();
    }
    applyFlags();
    // Flags set anew make a new window of the window system: its owner is told after them.
    if (overOwner_ && main_ && !main_->isVisible()) placeOverOwner();
}

void Window::Show() {
    if (!main_ || closed_) return;
    prepareShow();
    if (main_->isMinimized())
        main_->showNormal();
    else
        main_->show();
    main_->raise();
    main_->activateWindow();
}

void Window::ShowModal() {
    if (!main_ || closed_ || modalLoop_) return;
    prepareShow();
    QPointer<QMainWindow> guard = main_;
    main_->setWindowModality(Qt::ApplicationModal);
    main_->show();
    main_->raise();
    main_->activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (!closed_) loop.exec(QEventLoop::DialogExec);
    if (!guard) return;  // deleted while modal: nothing of ours may be touched
    modalLoop_ = nullptr;
    main_->setWindowModality(Qt::NonModal);
    // Deleted only once control returns to the caller's event loop, so the caller may still
    // read the dialog's results, even after processing events.
    if (closed_) scheduleDelete();
}

void Window::Hide() {
    if (main_) main_->hide();
}

void Window::Close() {
    if (closed_ || closing_) return;
    if (CancelClose && guarded("Window.CancelClose", [&] { return CancelClose(); })) return;
    closing_ = true;
    if (main_) {
        auto* wf = static_cast<WindowEventFilter*>(filter_);
        wf->allowClose = true;
        main_->close();  // hides it; lets the application quit after its last window
        wf->allowClose = false;
    }
    if (CloseEvent) guarded("Window.Close", [&] { CloseEvent(); });
    closed_ = true;
    closing_ = false;
    if (OnDestroyed) {
        auto f = std::move(OnDestroyed);
        OnDestroyed = nullptr;
        f();
    }
    if (modalLoop_) {
        modalLoop_->quit();  // ShowModal schedules the delete once it has returned
    } else {
        scheduleDelete();
    }
    if (Application* app = Application::Instance()) app->WindowClosed();
}

void Window::scheduleDelete() {
    if (deleteScheduled_) return;
    deleteScheduled_ = true;
    // A plain QObject whose deferred deletion deletes the window: the deletion waits until
    // control is back in the event loop that was running when Close was called, so a handler
    // that closes its own window (even one that processes events afterwards) stays safe.
    auto* carrier = new QObject();
    QObject::connect(carrier, &QObject::destroyed, [this] { delete this; });
    carrier->deleteLater();
}

bool Window::Visible() const { return main_ && main_->isVisible(); }
bool Window::IsModal() const { return modalLoop_ != nullptr; }

void Window::Minimize() {
    if (main_) main_->showMinimized();
}
void Window::Maximize() {
    if (main_) main_->showMaximized();
}
void Window::Restore() {
    if (main_) main_->showNormal();
}
void Window::Activate() {
    if (!main_) return;
    main_->raise();
    main_->activateWindow();
}
void Window::Refresh() {
    if (main_) main_->repaint();
}

void Window::adopt(std::unique_ptr<Control> control) {
    Control* c = control.get();
    controls_.push_back(std::move(control));
    // A control made after the window was resized keeps the place it was given.
    c->rebase(curDW_, curDH_);
}

Control* Window::FindControl(const std::string& name) const {
    for (const auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

Control* Window::Focus() const {
    QWidget* f = QApplication::focusWidget();
    if (!f || !main_ || f->window() != main_) return nullptr;
    return detail::controlForWidget(f);
}

void Window::RunOpen() {
    if (opened_) return;
    opened_ = true;
    // Controls open before their window.
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control* c = controls_[i].get();
        if (c->Open) guarded("Control.Open", [&] { c->Open(); });
    }
    if (Open && !closed_) guarded("Window.Open", [&] { Open(); });
}

void Window::ApplyLocks() {
    if (!main_) return;
    if (designW_ == 0 || designH_ == 0) {
        curDW_ = curDH_ = 0;
        return;
    }
    curDW_ = Width() - designW_;
    curDH_ = Height() - designH_;
    for (const auto& c : controls_) c->applyLocks(curDW_, curDH_);
}

}  // namespace platform
