// The transmit gain wizard's step engine and its log areas.
//
// No step waits for the radio: a step writes at most one command, names the step that is to look
// at the answer and the longest wait, and returns. The next complete reply (handed over by the
// main window's data routing while a run is in progress) or the step timer's tick, whichever
// comes first, runs that step; a tick shows to the step as an empty reply.
#include <Qt>
#include <cstdio>

#include "app/DataRouting.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "ui/dialogs/EditKeys.h"

// ---- Step engine ------------------------------------------------------------------------------

void WizardWindow1::IntervalTimer_Action() {
    // A busy machine may hand out the tick before the data event of a reply that has already
    // come: a reply the port holds answers the wait, and only without one is it a time-out.
    if (m_fRequestInProgress && RadioLink::Port().IsOpen()) {
        const int64_t entries = m_actionEntries;
        TakeReplies(RadioLink::Port());
        if (m_actionEntries != entries) return;
    }
    m_strCurrentResponse.clear();
    Action();
}

void WizardWindow1::Action() {
    ++m_actionEntries;
    KillIntervalTimer();
    do {
        m_fRepeat = false;
        RunStep(m_stateCurrent);
        platform::YieldThread();
    } while (m_fRepeat);
}

void WizardWindow1::KillIntervalTimer() {
    intervalTimer_.SetMode(platform::Timer::ModeOff);
    m_fTimerEnabled = false;
}

void WizardWindow1::NextState(Globals::State1 state) {
    m_stateCurrent = state;
    m_fRepeat = true;
}

void WizardWindow1::SendCommand(const std::string& command, Globals::State1 state, int64_t interval) {
    AppendTrace("Send '" + command + "'");
    SendCommand0(command);
    // No answer can come from a radio whose line was pulled: the step that looks for one runs
    // now, with none, instead of after the wait.
    if (ReplyWait::PortLost()) {
        m_strCurrentResponse.clear();
        NextState(state);
        return;
    }
    SetIntervalTimer(state, interval);
}

void WizardWindow1::SetIntervalTimer(Globals::State1 state, int64_t interval) {
    m_stateCurrent = state;
    intervalTimer_.SetPeriod(static_cast<int>(interval));
    intervalTimer_.SetMode(platform::Timer::ModeMultiple);
    intervalTimer_.Reset();
    m_fTimerEnabled = true;
}

void WizardWindow1::NextState2(Globals::State1 next, Globals::State1 onError) {
    NextState(m_fErrorStop ? onError : next);
}

bool WizardWindow1::StartsWith(const std::string& text, const std::string& prefix) {
    return RadioText::startsWithNoCase(text, prefix);
}

void WizardWindow1::UnexpectedResponseRetrying(const std::string&) {}

void WizardWindow1::UnexpectedResponse(const std::string& step) {
    const std::string line =
        step + ": Unexpected response '" + m_strCurrentResponse + "' to '" + m_strPendingCommand + "'.";
    AppendText(line);
    AppendSummaryText(line);
}

void WizardWindow1::SendCommand0(const std::string& command) {
    m_strPendingCommand = command;
    platform::Serial& port = RadioLink::Port();
    if (port.IsOpen()) port.Write(command);
}

void WizardWindow1::NextStateError(Globals::State1 state) {
    SetStateAndError(state);
    m_fRepeat = true;
}

void WizardWindow1::SetStateAndError(Globals::State1 state) {
    m_fErrorStop = true;
    m_stateCurrent = state;
}

void WizardWindow1::EmptyReceiveBuffers() {
    m_strCurrentResponse.clear();
    m_strPendingResponses.clear();
}

void WizardWindow1::TakeReplies(platform::Serial& port) {
    // Between runs the radio's replies stay in the port for the wizard's own polled exchanges.
    if (!Globals::m_TxCalActive) return;
    DataRouting::TxGainTarget target;
    target.readAll = [&port] { return port.ReadAll(); };
    target.requestInProgress = [this] { return m_fRequestInProgress; };
    target.pending = &m_strPendingResponses;
    target.current = &m_strCurrentResponse;
    target.lastTraceMicros = [this] { return m_totalmicroseconds; };
    target.appendTrace = [this](const std::string& line) { AppendTrace(line); };
    target.action = [this] { Action(); };
    DataRouting::RouteTxGainReplies(target);
}

// ---- Log areas --------------------------------------------------------------------------------

platform::TextArea* WizardWindow1::LogArea() const {
    switch (m_calibrationType) {
        case 0:
            return Calibrate5WattText();
        case 1:
            return Calibrate50WattText();
        case 2:
            return CalibrateMilliwattText();
        default:
            return nullptr;
    }
}

void WizardWindow1::AppendText(const std::string& text) {
    platform::TextArea* area = LogArea();
    if (!area) return;
    area->AppendText(text + "\n");
    // The newest line in view, found from the end: a line costs the same however long the log is.
    area->ScrollToEnd();
}

void WizardWindow1::AppendSummaryText(const std::string& text) {
    if (platform::TextArea* area = CalibrateSummaryText()) area->AppendText(text + "\n");
}

void WizardWindow1::AppendTrace(const std::string& text) {
    if (!m_debugmode) return;
    AppendText(text);
    m_totalmicroseconds = static_cast<double>(platform::Microseconds());
}

void WizardWindow1::ElapsedTime() {
    const double seconds = (static_cast<double>(platform::Microseconds()) - m_totalticks) / 1000000.0;
    AppendText("Elapsed time: " + FormatTenths(seconds) + " secs");
}

std::string WizardWindow1::FormatTenths(double value) { return DataRouting::FormatElapsedMs(value); }

std::string WizardWindow1::FrequencyMHzText(const std::string& frequencyCommand) {
    // "FA" + eleven digits of Hz + ";".
    const int64_t hz =
        frequencyCommand.size() >= 13 ? RadioText::leadingNumber(frequencyCommand.substr(2, 11)) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(hz) / 1000000.0);
    std::string s = buf;
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);  // no digit before the point below 1 MHz
    return s;
}

// ---- The four text areas' keys and contextual menu ---------------------------------------------

bool WizardWindow1::TextAreaMouseDown(platform::TextArea* area, bool contextual) {
    if (!area) return false;
    // Cut and Delete work in the read-only areas too: read-only stops typing, not these.
    return dialogs::ReadOnlyLogMouseDown(*area, contextual, [area] { area->SetSelText(""); });
}

bool WizardWindow1::TextAreaKeyDown(platform::TextArea* area, const std::string& key, int qtKey) {
    if (!area) return false;
    const char letter = dialogs::CommandEditLetter(key, qtKey);
    if (letter == 'a') area->SelectAll();
    if (area->SelLength() > 0) {
        if (letter == 'c') {
            area->Copy();
        } else if (letter == 'x') {
            area->Copy();
            area->SetSelText("");
        }
    }
    // The key also takes its normal effect in the area.
    return false;
}

bool WizardWindow1::Calibrate5WattText_MouseDown(int, int, bool contextual) {
    return TextAreaMouseDown(Calibrate5WattText(), contextual);
}
bool WizardWindow1::Calibrate5WattText_KeyDown(const std::string& key, int qtKey) {
    return TextAreaKeyDown(Calibrate5WattText(), key, qtKey);
}
bool WizardWindow1::Calibrate50WattText_MouseDown(int, int, bool contextual) {
    return TextAreaMouseDown(Calibrate50WattText(), contextual);
}
bool WizardWindow1::Calibrate50WattText_KeyDown(const std::string& key, int qtKey) {
    return TextAreaKeyDown(Calibrate50WattText(), key, qtKey);
}
bool WizardWindow1::CalibrateMilliwattText_MouseDown(int, int, bool contextual) {
    return TextAreaMouseDown(CalibrateMilliwattText(), contextual);
}
bool WizardWindow1::CalibrateMilliwattText_KeyDown(const std::string& key, int qtKey) {
    return TextAreaKeyDown(CalibrateMilliwattText(), key, qtKey);
}
bool WizardWindow1::CalibrateSummaryText_MouseDown(int, int, bool contextual) {
    return TextAreaMouseDown(CalibrateSummaryText(), contextual);
}
bool WizardWindow1::CalibrateSummaryText_KeyDown(const std::string& key, int qtKey) {
    return TextAreaKeyDown(CalibrateSummaryText(), key, qtKey);
}
