#pragma once
// The window in which long radio operations (firmware loads, configuration save and
// restore) report their steps: a read-only log without time stamps, a progress bar and
// "Close", which stays disabled while an operation runs.
#include <string>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class ProgressWin : public platform::Window, public MenuBar1Items {
public:
    // The open progress window, or a fresh one when none is open.
    static ProgressWin* Instance() { return platform::SingleInstance<ProgressWin>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<ProgressWin>::Has(); }

    ProgressWin();

    platform::GroupBox* GroupBox1 = nullptr;
    platform::TextArea* ActivityLog = nullptr;
    platform::ProgressBar* ProgressBar1 = nullptr;
    platform::PushButton* CloseIt = nullptr;

    // Appends one line, brings it into view, redraws the log and lets pending events run.
    void SetActivityLog(const std::string& text);

    bool ActivityLog_KeyDown(const std::string& key, int qtKey);
    bool ActivityLog_MouseDown(int x, int y, bool contextual);
    void ActivityLog_TextChange();
    void CloseIt_Action();
    void Event_Open();

private:
    void Layout();
    void CreateControls();
    void removeSelection();
};
