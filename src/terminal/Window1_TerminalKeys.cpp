// Keys and contextual menus of the Terminal tab's two text areas. Characters before the unsent
// mark have been taken for sending: no edit may remove them or slip text in among them, or the
// engine would send a character twice or never.
#include <Qt>
#include <cctype>

#include "platform/ContextMenu.h"
#include "platform/Services.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTab.h"
#include "terminal/TerminalText.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The letter of a key pressed with Ctrl, lower case; 0 for any other key.
char commandLetter(const std::string& key, int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<char>('a' + (qtKey - Qt::Key_A));
    if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])))
        return static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    return 0;
}

// An edit of the typing area whose selection starts in the sent text.
bool startsInSentText(platform::TextArea* area, bool typingArea) {
    return typingArea && area->SelStart() < Terminal::m_cpInputUnsent;
}

// Text that would land among the sent characters goes to the end instead.
void moveInsertionOutOfSentText(platform::TextArea* area, bool typingArea) {
    if (startsInSentText(area, typingArea)) TerminalText::CaretToEnd(area);
}

void cutSelection(platform::TextArea* area, bool typingArea) {
    if (area->SelLength() <= 0) return;
    if (startsInSentText(area, typingArea)) {
        platform::Beep();
        return;
    }
    platform::SetClipboardText(area->SelText());
    area->SetSelText("");
}

void deleteSelection(platform::TextArea* area, bool typingArea) {
    if (startsInSentText(area, typingArea)) {
        platform::Beep();
        return;
    }
    area->SetSelText("");
}

void paste(platform::TextArea* area, bool typingArea) {
    moveInsertionOutOfSentText(area, typingArea);
    area->SetSelText(platform::ClipboardText());
}

// Ctrl (the Command key) with A, C, X or V; every other key with Ctrl does nothing.
void commandEdit(platform::TextArea* area, bool typingArea, const std::string& key, int qtKey) {
    switch (commandLetter(key, qtKey)) {
        case 'a':
            area->SelectAll();
            break;
        case 'c':
            if (area->SelLength() > 0) platform::SetClipboardText(area->SelText());
            break;
        case 'x':
            cutSelection(area, typingArea);
            break;
        case 'v':
            paste(area, typingArea);
            break;
        default:
            break;
    }
}

bool contextMenu(platform::TextArea* area, bool typingArea, bool contextual) {
    if (!contextual) return false;
    area->SetFocus();
    const bool selection = area->SelLength() > 0;
    const bool clipboard = !platform::ClipboardText().empty();
    switch (platform::ShowContextMenu({{"Cut", selection},
                                       {"Copy", selection},
                                       {"Paste", clipboard},
                                       {"Delete", selection},
                                       {"-", false},
                                       {"Select All", true}})) {
        case 0:
            cutSelection(area, typingArea);
            break;
        case 1:
            platform::SetClipboardText(area->SelText());
            break;
        case 2:
            paste(area, typingArea);
            break;
        case 3:
            deleteSelection(area, typingArea);
            break;
        case 5:
            area->SelectAll();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

bool Window1::InputText_KeyDown(const std::string& key, int qtKey) {
    TerminalTab::Attach(*this);
    platform::TextArea* area = InputText;
    // Ctrl is the Command key: its editing keys act before the Control-key rule below.
    if (platform::ControlKeyDown()) {
        commandEdit(area, true, key, qtKey);
        return true;
    }
    // While the keyboard timer sees Control held, the shortcuts have the keys.
    if (m_controlpressed) return true;
    if (qtKey == Qt::Key_Insert && platform::ShiftKeyDown()) {  // the system's other paste key
        paste(area, true);
        return true;
    }
    // Modifier and function keys type nothing; the navigation keys and Tab act as usual.
    if (key.empty() || qtKey == Qt::Key_Home || qtKey == Qt::Key_End || qtKey == Qt::Key_PageUp ||
        qtKey == Qt::Key_PageDown || qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab)
        return false;

    const int64_t mark = Terminal::m_cpInputUnsent;
    const int64_t start = area->SelStart();
    switch (static_cast<unsigned char>(key[0])) {
        case 27:  // Escape
            if (Terminal::m_fTransmitAllowed) {
                Terminal::StopTransmitting();
            } else {
                area->SetSelStart(static_cast<int>(mark));
                area->SetSelLength(area->Length() - static_cast<int>(mark));
                area->SetSelText("");
            }
            return true;
        case 13:  // Return: the area makes the line break, behind the sent text
            moveInsertionOutOfSentText(area, true);
            return false;
        case 8:  // Backspace
            if (start > mark) {
                area->SetSelStart(static_cast<int>(start - 1));
                area->SetSelLength(1);
                area->SetSelText("");
            } else {
                platform::Beep();
            }
            return true;
        case 127:  // forward Delete
            if (start < mark) {
                platform::Beep();
                return true;
            }
            return false;
        case 28:  // Left arrow
            if (start > mark) return false;
            platform::Beep();
            return true;
        case 30:  // Up arrow
            if (start > mark) {
                area->SetSelStart(static_cast<int>(mark));
                area->SetSelLength(0);
            } else {
                platform::Beep();
            }
            return true;
        case 29:  // Right arrow
        case 31:  // Down arrow
            return false;
        default:
            break;
    }

    moveInsertionOutOfSentText(area, true);
    area->SetSelText(key);
    const int typed = static_cast<int>(QString::fromStdString(key).size());
    TerminalText::ColourRange(area, area->SelStart() - typed, typed, Terminal::m_charFormatNormal);
    TerminalText::ScrollToEnd(area);
    Terminal::WakeupTransmit();
    return true;
}

bool Window1::OutputText_KeyDown(const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return false;
    commandEdit(OutputText, false, key, qtKey);
    return true;
}

bool Window1::InputText_MouseDown(int, int, bool contextual) {
    return contextMenu(InputText, true, contextual);
}

bool Window1::OutputText_MouseDown(int, int, bool contextual) {
    return contextMenu(OutputText, false, contextual);
}
