// The main window's activity log: time-stamped status lines and the log field's handlers.
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <Qt>
#include <algorithm>
#include <cmath>

#include "app/Globals.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "ui/dialogs/EditKeys.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Makes the line `above` lines up from the end of the text the first visible one, or shows the
// first line when there are not that many: what SetScrollPosition(LineNumAtCharPos(end) - above)
// does, but found by stepping back from the end instead of counting every line from the start,
// so a status line costs the same however long the log has grown.
void showFromLinesAboveEnd(platform::TextArea* area, int above) {
    auto* edit = qobject_cast<QTextEdit*>(area->widget());
    QTextDocument* doc = area->Document();
    if (!edit || !doc) return;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    QTextBlock block = doc->lastBlock();
    layout->blockBoundingRect(block);  // lays out only what was added since the last time
    const QTextLayout* lines = block.layout();
    int line = 0;  // within the block
    if (lines && lines->lineCount() > 0) {
        const QTextLine end = lines->lineForTextPosition(block.length() - 1);
        if (end.isValid()) line = end.lineNumber();
    }
    while (above > line) {
        above -= line + 1;
        block = block.previous();
        if (!block.isValid()) break;
        lines = block.layout();
        line = std::max(lines ? lines->lineCount() : 0, 1) - 1;
    }
    QScrollBar* bar = edit->verticalScrollBar();
    if (!block.isValid() || (line - above <= 0 && block == doc->firstBlock())) {
        bar->setValue(0);  // the first line, or above it
        return;
    }
    line -= above;
    qreal top = layout->blockBoundingRect(block).top();
    if (lines && lines->lineCount() > 0) top += lines->lineAt(line).y();
    bar->setValue(int(std::ceil(top)));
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
    // The empty line below the newest status line, less six.
    showFromLinesAboveEnd(StatusField, 6);
    StatusField->Refresh();
}

void Window1::StatusField_Open() { StatusField->SetScrollBars(false, true); }

void Window1::StatusField_TextChange() {
    // The end line less a twentieth of the height, truncated: for a line number that is not
    // below 0 that is the end line less the twentieth rounded up.
    showFromLinesAboveEnd(StatusField, static_cast<int>(std::ceil(StatusField->Height() / 20.0)));
}

bool Window1::StatusField_MouseDown(int /*x*/, int /*y*/, bool contextual) {
    return dialogs::ReadOnlyLogMouseDown(*StatusField, contextual, [this] { removeLogSelection(this); });
}

bool Window1::StatusField_KeyDown(const std::string& key, int qtKey) {
    return dialogs::ReadOnlyLogKeyDown(*StatusField, key, qtKey, [this] { removeLogSelection(this); });
}
