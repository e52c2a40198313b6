// Transmit switching and the idle rule: in RTTY and PSK31, once everything sent has been echoed,
// transmit stops after the idle time-out (or at once after a "[TXOFF]" memory), and in between
// an idle fill keeps the radio transmitting through short pauses.
#include "terminal/Terminal.h"

namespace Terminal {

namespace {
constexpr uint32_t kIdleFillIntervalMs = 3500;
}

void StartTransmitting() { SetXmitAllowed(true); }

void ToggleXmitAllowed() {
    if (m_fTransmitAllowed)
        StopTransmitting();
    else
        StartTransmitting();
}

void CheckTxIdle() {
    if (!m_strInput.empty()) {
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

void ExtendActivityTimeout() { m_dwTicksLastActivity = Milliseconds(); }

uint32_t ElapsedTicks(uint32_t start) { return Milliseconds() - start; }

void ExtendDiddle() {
    const int64_t mode = GetCurrentMode();
    if (mode == RTTY || mode == PSK31) SendText(kIdleFill);
}

}  // namespace Terminal
