#include "firmware/loaders/LoaderLink.h"

#include <algorithm>
#include <cmath>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/Report.h"
#include "radio/RtfModule.h"

namespace LoaderLink {

platform::Serial& Port() { return RadioLink::Port(); }

Profile& Timings() {
    static Profile profile;
    return profile;
}

int64_t MicrosecondsLeft(int64_t startTicks, int64_t ticks) {
    // The wait ends when the tick count has grown by ticks + 1.
    const int64_t endUs = ((startTicks + ticks + 1) * 1'000'000 + 59) / 60;
    return std::max<int64_t>(0, endUs - platform::Microseconds());
}

namespace {

// While a load waits for the radio, the window's events get a turn at least this often: it
// repaints and its timers fire. The link stays held meanwhile, so another radio user (a button, a
// timer) is refused and quitting waits for the load.
constexpr int kEventTurnMs = 20;
// A wait for an answer that has lasted this long is told in the progress window, once until the
// radio answers again (against a silent radio the protocols' retries take minutes).
constexpr int64_t kTellWaitingAfterUs = 1'000'000;
constexpr const char* kWaitingLine = "Waiting for the Q7 to answer";
bool gWaitingTold = false;

// Between blocks the bar moves and events run this often.
constexpr int64_t kBlockTurnUs = 50'000;
int64_t gLastBlockTurnUs = 0;
int gBarValue = -1;  // what BlockDone was last told

// Lets pending events run once; a port that answers at once without data (closed or hung up) is
// not spun on.
void Turn(int64_t waitedSinceUs) {
    if (platform::Microseconds() - waitedSinceUs < 1000 && !ReplyWait::PortLost()) platform::Sleep(1);
    platform::DoEvents(0);
}

}  // namespace

void LoadStarts() {
    gWaitingTold = false;
    gBarValue = -1;
    gLastBlockTurnUs = platform::Microseconds();
}

std::string ReadByteWithin(int64_t startTicks, int64_t ticks) {
    platform::Serial& port = Port();
    const int64_t startUs = platform::Microseconds();
    for (;;) {
        // The clock is read before the port is looked at: a byte that came in while this thread
        // was kept from running (a slow event turn, a busy machine) is the radio's answer all the
        // same, and the wait gives up only when a look made after the deadline found nothing.
        const bool past = platform::Ticks() - startTicks > ticks;
        std::string b = port.Read(1);
        if (!b.empty()) {
            gWaitingTold = false;
            return b;
        }
        if (past || PortLost()) return {};
        if (!gWaitingTold && platform::Microseconds() - startUs >= kTellWaitingAfterUs) {
            gWaitingTold = true;
            Report::ProgressLine(kWaitingLine);
        }
        const int64_t leftUs = MicrosecondsLeft(startTicks, ticks);
        const int waitMs = int(std::clamp<int64_t>((leftUs + 999) / 1000, 1, kEventTurnMs));
        const int64_t before = platform::Microseconds();
        if (!port.WaitForData(waitMs)) Turn(before);
    }
}

int64_t SyncAnswerTicks() { return std::max<int64_t>(3, std::llround(120 * platform::TimeScale())); }

bool PortLost() { return ReplyWait::PortLost(); }

void Pause(int ms) { Wait(platform::ScaledMs(ms)); }

void Wait(int ms) {
    // The protocol's timing is the radio's: without a line to it there is nothing to time.
    if (PortLost()) return;
    platform::DoEvents(ms);
}

void DiscardUntilQuiet(int quietMs, int maxMs) {
    platform::Serial& port = Port();
    const int64_t startUs = platform::Microseconds();
    const int64_t endUs = startUs + int64_t(maxMs) * 1000;
    int64_t quietSinceUs = startUs;
    for (;;) {
        // The clock first, then the port: bytes that came in while this thread was kept from
        // running still break the quiet. Both the quiet and the whole wait are counted on the
        // program's clock, and the window's events get their turn meanwhile.
        const int64_t now = platform::Microseconds();
        if (!port.ReadAll().empty())
            quietSinceUs = now;
        else if (PortLost())
            return;  // nothing more comes from a device that went away
        else if (now - quietSinceUs >= int64_t(quietMs) * 1000)
            return;
        if (now >= endUs) return;
        const int64_t leftUs = std::min(quietSinceUs + int64_t(quietMs) * 1000, endUs) - now;
        const int waitMs = int(std::clamp<int64_t>((leftUs + 999) / 1000, 1, kEventTurnMs));
        const int64_t before = platform::Microseconds();
        port.WaitForData(waitMs);
        Turn(before);
    }
}

bool Tracing() { return Globals::m_TraceMode; }

void Trace(const std::string& text) {
    if (Globals::m_TraceMode) Report::ProgressLine(text);
}

void TraceResponse(const std::string& reply, int64_t startMicroseconds) {
    if (!Globals::m_TraceMode) return;
    const double ms = double(platform::Microseconds() - startMicroseconds) / 1000.0;
    Report::ProgressLine("Response \"" + reply + "\" " + std::to_string(int64_t(std::llround(ms))) + " ms");
}

std::string HexDump(const uint8_t* data, size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) out += RtfModule::Hex2(data[i]);
    return out;
}

std::string ReadReply(int64_t startTicks, int64_t ticks, const std::string& wanted) {
    // Other characters are read and passed over until the deadline.
    std::string reply;
    for (;;) {
        const std::string c = ReadByteWithin(startTicks, ticks);
        if (c.empty()) return reply;
        reply = c;
        if (RadioText::equalsNoCase(c, wanted)) return reply;
    }
}

void BlockDone(int value) {
    if (value >= 0) gBarValue = value;
    const int64_t t0 = platform::Microseconds();
    if (t0 - gLastBlockTurnUs < kBlockTurnUs) return;
    ShowProgress();
    const int64_t t1 = platform::Microseconds();
    platform::DoEvents(0);
    const int64_t t2 = platform::Microseconds();
    gLastBlockTurnUs = t2;
    Profile& p = Timings();
    p.progressUs += t1 - t0;
    p.eventsUs += t2 - t1;
    ++p.eventTurns;
}

void ShowProgress() {
    if (gBarValue >= 0 && Report::ProgressValue() != gBarValue) Report::ProgressValue(gBarValue);
}

std::string SendBlock(const std::string& bytes, int64_t ticks, const std::string& wanted) {
    Profile& p = Timings();
    const int64_t t0 = platform::Microseconds();
    Port().Write(bytes);
    const int64_t start = platform::Ticks();
    const int64_t startUs = platform::Microseconds();
    const std::string reply = wanted.empty() ? ReadByteWithin(start, ticks) : ReadReply(start, ticks, wanted);
    const int64_t t2 = platform::Microseconds();
    ++p.blocks;
    p.writeUs += startUs - t0;
    p.answerUs += t2 - startUs;
    TraceResponse(reply, startUs);
    return reply;
}

}  // namespace LoaderLink
