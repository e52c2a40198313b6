#include "ui/mainwindow/Window1.h"

// The main window lives for the whole run; it is created once, on first use.
Window1* Window1::Instance() { return platform::SingleInstance<Window1>::Get(); }

bool Window1::HasInstance() { return platform::SingleInstance<Window1>::Has(); }

bool Window1::HasClosed() { return platform::SingleInstance<Window1>::HasClosed(); }

Window1::Window1() : Serial1(RadioLink::Port()) {
    // No folder has been scanned for this window yet.
    hMcuRevision.clear();
    hMcuRevisionB.clear();
    // Built from its design: menu bar and frame, every control, then the menu handlers.
    Layout();
    CreateControls();
    AddMenuHandlers();
    // The port outlives the window: the event finds the window, if there still is one.
    Serial1.Disconnected = [] {
        if (HasInstance()) Instance()->Serial1_Disconnected();
    };
}

Window1::~Window1() { removeMenuHandlers(); }
