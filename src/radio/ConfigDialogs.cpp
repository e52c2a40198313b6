/*
 * Asks the user for the file to save to or restore from, and whether a file carrying another
 * radio's serial number may still be used. Both file dialogs start in Globals::m_ConfigFolderPath,
 * and the answers go back as plain return values.
 */
#include "radio/ConfigDialogs.h"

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
    // WithConfigExtension is passed as a function, so it can be applied to the name the user
    // settles on, not just to the suggested one.
    return platform::GetSaveFile("Save As", Globals::m_ConfigFolderPath, defaultName, WithConfigExtension);
}

std::string ChooseConfigRestorePath() {
    return platform::GetOpenFile("Select Q7Config file", Globals::m_ConfigFolderPath);
}

}  // namespace SaveRestoreQ7Config

namespace SaveRestoreQ7Config {

bool AskRestoreDespiteSerialNumber() {
    // The hook and then the display check come before a widget is built, so a test can answer
    // "Yes" offscreen.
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
    // The answer is read from clickedButton(). Null, meaning no button was clicked, counts as
    // "No".
    return box.clickedButton() != no && box.clickedButton() != nullptr;
}

}  // namespace SaveRestoreQ7Config
