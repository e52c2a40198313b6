/*
 * Draws a borderless ellipse that fills its canvas; a new colour is stored first and shown by the
 * next repaint.
 */
#include "calibration/Oval.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace calibration {

Oval::Oval(platform::Window* w, const std::string& name) : platform::Canvas(w, name) {
    Paint = [this](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing, true);
        // For example, 0xFF8000 gives red 255, green 128, blue 0; higher bits are ignored.
        const QColor color((fill_ >> 16) & 0xFF, (fill_ >> 8) & 0xFF, fill_ & 0xFF);
        g.setPen(Qt::NoPen);
        g.setBrush(color);
        g.drawEllipse(0, 0, Width(), Height());
    };
}

void Oval::SetFillColor(uint32_t rgb) {
    fill_ = rgb;
    if (widget()) widget()->update();
}

}  // namespace calibration
