/*
 * Shows the licence text and records acceptance in Window1::m_Agree. The constructor builds the
 * controls, and the text is loaded only when the window opens. Loading then either fills the text
 * area or schedules MissingLicense, which ends the program.
 */
#include "ui/dialogs/LicenseAgreement.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTextDocument>
#include <QTimer>

#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "ui/dialogs/RTFDocumentWindow.h"
#include "ui/mainwindow/Window1.h"

LicenseAgreement::LicenseAgreement() {
    Layout();
    CreateControls();
    // Event_Open writes to LicenseText, so CreateControls must have run before the window opens.
    Open = [this] { Event_Open(); };
    SetShownOverOwner(true);
}

void LicenseAgreement::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::MovableModal);
    SetTitle("Software License Agreement");
    // With no close box, the window itself offers just the Yes and No buttons as ways out.
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 560, 440);
}

void LicenseAgreement::CreateControls() {
    LicenseText = Add(std::make_unique<platform::TextArea>(this, "LicenseText"));
    LicenseText->SetBounds(20, 20, 520, 340);
    LicenseText->SetBorder(true);
    LicenseText->SetStyled(true);
    LicenseText->SetReadOnly(true);
    LicenseText->SetScrollBars(true, false);

    QuestionText = Add(std::make_unique<platform::Label>(
        this, "QuestionText", "Do you accept the terms of this license agreement?"));
    QuestionText->SetBounds(20, 372, 520, 20);

    NoButton = Add(std::make_unique<platform::PushButton>(this, "NoButton", "No"));
    NoButton->SetBounds(368, 402, 80, 22);
    NoButton->Action = [this] { NoButton_Action(); };

    YesButton = Add(std::make_unique<platform::PushButton>(this, "YesButton", "Yes"));
    YesButton->SetBounds(460, 402, 80, 22);
    YesButton->Action = [this] { YesButton_Action(); };
}

void LicenseAgreement::Event_Open() {
    QTextDocument doc;
    // On failure the text area stays empty. The zero-delay timer has widget() as its context, so
    // Qt drops the call if that widget is destroyed before the event loop reaches it.
    if (!LoadHelpDocument("License.rtf", doc)) {
        // Reported once the window is up, so the caller always gets a live window to show.
        QTimer::singleShot(0, widget(), [this] { MissingLicense(); });
        return;
    }
    LicenseText->SetStyledText(doc);
    // Puts the insertion point and the scroll position at the start, so that reading begins at the
    // top.
    LicenseText->SetSelStart(0);
    LicenseText->SetScrollPosition(0);
}

void LicenseAgreement::MissingLicense() {
    platform::MsgBox(
        "ERROR: File not found! (License.rtf)\n"
        "The HELP folder must be in the same\n"
        "location as the Q7 Zadovuv app.");
    // Without the licence the program cannot go on.
    Close();
    // Quits through the Application object when there is one, otherwise directly through Qt.
    if (platform::Application::Instance())
        platform::Application::Instance()->Quit();
    else
        QCoreApplication::quit();
}

void LicenseAgreement::YesButton_Action() {
    // Acceptance is stored before Close(), so code that runs on closing already sees it.
    // NoButton_Action leaves m_Agree as it was.
    Window1::Instance()->m_Agree = true;
    Close();
}

void LicenseAgreement::NoButton_Action() { Close(); }
