// The DSP load-command block protocol: a text header (command, count, byte sum, ";") and the raw
// data, acknowledged with "A"; resynchronisation with ";" and up to ten attempts.
#include "app/Globals.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/LoaderLink.h"
#include "radio/RadioText.h"
#include "radio/RtfModule.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/Report.h"

namespace DSPLoader {

namespace {
constexpr int64_t kAckTicks = 120;
constexpr uint32_t kAttempts = 10;
constexpr uint32_t kSyncCount = 120;
constexpr int kBetweenAttemptsMs = 50;
constexpr int kAfterEraseMs = 1000;
}  // namespace

uint8_t AccumulateSum(const uint8_t* data, uint32_t count) {
    // The sum wraps at 256, so 0xF0 plus 0x20 leaves 0x10.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum = uint8_t(sum + data[i]);
    return sum;
}

bool SynchronizeToSemicolon(uint32_t count, uint32_t& sent, std::string& answer) {
    return MCULoader::SynchronizeCommon(';', count, sent, answer);
}

bool SendHeaderAndData(const std::string& header, const uint8_t* data, uint32_t count, uint32_t position,
                       uint32_t& retries) {
    // The closing block passes a null pointer with count 0, and a string must not be built from
    // that pointer.
    const std::string bytes = count ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
    const bool tracing = LoaderLink::Tracing();
    const std::string sendLine = tracing ? "Send \"" + header + "\" and " + std::to_string(count) + " bytes 0x" +
                                               LoaderLink::HexDump(data, count)
                                         : std::string();
    uint32_t sent = 0;
    std::string answer;
    retries = 0;
    // Each pass sends the whole block, header included. A miss must be followed by a successful
    // resynchronisation before the next try; if that fails, the block is given up at once,
    // whatever attempts remain.
    while (retries < kAttempts) {
        if (tracing) LoaderLink::Trace(sendLine);
        const std::string reply = LoaderLink::SendBlock(header + bytes, kAckTicks, "A");
        if (RadioText::equalsNoCase(reply, "A")) {
            // The values in this report come from the latest resynchronisation, so it is made only
            // after a miss. An acknowledgement on the third send has retries at 2 and reports 3
            // attempts.
            if (retries > 0)
                Report::Status("Resynchronized at block " + std::to_string(position) + ", response " + answer +
                                   ", sent " + std::to_string(sent) + ", " + std::to_string(retries + 1) + " attempts",
                               true);
            return true;
        }
        if (!SynchronizeToSemicolon(kSyncCount, sent, answer)) return false;
        LoaderLink::Wait(kBetweenAttemptsMs);
        ++retries;
    }
    return false;
}

bool SendBlockCheckResponse(const uint8_t* data, uint32_t count, uint32_t position) {
    LoaderLink::Port().Flush();
    // Drops the command's closing ";" so that the count and sum can follow it: "LDD2;" becomes
    // "LDD2", and the header gets its own ";" at the end.
    const std::string stem = m_LoadCommand.empty() ? std::string() : m_LoadCommand.substr(0, m_LoadCommand.size() - 1);
    const std::string header =
        stem + RtfModule::Hex2(count) + RtfModule::Hex2(count ? AccumulateSum(data, count) : 0) + ";";
    uint32_t retries = 0;
    const bool ok = SendHeaderAndData(header, data, count, position, retries);
    // Stored for a failed block as well as an acknowledged one, replacing the previous block's
    // count.
    MCULoader::m_dwCurrentBlockRetries = retries;
    return ok;
}

bool EraseProgramMemory2(bool tables, uint32_t position) {
    // The erase travels as an ordinary block whose single data byte selects what is erased, so it
    // gets the same sum, acknowledgement and retries as firmware data.
    const uint8_t code = tables ? 7 : 8;
    const bool result = SendBlockCheckResponse(&code, 1, position);
    // The pause follows a failed erase too, and the result is returned only after it.
    LoaderLink::Pause(kAfterEraseMs);
    return result;
}

}  // namespace DSPLoader
