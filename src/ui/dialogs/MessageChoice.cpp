/*
 * Asks a yes-or-no question and leaves the answer in Window1::m_ChoicePressed. Both buttons and
 * the close handler write that value, and answered_ decides whether the close handler may.
 */
#include "ui/dialogs/MessageChoice.h"

#include "ui/mainwindow/Window1.h"

MessageChoice::MessageChoice() {
    Layout();
    CreateControls();
    // Catches closes that no button started, for which Event_Close fills in the answer.
    CloseEvent = [this] { Event_Close(); };
    SetShownOverOwner(true);
}

void MessageChoice::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    SetFrame(platform::FrameKind::Sheet);
    SetTitle("");
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 296, 119);
}

void MessageChoice::CreateControls() {
    StaticText1 = Add(std::make_unique<platform::Label>(
        this, "StaticText1", "You have unsaved changes. Do you really want to leave?"));
    StaticText1->SetBounds(20, 16, 256, 48);
    StaticText1->SetMultiline(true);
    StaticText1->SetBold(true);

    YesButton = Add(std::make_unique<platform::PushButton>(this, "YesButton", "Yes"));
    YesButton->SetBounds(104, 80, 80, 22);
    YesButton->Action = [this] { YesButton_Action(); };

    CancelButton = Add(std::make_unique<platform::PushButton>(this, "CancelButton", "Cancel"));
    CancelButton->SetBounds(196, 80, 80, 22);
    CancelButton->Action = [this] { CancelButton_Action(); };
}

void MessageChoice::YesButton_Action() {
    // Must be set before Close(). With Yes, m_ChoicePressed becomes 0 and Event_Close then leaves
    // it alone; if answered_ were still false, Event_Close would turn the 0 into 1 and the Yes
    // would be lost.
    answered_ = true;
    Window1::Instance()->m_ChoicePressed = 0;
    Close();
}

void MessageChoice::CancelButton_Action() {
    answered_ = true;
    Window1::Instance()->m_ChoicePressed = 1;
    Close();
}

void MessageChoice::Event_Close() {
    if (!answered_) Window1::Instance()->m_ChoicePressed = 1;
}
