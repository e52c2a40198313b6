// The terminal's transmit path: the next characters of the typing area go to the radio in "KY"
// commands, at most six at a time and only while fewer than three await their echo; transmit
// is switched on and off, ending a transmission in RTTY and PSK31 with the end-of-transmission
// character.
#include <QString>
#include <algorithm>

#include "app/Globals.h"
#include "platform/Control.h"
#include "platform/Timer.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalText.h"

namespace Terminal {

namespace {

bool isDataMode(int64_t mode) { return mode == RTTY || mode == PSK31; }

// A text went out while the terminal was in RTTY or PSK31 since the last end of transmission:
// the radio is keyed in a data mode, whatever mode button has been chosen since (meaningful
// only while m_fCharsSentAfterEot is set).
bool gDataSentAfterEot = false;

bool dataSentAfterEot() { return gDataSentAfterEot && m_fCharsSentAfterEot; }

void setStatus(const std::string& text) {
    if (TheScreen().DisplayStatus) TheScreen().DisplayStatus->SetText(text);
}

bool polls() { return Globals::m_dwMcuRevision >= kTextBufferRevision; }

constexpr const char* kLastStep = "terminal";

// Should the program end without stopping the terminal, the radio still hears the end of a data
// transmission that is on the air, and only once: the program's last steps at the moment the
// terminal stops do not repeat the terminal's own.
void keepEndOfTransmission() {
    RadioLink::SetLastStep(kLastStep,
                           dataSentAfterEot() ? std::string("KY ") + kEndOfTransmission + ";" : std::string(),
                           RadioLink::Repeat::Once);
}

void startTimer(platform::Timer* t) {
    if (!t) return;
    t->SetMode(platform::Timer::ModeOff);  // its next tick one whole period from now
    t->SetMode(platform::Timer::ModeMultiple);
}

void stopTimer(platform::Timer* t) {
    if (t) t->SetMode(platform::Timer::ModeOff);
}

}  // namespace

void AppendToInput(const std::string& text, uint32_t colour) {
    platform::TextArea* area = TheScreen().InputText;
    if (!area) return;
    TerminalText::InsertAtEnd(area, QString::fromStdString(text), colour);
    TerminalText::ScrollToEnd(area);
}

void WakeupTransmit() {
    if (m_fTransmitAllowed)
        PostSend();
    else
        setStatus("Press CTRL+T to toggle transmit");
}

void PostSend() {
    const bool on = m_fTransmitAllowed;
    const Screen& screen = TheScreen();
    stopTimer(screen.TerminalTimer);
    if (polls()) stopTimer(screen.TerminalTBtimer);

    if (on && m_strInput.size() < 3) {
        const int64_t n = std::max<int64_t>(0, 6 - static_cast<int64_t>(m_strInput.size()));
        std::string s;
        if (n > 0) s = SubstituteCharacters(ConsumeChars(n));
        if (!s.empty()) SendText(s);
        if (s.empty() && IdleRuleApplies()) {
            setStatus("Ready");
            CheckTxIdle();
        }
    }

    // The timers belong to the running terminal: once it has stopped they stay off.
    if (!Running()) return;
    startTimer(screen.TerminalTimer);
    if (polls()) startTimer(screen.TerminalTBtimer);
}

std::string ConsumeChars(int64_t count) {
    platform::TextArea* area = TheScreen().InputText;
    if (!area) return {};
    const int64_t caret = area->SelStart();
    const int64_t k = std::min(count, caret - m_cpInputUnsent);
    if (k <= 0) return {};
    const QString taken = TerminalText::TakeRange(area, static_cast<int>(m_cpInputUnsent),
                                                  static_cast<int>(k), m_charFormatProtected);
    TerminalText::CaretToEnd(area);
    TerminalText::SetTypingColour(area, m_charFormatNormal);
    m_cpInputUnsent += k;
    return TerminalText::ToRadio(taken);
}

bool SendText(const std::string& text) {
    if (text != kIdleFill) {
        // Nothing was awaited: the echo of this text is, from now.
        if (m_strInput.empty()) m_echoAwaitedSince = Milliseconds();
        m_strInput += GetCurrentMode() == CW ? ReplaceProsigns(text) : text;
        m_dwTicksLastActivity = Milliseconds();
    }
    if (!m_fCharsSentAfterEot) gDataSentAfterEot = false;  // a new transmission
    m_fCharsSentAfterEot = true;
    if (isDataMode(GetCurrentMode())) gDataSentAfterEot = true;
    // Kept before the text goes out: from the moment the radio may key, an end of the program
    // unkeys it.
    keepEndOfTransmission();
    return SendKyCommand("KY " + text + ";");
}

bool SendKyCommand(const std::string& command, const char* lastStep) {
    if (m_fDiagnosticSpew) AppendToOutput(command, kDiagnosticColour);
    if (Globals::m_Verbose) setStatus(command);
    if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) return false;
    if (!WriteToRadio(command, lastStep)) return false;
    // Every report still awaited now was polled before this command.
    ForgetLostReports();
    m_staleReports = m_pollsAwaited.size();
    return true;
}

void DropCarrier() {
    if (IdleRuleApplies() && m_fCharsSentAfterEot && m_fTransmitAllowed) {
        // Written, it is no longer owed; not written, it stays the program's last step.
        const bool sent = SendKyCommand(std::string("KY ") + kEndOfTransmission + ";", kLastStep);
        m_fCharsSentAfterEot = false;
        gDataSentAfterEot = false;
        if (sent) keepEndOfTransmission();
    }
}

void SetXmitAllowed(bool on) {
    // Transmit goes on only while the terminal runs with the radio.
    const bool wasOn = m_fTransmitAllowed;
    m_fTransmitAllowed = on && m_fCommunicating && Running();
    platform::PushButton* button = TheScreen().TransmitButton;
    // A new transmission: the radio is given its full time to echo.
    if (m_fTransmitAllowed && !wasOn) m_echoAwaitedSince = Milliseconds();
    if (m_fTransmitAllowed) {
        if (button) button->SetCaption("Stop");
        PostSend();
    } else if (button) {
        button->SetCaption("Transmit");
    }
}

bool IdleRuleApplies() { return isDataMode(GetCurrentMode()) || dataSentAfterEot(); }

void StopTransmitting() {
    m_fTxOff = false;
    if (!m_fTransmitAllowed) return;
    DropCarrier();
    SetXmitAllowed(false);
}

}  // namespace Terminal
