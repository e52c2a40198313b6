/*
 * Draws a filled oval and a thin straight line as controls, each pairing a public class with a
 * private widget that paints it. The setters store the value first, so the getters work without a
 * widget, then copy it to the widget and request a repaint. Their static_casts rely on each
 * constructor creating exactly that widget type.
 */
#include "platform/Shapes.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {

// Takes 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor colorOf(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

class OvalWidget : public QWidget {
public:
    QColor fill = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
    }
};

class LineWidget : public QWidget {
public:
    QColor color = Qt::black;
    QPoint from, to;  // in the widget's own coordinates

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(color, 1));
        p.drawLine(from, to);
    }
};

}  // namespace

Oval::Oval(Window* w, const std::string& name) : Control(w, new OvalWidget(), name) {
    if (widget()) widget()->setAttribute(Qt::WA_TranslucentBackground);
}

void Oval::SetFillColor(uint32_t rgb) {
    fill_ = rgb & 0xFFFFFF;
    if (!widget()) return;
    static_cast<OvalWidget*>(widget())->fill = colorOf(fill_);
    widget()->update();
}

Line::Line(Window* w, const std::string& name) : Control(w, new LineWidget(), name) {
    if (widget()) widget()->setAttribute(Qt::WA_TranslucentBackground);
}

void Line::SetPoints(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    // The end points may come in either order. From (10,20) to (4,20), the bounds are 4, 20, 7
    // wide, 1 high, and the widget draws from (6,0) to (0,0).
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    // A horizontal or vertical line still needs one point of width or height to be drawn.
    SetBounds(left, top, std::max(1, std::abs(x2 - x1) + 1), std::max(1, std::abs(y2 - y1) + 1));
    if (!widget()) return;
    auto* lw = static_cast<LineWidget*>(widget());
    lw->from = QPoint(x1 - left, y1 - top);
    lw->to = QPoint(x2 - left, y2 - top);
    widget()->update();
}

void Line::SetBorderColor(uint32_t rgb) {
    color_ = rgb & 0xFFFFFF;
    if (!widget()) return;
    static_cast<LineWidget*>(widget())->color = colorOf(color_);
    widget()->update();
}

}  // namespace platform
