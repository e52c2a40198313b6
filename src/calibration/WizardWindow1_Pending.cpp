// Placeholders until the transmit gain wizard is built: it has no log areas and no steps.
#include "app/DataRouting.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioText.h"

// Ties the wizard to the serial port for as long as a request runs and passes what arrives to
// DataRouting, which works directly on the wizard's own reply strings.
WizardWindow1* WizardWindow1::Instance() { return platform::SingleInstance<WizardWindow1>::Get(); }

bool WizardWindow1::HasInstance() { return platform::SingleInstance<WizardWindow1>::Has(); }

WizardWindow1::WizardWindow1() { SetTitle("Transmit Gain Calibration"); }

void WizardWindow1::SetRequestInProgress(bool inProgress) {
    // The flag is set before listening starts, so the first reply taken already finds the request
    // in progress.
    m_fRequestInProgress = inProgress;
    if (inProgress)
        m_replies.Listen([this](platform::Serial& port) { TakeReplies(port); });
    else
        m_replies.Stop();
}

void WizardWindow1::TakeReplies(platform::Serial& port) {
    if (!Globals::m_TxCalActive) return;
    DataRouting::TxGainTarget target;
    // The port is captured by reference, so the target may be used only during this call.
    target.readAll = [&port] { return port.ReadAll(); };
    target.requestInProgress = [this] { return m_fRequestInProgress; };
    target.pending = &m_strPendingResponses;
    target.current = &m_strCurrentResponse;
    target.lastTraceMicros = [this] { return m_totalmicroseconds; };
    target.appendTrace = [this](const std::string& line) { AppendTrace(line); };
    target.action = [this] { Action(); };
    DataRouting::RouteTxGainReplies(target);
}

void WizardWindow1::AppendTrace(const std::string& text) {
    // Without debug mode the trace time also stays as it was, and lastTraceMicros goes on
    // returning the old value.
    if (!m_debugmode) return;
    AppendText(text);
    m_totalmicroseconds = static_cast<double>(platform::Microseconds());
}

bool WizardWindow1::StartsWith(const std::string& text, const std::string& prefix) {
    return RadioText::startsWithNoCase(text, prefix);
}

void WizardWindow1::Action() {}

void WizardWindow1::AppendText(const std::string&) {}
