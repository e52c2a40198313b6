/*
 * Shows a firmware notice with a way to the release notes, and reports through
 * Globals::m_MessageWindowResponse how it was left. The response is emptied on opening and filled
 * only by the Close button.
 */
#include "ui/dialogs/MessageWindow.h"

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

MessageWindow::MessageWindow() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    SetShownOverOwner(true);
}

void MessageWindow::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    SetFrame(platform::FrameKind::Modal);
    SetTitle("Q7 New Firmware");
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 360, 110);
}

void MessageWindow::CreateControls() {
    StaticText1 =
        Add(std::make_unique<platform::Label>(this, "StaticText1", "New firmware is available for your Q7."));
    StaticText1->SetBounds(20, 20, 320, 22);
    StaticText1->SetBold(true);

    PushButton1 = Add(std::make_unique<platform::PushButton>(this, "PushButton1", "View Release Notes"));
    PushButton1->SetBounds(20, 70, 150, 22);
    PushButton1->Action = [this] { PushButton1_Action(); };

    CloseButton = Add(std::make_unique<platform::PushButton>(this, "CloseButton", "Close"));
    CloseButton->SetBounds(260, 70, 80, 22);
    // Return and Escape close it, as any desktop's notice.
    CloseButton->SetDefault(true);
    CloseButton->SetCancel(true);
    CloseButton->Action = [this] { CloseButton_Action(); };
}

// Clears the answer of an earlier showing, so that an old "Ok" can't be taken for a new one.
void MessageWindow::Event_Open() { Globals::m_MessageWindowResponse.clear(); }

// Leaves this window open and the response empty, so the user still has to press Close. The result
// of ShowReleaseNotes is deliberately dropped.
void MessageWindow::PushButton1_Action() { (void)Window1::Instance()->ShowReleaseNotes(); }

void MessageWindow::CloseButton_Action() {
    // Set before Close(), so the response is in place for code that runs on closing.
    Globals::m_MessageWindowResponse = "Ok";
    Close();
}
