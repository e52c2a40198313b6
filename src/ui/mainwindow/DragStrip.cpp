/*
 * Turns the Qt mouse events of the strip's widget into the strip's callbacks, through an event
 * filter. A left press asks MouseDown whether a drag may start, and dragging_ carries the answer
 * to the moves and the release that follow.
 */
#include "ui/mainwindow/DragStrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

class DragStrip::Filter : public QObject {
public:
    explicit Filter(DragStrip* strip) : strip_(strip) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != strip_->widget()) return false;
        switch (event->type()) {
            case QEvent::Enter:
                if (strip_->MouseEnter && strip_->Enabled()) strip_->MouseEnter();
                return false;
            case QEvent::Leave:
                // Unlike entering, leaving is reported for a disabled strip too, so what
                // MouseEnter began can be undone.
                if (strip_->MouseExit) strip_->MouseExit();
                return false;
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton) return false;
                const QPoint p = e->position().toPoint();
                strip_->dragging_ = strip_->MouseDown && strip_->MouseDown(p.x(), p.y(), false);
                // The press is consumed even when MouseDown is unset or refuses it; only the drag
                // depends on the answer.
                return true;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!strip_->dragging_ || !(e->buttons() & Qt::LeftButton)) return false;
                const QPoint p = e->position().toPoint();
                if (strip_->MouseDrag) strip_->MouseDrag(p.x(), p.y());
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (!strip_->dragging_) return false;
                strip_->dragging_ = false;
                return true;
            default:
                return false;
        }
    }

private:
    DragStrip* strip_;
};

DragStrip::DragStrip(platform::Window* window, const std::string& name) : platform::Canvas(window, name) {
    stripFilter_ = new Filter(this);
    if (QWidget* w = widget()) {
        // With this attribute set, Qt would pass the mouse to whatever lies beneath and the filter
        // would see none of it.
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        w->setAutoFillBackground(false);
        w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(stripFilter_);
    }
}

DragStrip::~DragStrip() {
    if (QWidget* w = widget()) w->removeEventFilter(stripFilter_);
    // The filter was created without a QObject parent, so the strip owns it and deletes it here.
    delete stripFilter_;
}
