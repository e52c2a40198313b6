#pragma once
// The RF gain calibration wizard: the part that the main window's operating-system line
// reaches.
#include <string>

#include "platform/Window.h"

class RFWizard : public platform::Window {
public:
    static RFWizard* Instance();  // created on first use
    static bool HasInstance();

    RFWizard();

    // Appends a line to the log area of the running measurement.
    void AppendText(const std::string& text);
};
