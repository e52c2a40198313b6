/*
 * Carries what the radio engines report to the program's windows. Install hands one Reporter
 * object to Report, whose calls then arrive here and are passed to the main window, the progress
 * window or a dialog. Status text travels through Globals::m_StatusMsg, and the answer to a
 * question comes back through a flag of the main window. Most calls check HasInstance first, so a
 * report that comes after a window has gone is dropped or gets a neutral answer.
 */
#include "app/AppReporter.h"

#include "app/Globals.h"
#include "platform/Services.h"
#include "radio/Report.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

namespace AppReporter {

namespace {

// Keeps no state: the windows are looked up again on each call, because one may have closed since
// the last report.
class Reporter final : public Report::Reporter {
public:
    void Status(const std::string& text, bool verboseOnly) override {
        // Asking for a main window that has gone would make a new one and run start-up again.
        if (!Window1::HasInstance()) return;
        Window1* w = Window1::Instance();
        w->UpdateTimeStamp();
        // The time stamp is already updated here, even for a verbose line that is then dropped.
        if (verboseOnly && !Globals::m_Verbose) return;
        // SetStatus takes no text, so the line has to be in m_StatusMsg before the call.
        Globals::m_StatusMsg = text;
        w->SetStatus();
    }

    void ProgressOpen(const std::string& title) override {
        ProgressWin* win = ProgressWin::Instance();
        if (Window1::HasInstance()) {
            Window1* main = Window1::Instance();
            // The offset follows the main window: with that at (100, 80) the progress window goes
            // to (150, 230). Without a main window its position is left alone.
            win->SetLeft(main->Left() + 50);
            win->SetTop(main->Top() + 150);
        }
        win->SetTitle(title);
        win->Show();
    }

    void ProgressLine(const std::string& text) override { ProgressWin::Instance()->SetActivityLog(text); }

    void ProgressMaximum(int maximum) override {
        // Dropped when no progress window exists, so ProgressOpen has to come before the maximum
        // is set.
        if (ProgressWin::HasInstance()) ProgressWin::Instance()->ProgressBar1->SetMaximum(maximum);
    }

    void ProgressValue(int value) override {
        if (!ProgressWin::HasInstance()) return;
        // The bar repaints itself at once when the new value changes what it shows.
        ProgressWin::Instance()->ProgressBar1->SetValue(value);
    }

    // A result of 0 can also mean that there is no progress window.
    int ProgressValue() override {
        return ProgressWin::HasInstance() ? ProgressWin::Instance()->ProgressBar1->Value() : 0;
    }

    void ProgressClose() override {
        if (ProgressWin::HasInstance()) ProgressWin::Instance()->Close();
    }

    void Message(const std::string& text) override {
        // An operation's failure that a pulled adapter caused: the user learns the cause first.
        if (Window1::HasInstance()) Window1::Instance()->TellIfPortGone();
        // Shown even when the main window has gone, unlike Notice, which is then dropped.
        platform::MsgBox(text);
    }

    void Notice(const std::string& text) override {
        if (Window1::HasInstance()) Window1::Instance()->MyMsgBox(text);
    }

    bool Question(const std::string& line1, const std::string& line2) override {
        if (!Window1::HasInstance()) return false;
        MyYesWindow* question = MyYesWindow::Instance();
        question->LabelText->SetText(line1);
        question->LabelText2->SetText(line2);
        // Blocks until the dialog is closed, so both labels are filled in before it.
        question->ShowModal();
        // The main window may have gone while the question was up: then the answer is Cancel.
        return Window1::HasInstance() && Window1::Instance()->m_MyYesWindowResponse;
    }

    void FirmwareRevision(Report::FirmwarePart part, Report::RevisionLabel which, const std::string& text) override {
        if (!Window1::HasInstance()) return;
        Window1* w = Window1::Instance();
        const bool installed = which == Report::RevisionLabel::Installed;
        // Stays null for a part outside the four cases, and then nothing is written. DSP2 with
        // Installed, for example, picks DSP2installedText.
        platform::Label* label = nullptr;
        switch (part) {
            case Report::FirmwarePart::MCU:
                label = installed ? w->MCUinstalledText : w->MCUavailableText;
                break;
            case Report::FirmwarePart::FPF:
                label = installed ? w->FPFinstalledText : w->FPFavailableText;
                break;
            case Report::FirmwarePart::DSP1:
                label = installed ? w->DSP1installedText : w->DSP1availableText;
                break;
            case Report::FirmwarePart::DSP2:
                label = installed ? w->DSP2installedText : w->DSP2availableText;
                break;
        }
        if (label) label->SetText(text);
    }

    void DisplayStatus(const std::string& text) override {
        if (Window1::HasInstance() && Window1::Instance()->DisplayStatus)
            Window1::Instance()->DisplayStatus->SetText(text);
    }
};

}  // namespace

void Install() {
    // Being static, the object outlives this call, so the pointer given to Report stays valid.
    static Reporter reporter;
    Report::Install(&reporter);
}

}  // namespace AppReporter
