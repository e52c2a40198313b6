/*
 * Builds a window around one plain-text area and handles the edit commands for it at window level.
 * Key presses go through Event_KeyDown, which turns them into a letter and applies that to
 * EditField1. The title and the text start out empty and come from the caller.
 */
#include "ui/dialogs/TextFileDisplayWindow.h"

#include "ui/dialogs/EditKeys.h"

TextFileDisplayWindow::TextFileDisplayWindow() {
    Layout();
    CreateControls();
    KeyDown = [this](const std::string& key, int qtKey) { return Event_KeyDown(key, qtKey); };
    Open = [this] { Event_Open(); };
    SetShownOverOwner(true);
}

void TextFileDisplayWindow::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("");
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 468, 458);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

void TextFileDisplayWindow::CreateControls() {
    EditField1 = Add(std::make_unique<platform::TextArea>(this, "EditField1"));
    EditField1->SetBounds(20, 14, 428, 409);
    EditField1->SetBorder(true);
    EditField1->SetScrollBars(true, false);
    EditField1->SetStyled(false);
    EditField1->SetReadOnly(false);
    EditField1->SetAcceptTabs(false);

    PushButton1 = Add(std::make_unique<platform::PushButton>(this, "PushButton1", "Close"));
    PushButton1->SetBounds(388, 429, 60, 20);
    PushButton1->Action = [this] { PushButton1_Action(); };
}

void TextFileDisplayWindow::PushButton1_Action() { Close(); }

bool TextFileDisplayWindow::Event_KeyDown(const std::string& key, int qtKey) {
    const char letter = dialogs::CommandEditLetter(key, qtKey);
    // Zero means the key is no edit command; returning false leaves it to normal handling, so
    // typing still reaches the text area.
    if (letter == 0) return false;
    if (letter == 'a') EditField1->SelectAll();
    // With nothing selected, copy and cut leave the clipboard as it was, yet the key still counts
    // as handled.
    if (EditField1->SelLength() > 0) {
        if (letter == 'c') {
            EditField1->Copy();
        } else if (letter == 'x') {
            EditField1->Copy();
            // Replacing the selection with empty text is the second half of a cut, so the copy has
            // to come first.
            EditField1->SetSelText("");
        }
    }
    // Handled here, so the toolkit's own shortcut doesn't run a second time.
    return true;
}

void TextFileDisplayWindow::Event_Open() {}
