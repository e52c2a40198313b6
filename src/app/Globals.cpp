#include "app/Globals.h"

#include "platform/Time.h"
#include "ui/mainwindow/Window1.h"

namespace Globals {

void SetStatusText(const std::string& text, bool verboseOnly) {
    // Once the main window has closed the line has nowhere to go: asking for the window would
    // make a new one and run the whole start-up again.
    if (Window1::HasClosed()) {
        platform::DoEvents(0);
        return;
    }
    Window1* w = Window1::Instance();
    w->UpdateTimeStamp();
    if (!verboseOnly || m_Verbose) {
        m_StatusMsg = text;
        w->SetStatus();
    }
    // Every status line gives timers, serial data and the user a turn.
    platform::DoEvents(0);
}

}  // namespace Globals
