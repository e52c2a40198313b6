// The firmware release notes "hfwnotes.rtf" of the firmware folder, opened with the
// desktop's default application for the document; a system with none says so and where the
// file is.
#include <QFileInfo>

#include "app/Globals.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

bool Window1::ShowReleaseNotes() {
    const std::string path = Globals::m_FolderPath + "hfwnotes.rtf";
    const QFileInfo file(QString::fromStdString(path));
    if (Globals::m_FolderPath.empty() || !file.isFile()) {
        platform::MsgBox("ERROR: File not found! (hfwnotes.rtf)");
        return false;
    }
    // Handed over as a path, never through a shell command line: a folder name with quotes
    // or other shell characters must not turn into a command.
    platform::OpenDocument(file.absoluteFilePath().toStdString());
    return true;
}
