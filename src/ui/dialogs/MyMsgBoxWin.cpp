/*
 * Builds a fixed-size box in its constructor, frame first and controls second, and closes it from
 * its single button. No text is set here, so the code that shows the box fills in MyMsgBoxText.
 */
#include "ui/dialogs/MyMsgBoxWin.h"

#include "app/Pictures.h"

MyMsgBoxWin::MyMsgBoxWin() {
    Layout();
    CreateControls();
    SetShownOverOwner(true);
}

void MyMsgBoxWin::Layout() {
    TakeMenuBar1(*this, WindowRole::Box);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Q7 Zadovuv");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 420, 132);
}

void MyMsgBoxWin::CreateControls() {
    Canvas1 = Add(std::make_unique<platform::Canvas>(this, "Canvas1"));
    Canvas1->SetBackdrop(icon48());
    Canvas1->SetBounds(16, 16, 48, 48);

    MyMsgBoxText = Add(std::make_unique<platform::Label>(this, "MyMsgBoxText"));
    MyMsgBoxText->SetBounds(80, 16, 324, 68);
    MyMsgBoxText->SetMultiline(true);
    MyMsgBoxText->SetTextAlign(platform::Label::Align::Left);

    OKButton = Add(std::make_unique<platform::PushButton>(this, "OKButton", "OK"));
    // Right edge 324 + 80 = 404, the same as the text's 80 + 324, which leaves a margin of 16 in
    // the width of 420.
    OKButton->SetBounds(324, 98, 80, 22);
    // Return and Escape close it, as any desktop's OK box.
    OKButton->SetDefault(true);
    OKButton->SetCancel(true);
    OKButton->Action = [this] { OKButton_Action(); };
}

void MyMsgBoxWin::OKButton_Action() { Close(); }
