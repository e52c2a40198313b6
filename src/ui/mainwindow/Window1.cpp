#include "ui/mainwindow/Window1.h"

namespace {
// The main window lives for the whole run; it is created once, on first use.
Window1* gInstance = nullptr;
}  // namespace

Window1* Window1::Instance() {
    if (!gInstance) {
        gInstance = new Window1();
        gInstance->OnDestroyed = [] { gInstance = nullptr; };
        gInstance->RunOpen();
    }
    return gInstance;
}

bool Window1::HasInstance() { return gInstance != nullptr; }

Window1::Window1() {
    SetTitle("Norvail Q7 Zadovuv");
    SetBounds(Left(), Top(), 600, 540);
    SetMinimumSize(600, 540);
    SetResizable(true);
    SetCloseBox(true);
    CreateControls();
}

Window1::~Window1() {
    if (gInstance == this) gInstance = nullptr;
}

void Window1::CreateControls() {
    auto log = std::make_unique<platform::TextArea>(this, "StatusField");
    StatusField = Add(std::move(log));
    StatusField->SetBounds(35, 374, 528, 129);
    StatusField->SetLockLeft(true);
    StatusField->SetLockTop(true);
    StatusField->SetLockRight(true);
    StatusField->SetLockBottom(true);
    StatusField->SetBorder(true);
    StatusField->SetStyled(true);
    StatusField->SetReadOnly(true);
    StatusField->SetScrollBars(true, true);
    StatusField->SetTextSize(12);
    StatusField->Open = [this] { StatusField_Open(); };
    StatusField->TextChange = [this] { StatusField_TextChange(); };
    StatusField->MouseDown = [this](int x, int y, bool contextual) {
        return StatusField_MouseDown(x, y, contextual);
    };
    StatusField->KeyDown = [this](const std::string& key, int qtKey) {
        return StatusField_KeyDown(key, qtKey);
    };
}
