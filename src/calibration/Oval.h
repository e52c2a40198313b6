#pragma once
// A filled oval (the bullets of the calibration wizards' welcome pages).
#include <cstdint>
#include <string>

#include "platform/Control.h"

namespace calibration {

class Oval : public platform::Canvas {
public:
    Oval(platform::Window* w, const std::string& name);
    uint32_t FillColor() const { return fill_; }
    void SetFillColor(uint32_t rgb);

private:
    uint32_t fill_ = 0x000000;
};

}  // namespace calibration
