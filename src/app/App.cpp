#include "app/App.h"

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

App::App() {
    Open = [this] {
        Event_Open();
        Window1::Instance()->Show();
    };
    Activate = [this] { Event_Activate(); };
    Deactivate = [this] { Event_Deactivate(); };
}

App* App::Instance() { return static_cast<App*>(platform::Application::Instance()); }

int App::Main() {
    App app;
    return app.Run();
}

void App::Event_Open() {
    // The help pages and the licence text sit in "Help" next to the executable.
    Globals::appHelpFolder = ResourcesFolder() + "/Help/";
}

void App::Event_Activate() { Globals::hasFocus = true; }

void App::Event_Deactivate() { Globals::hasFocus = false; }
