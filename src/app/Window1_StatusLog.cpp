// The main window's activity log: time-stamped status lines and the log field's handlers.
#include <QString>
#include <cmath>

#include "app/Globals.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "ui/dialogs/EditKeys.h"
#include "ui/mainwindow/Window1.h"

namespace {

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
    // The empty line below the newest status line, less six.
    StatusField->ScrollToLinesAboveEnd(6);
    StatusField->Refresh();
}

void Window1::StatusField_Open() { StatusField->SetScrollBars(false, true); }

void Window1::StatusField_TextChange() {
    // The end line less a twentieth of the height, truncated: for a line number that is not
    // below 0 that is the end line less the twentieth rounded up.
    StatusField->ScrollToLinesAboveEnd(static_cast<int>(std::ceil(StatusField->Height() / 20.0)));
}

bool Window1::StatusField_MouseDown(int /*x*/, int /*y*/, bool contextual) {
    return dialogs::ReadOnlyLogMouseDown(*StatusField, contextual, [this] { removeLogSelection(this); });
}

bool Window1::StatusField_KeyDown(const std::string& key, int qtKey) {
    return dialogs::ReadOnlyLogKeyDown(*StatusField, key, qtKey, [this] { removeLogSelection(this); });
}
