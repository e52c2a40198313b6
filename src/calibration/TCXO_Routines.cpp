// The reference oscillator window's radio routines: the ppm table pass through hidden command
// mode, and a single EEPROM byte read. Each entry point holds the radio link while it runs.
#include <cctype>

#include "calibration/TCXO.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"

namespace {

// A reply counts when it ends in ";" within this time of the write (the first look after 10 ms,
// then every 5 ms).
constexpr int64_t kReplyDeadlineUs = 60'000;

// "Q70;" or "Q71;" (any case): the extended mode the radio reported, which puts it back and
// leaves hidden command mode.
bool IsModeReply(const std::string& reply) {
    return reply.size() == 4 && RadioText::startsWithNoCase(reply, "Q7") &&
           std::isdigit(static_cast<unsigned char>(reply[2])) && reply[3] == ';';
}

}  // namespace

std::string TCXO::SendCommandGetResponse(const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    port.Write(command);
    const int64_t start = platform::Microseconds();
    platform::DoEvents(10);
    const bool arrived = ReplyWait::Until(
        start + kReplyDeadlineUs,
        [&] {
            const std::string held = port.LookAhead();
            return !held.empty() && held.back() == ';';
        },
        [] { platform::DoEvents(5); });
    return arrived ? port.ReadAll() : std::string();
}

void TCXO::SendCommandNoResponse(const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    port.Write(command);
    port.XmitWait();
    platform::DoEvents(20);
}

void TCXO::SaveQ7() {
    RadioLink::Hold link;
    if (!link.Held()) return;
    m_ix = 0;
    m_dwErrorCode = 0;
    if (m_strQ7Mode.empty()) m_strQ7Mode = SendCommandGetResponse("Q7;");
    EnterQ7H();
}

void TCXO::EnterQ7H() {
    SendCommandNoResponse("Q7H;");
    if (!m_fWriting) ReadPpmBytePair();
}

void TCXO::ReadPpmBytePair() {
    while (m_ix < 19) {
        m_rgEditFreqDeltaInitial[size_t(m_ix)] = m_pair16_s;
        ++m_ix;
        if (m_fCancelled) {
            ExitQ7H();
            return;
        }
    }
    // A complete pass leaves hidden command mode too, so the radio is not left in it.
    ExitQ7H();
}

void TCXO::ExitQ7H() { SendCommandNoResponse(IsModeReply(m_strQ7Mode) ? m_strQ7Mode : "Q70;"); }

bool TCXO::IsRequestActive() const { return !RadioText::equalsNoCase(m_pstateCurrent, m_finalState); }

void TCXO::BeginGetPromByte(PromIO::EEPromBank bank, uint8_t address, const std::string& label) {
    if (IsRequestActive()) return;
    RadioLink::Hold link;
    if (!link.Held()) return;
    m_dwcRetry = 0;
    m_dwErrorCode = 0;
    m_fCancelRequested = false;
    m_strStopList.assign(1, ';');
    m_strGetCommand = PromIO::FormatReadByteCommand(bank, address);
    ReadProm(RadioText::equalsNoCase(label, "LoByte") ? m_pair16_bLo : m_pair16_bHi);
}

void TCXO::ReadProm(uint8_t& value) {
    for (;;) {
        m_strCurrentResponse = SendCommandGetResponse(m_strGetCommand);
        if (PromIO::ParseReadResponse(m_strGetCommand, m_strCurrentResponse, value)) {
            m_dwErrorCode = 0;
            return;
        }
        // Eleven attempts in all: the first and ten more.
        if (m_dwcRetry >= 10) {
            m_dwErrorCode = kReadFailed;
            return;
        }
        ++m_dwcRetry;
    }
}
