#include "app/App.h"

#include "app/Globals.h"
#include "app/SignalQuit.h"
#include "app/UniHelpGlobals.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

App::App() {
    Open = [this] {
        Event_Open();
        // A declined licence has already closed the main window and asked to quit.
        if (!Quitting() && Window1::HasInstance() && !Window1::Instance()->IsClosed())
            Window1::Instance()->Show();
    };
    // A radio operation's windows (its progress window) stay open while it runs: the main
    // window, which refuses to close then, is asked before any of them is closed.
    CancelQuit = [] { return Window1::HasInstance() && Window1::Instance()->Event_CancelClose(); };
    Activate = [this] { Event_Activate(); };
    Deactivate = [this] { Event_Deactivate(); };
}

App* App::Instance() { return static_cast<App*>(platform::Application::Instance()); }

int App::Main() {
    App app;
    SignalQuit::Install([](int signal) {
        if (App* a = Instance()) a->Event_StopSignal(signal);
    });
    const int result = app.Run();
    // Nothing more is queued on the application, which goes at the end of this function.
    SignalQuit::EndHandOver();
    // Ended by a stop signal: the exit status says so, as the system's own handling would.
    const int signal = SignalQuit::Received();
    const int status = signal ? 128 + signal : result;
    // From here on nothing may hold the program (a port that never drains, say).
    SignalQuit::Ending(status);
    SignalQuit::AfterTheLoop();
    // The radio link goes with the application, while the toolkit still stands.
    RadioLink::Shutdown();
    SignalQuit::Uninstall();
    return status;
}

void App::Event_StopSignal(int signal) {
    if (!Window1::HasInstance()) {
        Quit();
        return;
    }
    Window1* w = Window1::Instance();
    // The radio first, at once: a transmission of the terminal ends, a keyed TUNE is let go.
    w->StopTerminal();
    RadioLink::WriteLastSteps();
    // Then the ordinary quit: the clock window and a wizard close as their Cancel does (a wizard
    // puts the radio back first), the preferences are written and the port let go. An operation
    // that holds the radio is waited for, within the signal's limit.
    w->QuitForStopSignal(SignalQuit::Name(signal));
}

void App::Event_Open() {
    // The help pages and the licence text sit in "Help" next to the executable. Whether the
    // folder exists is the licence window's and the help viewer's to find out.
    Globals::appHelpFolder = ResourcesFolder() + "/Help/";

    // The help viewer opens beside the main window, so the main window comes first: making it
    // runs its opening, the program's start-up.
    Window1::Instance();
    UniHelpGlobals::UniHelp = UniHelpGlobals::MakeEngine();
}

void App::Event_Activate() { Globals::hasFocus = true; }

void App::Event_Deactivate() { Globals::hasFocus = false; }
