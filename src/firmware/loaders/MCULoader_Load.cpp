// The MCU firmware load: checks the image, sends it through the boot loader in 68-byte blocks,
// closes with the end block that carries the image checksum word, and confirms the revision the
// radio reports after its restart.
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace MCULoader {

namespace {

// Revisions are compared in hundredths: 117 is the 1.17 named in Load's message.
constexpr double kOldestRevision = 117;
constexpr int kPages = int(kImageEnd / 256);  // 509
constexpr int kRestartWaitMs = 5500;
// 64 data bytes, three address bytes with the lowest first, then one checksum byte.
constexpr size_t kBlock = 68;
constexpr const char* kAdviceLine1 = "MCU programming failed. Verify file source and revision.";
constexpr const char* kAdviceLine2 = "Turn the Q7 off and back on, then re-try the download.";

using Part = Report::FirmwarePart;

using LoaderLink::Quoted;

bool Exists(const std::string& name) {
    // The error_code overload doesn't throw: a path that can't be examined counts as missing.
    std::error_code ec;
    return std::filesystem::is_regular_file(Globals::m_FolderPath + name, ec);
}

// A B-board image: its name ends in "b.hex".
bool IsBImage(const std::string& name) {
    // Lowering the name makes the match ignore case. The size test must come first, because size()
    // - 5 would wrap around for a shorter name.
    const std::string lower = RadioText::lower(name);
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "b.hex") == 0;
}

// The image check beyond the HEX records, told like a failed validation.
bool ValidateImage(const std::string& name) {
    const HexCheck check = CheckMcuImage(Globals::m_FolderPath + name);
    if (!check.ok) TellVerificationFailed("MCU", name, check);
    return check.ok;
}

// Refused: a file was refused before anything was sent (the user has been told, and the radio
// was never touched).
enum class Outcome { Refused, Failed, Done, NotResponding };

// State of one load. SendBlocks fills in wordSum, fileWord and firstBlock as the image goes out,
// and Run builds the end block from them afterwards, so each load needs a fresh object.
struct Loading {
    std::string fileName;
    bool bPrepared = false;
    std::array<uint8_t, kBlock> buffer{};
    // Copy of the block at kImageStart, kept because the end block sends it a second time.
    std::array<uint8_t, kBlock> firstBlock{};
    uint32_t fill = 0;
    // Used in the resynchronisation report; the block's address, not this number, goes to the
    // radio.
    uint16_t blockNumber = 0;
    uint16_t wordSum = 0;
    // First word of the image as the file has it. Zero means the file leaves the checksum word to
    // be worked out here.
    uint16_t fileWord = 0;

    // The boot loader has said which board it is: an image for it must be at hand.
    bool ChooseImage() const {
        // EnterDownloadMode calls this after the "I;" answer has set strLoadFileSuffix and before
        // it sends "D". Returning false therefore ends the load before the download is requested.
        if (strLoadFileSuffix == "B") {
            if (bPrepared) return true;
            Report::Status("The Q7 asks for the B board's MCU firmware; no matching file was found");
            Report::Message(
                "The Q7 has a B board and needs its own MCU firmware file (a name ending in \"b.hex\") of "
                "the "
                "same revision as " +
                Quoted(fileName) +
                ". The firmware folder holds none, so nothing was written into the Q7.\n\nCopy the B board's "
                "file "
                "into the firmware folder, turn the Q7 off and back on, then re-try the firmware load.");
            return false;
        }
        // fileName is the file meant for A boards, so only a B name is refused here.
        if (!IsBImage(fileName)) return true;
        Report::Status("The Q7 has an A board; " + Quoted(fileName) + " is for B boards");
        Report::Message(
            "The MCU firmware file " + Quoted(fileName) +
            " is for B boards, but this Q7 has an A board, so nothing was written into the Q7.\n\n"
            "Copy the A board's file of that revision into the firmware folder, turn the Q7 off and "
            "back on, then re-try the firmware load.");
        return false;
    }

    // Records into blocks; false after a read error or an unacknowledged block.
    bool SendBlocks() {
        for (;;) {
            // Run has started bs on the chosen image. False here is a read error; the regular end
            // of the file shows as m_fIsEndOfFile on the next line.
            if (!ReadNext()) return false;
            if (bs.m_fIsEndOfFile) return true;
            const uint32_t n = bs.m_bcb;
            const uint32_t a = bs.m_dwAddress;
            const uint8_t a0 = uint8_t(a), a1 = uint8_t(a >> 8), a2 = uint8_t(a >> 16);
            if (a2 > 1) return true;  // the rest of the file is not part of the image
            // CheckMcuImage has already refused records in the image range that hold data but not
            // 16 bytes, so what is skipped here is empty or outside the range.
            if (n != 16 || a < kImageStart || a >= kImageEnd) continue;
            std::copy_n(bs.m_abData.begin(), 16, buffer.begin() + fill);
            fill += 16;
            if (fill < 64) continue;
            fill = 0;
            // a is the address of the block's fourth and last record, 48 bytes past its start.
            const uint32_t s = a - 48;
            // No borrow into a1 can occur, since blocks start at multiples of 64. For a last
            // record at 0x01270 the low byte becomes 0x70 - 0x30 = 0x40, and the block address is
            // 0x01240.
            buffer[64] = uint8_t(a0 - 48);
            buffer[65] = a1;
            buffer[66] = a2;
            bool skipFirstWord = false;
            if (s == kImageStart) {
                // The high byte comes first in each word, here and in the sum below.
                fileWord = uint16_t(buffer[0] * 256 + buffer[1]);
                if (fileWord == 0) {
                    buffer[0] = 0xAA;  // the checksum word goes here in the end block
                    skipFirstWord = true;
                }
            }
            // The sum wraps at 16 bits. The 0xAA placeholder is left out, because the end block
            // replaces that word with the real one.
            for (size_t i = skipFirstWord ? 2 : 0; i < 64; i += 2)
                wordSum = uint16_t(wordSum + buffer[i] * 256 + buffer[i + 1]);
            // Copied before byte 67 is set; Run computes that checksum anew once it has changed
            // the block.
            if (s == kImageStart) firstBlock = buffer;
            // Makes all 68 bytes add up to 0 modulo 256: if the first 67 sum to 0x3C, this byte is
            // 0xC4. It must come after every other change to the buffer.
            buffer[67] = ComputeBlockChecksum(buffer.data(), 67);
            if (!WriteBlockToRadio(buffer.data(), kBlock, blockNumber, "A")) {
                Report::Status("MCU Block write failed at address: " + std::to_string(s));
                return false;
            }
            ++blockNumber;
            // Only a block that starts a 256-byte page passes a page number, 18 for 0x01200; the
            // other three of the page pass -1.
            LoaderLink::BlockDone(s % 256 == 0 ? int(s / 256) : -1);
        }
    }

    Outcome Run() {
        Report::ProgressLine("Preparing Q7 for MCU firmware download");
        Report::ProgressMaximum(kPages);
        // Every file that may be sent is read and checked before the radio is touched.
        if (!ValidateIntelHex(fileName) || !ValidateImage(fileName)) return Outcome::Refused;
        const std::string& bName = RevisionedFilename::m_mbstrpath;
        // The B file counts only if its revision is not older than the A file's and a real name is
        // set; "-" is treated as no name. Without it the load still runs, and ChooseImage refuses
        // a B board.
        bPrepared = !FirmwareRevisions::hMcuRevisionB.empty() &&
                    RadioText::leadingNumber(FirmwareRevisions::hMcuRevisionB) >=
                        RadioText::leadingNumber(FirmwareRevisions::hMcuRevision) &&
                    !bName.empty() && bName != "-";
        if (bPrepared && (!ValidateIntelHex(bName) || !ValidateImage(bName))) return Outcome::Refused;
        if (!Exists(fileName)) {
            Report::Status("Firmware file " + fileName + " missing");
            return Outcome::Failed;
        }
        if (bPrepared && !Exists(bName)) {
            Report::Status("Firmware file " + bName + " missing");
            return Outcome::Failed;
        }

        if (!EnterDownloadMode([this] { return ChooseImage(); })) return Outcome::Failed;
        // Can't be chosen earlier: the suffix is known only after the boot loader has answered.
        const std::string image = strLoadFileSuffix == "B" ? bName : fileName;
        if (!bs.Start(Globals::m_FolderPath + image)) {
            Report::Status("Firmware file " + image + " missing");
            return Outcome::Failed;
        }
        // LoadImage puts the revision text back afterwards, except when the radio stops
        // responding.
        FirmwareRevisions::SetInstalled(Part::MCU, "Loading");
        const std::string sending = "Sending firmware file " + Quoted(image) + " to MCU";
        Report::Status(sending);
        Report::ProgressLine(sending);

        const bool sentAll = SendBlocks();
        LoaderLink::ShowProgress();
        Report::ProgressMaximum(0);
        if (!sentAll) {
            platform::Beep();
            Report::Status(kAdviceLine1);
            Report::Status(kAdviceLine2);
            return Outcome::Failed;
        }

        // The file brings its own checksum word, already counted in wordSum, so firstBlock keeps
        // it and the sum is only reported.
        if (fileWord != 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", unsigned(wordSum));
            Report::Status(std::string("Adding all the words of the MCU load image results in ") + hex, true);
        } else if (wordSum == 0) {
            platform::Beep();
            Report::Message(
                "Checksum is zero -- alert Norvail.\nNote: A checksum of zero is only valid during\nfirmware "
                "development.");
            Report::Status("MCU programming failed.");
            return Outcome::Failed;
        } else {
            // The word that brings the sum of the image to 0 modulo 65536: a wordSum of 0x1234
            // gives 0xEDCC, stored as 0xED, 0xCC. A wordSum of 0 would give 0 again, hence the
            // branch above.
            const uint16_t word = uint16_t(65536 - wordSum);
            firstBlock[0] = uint8_t(word >> 8);
            firstBlock[1] = uint8_t(word);
        }

        // Marks the end block: image blocks carry 0 or 1 here, as SendBlocks stops at anything
        // higher. The checksum has to follow this change.
        firstBlock[66] = 2;
        firstBlock[67] = ComputeBlockChecksum(firstBlock.data(), 67);
        // The end block is acknowledged with "B", where image blocks expect "A".
        if (!WriteBlockToRadio(firstBlock.data(), kBlock, blockNumber, "B")) {
            Report::Status("Q7 did not acknowledge end of download");
            Report::Status(kAdviceLine1);
            Report::Status(kAdviceLine2);
            Report::Message(
                "Q7 did not acknowledge end of download.  MCU programming failed. Verify file source and "
                "revision.Turn the Q7 off and back on, then re-try the download.");
            return Outcome::Failed;
        }
        ++blockNumber;
        return Verify();
    }

    // Inside this struct the name hides MCULoader::Verify, which checks a file; this one asks the
    // restarted radio.
    Outcome Verify() {
        Report::ProgressLine("Verifying MCU firmware load");
        Report::Status("Verifying MCU firmware load", true);
        // The radio is given this time to restart before Refresh questions it.
        LoaderLink::Pause(kRestartWaitMs);
        if (!RadioState::Refresh()) {
            Report::Status("Q7 is not responding");
            platform::Beep();
            Report::Message("MCU firmware load failed");
            return Outcome::NotResponding;
        }
        const std::string available = FirmwareRevisions::Available(Part::MCU);
        const std::string radio = RadioText::revisionText(Globals::m_dwMcuRevision);
        if (available != radio) {
            Report::Status("MCU verification failed");
            platform::Beep();
            Report::Message("Downloaded MCU revision " + Quoted(available) +
                            ". Radio responded with revision " + Quoted(radio));
            return Outcome::Failed;
        }
        const std::string loaded =
            "Loaded MCU firmware revision " + available + "\nQ7 responded with revision " + radio;
        Report::Status(loaded);
        Report::ProgressLine(loaded);
        Report::ProgressLine("MCU firmware load is complete");
        Report::Status("MCU firmware load is complete");
        return Outcome::Done;
    }
};

Outcome LoadImage(const std::string& fileName) {
    // WriteBlockToRadio adds to these across blocks, so they must start at zero for each load.
    m_dwTotalBlockRetries = 0;
    m_dwHighestBlockRetries = 0;
    Loading load;
    load.fileName = fileName;
    const Outcome outcome = load.Run();
    // Reached on every outcome, so the returns in Run needn't close the reader.
    bs.Close();
    // After a radio that no longer answers, the label keeps "Loading" until the revisions are
    // read again.
    if (outcome == Outcome::NotResponding) return outcome;
    if (m_dwTotalBlockRetries > 0) {
        Report::Status("Total number of block retries was " + std::to_string(m_dwTotalBlockRetries), true);
        Report::Status(
            "Greatest number of retries for any block was " + std::to_string(m_dwHighestBlockRetries), true);
    }
    FirmwareRevisions::SetInstalled(Part::MCU, Globals::m_strMcuRevision);
    return outcome;
}

}  // namespace

// Unlike Load, this takes no hold on the radio link, doesn't test for the oldest revision and
// shows no closing failure message.
bool Load2(const std::string& fileName) { return LoadImage(fileName) == Outcome::Done; }

bool Load() {
    // Kept until Load returns, so the link stays held through the load and the closing message. If
    // it can't be had, Load ends without a message of its own.
    RadioLink::Hold hold;
    if (!hold.Held()) return false;
    LoaderLink::LoadStarts();
    Outcome outcome = Outcome::Failed;
    if (RevisionedFilename::GetRevision() < kOldestRevision) {
        platform::Beep();
        const std::string text = "Unable to load MCU firmware Revisions earlier than 1.17.";
        Report::Status(text);
        Report::Message(text);
    } else {
        outcome = LoadImage(RevisionedFilename::m_mstrPath);
    }
    const bool result = outcome == Outcome::Done;
    // A refused file has been told, and the radio was never touched: it needs no restart.
    if (!result && outcome != Outcome::Refused)
        Report::Message(
            "MCU programming failed.\n\nVerify file source and revision.Turn the Q7 off and back on, then "
            "re-try "
            "the firmware load.");
    return result;
}

}  // namespace MCULoader
