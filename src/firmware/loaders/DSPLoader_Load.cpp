// The DSP firmware load: checks the files, sends the load command, the boot file, the erase,
// the firmware and the data table, closes with an empty block that restarts the radio's MCU,
// and confirms the DSP revision the radio reports afterwards.
#include <algorithm>

#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Files.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace DSPLoader {

namespace {

constexpr double kOldestMcu = 132;
constexpr double kNewCommandMcu = 137;
constexpr double kTableCheckDsp1 = 1.37;
constexpr uint32_t kBinaryBlock = 96;
constexpr int kAfterCommandMs = 1000;
constexpr int kRestartWaitMs = 5500;
constexpr int kReadBackRetries = 10;
constexpr int kReadBackPauseMs = 500;
constexpr uint32_t kClosingPosition = 5000;

using LoaderLink::Quoted;

bool IsHexName(const std::string& name) {
    return name.size() >= 3 && RadioText::lower(name.substr(name.size() - 3)) == "hex";
}

// Reads the whole file: false when there is no readable regular file of at most
// kMaxFirmwareFileBytes at the path.
bool ReadFirmwareFile(const std::string& path, std::string& bytes) {
    return platform::ReadFileBounded(path, size_t(kMaxFirmwareFileBytes), bytes) ==
           platform::ReadResult::Read;
}

// The file's length in bytes, or -1 when ReadFirmwareFile refuses it.
int64_t FileLength(const std::string& path) {
    std::string bytes;
    return ReadFirmwareFile(path, bytes) ? int64_t(bytes.size()) : -1;
}

// The bar counts pages of 256 bytes.
void ShowPosition(int64_t position) { LoaderLink::BlockDone(int(position / 256)); }

// A label's text as a decimal number ("01.37" gives 1.37, "missing" 0).
double LabelValue(const std::string& text) {
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        return used > 0 ? v : 0;
    } catch (...) {
        return 0;
    }
}

struct Dsp {
    std::string name;  // "DSP1" or "DSP2"
    std::string stem;  // "LDD" or "LDA"
    Report::FirmwarePart part;
    double* number;
    std::string* text;
    std::string readCommand;
};

// A binary file of the load: it must be there and readable; its length is counted.
bool PrepareBinary(const std::string& name) {
    const int64_t length = FileLength(Globals::m_FolderPath + name);
    if (length < 0) {
        MCULoader::TellFileRefused(name, MCULoader::HexCheck{});
        return false;
    }
    m_dwcbAllFiles += double(length);
    return true;
}

bool PrepareFile(const std::string& name, const std::string& partName) {
    return IsHexName(name) ? PrepareHex(name, partName) : PrepareBinary(name);
}

bool SendFile(const std::string& name, const std::string& partName) {
    const std::string line = "Sending firmware file " + Quoted(name) + " to " + partName;
    Report::ProgressLine(line);
    Report::Status(line);
    const bool sent = IsHexName(name) ? LoadHexFile2(name) : LoadFile2(name);
    LoaderLink::ShowProgress();
    return sent;
}

}  // namespace

bool PrepareHex(const std::string& name, const std::string& partName) {
    Report::ProgressLine("Verifying file " + Quoted(name));
    const MCULoader::HexCheck check = MCULoader::CheckHexFile(Globals::m_FolderPath + name);
    if (!check.ok) {
        MCULoader::TellVerificationFailed(partName, name, check);
        return false;
    }
    Report::ProgressLine(Quoted(name) + " verification succeeded");
    Report::Status(partName + " firmware file " + Quoted(name) + " verified", true);
    const int64_t length = FileLength(Globals::m_FolderPath + name);
    if (length < 0) return false;
    // The file's share of the bar: its length less an allowance for what is not sent.
    m_dwcbAllFiles += double(length >= 11 ? std::max<int64_t>(0, length - 1000) : length);
    return true;
}

bool LoadFile2(const std::string& name) {
    // Read whole before anything is sent, so a pipe in its place cannot hold the load.
    std::string bytes;
    if (!ReadFirmwareFile(Globals::m_FolderPath + name, bytes)) return false;
    const int64_t total = int64_t(bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Only the file's data is sent: exactly its length, in blocks of at most 96 bytes.
    int64_t sent = 0;
    while (sent < total) {
        const uint32_t n = uint32_t(std::min<int64_t>(kBinaryBlock, total - sent));
        if (!SendBlockCheckResponse(data + sent, n, uint32_t(m_dwProgressPosBase + sent))) return false;
        LoaderLink::Port().Flush();
        ShowPosition(m_dwProgressPosBase + sent);
        sent += n;
    }
    m_dwProgressPosBase += total;
    return true;
}

bool LoadHexFile2(const std::string& name) {
    IntelHexReader& reader = MCULoader::bs;
    if (!reader.Start(Globals::m_FolderPath + name)) return false;
    int64_t characters = 0;
    for (;;) {
        if (!MCULoader::ReadNext()) {
            reader.Close();
            return false;
        }
        if (reader.m_fIsEndOfFile) {
            m_dwProgressPosBase += characters;
            reader.Close();
            return true;
        }
        // An empty block is the closing block, which restarts the radio: never send one for an
        // empty record.
        if (reader.m_bcb == 0) continue;
        if (!SendBlockCheckResponse(reader.m_abData.data(), reader.m_bcb,
                                    uint32_t(m_dwProgressPosBase + characters))) {
            reader.Close();
            return false;
        }
        characters += 11 + 2 * int64_t(reader.m_bcb);
        ShowPosition(m_dwProgressPosBase + characters);
    }
}

bool Load2() {
    RadioLink::Hold hold;
    if (!hold.Held()) return false;
    LoaderLink::LoadStarts();
    m_dwProgressPosBase = 0;
    m_dwcbAllFiles = 0;
    const bool dsp1 = RevisionedFilename::m_strpath == RevisionedFilename::m_dstrPath;
    const Dsp dsp = dsp1 ? Dsp{"DSP1", "LDD", Report::FirmwarePart::DSP1, &Globals::m_dwDspRevision,
                               &Globals::m_strDspRevision, "RVD;"}
                         : Dsp{"DSP2", "LDA", Report::FirmwarePart::DSP2, &Globals::m_dwauxRevision,
                               &Globals::m_strauxRevision, "RVA;"};
    m_LoadCommand = dsp.stem;
    FirmwareRevisions::SetInstalled(dsp.part, "Loading");

    bool result = false;
    auto finish = [&] {
        FirmwareRevisions::SetInstalled(dsp.part, *dsp.text);
        if (result) {
            Report::Status(dsp.name + " firmware load is complete");
            Report::ProgressLine(dsp.name + " firmware load is complete");
        }
        MCULoader::bs.Close();
        return result;
    };

    if (Globals::m_dwMcuRevision < kOldestMcu) {
        Report::Message("MCU revision 01.32 or later is required.");
        return finish();
    }
    m_LoadCommand += Globals::m_dwMcuRevision >= kNewCommandMcu ? "2;" : ";";

    const std::string& bootName = RevisionedFilename::m_tstrpath;
    const std::string firmwareName = RevisionedFilename::m_strpath;
    const std::string& tableName = RevisionedFilename::m_dtstrpath;
    const bool sendTable = Globals::m_LoadDataTable && tableName != "-";
    const bool checkTable =
        sendTable ||
        (Globals::m_LoadDataTable &&
         LabelValue(FirmwareRevisions::Available(Report::FirmwarePart::DSP1)) >= kTableCheckDsp1);

    // Every file that will be sent is checked before the radio is touched; a refused file sends
    // nothing at all.
    if (!PrepareFile(bootName, dsp.name)) return finish();
    m_dwcbAllFiles += 1;  // the erase
    if (!PrepareFile(firmwareName, dsp.name)) return finish();
    if (checkTable && !PrepareFile(tableName, dsp.name)) return finish();

    platform::Serial& port = LoaderLink::Port();
    LoaderLink::Trace("Send \"" + m_LoadCommand + "\"");
    port.Write(m_LoadCommand);
    LoaderLink::Pause(kAfterCommandMs);
    port.Flush();

    result = true;
    Report::ProgressMaximum(int(m_dwcbAllFiles / 256));
    if (!SendFile(bootName, dsp.name)) result = false;
    if (result) {
        Report::Status("Erasing " + dsp.name +
                           (Globals::m_LoadDataTable ? " program and table memory" : " program memory"),
                       true);
        result = EraseProgramMemory2(Globals::m_LoadDataTable, uint32_t(m_dwProgressPosBase));
        m_dwProgressPosBase += 1;
    }
    if (result) result = SendFile(firmwareName, dsp.name);
    if (result && sendTable) result = SendFile(tableName, dsp.name);

    // The closing block ends the load in the radio and restarts its MCU, after a failure too.
    Report::Status("Waiting for MCU reset to complete", true);
    Report::ProgressMaximum(0);
    Report::ProgressLine("Waiting for MCU reset to complete");
    platform::DoEvents(0);
    const bool closed = SendBlockCheckResponse(nullptr, 0, kClosingPosition);
    LoaderLink::Pause(kRestartWaitMs);
    result = result && closed;
    if (!result) return finish();

    const std::string verifying = "Verifying " + dsp.name + " firmware load";
    Report::ProgressLine(verifying);
    platform::DoEvents(0);
    Report::Status(verifying, true);
    bool mismatch = false;
    bool read = false;
    if (RadioState::Refresh()) {
        read = RadioState::SendReadRevisionCommand(dsp.readCommand);
        for (int retry = 0; !read && retry < kReadBackRetries; ++retry) {
            LoaderLink::Pause(kReadBackPauseMs);
            read = RadioState::SendReadRevisionCommand(dsp.readCommand);
        }
        if (read) {
            *dsp.number = RadioState::dwRevisionResult;
            *dsp.text = RadioState::strRevisionResult == "99.99" ? "N/A" : RadioState::strRevisionResult;
            mismatch = *dsp.text != FirmwareRevisions::Available(dsp.part);
        }
    }
    if (!read || mismatch) {
        Report::Status(dsp.name + " verification failed");
        if (mismatch) {
            platform::Beep();
            Report::Message("Downloaded " + dsp.name + " revision " +
                            Quoted(FirmwareRevisions::Available(dsp.part)) + ". Radio responded with revision " +
                            Quoted(RadioText::revisionText(*dsp.number)));
        }
        Report::ProgressLine(" verification failed ");
        platform::DoEvents(0);
        result = false;
        return finish();
    }
    Report::Status(dsp.name + " verification succeeded", true);
    Report::ProgressLine(" verification succeeded ");
    platform::DoEvents(0);
    return finish();
}

}  // namespace DSPLoader
