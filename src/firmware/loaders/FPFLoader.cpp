/*
 * Loads a firmware image into the front panel over the radio link. Load runs the shared HEX check
 * and then CheckImage before it sends the erase command, and only then starts the shared reader
 * MCULoader::bs on the file. LoadFile2 needs that reader started: it pulls the records, keeps a
 * running word sum and hands those from 0x40 on to SendBlockCheckResponse, which builds the block
 * header. Success also needs the revision read back afterwards to match the available one.
 */
#include "firmware/loaders/FPFLoader.h"

#include <cstdio>
#include <filesystem>

#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/loaders/LoaderLink.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "radio/RtfModule.h"

namespace FPFLoader {

namespace {

constexpr int kEraseWaitMs = 4000;
constexpr uint16_t kMaxRecord = 16;
// Or-ed into the header's count field. Counts stay at or below 16, so the bit never overlaps them:
// a full check record is announced as 0x90, an ordinary full one as 0x10.
constexpr uint16_t kFinalFlags = 0x80;

using Part = Report::FirmwarePart;

using LoaderLink::Quoted;

std::string Address(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(a));
    return text;
}

}  // namespace

MCULoader::HexCheck CheckImage(const std::string& path) {
    IntelHexReader r;
    if (!r.Start(path)) return {};
    MCULoader::HexCheck bad;
    bool ended = false;  // the check record ends what the load sends
    while (r.ReadNext() && !r.m_fIsEndOfFile) {
        // Reading goes on after a refusal because CheckResult puts a HEX failure anywhere in the
        // file ahead of the refused record. Records after the check record are not judged, since
        // the load stops there.
        if (ended || bad.line) continue;
        if (r.m_bcb > kMaxRecord) {
            bad.line = r.RecordLine();
            bad.reason = "record of " + std::to_string(r.m_bcb) + " bytes at address " +
                         Address(r.m_dwAddress) + " is longer than 16 bytes";
        } else if (r.m_dwAddress == kCheckRecord) {
            ended = true;
            if (r.m_bcb != kMaxRecord) {
                bad.line = r.RecordLine();
                bad.reason = "the check record at address 0xFF00 holds " + std::to_string(r.m_bcb) +
                             " bytes instead of 16";
            }
        }
    }
    return MCULoader::CheckResult(r, bad);
}

// The sum covers the data only, not the header. Sixteen bytes of 0xFF add up to 4080 (0x0FF0), so
// without flags the header is LDF210F0;.
bool SendBlockCheckResponse(const uint8_t* data, uint16_t count, uint16_t flags, uint16_t block) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) sum = uint16_t(sum + data[i]);
    const std::string header =
        "LDF2" + RtfModule::Hex2(unsigned(count | flags)) + RtfModule::Hex2(unsigned(sum & 0xFF)) + ";";
    uint32_t retries = 0;
    return DSPLoader::SendHeaderAndData(header, data, count, block, retries);
}

bool LoadFile2() {
    IntelHexReader& r = MCULoader::bs;
    uint32_t progress = 0;
    uint16_t imageSum = 0;
    for (;;) {
        if (!MCULoader::ReadNext()) return false;
        if (r.m_bcb > kMaxRecord) return false;
        if (r.m_fIsEndOfFile) return true;
        const uint32_t address = r.m_dwAddress;
        // Skipped before the sum, so bytes below 0x40 count neither in the check word nor in the
        // progress.
        if (address < kLowestAddress) continue;
        // Big-endian words; an odd last byte pairs with the byte after the data (the checksum).
        for (int i = 0; i < r.m_bcb; i += 2)
            imageSum = uint16_t(imageSum + r.m_abData[size_t(i)] * 256 + r.m_abData[size_t(i) + 1]);
        const bool check = address == kCheckRecord;
        if (check) {
            // The sum already includes the check record's own bytes as read. A sum of 0x1234 gives
            // 0xEDCC, stored as 0xED and 0xCC; a sum of 0 gives 65536, which the cast turns into
            // 0.
            const uint16_t word = uint16_t(65536 - imageSum);
            r.m_abData[14] = uint8_t(word >> 8);
            r.m_abData[15] = uint8_t(word);
        }
        // Must follow the patch above, so that the block's own sum covers the new check word.
        if (!SendBlockCheckResponse(r.m_abData.data(), r.m_bcb, check ? kFinalFlags : 0,
                                    uint16_t(progress))) {
            Report::Status("Send FPF firmware failed at load address " + std::to_string(address));
            return false;
        }
        if (check) return true;
        // Counts the record's characters in the file without its line end: colon, count, address,
        // type and checksum make 11, plus two per data byte, so 43 for 16 bytes. The bar's maximum
        // is the file size, in the same unit.
        progress += 11 + 2 * uint32_t(r.m_bcb);
        LoaderLink::BlockDone(int(progress));
    }
}

bool Load() {
    RadioLink::Hold hold;
    if (!hold.Held()) return false;
    LoaderLink::LoadStarts();
    const std::string& name = RevisionedFilename::m_strpath;
    const std::string path = Globals::m_FolderPath + name;
    bool ok = false;
    bool responding = true;
    bool refused = true;  // until the radio is sent something
    // A lambda, so that each early return still reaches the shared ending below it.
    [&] {
        Report::ProgressLine("Validating file " + Quoted(RevisionedFilename::m_fstrpath));
        if (!MCULoader::ValidateIntelHex(name)) return;
        // The records must also be sendable, and the check record whole, before the flash is erased.
        const MCULoader::HexCheck image = CheckImage(path);
        if (!image.ok) {
            MCULoader::TellVerificationFailed("FPF", name, image);
            return;
        }
        if (!MCULoader::bs.Start(path)) {
            MCULoader::TellFileRefused(name, MCULoader::HexCheck{});
            return;
        }
        // Set just before the erase command: from here on a failed load ends with the advice to
        // restart the radio, except when the radio does not respond, which has its own message.
        refused = false;
        std::error_code ec;
        const auto length = std::filesystem::file_size(path, ec);
        Report::ProgressMaximum(ec ? 0 : int(length));
        FirmwareRevisions::SetInstalled(Part::FPF, "Loading");
        LoaderLink::Trace("Send \"LDF2;\"");
        LoaderLink::Port().Write("LDF2;");
        Report::Status("Erasing Flash Memory");
        Report::ProgressLine("Erasing Flash Memory");
        LoaderLink::Pause(kEraseWaitMs);
        // Whatever the line brought before (an answer left from an earlier exchange) would be
        // taken for the first block's acknowledgement.
        LoaderLink::Port().Flush();
        Report::Status("Sending firmware file " + Quoted(name) + " to FPF");
        Report::ProgressLine("Sending " + Quoted(name) + " to FPF");
        platform::DoEvents(0);
        const bool sent = LoadFile2();
        // BlockDone moves the bar only every 50 ms, so the last value may not be shown yet.
        LoaderLink::ShowProgress();
        MCULoader::bs.Close();
        if (!sent) return;
        Report::ProgressLine("Verifying FPF firmware load");
        Report::Status("Verifying FPF firmware load", true);
        if (!RadioState::Refresh()) {
            Report::Status("Q7 is not responding");
            platform::Beep();
            Report::Message("FPF firmware load failed");
            responding = false;
            return;
        }
        const std::string available = FirmwareRevisions::Available(Part::FPF);
        const std::string radio = RadioText::revisionText(Globals::m_dwFpfRevision);
        // Compared as text, so the radio's number has to be formatted like the label, such as
        // 04.52.
        if (available != radio) {
            Report::Status("FPF verification failed");
            platform::Beep();
            Report::Message("Loaded FPF revision " + Quoted(available) + ". Radio responded with revision " +
                            Quoted(radio));
            return;
        }
        Report::Status("FPF verification succeeded", true);
        Report::ProgressLine("FPF verification succeeded");
        Report::Status("FPF firmware load is complete");
        Report::ProgressLine("FPF firmware load is complete");
        ok = true;
    }();
    MCULoader::bs.Close();
    if (!responding) return false;  // the label keeps "Loading" until the revisions are read again
    FirmwareRevisions::SetInstalled(Part::FPF, Globals::m_strFpfRevision);
    // A refused file has been told, and the radio was never touched: it needs no restart.
    if (!ok && !refused)
        Report::Message(
            "FPF programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then "
            "re-try "
            "the firmware load.");
    return ok;
}

}  // namespace FPFLoader
