#include "ui/mainwindow/Window1.h"

namespace {
// The main window lives for the whole run; it is created once, on first use.
Window1* gInstance = nullptr;
bool gClosed = false;
}  // namespace

Window1* Window1::Instance() {
    if (!gInstance) {
        gClosed = false;
        gInstance = new Window1();
        gInstance->OnDestroyed = [] {
            gInstance = nullptr;
            gClosed = true;
        };
        gInstance->RunOpen();
    }
    return gInstance;
}

bool Window1::HasInstance() { return gInstance != nullptr; }

bool Window1::HasClosed() { return gClosed; }

Window1::Window1() {
    // Built from its design: menu bar and frame, every control, then the menu handlers.
    Layout();
    CreateControls();
    AddMenuHandlers();
}

Window1::~Window1() {
    removeMenuHandlers();
    if (gInstance == this) gInstance = nullptr;
}
