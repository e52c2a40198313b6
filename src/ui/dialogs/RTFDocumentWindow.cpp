/*
 * Loads an RTF file from the help folder and shows it from the top in a read-only text area.
 * Globals::fileToDisplay is read twice, for the title during construction and for the file when
 * the window opens, so it has to be set before Instance() creates the window.
 */
#include "ui/dialogs/RTFDocumentWindow.h"

#include <QTextDocument>

#include "app/Globals.h"
#include "platform/Files.h"
#include "platform/Rtf.h"
#include "platform/Services.h"

namespace {
// Our documents are some tens of kilobytes; a file far larger is not one of them.
constexpr size_t kMaxDocumentBytes = size_t(4) << 20;
}  // namespace

bool LoadHelpDocument(const std::string& name, QTextDocument& doc) {
    std::string bytes;
    // The name is appended as it is, so appHelpFolder must already end in a separator. The limit
    // passed along is 4 << 20 = 4194304 bytes.
    if (!platform::ReadFileBytes(Globals::appHelpFolder + name, bytes, nullptr, kMaxDocumentBytes))
        return false;
    // Not RTF or damaged: shown as far as it can be read.
    (void)platform::RtfToDocument(bytes, doc);
    return true;
}

RTFDocumentWindow::RTFDocumentWindow() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    SetShownOverOwner(true);
}

void RTFDocumentWindow::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle(Globals::fileToDisplay);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 560, 460);
}

void RTFDocumentWindow::CreateControls() {
    DocumentText = Add(std::make_unique<platform::TextArea>(this, "DocumentText"));
    DocumentText->SetBounds(20, 20, 520, 384);
    DocumentText->SetBorder(true);
    DocumentText->SetStyled(true);
    DocumentText->SetReadOnly(true);
    DocumentText->SetScrollBars(true, false);

    CloseButton = Add(std::make_unique<platform::PushButton>(this, "CloseButton", "Close"));
    CloseButton->SetBounds(460, 420, 80, 22);
    CloseButton->Action = [this] { CloseButton_Action(); };
}

void RTFDocumentWindow::Event_Open() {
    QTextDocument doc;
    if (!LoadHelpDocument(Globals::fileToDisplay, doc)) {
        platform::MsgBox("ERROR: File not found! (" + Globals::fileToDisplay + ")");
        // The return matters as much as the close: without it the empty document would still be
        // put into the text area.
        Close();
        return;
    }
    DocumentText->SetStyledText(doc);
    // Insertion point and scroll position both go to the start, so reading begins at the first
    // line.
    DocumentText->SetSelStart(0);
    DocumentText->SetScrollPosition(0);
}

void RTFDocumentWindow::CloseButton_Action() { Close(); }
