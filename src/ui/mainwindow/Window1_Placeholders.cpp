// Main-window operations whose real bodies come with the firmware update code.
#include <QFileInfo>
#include <cstdio>

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

// The transmit gain summary of the radio last read; moves to the tool-button code with it.
bool Window1::TxGainSummaryAvailable() {
    char number[32];
    std::snprintf(number, sizeof number, "%05lld", static_cast<long long>(Globals::m_SerialNumber));
    const std::string path = Globals::m_TxGainFolderPath + "Q7 Tx Gain SN " + number + ".txt";
    return QFileInfo::exists(QString::fromStdString(path));
}
