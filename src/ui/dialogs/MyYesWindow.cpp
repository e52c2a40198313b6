/*
 * Asks a question and leaves the answer in a flag on the main window. The constructor lays out the
 * frame, creates the controls and then binds the window events. Opening clears the flag, "Yes"
 * sets it before closing, and each other way out leaves it false, so the caller reads it after the
 * window has closed.
 */
#include "ui/dialogs/MyYesWindow.h"

#include "app/Pictures.h"
#include "ui/mainwindow/Window1.h"

MyYesWindow::MyYesWindow() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    Activate_ = [this] { Event_Activate(); };
    SetShownOverOwner(true);
}

void MyYesWindow::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    SetFrame(platform::FrameKind::Sheet);
    SetTitle("");
    SetCloseBox(true);
    SetResizable(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetBounds(Left(), Top(), 509, 185);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

void MyYesWindow::CreateControls() {
    GroupBox1 = Add(std::make_unique<platform::GroupBox>(this, "GroupBox1"));
    GroupBox1->SetBounds(7, 24, 495, 121);

    LabelText2 = Add(std::make_unique<platform::Label>(this, "LabelText2"));
    LabelText2->SetBounds(80, 89, 410, 48);
    LabelText2->SetMultiline(true);
    LabelText2->SetTextAlign(platform::Label::Align::Left);

    LabelText = Add(std::make_unique<platform::Label>(this, "LabelText"));
    LabelText->SetBounds(80, 39, 410, 48);
    LabelText->SetMultiline(true);
    LabelText->SetTextAlign(platform::Label::Align::Left);
    LabelText->SetTextSize(14);
    LabelText->SetBold(true);

    Canvas1 = Add(std::make_unique<platform::Canvas>(this, "Canvas1"));
    Canvas1->SetBackdrop(icon48());
    Canvas1->SetBounds(14, 39, 48, 48);

    YesButton = Add(std::make_unique<platform::PushButton>(this, "YesButton", "Yes"));
    YesButton->SetBounds(318, 157, 80, 20);
    // The window can be resized, so both buttons are tied to its bottom edge and not to its top:
    // they keep the 185 - (157 + 20) = 8 below them.
    YesButton->SetLockTop(false);
    YesButton->SetLockBottom(true);
    YesButton->Action = [this] { YesButton_Action(); };

    CancelButton = Add(std::make_unique<platform::PushButton>(this, "CancelButton", "Cancel"));
    CancelButton->SetBounds(410, 157, 80, 20);
    CancelButton->SetLockTop(false);
    CancelButton->SetLockBottom(true);
    CancelButton->SetCancel(true);
    CancelButton->Action = [this] { CancelButton_Action(); };
}

// Clears what an earlier question left behind; without this an old "Yes" would answer a new
// question that was cancelled.
void MyYesWindow::Event_Open() { Window1::Instance()->m_MyYesWindowResponse = false; }

// Keeps a key that presses the focused button from confirming.
void MyYesWindow::Event_Activate() { CancelButton->SetFocus(); }

void MyYesWindow::YesButton_Action() {
    Window1::Instance()->m_MyYesWindowResponse = true;
    Close();
}

void MyYesWindow::CancelButton_Action() { Close(); }
