// The Calibration tab's transmit gain buttons: "Calibrate Transmitter Gain..." opens the wizard,
// "Display Tx Gain Summary" shows the summary file of the radio's serial number.
#include <QFile>
#include <QFileInfo>

#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Services.h"
#include "ui/dialogs/TextFileDisplayWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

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
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            platform::MsgBox("ERROR: File not found! (" +
                             WizardWindow1::SummaryFileName(Globals::m_SerialNumber) + ")");
        } else {
            const QByteArray text = file.readAll();
            file.close();
            TextFileDisplayWindow* viewer = TextFileDisplayWindow::Instance();
            viewer->SetTitle("Tx Gain Calibration Summary");
            viewer->EditField1->SetText(std::string(text.constData(), size_t(text.size())));
            viewer->ShowModal();
        }
    }
    TabPanel1->SetEnabled(true);
}
