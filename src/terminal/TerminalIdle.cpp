// Transmit switching and the idle rule: in RTTY and PSK31, once everything sent has been echoed,
// transmit stops after the idle time-out (or at once after a "[TXOFF]" memory), and in between
// an idle fill keeps the radio transmitting through short pauses. A radio that stops echoing
// does not keep it transmitting either.
#include <algorithm>

#include "platform/Control.h"
#include "terminal/Terminal.h"

namespace Terminal {

namespace {
constexpr uint32_t kIdleFillIntervalMs = 3500;
// The shortest wait for an echo before a radio is taken as no longer answering.
constexpr uint32_t kEchoOverdueMinimumMs = 10000;
}  // namespace

void StartTransmitting() { SetXmitAllowed(true); }

void ToggleXmitAllowed() {
    if (m_fTransmitAllowed)
        StopTransmitting();
    else
        StartTransmitting();
}

void CheckTxIdle() {
    if (!m_strInput.empty()) {
        if (CheckEchoOverdue()) return;
        ExtendActivityTimeout();
        m_dwTicksNonEmptyKyBuffer = m_dwTicksLastActivity;
        return;
    }
    const uint32_t idle = ElapsedTicks(m_dwTicksLastActivity);
    if (m_fTxOff || idle >= m_dwIdleTimeout) {
        StopTransmitting();
        return;
    }
    if (m_dwTicksNonEmptyKyBuffer == 0) m_dwTicksNonEmptyKyBuffer = Milliseconds();
    const uint32_t fill = ElapsedTicks(m_dwTicksNonEmptyKyBuffer);
    if (m_fTransmitAllowed && fill > kIdleFillIntervalMs) {
        m_dwTicksNonEmptyKyBuffer = Milliseconds();
        ExtendDiddle();
    }
}

bool CheckEchoOverdue() {
    // While text awaits its echo the idle time is extended, so the idle stop alone would keep a
    // silent radio transmitting until the user acts.
    if (!m_fTransmitAllowed || m_strInput.empty() || !IdleRuleApplies()) return false;
    const uint32_t limit = std::max(m_dwIdleTimeout, kEchoOverdueMinimumMs);
    if (ElapsedTicks(m_echoAwaitedSince) < limit) return false;
    StopTransmitting();
    if (platform::Label* status = TheScreen().DisplayStatus)
        status->SetText("The radio stopped answering: transmit switched off");
    return true;
}

void ExtendActivityTimeout() { m_dwTicksLastActivity = Milliseconds(); }

uint32_t ElapsedTicks(uint32_t start) { return Milliseconds() - start; }

void ExtendDiddle() {
    if (IdleRuleApplies()) SendText(kIdleFill);
}

}  // namespace Terminal
