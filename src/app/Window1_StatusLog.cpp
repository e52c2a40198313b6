// The main window's activity log: time-stamped status lines and the log field's handlers.
#include <QString>
#include <Qt>
#include <cctype>
#include <cmath>

#include "app/Globals.h"
#include "platform/ContextMenu.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

namespace {

int charCount(const platform::TextArea* area) { return static_cast<int>(QString::fromStdString(area->Text()).size()); }

// Ctrl-A/C/X of the log, by key code so that Shift and the keyboard layout don't matter.
char editLetter(const std::string& key, int qtKey) {
    if (qtKey == Qt::Key_A || qtKey == Qt::Key_C || qtKey == Qt::Key_X) return static_cast<char>('a' + (qtKey - Qt::Key_A));
    if (key.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        if (c == 'a' || c == 'c' || c == 'x') return c;
    }
    return 0;
}

// The area moves its view back to the edit after the text change has run; the log's
// text change handling must have the last word, so it runs again.
void removeLogSelection(Window1* w) {
    w->StatusField->SetSelText("");
    w->StatusField_TextChange();
}

}  // namespace

void Window1::UpdateTimeStamp() {
    const QString now = platform::LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Globals::mTIMESTAMP = now.right(8).toStdString() + " ";
}

void Window1::SetStatus() {
    UpdateTimeStamp();
    StatusField->AppendText(Globals::mTIMESTAMP + Globals::m_StatusMsg + "\n");
    StatusField->SetScrollPosition(StatusField->LineNumAtCharPos(charCount(StatusField)) - 6);
    StatusField->Refresh();
}

void Window1::StatusField_Open() { StatusField->SetScrollBars(false, true); }

void Window1::StatusField_TextChange() {
    const double target = StatusField->LineNumAtCharPos(charCount(StatusField)) - StatusField->Height() / 20.0;
    StatusField->SetScrollPosition(static_cast<int>(std::trunc(target)));
}

bool Window1::StatusField_MouseDown(int /*x*/, int /*y*/, bool contextual) {
    if (!contextual) return false;
    const bool any = StatusField->SelLength() > 0;
    switch (platform::ShowContextMenu({{"Copy", any}, {"Cut", any}, {"Delete", any}})) {
        case 0:
            StatusField->Copy();
            break;
        case 1:
            StatusField->Copy();
            removeLogSelection(this);
            break;
        case 2:
            removeLogSelection(this);
            break;
        default:
            break;
    }
    return true;
}

bool Window1::StatusField_KeyDown(const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return false;
    const char letter = editLetter(key, qtKey);
    if (letter == 0) return false;
    if (StatusField->SelLength() > 0) {
        if (letter == 'a')
            StatusField->SelectAll();
        else if (letter == 'c')
            StatusField->Copy();
        else if (letter == 'x') {
            StatusField->Copy();
            removeLogSelection(this);
        }
    }
    // The toolkit's own Ctrl-A/C would otherwise act again, even with nothing selected.
    return true;
}
