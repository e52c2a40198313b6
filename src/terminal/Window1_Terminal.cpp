// The Terminal tab's buttons, its separator and its three timers.
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/Globals.h"
#include "editors/CommandMacroWin.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "terminal/FontPanel.h"
#include "terminal/ShowWithin.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTab.h"
#include "terminal/TerminalText.h"
#include "terminal/termOptionsWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The system's paste of the selected text with the middle button: where it would land among the
// sent characters it goes to the end of the typing area instead, as every paste there does.
class MiddleButtonPaste : public QObject {
public:
    MiddleButtonPaste(platform::TextArea* area, QTextEdit* edit) : QObject(edit), area_(area), edit_(edit) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::MiddleButton) return false;
        if (edit_->cursorForPosition(me->position().toPoint()).position() >= Terminal::m_cpInputUnsent)
            return false;
        if (e->type() == QEvent::MouseButtonRelease) {
            TerminalText::CaretToEnd(area_);
            area_->SetSelText(QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString());
        }
        return true;
    }

private:
    platform::TextArea* area_;
    QTextEdit* edit_;
};

}  // namespace

namespace TerminalTab {

void Attach(Window1& w) {
    if (Terminal::TheScreen().InputText == w.InputText && w.InputText) return;
    Terminal::Screen s;
    s.InputText = w.InputText;
    s.OutputText = w.OutputText;
    s.DisplayStatus = w.DisplayStatus;
    s.TransmitButton = w.TransmitButton;
    s.AutoscrollCB = w.AutoscrollCB;
    s.TerminalTBtimer = &w.TerminalTBtimer;
    s.TerminalTimer = &w.TerminalTimer;
    s.TerminalKeyboardTimer = &w.TerminalKeyboardTimer;
    for (auto* b : w.MemButton) s.controls.push_back(b);
    for (platform::Control* c : std::initializer_list<platform::Control*>{
             w.InputText, w.TransmitButton, w.EditMemoriesButton, w.ClearButton, w.OptionsButton, w.CWButton,
             w.RTTYButton, w.PSKButton, w.TermSeparator, w.AutoscrollCB})
        s.controls.push_back(c);
    s.dataMode = &w.m_DataMode;
    s.memories[0] = &w.mCWmemoriesCommandText;
    s.memories[1] = &w.mRTTYmemoriesCommandText;
    s.memories[2] = &w.mPSKmemoriesCommandText;
    Terminal::Attach(s);
    if (auto* edit = w.InputText ? qobject_cast<QTextEdit*>(w.InputText->widget()) : nullptr) {
        // Text dropped among the sent characters would never be sent, or shift what was.
        edit->setAcceptDrops(false);
        edit->viewport()->installEventFilter(new MiddleButtonPaste(w.InputText, edit));
    }
    // When the main window goes, the engine lets go of its controls, and the terminal's own
    // windows, which work on them, close.
    if (QWidget* input = w.InputText ? w.InputText->widget() : nullptr) {
        QObject::connect(input, &QObject::destroyed, [area = w.InputText] {
            if (Terminal::TheScreen().InputText != area) return;  // another window's since
            Terminal::Attach({});
            QTimer::singleShot(0, [] {
                if (FontPanel::HasInstance()) FontPanel::Instance()->Close();
                if (termOptionsWin::HasInstance()) termOptionsWin::Instance()->Close();
                if (CommandMacroWin::HasInstance()) CommandMacroWin::Instance()->Close();
            });
        });
    }
}

}  // namespace TerminalTab

namespace {

// The mode buttons: the prosign legend in CW only, and the memory buttons' captions of the mode.
void chooseMode(Window1& w, int64_t mode) {
    if (Globals::mstartup) return;  // the opening sets the stored mode itself
    if (w.CWModeText) w.CWModeText->SetVisible(mode == Terminal::CW);
    w.m_DataMode = mode;
    const std::vector<std::string>& captions = mode == Terminal::CW     ? w.mCWmemoriesButtonText
                                               : mode == Terminal::RTTY ? w.mRTTYmemoriesButtonText
                                                                        : w.mPSKmemoriesButtonText;
    for (size_t i = 0; i < 16 && i < w.MemButton.size(); ++i)
        if (w.MemButton[i] && i < captions.size()) w.MemButton[i]->SetCaption(captions[i]);
}

}  // namespace

void Window1::CWButton_Action() { chooseMode(*this, Terminal::CW); }
void Window1::RTTYButton_Action() { chooseMode(*this, Terminal::RTTY); }
void Window1::PSKButton_Action() { chooseMode(*this, Terminal::PSK31); }

void Window1::TransmitButton_Action() {
    TerminalTab::Attach(*this);
    Terminal::ToggleXmitAllowed();
    InputText->SetFocus();
}

void Window1::EditMemoriesButton_Action() {
    // An open editor comes to the front as it is: its rows belong to the mode it was opened for.
    if (CommandMacroWin::HasInstance()) {
        CommandMacroWin::Instance()->Show();
        return;
    }
    std::string title;
    if (CWButton->Value()) {
        m_editmode = 1;
        title = "Edit CW Memories";
    } else if (PSKButton->Value()) {
        m_editmode = 3;
        title = "Edit PSK31 Memories";
    } else {
        m_editmode = 2;
        title = "Edit RTTY Memories";
    }
    CommandMacroWin* editor = CommandMacroWin::Instance();
    editor->SetTitle(title);
    editor->Label1->SetText(title);
    editor->Show();
}

void Window1::ClearButton_Action() {
    OutputText->SetText("");
    InputText->SetText("");
    Terminal::m_cpInputUnsent = 0;
    InputText->SetEnabled(true);
    InputText->SetFocus();
}

void Window1::OptionsButton_Action() { ShowWithin(*termOptionsWin::Instance(), *this); }

void Window1::MemButton_Action(int index) {
    TerminalTab::Attach(*this);
    Terminal::AppendMessageMemory(index);
    InputText->SetFocus();
}

void Window1::TermSeparator_MouseEnter() {
    if (QWidget* w = TermSeparator->widget()) w->setCursor(Qt::SizeVerCursor);
}

void Window1::TermSeparator_MouseExit() {
    if (QWidget* w = TermSeparator->widget()) w->setCursor(Qt::ArrowCursor);
}

bool Window1::TermSeparator_MouseDown(int, int y) {
    m_Mouse_initY = y;
    return true;
}

void Window1::TermSeparator_MouseDrag(int, int y) {
    const int d = static_cast<int>(y - m_Mouse_initY);
    if (OutputText->Height() + d <= 20 || InputText->Height() - d <= 20) return;
    OutputText->SetHeight(OutputText->Height() + d);
    InputText->SetTop(InputText->Top() + d);
    InputText->SetHeight(InputText->Height() - d);
    TermSeparator->SetTop(TermSeparator->Top() + d);
    AutoscrollCB->SetTop(AutoscrollCB->Top() + d);
}

void Window1::TerminalTBtimer_Action() { Terminal::PollTextBuffer(); }

void Window1::TerminalTimer_Action() {
    TerminalTab::Attach(*this);
    // Also in CW after data text went out: the radio still sends in the data mode.
    if (!Terminal::m_fTransmitAllowed || !Terminal::IdleRuleApplies()) return;
    if (Terminal::m_strInput.empty())
        Terminal::CheckTxIdle();
    else
        Terminal::CheckEchoOverdue();
}

void Window1::TerminalKeyboardTimer_Action() {
    if (!Globals::hasFocus) return;
    const bool controlHeld = platform::ControlKeyDown();
    if (m_keypressed && controlHeld) {
        // A held shortcut repeats about twice a second.
        m_controlpressed = true;
        static bool pausing = false;
        if (pausing) return;
        pausing = true;
        const QPointer<QMainWindow> alive = widget();  // the window may close meanwhile
        platform::DoEvents(500);
        pausing = false;
        if (alive) m_keypressed = false;
        return;
    }
    // A shortcut pressed since the last tick counts as held now, once, with the keys held at its
    // press: one pressed and let go between two ticks is not lost.
    std::vector<platform::KeyPress> chords;
    for (const platform::KeyPress& p : platform::TakeKeyPresses())
        if (p.control) chords.push_back(p);
    if (!controlHeld && chords.empty()) {
        m_controlpressed = false;
        m_keypressed = false;
        return;
    }
    m_controlpressed = true;
    const bool shift = (controlHeld && platform::ShiftKeyDown()) ||
                       std::any_of(chords.begin(), chords.end(), [](const auto& p) { return p.shift; });
    const auto down = [&](int keyCode) {
        if (controlHeld && platform::AsyncKeyDown(keyCode)) return true;
        return std::any_of(chords.begin(), chords.end(),
                           [&](const auto& p) { return p.keyCode == keyCode && p.shift == shift; });
    };
    TerminalTab::Attach(*this);
    constexpr int kW = 13, kT = 17;
    if (shift) {
        m_keypressed = down(kW);
        if (m_keypressed) Terminal::ToggleDiagnosticOutput();
        return;
    }
    if (down(kT)) {
        Terminal::ToggleXmitAllowed();
    } else if (down(kW)) {
        // Every unsent character goes; what was taken for sending stays.
        const int mark = static_cast<int>(Terminal::m_cpInputUnsent);
        InputText->SetSelStart(mark);
        InputText->SetSelLength(InputText->Length() - mark);
        InputText->SetSelText("");
    } else {
        // Control-0 is memory 10; 1 to 9 are memories 1 to 9.
        static const int kDigits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        int memory = -1;
        if (down(kDigits[0])) {
            memory = 9;
        } else {
            for (int digit = 1; digit <= 9 && memory < 0; ++digit)
                if (down(kDigits[digit])) memory = digit - 1;
        }
        if (memory < 0) {
            m_keypressed = false;
            return;
        }
        Terminal::AppendMessageMemory(memory);
    }
    m_keypressed = true;
}
