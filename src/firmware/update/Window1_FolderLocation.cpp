// The "Folder Location" group: the default folder, the folder chooser, and a path typed into the
// field (taken on Return, Enter or Tab; created on request).
#include <QDir>

#include "app/Globals.h"
#include "firmware/update/FolderScan.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "radio/Report.h"
#include "ui/mainwindow/Window1.h"

void Window1::DefaultButton_Action() {
    const std::string folder = FolderScan::DefaultFolder(false);
    if (!folder.empty()) {
        Globals::m_FolderPath = folder;
        FolderPath->SetText(Globals::m_FolderPath);
    }
    Checklocalfiles();
    CheckQ7Revisions();
    CheckNewRevisions();
}

void Window1::BrowseButton_Action() {
    const std::string chosen = platform::SelectFolder("Select", Globals::m_FolderPath);
    if (!chosen.empty()) {
        Globals::m_FolderPath = FolderScan::WithSeparator(chosen);
        FolderPath->SetText(Globals::m_FolderPath);
    }
    Checklocalfiles();
    CheckNewRevisions();
}

bool Window1::FolderPath_KeyDown(const std::string& key, int) {
    if (key.size() != 1) return false;
    const char c = key[0];
    if (c != 13 && c != 3 && c != 9) return false;
    if (!FolderPath->Text().empty() && FolderPath->Text().back() != '/')
        FolderPath->SetText(FolderPath->Text() + "/");
    // File names are case-sensitive: a path that differs only in case names another folder.
    if (FolderPath->Text() != Globals::m_FolderPath)
        CheckFolderPath();
    else
        Checklocalfiles();
    if (c == 9) return false;  // Tab moves on
    if (TabPanel1) TabPanel1->SetFocus();
    return true;
}

void Window1::CheckFolderPath() {
    const std::string candidate = FolderPath->Text();
    if (platform::FolderExists(candidate)) {
        Globals::m_FolderPath = FolderScan::WithSeparator(candidate);
        Checklocalfiles();
        return;
    }
    if (!Report::Question("The folder path entered does not exist\nDo you want to create this folder?", candidate)) {
        FolderPath->SetText(Globals::m_FolderPath);
        Checklocalfiles();
        return;
    }
    // Only an absolute path names a place; a file there, or a folder that cannot be made, is refused.
    if (candidate.empty() || candidate[0] != '/' || !platform::CreateFolders(candidate) ||
        !platform::FolderExists(candidate)) {
        MyMsgBox("Cannot create folder!\nInvalid Path!");
        return;
    }
    Globals::m_FolderPath = FolderScan::WithSeparator(QDir::cleanPath(QString::fromStdString(candidate)).toStdString());
    Checklocalfiles();
}
