#include "ui/dialogs/ProgressWin.h"

#include <QString>

#include "platform/Time.h"
#include "ui/dialogs/EditKeys.h"
#include "ui/mainwindow/Window1.h"

ProgressWin::ProgressWin() {
    Layout();
    CreateControls();
    CenterOnParent(Window1::HasInstance() ? Window1::Instance() : nullptr);
    Open = [this] { Event_Open(); };
}

void ProgressWin::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    // Hidden until the window opens.
    SetMenuBarVisible(false);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Loading Q7 Firmware");
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 500, 317);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

void ProgressWin::CreateControls() {
    GroupBox1 = Add(std::make_unique<platform::GroupBox>(this, "GroupBox1"));
    GroupBox1->SetBounds(12, 19, 476, 242);

    ActivityLog = Add(std::make_unique<platform::TextArea>(this, "ActivityLog"));
    ActivityLog->SetBounds(20, 28, 460, 225);
    ActivityLog->SetBorder(true);
    ActivityLog->SetScrollBars(true, true);
    ActivityLog->SetStyled(true);
    ActivityLog->SetReadOnly(true);
    ActivityLog->SetAcceptTabs(true);
    ActivityLog->KeyDown = [this](const std::string& key, int qtKey) {
        return ActivityLog_KeyDown(key, qtKey);
    };
    ActivityLog->MouseDown = [this](int x, int y, bool contextual) {
        return ActivityLog_MouseDown(x, y, contextual);
    };
    ActivityLog->TextChange = [this] { ActivityLog_TextChange(); };

    ProgressBar1 = Add(std::make_unique<platform::ProgressBar>(this, "ProgressBar1"));
    ProgressBar1->SetBounds(12, 280, 360, 20);
    ProgressBar1->SetMaximum(100);
    ProgressBar1->SetValue(0);

    CloseIt = Add(std::make_unique<platform::PushButton>(this, "CloseIt", "Close"));
    CloseIt->SetBounds(408, 277, 80, 20);
    CloseIt->SetEnabled(false);
    CloseIt->Action = [this] { CloseIt_Action(); };
}

void ProgressWin::Event_Open() {
    SetMenuBarVisible(true);
    Show();
}

void ProgressWin::SetActivityLog(const std::string& text) {
    // Nothing here looks at the whole log, so a line costs the same however long the log is.
    ActivityLog->AppendText(text + "\n");
    ActivityLog->ScrollToEnd();
    // The event turn draws the line at once, before this returns: only what changed (the new line,
    // the strip scrolled into view), where a forced redraw would paint the whole log again.
    platform::DoEvents(0);
}

void ProgressWin::ActivityLog_TextChange() {
    ActivityLog->SetSelStart(ActivityLog->Length());
    ActivityLog->SetSelLength(0);
}

bool ProgressWin::ActivityLog_KeyDown(const std::string& key, int qtKey) {
    return dialogs::ReadOnlyLogKeyDown(*ActivityLog, key, qtKey, [this] { removeSelection(); });
}

bool ProgressWin::ActivityLog_MouseDown(int, int, bool contextual) {
    return dialogs::ReadOnlyLogMouseDown(*ActivityLog, contextual, [this] { removeSelection(); });
}

void ProgressWin::removeSelection() {
    ActivityLog->SetSelText("");
    // The area puts its own insertion point back after the text change; the log keeps it at the end.
    ActivityLog_TextChange();
}

void ProgressWin::CloseIt_Action() { Close(); }
