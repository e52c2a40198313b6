#include "radio/ConfigSave.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "app/Globals.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/ConfigDialogs.h"
#include "radio/ConfigFile.h"
#include "radio/PromIO.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"

namespace SaveRestoreQ7Config {

namespace {

// Block reads repeated in one whole save (not per block) before it gives up.
constexpr int kBlockReadRepetitions = 5;

void OpenProgressWindow(const std::string& title, int maximum) {
    Report::ProgressOpen(title);
    Report::ProgressLine(title);
    Report::ProgressMaximum(maximum);
    Report::ProgressValue(0);
}

bool SaveByBytes() {
    for (int64_t i = 0; i < s_iRangeCount; ++i) {
        const MEMORYRANGE range = s_range[size_t(i)];
        for (int address = range.bFirst; address <= range.bLast; ++address) {
            bValue = 255;
            if (!PromIO::ReadByte(range.Bank, uint8_t(address), bValue)) {
                Report::Message("*Unable to read EEPROM address " + EepromAddressText(range.Bank, address));
                m_ErrorText = "No valid answer from the Q7 to the read of EEPROM address " +
                              EepromAddressText(range.Bank, address) + ".";
                return false;
            }
            if (!WriteLine(FormatMemLine(range.Bank, address, bValue))) return false;
            AdvanceProgress(1);
        }
    }
    return true;
}

bool SaveByBlocks() {
    int repetitions = 0;
    for (int64_t i = 0; i < s_iRangeCount; ++i) {
        const MEMORYRANGE range = s_range[size_t(i)];
        for (int address = range.bFirst; address <= range.bLast;) {
            const int size = std::min(kMaxBlockBytes, range.bLast - address + 1);
            const std::string command = FormatERCommand(range.Bank, uint8_t(address), uint8_t(size));
            std::string reply;
            for (;;) {
                reply = SendCommandGetResponse(command);
                if (ParseResponse(range.Bank, uint8_t(size), uint8_t(address), command, reply)) break;
                // No reply at all within the exchange's ten seconds: the radio has stopped
                // answering, and asking it again would only keep the user waiting.
                if (!reply.empty() && repetitions < kBlockReadRepetitions) {
                    ++repetitions;
                    continue;
                }
                Report::Message("*Unable to read EEPROM address " + EepromAddressText(range.Bank, address));
                m_ErrorText = (reply.empty() ? "The Q7 did not answer the read of EEPROM address "
                                             : "The Q7's answers to the read of EEPROM address ") +
                              EepromAddressText(range.Bank, address) + (reply.empty() ? "." : " were not valid.");
                return false;
            }
            for (int k = 0; k < size; ++k) {
                uint8_t value = 0;
                HexPairToBin(reply.substr(size_t(8 + 2 * k), 2), value);
                if (!WriteLine(FormatMemLine(range.Bank, address + k, value))) return false;
            }
            address += size;
            AdvanceProgress(size);
        }
    }
    return true;
}

}  // namespace

std::string WithConfigExtension(const std::string& path) {
    static const std::string kExt = ".Q7Config";
    if (path.size() >= kExt.size() && RadioText::equalsNoCase(path.substr(path.size() - kExt.size()), kExt))
        return path;
    return path + kExt;
}

std::string CreateTimeStampedFilename() {
    const QDateTime now = platform::LocalNow();
    std::string name;
    if (IsMainFirmware() && GetSerialNumber()) name = "SN" + RadioText::zeroPadded(Globals::m_SerialNumber, 5) + ".";
    name += now.toString("yyyyMMdd'T'HHmmss").toStdString() + ".Q7Config";
    return name;
}

bool SaveEEPROMData() {
    // The reason when a line cannot be written; a read the radio does not answer says its own.
    m_ErrorText = "Error writing EEPROM Data.";
    const int64_t bytes = GetMemoryByteCount();
    // The bar's maximum is the number of steps it is advanced by, so it is full at the end.
    Report::ProgressMaximum(int(bytes));
    bool ok;
    if (!UsesBlockCommands()) {
        EnterHiddenCommandMode();
        ok = SaveByBytes();
    } else {
        ok = SaveByBlocks();
    }
    return ok && WriteCrcLine();
}

bool SaveToPath(const std::string& path) {
    Globals::m_dwCrc32 = 0;
    filestream = {};
    filestream.open = true;
    bool ok = false;
    // Why the file could not be made or written: told in a box as well as in the log.
    std::string fileProblem;
    if (!IsMainFirmware()) {
        m_ErrorText = "The Q7 is not running its main firmware.";
    } else if (!platform::CanWriteFile(path, platform::AtLink::Follow, &fileProblem)) {
        // Known before the radio's memory is read, as when the file is made at once.
        m_ErrorText = "Cannot create the file: " + fileProblem;
    } else {
        Globals::SetStatusText("Saving Q7 Configuration", false);
        OpenProgressWindow("Saving Q7 Configuration", int(GetMemoryByteCount()));
        ok = SaveCreationTime() && SaveQ7ZovuVersionInfo() && SaveFirmwareRevisionInfo() && SaveQ7SerialNumber() &&
             SaveEEPROMData();
        if (ok && !platform::WriteFileAtomic(path, filestream.data, platform::AtLink::Follow, &fileProblem)) {
            m_ErrorText = "The file could not be written: " + fileProblem;
            ok = false;
        }
    }
    filestream = {};
    // Auto-information and the extended mode go back as they were, however the save ended.
    LeaveHiddenCommandMode();
    if (ok)
        Globals::SetStatusText("Configuration was saved", false);
    else
        Globals::SetStatusText("Configuration was not saved - " + m_ErrorText, false);
    Report::ProgressClose();
    // The log may be on another tab: a file that was not written is told where the user looks.
    if (!fileProblem.empty())
        Report::Message("The configuration file could not be written.\n" + fileProblem +
                        "\n\nThe configuration was not saved.");
    return ok;
}

bool Save(const SavePathChooser& choosePath) {
    Globals::m_dwCrc32 = 0;
    KeepOriginalSettings();
    platform::Serial& port = RadioLink::Port();
    port.Write("AI0;");
    port.Write("TT0;");
    port.Flush();

    const std::string defaultName = CreateTimeStampedFilename();
    std::string path = choosePath ? choosePath(defaultName) : std::string();
    if (path.empty()) {
        // Nothing is saved, but the settings changed above go back as they were.
        LeaveHiddenCommandMode();
        return false;
    }
    path = WithConfigExtension(path);
    const QFileInfo info(QString::fromStdString(path));
    Globals::m_ConfigFolderPath = QDir(info.absolutePath()).absolutePath().toStdString() + "/";
    return SaveToPath(info.absoluteFilePath().toStdString());
}

bool Save() { return Save([](const std::string& defaultName) { return ChooseConfigSavePath(defaultName); }); }

bool IsMainFirmware() { return Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main); }

std::string EepromAddressText(int bank, int address) {
    return RadioText::zeroPadded(bank, 3) + "." + RadioText::zeroPadded(address, 3);
}

void AdvanceProgress(int steps) { Report::ProgressAdvance(steps); }

}  // namespace SaveRestoreQ7Config
