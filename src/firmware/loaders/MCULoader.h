#pragma once
// The MCU firmware loader, and the Intel HEX file checks that all three loaders and the
// firmware update share.
//
// HEX file checks (safe to call at any time, also while a load has its own file open; each
// reads the file with a reader of its own and closes it before returning):
//  - Verify(path): true when every record of the file at the full path reads and checks, up
//    to and including the end-of-file record. It reports nothing itself (the caller tells the
//    user), so it may run on a worker thread. This is the check the firmware update runs on
//    every file it downloads.
//  - CheckHexFile(path): the same check, telling the first bad line and why.
//  - ValidateIntelHex(name): Verify on a file of the firmware folder (Globals::m_FolderPath +
//    name), with its result in the activity log and, on failure, in the progress window.
//
// Load: Load() sends the MCU image RevisionedFilename::m_mstrPath (or its B-board twin
// m_mbstrpath when the boot loader asks for the B image) through the MCU's boot loader and
// confirms the revision the radio reports afterwards. It holds the radio link from its first
// command to its last, so the caller must not hold it. Every file is read and checked in full
// before "LDM;" is sent.
#include <cstdint>
#include <functional>
#include <string>

#include "firmware/loaders/IntelHexReader.h"

namespace MCULoader {

// ---- Intel HEX files ----------------------------------------------------------------------

// The file the running load sends (the DSP and front-panel loads use it too, one at a time).
inline IntelHexReader bs;
// Reads the next data or end-of-file record of bs.
bool ReadNext();

struct HexCheck {
    bool ok = false;
    bool opened = false;  // false: no file at the path, or it could not be opened
    int line = 0;         // first bad line, from 1
    std::string reason;   // the status text written for it
};
HexCheck CheckHexFile(const std::string& path);
// The end of a check that read a whole opened file with `r`: the reader's own failure first;
// else the first record the check refused (`refused.line` not 0; its reason, capitalised, goes
// to the activity log); else success.
HexCheck CheckResult(const IntelHexReader& r, HexCheck refused);
bool Verify(const std::string& path);
bool ValidateIntelHex(const std::string& name);

// One message box for a firmware file that is refused before anything is sent: names the
// file and its first bad line.
void TellFileRefused(const std::string& name, const HexCheck& check);
// A `kind` ("MCU", "FPF", "DSP1", ...) firmware file that failed its check: the progress-window
// line, the status line and the box of TellFileRefused.
void TellVerificationFailed(const std::string& kind, const std::string& name, const HexCheck& check);

// ---- MCU boot-loader block protocol -------------------------------------------------------

inline std::string tcResponse;         // reply of the current download-mode exchange
inline std::string strLoadFileSuffix;  // "A" or "B": the image the boot loader asks for
inline uint32_t m_dwCurrentBlockRetries = 0;
inline uint32_t m_dwHighestBlockRetries = 0;
inline uint32_t m_dwTotalBlockRetries = 0;

// Restarts the radio into its boot loader when it runs its main firmware ("LDM;"), probes it,
// identifies the board ("I;") and requests the download ("D"). `choose`, when given, runs after
// the identification with strLoadFileSuffix set; returning false stops before the download
// request, so nothing is written into the radio's flash. Failures are told here.
bool EnterDownloadMode(const std::function<bool()>& choose = {});

// Writes count bytes raw and waits for the one-character reply; on a wrong or missing reply
// resynchronises and tries again, five attempts at most.
bool WriteBlockToRadio(const uint8_t* block, uint32_t count, uint32_t blockNumber, const std::string& expected);
// Two's complement of the 8-bit sum of the first count bytes.
uint8_t ComputeBlockChecksum(const uint8_t* block, uint8_t count);
// Sends sync characters one at a time until the radio answers, count at most.
bool SynchronizeCommon(uint8_t code, uint32_t count, uint32_t& sent, std::string& answer);
bool SynchronizeToBlockBoundary(uint32_t count, uint32_t& sent, std::string& answer);

// ---- MCU firmware load --------------------------------------------------------------------

constexpr uint32_t kImageStart = 0x0800;
constexpr uint32_t kImageEnd = 0x1FD80;  // exclusive

// The MCU image check: besides the HEX records, the records the load takes (16-byte records in
// 0x0800..0x1FD80, up to the first record at 0x20000 or above) must make whole 64-byte blocks,
// each of four consecutive records starting on a 64-byte boundary, in rising order.
HexCheck CheckMcuImage(const std::string& path);

bool Load();
bool Load2(const std::string& fileName);

}  // namespace MCULoader
