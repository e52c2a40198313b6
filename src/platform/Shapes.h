#pragma once
// Drawn shapes of a window's design: a filled oval (the wizards' bullets) and a straight line.
#include <cstdint>
#include <string>

#include "platform/Control.h"

namespace platform {

// A filled oval in its bounds, without border.
class Oval : public Control {
public:
    Oval(Window* w, const std::string& name);
    uint32_t FillColor() const { return fill_; }
    void SetFillColor(uint32_t rgb);

private:
    uint32_t fill_ = 0x000000;
};

// A straight line between two points (window coordinates), one point wide.
class Line : public Control {
public:
    Line(Window* w, const std::string& name);
    void SetPoints(int x1, int y1, int x2, int y2);
    int X1() const { return x1_; }
    int Y1() const { return y1_; }
    int X2() const { return x2_; }
    int Y2() const { return y2_; }
    uint32_t BorderColor() const { return color_; }
    void SetBorderColor(uint32_t rgb);

private:
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    uint32_t color_ = 0x000000;
};

}  // namespace platform
