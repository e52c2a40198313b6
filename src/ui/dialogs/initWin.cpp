/*
 * Builds a small fixed notice with one centred label and no way for the user to close it from a
 * control here.
 */
#include "ui/dialogs/initWin.h"

initWin::initWin() {
    Layout();
    CreateControls();
}

void initWin::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    SetFrame(platform::FrameKind::Modal);
    SetTitle("Q7 Zadovuv");
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 249, 64);
}

void initWin::CreateControls() {
    StaticText1 = Add(std::make_unique<platform::Label>(this, "StaticText1"));
    // Equal margins: 20 + 209 + 20 = 249 across and 22 + 20 + 22 = 64 down.
    StaticText1->SetBounds(20, 22, 209, 20);
    StaticText1->SetTextAlign(platform::Label::Align::Center);
}
