/*
 * Builds a fixed-size about box and opens the licence viewer from it. The constructor sets up the
 * window before its controls, and each button's lambda calls a method of this object. The licence
 * file name is handed over through Globals::fileToDisplay, not as an argument.
 */
#include "ui/dialogs/AboutWindow.h"

#include <QCoreApplication>

#include "app/Globals.h"
#include "app/Pictures.h"
#include "platform/Application.h"
#include "ui/dialogs/RTFDocumentWindow.h"

namespace {
// Prefers the running application's version and falls back to the compiled-in Q7_VERSION when
// there is no Application object, so the label has a source for its text either way.
std::string shortVersion() {
    if (platform::Application::Instance()) return platform::Application::Instance()->ShortVersion();
    return Q7_VERSION;
}
}  // namespace

AboutWindow::AboutWindow() {
    Layout();
    CreateControls();
    SetShownOverOwner(true);
}

void AboutWindow::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("About Q7 Zadovuv");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 360, 140);
}

void AboutWindow::CreateControls() {
    Canvas1 = Add(std::make_unique<platform::Canvas>(this, "Canvas1"));
    Canvas1->SetBackdrop(icon48());
    Canvas1->SetBounds(20, 20, 48, 48);

    NameText = Add(std::make_unique<platform::Label>(this, "NameText", "Norvail Q7 Zadovuv"));
    NameText->SetBounds(84, 20, 256, 22);
    NameText->SetTextSize(16);
    NameText->SetBold(true);

    RevisionText = Add(std::make_unique<platform::Label>(this, "RevisionText", "Revision " + shortVersion()));
    RevisionText->SetBounds(84, 48, 256, 20);

    LicenseButton = Add(std::make_unique<platform::PushButton>(this, "LicenseButton", "License..."));
    LicenseButton->SetBounds(84, 100, 100, 22);
    LicenseButton->Action = [this] { LicenseButton_Action(); };

    // The button's right edge is at 260 + 80 = 340, which leaves the same 20 margin in the
    // 360-wide window as the icon has on the left.
    OKButton = Add(std::make_unique<platform::PushButton>(this, "OKButton", "OK"));
    OKButton->SetBounds(260, 100, 80, 22);
    // Return and Escape close it, as any desktop's about box.
    OKButton->SetDefault(true);
    OKButton->SetCancel(true);
    OKButton->Action = [this] { OKButton_Action(); };
}

void AboutWindow::LicenseButton_Action() {
    // The name must be set before Instance(), which may create the viewer. The IsClosed() test
    // after it keeps a viewer that has already closed itself from being shown.
    Globals::fileToDisplay = "License.rtf";
    // A missing document is reported by the viewer, which then does not stay.
    if (RTFDocumentWindow* viewer = RTFDocumentWindow::Instance(); viewer && !viewer->IsClosed())
        viewer->Show();
}

void AboutWindow::OKButton_Action() { Close(); }
