/*
 * Wraps a Qt widget with anchored geometry, visibility, enabling and input events, and groups such
 * controls on the pages of a panel. Geometry is held as a base rectangle plus the size change last
 * given to applyLocks: currentRect adds that change, setRect takes it off again, and place hands
 * the result to Qt. A control's own visible and enabled flags are stored apart from its panel's
 * state and combined with it on each update. SetPanel keeps both sides of the membership in step,
 * and a page change runs from select through refresh to the members' updateShown.
 */
#include "platform/Control.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "platform/Internal.h"
#include "platform/Window.h"

namespace platform {

using detail::guarded;
using detail::qs;
using detail::ss;

namespace {

// Mouse and focus events of one control (its widget and, for scrolling views, the viewport).
class ControlFilter : public QObject {
public:
    // The widget is the filter's QObject parent, so deleting the widget deletes the filter too.
    ControlFilter(Control* c, QWidget* w) : QObject(w), c_(c), w_(w) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                if (!c_->MouseDown) return false;
                auto* me = static_cast<QMouseEvent*>(e);
                const bool ctrl = me->modifiers() & Qt::ControlModifier;
                const bool contextual =
                    me->button() == Qt::RightButton || (me->button() == Qt::LeftButton && ctrl);
                QPoint p = me->position().toPoint();
                // An event from the viewport carries viewport coordinates; the handler is given
                // positions relative to the control's own widget.
                if (o != w_ && o->isWidgetType()) p = static_cast<QWidget*>(o)->mapTo(w_, p);
                const bool consumed =
                    guarded("Control.MouseDown", [&] { return c_->MouseDown(p.x(), p.y(), contextual); });
                if (consumed) {
                    // The context-menu event belonging to a consumed right click or Ctrl+left
                    // click must be swallowed as well, or a menu would follow a click already
                    // handled. A consumed plain click clears a mark left from before.
                    eatContextMenu_ = contextual;
                    return true;
                }
                return false;
            }
            case QEvent::ContextMenu:
                if (eatContextMenu_) {
                    eatContextMenu_ = false;
                    return true;
                }
                return false;
            case QEvent::FocusIn:
                // The filter also sits on the viewport of a scrolling view, so focus events count
                // only when they come from the widget itself.
                if (o == w_ && c_->GotFocus) guarded("Control.GotFocus", [&] { c_->GotFocus(); });
                return false;
            case QEvent::FocusOut:
                if (o == w_ && c_->LostFocus) guarded("Control.LostFocus", [&] { c_->LostFocus(); });
                return false;
            default:
                return false;
        }
    }

private:
    Control* c_;
    QWidget* w_;
    bool eatContextMenu_ = false;
};

}  // namespace

Control::Control(Window* window, QWidget* widget, const std::string& name)
    : window_(window), widget_(widget), name_(name) {
    // Without a widget the control stays a bare record: no filter, no measured size, and the
    // methods below test widget_ before touching it.
    if (!widget) return;
    QWidget* parent = window ? window->content() : nullptr;
    if (parent) widget->setParent(parent);
    detail::tagControl(widget, this);
    QFont f = widget->font();
    f.setPixelSize(detail::kDefaultTextPx);
    widget->setFont(f);
    auto* filter = new ControlFilter(this, widget);
    filter_ = filter;
    widget->installEventFilter(filter);
    if (auto* sa = qobject_cast<QAbstractScrollArea*>(widget)) sa->viewport()->installEventFilter(filter);
    // Measured after the font is set, because the hint depends on it. An invalid hint of -1
    // becomes 10.
    const QSize hint = widget->sizeHint();
    dw_ = std::max(hint.width(), 10);
    dh_ = std::max(hint.height(), 10);
    widget->setGeometry(0, 0, dw_, dh_);
    // Changing a widget's parent hides it in Qt, so it has to be shown again.
    if (parent) widget->show();
}

Control::~Control() {
    // Leaves the panel's member list first, so that a later refresh cannot reach a deleted
    // control.
    if (panel_) panel_->detach(this);
    if (widget_) {
        detail::tagControl(widget_, nullptr);
        delete widget_.data();
    }
}

QWidget* Control::widget() const { return widget_.data(); }

// The right anchor decides what a width change does. With base left 10, base width 100 and a
// change of 50, both anchors give width 150, the right one alone gives left 60, and without the
// right one nothing moves. Top and bottom work the same way for the height.
void Control::currentRect(int& l, int& t, int& w, int& h) const {
    l = dl_;
    t = dt_;
    w = dw_;
    h = dh_;
    if (lockRight_) {
        if (lockLeft_)
            w += curDW_;
        else
            l += curDW_;
    }
    if (lockBottom_) {
        if (lockTop_)
            h += curDH_;
        else
            t += curDH_;
    }
}

// The inverse of currentRect: takes an on-screen rectangle and stores the base that yields it.
// With both side anchors on and a change of 50, a requested width of 150 is stored as 100.
void Control::setRect(int l, int t, int w, int h) {
    dl_ = l - ((lockRight_ && !lockLeft_) ? curDW_ : 0);
    dw_ = w - ((lockRight_ && lockLeft_) ? curDW_ : 0);
    dt_ = t - ((lockBottom_ && !lockTop_) ? curDH_ : 0);
    dh_ = h - ((lockBottom_ && lockTop_) ? curDH_ : 0);
    place();
}

void Control::place() {
    if (!widget_) return;
    int l, t, w, h;
    currentRect(l, t, w, h);
    // Only the widget's size is clamped. A base width of 100 with a change of -120 shows as 0,
    // while the stored base survives and the control grows back correctly.
    widget_->setGeometry(l, t, std::max(w, 0), std::max(h, 0));
}

void Control::applyLocks(int dw, int dh) {
    curDW_ = dw;
    curDH_ = dh;
    place();
}

// Swaps the reference size change without moving anything: the rectangle is read under the old
// change and stored again under the new one. A stretched width of 150 (100 plus 50) rebased to 0
// becomes a base of 150.
void Control::rebase(int dw, int dh) {
    int l, t, w, h;
    currentRect(l, t, w, h);
    curDW_ = dw;
    curDH_ = dh;
    setRect(l, t, w, h);
}

int Control::Left() const {
    int l, t, w, h;
    currentRect(l, t, w, h);
    return l;
}
int Control::Top() const {
    int l, t, w, h;
    currentRect(l, t, w, h);
    return t;
}
int Control::Width() const {
    int l, t, w, h;
    currentRect(l, t, w, h);
    return w;
}
int Control::Height() const {
    int l, t, w, h;
    currentRect(l, t, w, h);
    return h;
}

void Control::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void Control::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void Control::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void Control::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
void Control::SetBounds(int left, int top, int width, int height) { setRect(left, top, width, height); }

// Changing an anchor keeps the control where it is now.
void Control::setLock(bool& anchor, bool on) {
    int l, t, w, h;
    currentRect(l, t, w, h);
    // The rectangle must be read before the flag flips. For a left-anchored control of width 100
    // under a change of 50, adding the right anchor stores a base width of 50, so the width stays
    // 100.
    anchor = on;
    setRect(l, t, w, h);
}
void Control::SetLockLeft(bool on) { setLock(lockLeft_, on); }
void Control::SetLockTop(bool on) { setLock(lockTop_, on); }
void Control::SetLockRight(bool on) { setLock(lockRight_, on); }
void Control::SetLockBottom(bool on) { setLock(lockBottom_, on); }

bool Control::Enabled() const { return widget_ && enabled_; }
void Control::SetEnabled(bool on) {
    enabled_ = on;
    updateEnabled();
}

// Climbs through nested panels: one disabled panel anywhere above makes the control unusable,
// though Enabled still reports its own flag.
bool Control::Usable() const { return Enabled() && (!panel_ || panel_->Usable()); }

// The page controls are children of the window, not of the panel, so the panel hands its state
// down itself: disabling the panel disables everything on its pages.
void Control::updateEnabled() {
    if (widget_) widget_->setEnabled(enabled_ && (!panel_ || panel_->Usable()));
    if (auto* tp = dynamic_cast<TabPanel*>(this)) {
        // Iterates over a copy, since disabling the focused widget can fire LostFocus, and a
        // handler may move controls between panels.
        const auto members = tp->members_;
        for (Control* m : members) m->updateEnabled();
    }
}

void Control::SetVisible(bool on) {
    // The wish is remembered even while the control's page is hidden, and takes effect when that
    // page comes up.
    visible_ = on;
    updateShown();
}

bool Control::Shown() const { return visible_ && (!panel_ || panel_->pageShown(page_)); }

void Control::updateShown() {
    // A widget without a parent is left alone, because showing it would open it as a window of its
    // own.
    if (widget_ && widget_->parentWidget()) widget_->setVisible(Shown());
    if (auto* tp = dynamic_cast<TabPanel*>(this)) tp->refresh();
}

std::string Control::HelpTag() const { return widget_ ? ss(widget_->toolTip()) : std::string(); }
void Control::SetHelpTag(const std::string& tip) {
    if (widget_) widget_->setToolTip(qs(tip));
}

void Control::SetTextSize(int size) {
    textSize_ = size;
    if (!widget_) return;
    QFont f = widget_->font();
    // Zero or a negative size selects the default, while textSize_ keeps the value as given.
    f.setPixelSize(size > 0 ? size : detail::kDefaultTextPx);
    widget_->setFont(f);
}
void Control::SetBold(bool on) {
    if (!widget_) return;
    QFont f = widget_->font();
    f.setBold(on);
    widget_->setFont(f);
}
void Control::SetItalic(bool on) {
    if (!widget_) return;
    QFont f = widget_->font();
    f.setItalic(on);
    widget_->setFont(f);
}
void Control::SetUnderline(bool on) {
    if (!widget_) return;
    QFont f = widget_->font();
    f.setUnderline(on);
    widget_->setFont(f);
}
void Control::SetTextFont(const std::string& family) {
    if (!widget_) return;
    QFont f = widget_->font();
    // These names stand for the application's font rather than for a family to look up.
    if (family.empty() || family == "System" || family == "SmallSystem")
        f.setFamily(QApplication::font().family());
    else
        f.setFamily(qs(family));
    widget_->setFont(f);
}

void Control::SetPanel(TabPanel* panel, int page) {
    // A panel inside itself would make Shown and Usable recurse without end.
    if (panel == this) return;
    if (panel_) panel_->detach(this);
    panel_ = panel;
    // Page -1 goes with having no panel; the control then follows its own flags alone.
    page_ = panel ? page : -1;
    if (panel_) panel_->attach(this);
    updateShown();
    updateEnabled();
}

void Control::SetFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
bool Control::HasFocus() const {
    if (!widget_) return false;
    QWidget* f = QApplication::focusWidget();
    // Focus inside a child widget counts as the control's focus.
    return f && (f == widget_ || widget_->isAncestorOf(f));
}
void Control::Refresh() {
    // repaint draws before it returns, whereas update would wait for the event loop.
    if (widget_) widget_->repaint();
}

// ---- TabPanel ----

TabPanel::TabPanel(Window* w, const std::string& name, const std::vector<std::string>& captions, bool tabs)
    : Control(w, tabs ? static_cast<QWidget*>(new QTabWidget()) : new QWidget(), name),
      captions_(captions),
      tabs_(tabs) {
    // The tab pages are empty placeholders that only give the bar its tabs. The signal is
    // connected after they are added, so the change Qt reports for the first tab does not reach
    // select. Without tabs the cast yields null and pages change through SetValue alone.
    if (auto* tw = qobject_cast<QTabWidget*>(widget_.data())) {
        bar_ = tw;
        for (const auto& c : captions_) tw->addTab(new QWidget(), qs(c));
        QObject::connect(tw, &QTabWidget::currentChanged, tw, [this](int i) {
            if (i < 0 || i == value_) return;
            select(i);
        });
    }
}

TabPanel::~TabPanel() {
    // Members outlive the panel: each is cut loose and its enabling recomputed from its own flag,
    // before the base destructor deletes the panel's widget.
    for (Control* m : members_) {
        m->panel_ = nullptr;
        m->page_ = -1;
        m->updateEnabled();
    }
    members_.clear();
}

int TabPanel::Value() const { return value_; }

void TabPanel::SetValue(int page) {
    if (page < 0 || page >= PanelCount() || page == value_) return;
    if (auto* tw = qobject_cast<QTabWidget*>(widget_.data())) {
        // The same path as a click: the tab widget's change runs the handler. The handler may let
        // events run, and a click or another SetValue may change the page meanwhile; the page it
        // leaves is the one on screen, so nothing here changes it again afterwards.
        const unsigned before = changes_;
        tw->setCurrentIndex(page);
        // A counter is compared rather than value_, because a Change handler may have gone back:
        // from page 0, SetValue(2) with a handler returning to 0 leaves value_ at 0, yet the
        // change has been handled.
        if (changes_ != before) return;
    }
    select(page);
}

void TabPanel::select(int page) {
    // Page and counter are updated before Change runs, so the handler reads the new Value and a
    // nested SetValue starts from it.
    value_ = page;
    ++changes_;
    refresh();
    if (Change) guarded("TabPanel.Change", [&] { Change(); });
}

int TabPanel::PanelCount() const { return int(captions_.size()); }

std::string TabPanel::Caption(int page) const {
    return page >= 0 && page < PanelCount() ? captions_[size_t(page)] : std::string();
}

void TabPanel::SetCaption(int page, const std::string& c) {
    if (page < 0 || page >= PanelCount()) return;
    captions_[size_t(page)] = c;
    if (auto* tw = qobject_cast<QTabWidget*>(widget_.data())) tw->setTabText(page, qs(c));
}

void TabPanel::attach(Control* c) {
    if (std::find(members_.begin(), members_.end(), c) == members_.end()) members_.push_back(c);
}

void TabPanel::detach(Control* c) {
    members_.erase(std::remove(members_.begin(), members_.end(), c), members_.end());
}

// Asks the panel's own Shown too, so members of a nested panel hide with the outer page.
bool TabPanel::pageShown(int page) const { return page == value_ && Shown(); }

void TabPanel::refresh() {
    // Copy: a member's update may not change the list, but stay safe if it does.
    const auto members = members_;
    // Members of every page are visited, which hides those of the page left and shows those of the
    // new one.
    for (Control* m : members) m->updateShown();
}

}  // namespace platform
