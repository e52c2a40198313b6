#include "radio/ConfigDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/Globals.h"
#include "platform/Services.h"
#include "platform/Window.h"
#include "radio/ConfigSave.h"

namespace SaveRestoreQ7Config {

namespace {
bool Offscreen() { return QGuiApplication::platformName() == "offscreen"; }
}  // namespace

std::string ChooseConfigSavePath(const std::string& defaultName) {
    if (Offscreen()) {
        const std::string chosen = platform::GetSaveFile("Save As", Globals::m_ConfigFolderPath, defaultName);
        return chosen.empty() ? chosen : WithConfigExtension(chosen);
    }
    const platform::ModalBoxScope up;
    QString start = QString::fromStdString(Globals::m_ConfigFolderPath);
    QString suggested = QString::fromStdString(defaultName);
    for (;;) {
        // The dialog's own overwrite question would be about the name as typed; the file is
        // written under the name with its extension, so that is the one asked about.
        QFileDialog dialog(nullptr, "Save As", QDir(start).filePath(suggested));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        platform::Window::OwnBox(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const QString chosen = dialog.selectedFiles().first();
        if (chosen.isEmpty()) return {};
        const QString path = QString::fromStdString(WithConfigExtension(chosen.toStdString()));
        const QFileInfo info(path);
        if (!info.exists()) return path.toStdString();
        QMessageBox question(QMessageBox::Question, "Save As",
                             QString("\"%1\" already exists. Do you want to replace it?").arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::Cancel);
        question.setDefaultButton(QMessageBox::Cancel);
        platform::Window::OwnBox(&question);
        if (question.exec() == QMessageBox::Yes) return path.toStdString();
        start = info.absolutePath();
        suggested = info.fileName();
    }
}

std::string ChooseConfigRestorePath() {
    return platform::GetOpenFile("Select Q7Config file", Globals::m_ConfigFolderPath);
}

}  // namespace SaveRestoreQ7Config

namespace SaveRestoreQ7Config {

bool AskRestoreDespiteSerialNumber() {
    if (AskRestoreDespiteSerialNumberHook) return AskRestoreDespiteSerialNumberHook();
    if (Offscreen()) return false;
    const platform::ModalBoxScope up;
    const QString eol = "\n";
    QMessageBox box(QMessageBox::Warning, "Q7 Zadovuv",
                    "The Serial Number within the restore file does not match the Serial Number of your Q7." + eol +
                        eol + "You really shouldn't restore this radio from this file. It very probably won't help." +
                        eol + eol + "If you continue anyway, you will need to " + eol +
                        "reconfigure your crystal filters, " + eol + "perform synthesizer calibration, " + eol +
                        "perform optional wattmeter calibration, " + eol + "and perform Tx Gain calibration." +
                        eol + eol,
                    QMessageBox::NoButton);
    platform::Window::OwnBox(&box);
    box.setInformativeText("Press No to abandon restore" + eol + "Press Yes to continue anyway.");
    QPushButton* no = box.addButton("No", QMessageBox::RejectRole);
    box.addButton("Yes", QMessageBox::AcceptRole);
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() != no && box.clickedButton() != nullptr;
}

}  // namespace SaveRestoreQ7Config
