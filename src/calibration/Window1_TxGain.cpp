// The Calibration tab's transmit gain buttons: "Calibrate Transmitter Gain..." opens the wizard,
// "Display Tx Gain Summary" shows the summary file of the radio's serial number.
#include <QFileInfo>

#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "ui/dialogs/TextFileDisplayWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

// A summary is well under a kilobyte; a file far larger under its name is not one.
constexpr size_t kMaxSummaryBytes = size_t(1) << 20;

std::string SummaryPath() {
    if (Globals::m_TxGainFolderPath.empty()) return {};
    return Globals::m_TxGainFolderPath + WizardWindow1::SummaryFileName(Globals::m_SerialNumber);
}

}  // namespace

void Window1::CalibrateButton_Action() {
    TabPanel1->SetEnabled(false);
    // A wizard whose opening failed (radio busy or silent) has already closed itself.
    WizardWindow1* wizard = WizardWindow1::Instance();
    if (wizard && !wizard->IsClosed()) wizard->ShowModal();
    TabPanel1->SetEnabled(true);
}

bool Window1::TxGainSummaryAvailable() {
    const std::string path = SummaryPath();
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

void Window1::TxGainSummaryButton_Action() {
    TabPanel1->SetEnabled(false);
    const std::string path = SummaryPath();
    if (!path.empty()) {
        const std::string name = WizardWindow1::SummaryFileName(Globals::m_SerialNumber);
        std::string text, reason;
        switch (platform::ReadFileBounded(path, kMaxSummaryBytes, text, &reason)) {
            case platform::ReadResult::Read: {
                TextFileDisplayWindow* viewer = TextFileDisplayWindow::Instance();
                viewer->SetTitle("Tx Gain Calibration Summary");
                viewer->EditField1->SetText(text);
                viewer->ShowModal();
                break;
            }
            case platform::ReadResult::NotAFile:
            case platform::ReadResult::TooLarge:
                // Something else took the summary's name: not opened, or not read past the limit.
                platform::MsgBox("ERROR: The transmit gain summary (" + name + ") cannot be shown. " +
                                 reason);
                break;
            default:
                platform::MsgBox("ERROR: File not found! (" + name + ")");
                break;
        }
    }
    TabPanel1->SetEnabled(true);
}
