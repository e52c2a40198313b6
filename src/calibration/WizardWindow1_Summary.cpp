// The transmit gain summary: one line per frequency whose gain was read, over every run of one
// opening of the wizard, written when the wizard closes to "Q7 Tx Gain SN <serial>.txt" in the
// transmit gain folder (a temporary file renamed into place, replacing an earlier file).
#include <cstdio>

#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"
#include "ui/mainwindow/Window1.h"

namespace {

std::string FiveDigits(int64_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%05lld", static_cast<long long>(number));
    return buf;
}

}  // namespace

std::string WizardWindow1::SummaryFileName(int64_t serialNumber) {
    return "Q7 Tx Gain SN " + FiveDigits(serialNumber) + ".txt";
}

void WizardWindow1::AppendTxGainSummary(const std::string& line) { m_strTxGainSummary += line + "\n"; }

std::string WizardWindow1::GetCalibrationTypeText(Globals::CalibrationType type) {
    if (type == 1) return "HP";
    if (type == 2) return "MW";
    return "LP";
}

std::string WizardWindow1::CreateSummaryFileName() {
    const int64_t earlier = Globals::m_SerialNumber;
    if (!SaveRestoreQ7Config::GetSerialNumber() && earlier != 0) {
        // The file goes where "Display Tx Gain Summary" will look for it.
        Globals::m_SerialNumber = earlier;
        Report::Message(
            "The Q7 did not give its serial number. The transmit gain summary is saved for serial number " +
            FiveDigits(earlier) + ", read from the Q7 earlier.");
    }
    return SummaryFileName(Globals::m_SerialNumber);
}

std::string WizardWindow1::CreateHeader1() const {
    return "Q7 Tx Gain Calibration data written on " +
           platform::LocalNow().toString("yyyy/MM/dd HH:mm:ss").toStdString();
}

std::string WizardWindow1::CreateHeader2() const {
    return "Q7 Serial Number " + FiveDigits(Globals::m_SerialNumber);
}

void WizardWindow1::WriteTxGainSummaryFile() {
    if (m_strTxGainSummary.empty()) return;  // no reading: nothing asked, nothing written
    const std::string name = CreateSummaryFileName();
    const std::string folder = Globals::m_TxGainFolderPath;
    const std::string path = folder + name;
    const std::string content = CreateHeader1() + "\n" + CreateHeader2() + "\n" + m_strTxGainSummary + "\n";

    // The earlier summary stays as it was unless the new one was written whole.
    std::string reason;
    if (folder.empty()) {
        reason = "The transmit gain folder is not known.";
    } else {
        platform::CreateFolders(folder);
        if (!platform::WriteFileAtomic(path, content, platform::AtLink::Follow, &reason) && reason.empty())
            reason = "The file could not be written.";
    }
    if (!reason.empty()) {
        // The readings stay with the user: in the message and in the activity log.
        Report::Message("The transmit gain summary could not be written to \"" + path + "\": " + reason +
                        "\n\nThe readings were:\n" + m_strTxGainSummary);
        Report::Status("Transmit gain summary not written (" + path + "): " + reason);
        size_t start = 0;
        while (start < m_strTxGainSummary.size()) {
            const size_t end = m_strTxGainSummary.find('\n', start);
            Report::Status("Tx gain " + m_strTxGainSummary.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return;
    }
    if (Window1::HasInstance() && Window1::Instance()->TxGainSummaryButton)
        Window1::Instance()->TxGainSummaryButton->SetEnabled(Window1::Instance()->TxGainSummaryAvailable());
}
