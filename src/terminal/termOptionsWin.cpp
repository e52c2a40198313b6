#include "terminal/termOptionsWin.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPalette>

#include "app/UniHelpGlobals.h"
#include "platform/Services.h"
#include "terminal/FontPanel.h"
#include "terminal/ShowWithin.h"
#include "terminal/Terminal.h"

termOptionsWin::termOptionsWin() {
    Layout();
    CreateControls();
    platform::Window::Open = [this] { Event_Open(); };
    // The font panel shown within this window goes with it.
    CloseEvent = [this] {
        if (!FontPanel::HasInstance()) return;
        FontPanel* panel = FontPanel::Instance();
        if (panel->widget() && panel->widget()->parentWidget() == widget()) panel->Close();
    };
}

void termOptionsWin::Layout() {
    TakeMenuBar1(*this);
    SetTitle("Terminal Options");
    SetFrame(platform::FrameKind::Document);
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 370, 179);
}

void termOptionsWin::CreateControls() {
    Label1 = Add(std::make_unique<platform::Label>(this, "Label1", "Idle timeout milliseconds:"));
    Label1->SetBounds(95, 34, 174, 20);
    Label1->SetTextAlign(platform::Label::Align::Left);

    timeoutText = Add(std::make_unique<platform::TextField>(this, "timeoutText"));
    timeoutText->SetBounds(270, 34, 80, 22);
    timeoutText->SetTextAlign(platform::Label::Align::Right);
    timeoutText->SetBorder(true);
    timeoutText->SetLimitText(0);
    // A refused value stays marked until it is changed.
    timeoutText->TextChange = [this] { mark(false); };

    PushButton1 = Add(std::make_unique<platform::PushButton>(this, "PushButton1", "Font..."));
    PushButton1->SetBounds(270, 79, 80, 20);
    PushButton1->Action = [this] { PushButton1_Action(); };

    PushButton2 = Add(std::make_unique<platform::PushButton>(this, "PushButton2", "Close"));
    PushButton2->SetBounds(270, 139, 80, 20);
    PushButton2->SetCancel(true);
    PushButton2->Action = [this] { PushButton2_Action(); };

    PushButton3 = Add(std::make_unique<platform::PushButton>(this, "PushButton3", "Help"));
    PushButton3->SetBounds(178, 139, 80, 20);
    PushButton3->Action = [this] { PushButton3_Action(); };
}

void termOptionsWin::Event_Open() {
    timeoutText->SetText(std::to_string(Terminal::m_dwIdleTimeout));
    timeoutText->SelectAll();
    timeoutText->SetFocus();
}

void termOptionsWin::PushButton1_Action() { ShowWithin(*FontPanel::Instance(), *this); }

void termOptionsWin::PushButton2_Action() {
    uint32_t timeout = 0;
    // A negative or too large number would be read as a time-out that never comes, which keeps
    // the transmitter on: it is refused, and the window stays open until the field is right.
    if (!Terminal::ParseIdleTimeout(timeoutText->Text(), timeout)) {
        mark(true);
        platform::Beep();
        timeoutText->SelectAll();
        timeoutText->SetFocus();
        return;
    }
    Terminal::m_dwIdleTimeout = timeout;
    Close();
}

void termOptionsWin::PushButton3_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("TerminalOptions.htm"));
}

void termOptionsWin::mark(bool on) {
    if (marked_ == on) return;
    marked_ = on;
    auto* edit = qobject_cast<QLineEdit*>(timeoutText->widget());
    if (!edit) return;
    // An empty palette overrides nothing: the field looks as its window gives it again.
    QPalette p;
    if (on) {
        p.setColor(QPalette::Base, QColor(255, 210, 210));
        p.setColor(QPalette::Text, QColor(160, 0, 0));
    }
    edit->setPalette(p);
}
