// The MCU boot loader's protocol: entering it, writing acknowledged blocks, resynchronising.
#include "app/Globals.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace MCULoader {

namespace {

constexpr int kRestartPauseMs = 4000;  // after "LDM;", while the radio restarts into its boot loader
constexpr int kProbes = 30;
constexpr int kProbeWaitMs = 50;
constexpr int64_t kIdentTicks = 30;
constexpr int64_t kDownloadTicks = 20;
constexpr int64_t kBlockTicks = 120;
constexpr uint32_t kAttempts = 5;
constexpr int kSyncSettleMs = 100;

using LoaderLink::Port;
using LoaderLink::Trace;
using RadioText::equalsNoCase;

void Fail(const std::string& text) {
    Report::Message(text);
    Report::ProgressLine(text);
}

}  // namespace

bool EnterDownloadMode(const std::function<bool()>& choose) {
    platform::Serial& port = Port();
    Report::Status("Preparing Q7 for MCU firmware download", true);
    if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) {
        Trace("Send \"LDM;\"");
        port.Write("LDM;");
        LoaderLink::Pause(kRestartPauseMs);
        Trace("Timer Elapsed 4000 ms");
    }
    // What the line brought before the boot loader listens (the answer to an earlier command)
    // is no answer to a probe.
    port.Flush();
    // No probe reaches a radio whose line was pulled: none is sent again.
    for (int probe = 0; probe < kProbes && !LoaderLink::PortLost(); ++probe) {
        port.Write(".");
        // Each probe has its full 50 ms before its answer is looked at and the next one goes.
        LoaderLink::Wait(kProbeWaitMs);
        tcResponse = port.Read(1);
        if (tcResponse == ".") {
            RadioState::setStatus("BootLoader");
            break;
        }
    }
    if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader)) {
        Report::Message("Q7 failed to enter MCU firmware load mode");
        return false;
    }

    // The answers to earlier probes may still be on their way: the identification is asked only
    // once the line has been quiet for one probe interval.
    LoaderLink::DiscardUntilQuiet(kProbeWaitMs, kProbes * kProbeWaitMs);
    port.Flush();
    Trace("Send \"I;\"");
    port.Write("I;");
    int64_t start = platform::Ticks();
    int64_t startUs = platform::Microseconds();
    tcResponse.clear();
    for (;;) {
        // No answer can come on a line that was pulled: one last look, no wait.
        const bool lost = LoaderLink::PortLost();
        if (!lost) platform::DoEvents(5);
        // The clock first, then the port: an answer that came meanwhile is still taken.
        const bool late = platform::Ticks() - start > kIdentTicks || lost;
        const std::string waiting = port.LookAhead();
        if (!waiting.empty() && waiting.back() == ';') {
            tcResponse = port.ReadAll();
            break;
        }
        if (late) break;
    }
    LoaderLink::TraceResponse(tcResponse, startUs);
    if (tcResponse.empty()) {
        Fail("Q7 did not respond to I; query");
        return false;
    }
    if (equalsNoCase(tcResponse, "I;") || equalsNoCase(tcResponse, "Q7A;")) {
        strLoadFileSuffix = "A";
    } else if (equalsNoCase(tcResponse, "Q7B;")) {
        strLoadFileSuffix = "B";
    } else {
        Fail("Q7 responded incorrectly to I; query");
        return false;
    }
    if (choose && !choose()) return false;

    port.Flush();
    Trace("Send \"D\"");
    port.Write("D");
    start = platform::Ticks();
    startUs = platform::Microseconds();
    tcResponse = LoaderLink::ReadReply(start, kDownloadTicks, "D");
    LoaderLink::TraceResponse(tcResponse, startUs);
    if (tcResponse.empty()) {
        Fail("Q7 did not respond to firmware load request");
        return false;
    }
    if (!equalsNoCase(tcResponse, "D")) {
        Fail("Q7 responded incorrectly to firmware load request");
        return false;
    }
    return true;
}

uint8_t ComputeBlockChecksum(const uint8_t* block, uint8_t count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum = uint8_t(sum + block[i]);
    return uint8_t(256 - sum);
}

bool WriteBlockToRadio(const uint8_t* block, uint32_t count, uint32_t blockNumber,
                       const std::string& expected) {
    const std::string bytes(reinterpret_cast<const char*>(block), count);
    const bool tracing = LoaderLink::Tracing();
    const std::string sendLine =
        tracing ? "Send " + std::to_string(count) + " bytes 0x" + LoaderLink::HexDump(block, count)
                : std::string();
    m_dwCurrentBlockRetries = 0;
    bool result = false;
    uint32_t sent = 0;
    std::string answer;
    while (m_dwCurrentBlockRetries < kAttempts) {
        if (tracing) Trace(sendLine);
        const std::string reply = LoaderLink::SendBlock(bytes, kBlockTicks);
        if (equalsNoCase(reply, expected)) {
            result = true;
            if (m_dwCurrentBlockRetries != 0) {
                Report::Status("Resynchronized at block " + std::to_string(blockNumber) + ", response " +
                                   answer + ", sent " + std::to_string(sent) + ", " +
                                   std::to_string(m_dwCurrentBlockRetries + 1) + " attempts",
                               true);
            }
            break;
        }
        if (!SynchronizeToBlockBoundary(count, sent, answer)) break;
        ++m_dwCurrentBlockRetries;
    }
    if (m_dwHighestBlockRetries < m_dwCurrentBlockRetries) m_dwHighestBlockRetries = m_dwCurrentBlockRetries;
    m_dwTotalBlockRetries += m_dwCurrentBlockRetries;
    return result;
}

bool SynchronizeCommon(uint8_t code, uint32_t count, uint32_t& sent, std::string& answer) {
    sent = 0;
    answer.clear();
    if (count == 0) return true;
    platform::Serial& port = Port();
    // What the radio still had on its way is let in and dropped before the first sync character.
    LoaderLink::Wait(kSyncSettleMs);
    port.Flush();
    // One byte of that code on the wire: the radio counts bytes to find its block boundary.
    const std::string sync(1, char(code));
    const int64_t waitTicks = LoaderLink::SyncAnswerTicks();
    for (uint32_t i = 1; i <= count; ++i) {
        port.Write(sync);
        sent = i;
        answer = LoaderLink::ReadByteWithin(platform::Ticks(), waitTicks);
        if (!answer.empty()) {
            if (LoaderLink::Tracing())
                Report::Status("Regained synchronization with " + answer + " after " + std::to_string(sent) +
                               " bytes");
            return true;
        }
        // A line that was pulled brings no answer to any sync character.
        if (LoaderLink::PortLost()) return false;
    }
    return false;
}

bool SynchronizeToBlockBoundary(uint32_t count, uint32_t& sent, std::string& answer) {
    return SynchronizeCommon(0xAA, count, sent, answer);
}

}  // namespace MCULoader
