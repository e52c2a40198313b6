#pragma once
// The application object: sets the help folder before the main window opens and keeps
// Globals::hasFocus current.
#include "platform/Application.h"

class App : public platform::Application {
public:
    App();
    static App* Instance();

    // Runs the program: creates the application object and the main window, then the event loop.
    static int Main();

    void Event_Open();
    void Event_EnableMenuItems() {}
    void Event_Activate();
    void Event_Deactivate();
    // A stop signal, on the main thread (SignalQuit): the radio is made safe, then the program quits.
    void Event_StopSignal(int signal);
};
