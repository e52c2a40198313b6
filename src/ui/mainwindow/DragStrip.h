#pragma once
// A transparent strip that draws nothing and reports the mouse: entering, leaving, pressing
// and dragging. The terminal uses it to move the boundary between its two text areas.
#include <functional>

#include "platform/Control.h"

class DragStrip : public platform::Canvas {
public:
    DragStrip(platform::Window* window, const std::string& name);
    ~DragStrip() override;

    std::function<void()> MouseEnter;
    std::function<void()> MouseExit;
    // Positions are within the strip. MouseDrag follows only a press that MouseDown took
    // (returned true for).
    std::function<void(int x, int y)> MouseDrag;

private:
    class Filter;
    Filter* stripFilter_ = nullptr;
    bool dragging_ = false;
};
