// The Intel HEX file checks shared by the loaders and the firmware update.
#include <cctype>
#include <cstdio>

#include "app/Globals.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace MCULoader {

namespace {

using LoaderLink::Quoted;

std::string Address(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", unsigned(a));
    return text;
}

}  // namespace

// Steps the shared reader bs, the one the sending loop uses; the checks below each open a reader
// of their own and leave its position alone.
bool ReadNext() { return bs.ReadNext(); }

// A failure of the reader wins over the caller's refusal, even one found on an earlier line. Only
// a file with neither gets ok.
HexCheck CheckResult(const IntelHexReader& r, HexCheck refused) {
    refused.opened = true;
    if (!r.m_fIsReadOK) {
        refused.line = r.FailureLine();
        refused.reason = r.FailureText();
        return refused;
    }
    if (refused.line) {
        std::string line = refused.reason;
        line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
        Report::Status(line);
        return refused;
    }
    refused.ok = true;
    return refused;
}

HexCheck CheckHexFile(const std::string& path) {
    IntelHexReader r;
    if (!r.Start(path)) return {};
    while (r.ReadNext() && !r.m_fIsEndOfFile) {
    }
    return CheckResult(r, {});
}

// FTPHexVerify calls this on a worker thread: it uses a local reader, and as CheckHexFile hands
// CheckResult no refusal, no status line is reported from there.
bool Verify(const std::string& path) { return CheckHexFile(path).ok; }

void TellFileRefused(const std::string& name, const HexCheck& check) {
    if (!check.opened) {
        Report::Message("The firmware file " + Quoted(name) +
                        " is missing or cannot be read. Nothing was sent to the Q7.");
        return;
    }
    Report::Message("The firmware file " + Quoted(name) + " is damaged at line " +
                    std::to_string(check.line) + ": " + check.reason + ". Nothing was sent to the Q7.");
}

void TellVerificationFailed(const std::string& kind, const std::string& name, const HexCheck& check) {
    Report::ProgressLine(Quoted(name) + " verification failed");
    Report::Status("Verification of " + kind + " firmware file " + Quoted(name) + " failed");
    TellFileRefused(name, check);
}

bool ValidateIntelHex(const std::string& name) {
    const std::string kind = RadioText::startsWithNoCase(name, "hfpf") ? "FPF" : "MCU";
    const HexCheck check = CheckHexFile(Globals::m_FolderPath + name);
    if (check.ok) {
        Report::Status(kind + " firmware file " + Quoted(name) + " verified", true);
        return true;
    }
    TellVerificationFailed(kind, name, check);
    return false;
}

HexCheck CheckMcuImage(const std::string& path) {
    IntelHexReader r;
    if (!r.Start(path)) return {};
    HexCheck bad;
    // Keeps the first refusal only; later ones would mostly follow from it.
    auto fail = [&](const std::string& reason) {
        if (bad.line == 0) {
            bad.line = r.RecordLine();
            bad.reason = reason;
        }
    };
    bool ended = false;  // a record at 0x20000 or above ends what the load takes
    int fill = 0;
    uint32_t blockStart = 0;
    bool anyBlock = false;
    uint32_t lastBlock = 0;
    while (r.ReadNext() && !r.m_fIsEndOfFile) {
        // Reading goes on after a refusal or the image's end, so that a broken HEX record further
        // down is still found.
        if (ended || bad.line) continue;  // the rest is only checked as HEX records
        const uint32_t a = r.m_dwAddress;
        const int n = r.m_bcb;
        if (((a >> 16) & 0xFF) > 1) {
            ended = true;
            continue;
        }
        // SendBlocks skips these records too, so they can't disturb a block.
        if (a < kImageStart || a >= kImageEnd || n == 0) continue;
        if (n != 16) {
            fail("record of " + std::to_string(n) + " bytes at address " + Address(a) +
                 " is not a 16-byte MCU image record");
            continue;
        }
        if (fill == 0) {
            // Blocks must ascend but may leave gaps: after a block at 0x04000, one at 0x04080
            // passes, while a second 0x04000 or a start at 0x04090 is refused.
            if (a % 64 != 0 || (anyBlock && a <= lastBlock)) {
                fail("MCU image block at address " + Address(a) + " does not start a new 64-byte block");
                continue;
            }
            // With blockStart 0x04000 and fill 32, the next record must be at 0x04020. SendBlocks
            // relies on this when it works out a block's start from its last record.
            blockStart = a;
        } else if (a != blockStart + uint32_t(fill)) {
            fail("record at address " + Address(a) + " does not continue the MCU image block at " +
                 Address(blockStart));
            continue;
        }
        fill += 16;
        if (fill == 64) {
            fill = 0;
            anyBlock = true;
            lastBlock = blockStart;
        }
    }
    // SendBlocks writes full blocks only, so a partly filled last one would be left out of the
    // load without notice.
    if (!bad.line && fill != 0) {
        bad.line = r.RecordLine();
        bad.reason = "the MCU image ends inside the 64-byte block at " + Address(blockStart);
    }
    return CheckResult(r, bad);
}

}  // namespace MCULoader
