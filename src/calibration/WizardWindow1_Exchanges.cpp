// The wizard's polled exchanges of one command. They run under the wizard's hold of the radio link
// and read the port themselves, which works while no run is in progress (the data routing then
// leaves the radio's replies in the port).
#include <cstdint>
#include <string>

#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/ReplyWait.h"

namespace {

// A whole number as the pattern "##" writes it: no digit for zero.
std::string Hashes(int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

}  // namespace

std::string WizardWindow1::SendCommandAndGetResponse(const std::string& label, const std::string& command,
                                                     double timeoutMs) {
    platform::Serial& port = RadioLink::Port();
    std::string reply;
    for (int attempt = 0; attempt < 5 && reply.empty(); ++attempt) {
        AppendTrace(label + " Send \"" + command + "\"");
        port.Flush();
        port.Write(command);
        const int64_t start = platform::Microseconds();
        const bool arrived = ReplyWait::Until(
            start + int64_t(timeoutMs * 1000.0),
            [&] {
                const std::string seen = port.LookAhead();
                return !seen.empty() && seen.back() == ';';
            },
            [] { platform::DoEvents(1); });
        if (arrived) reply = port.ReadAll();
        const int64_t ms = (platform::Microseconds() - start) / 1000;
        AppendTrace(label + " Response \"" + reply + "\"   " + Hashes(ms) + " ms");
    }
    if (reply.empty()) AppendText(label + ": the Q7 did not respond to \"" + command + "\"");
    return reply;
}

void WizardWindow1::SendCommandNoResponse(const std::string& label, const std::string& command,
                                          double waitMs) {
    AppendTrace(label + " Send '" + command + "'");
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    port.Write(command);
    platform::DoEvents(int(waitMs));
    AppendTrace(label + " Timer Elapsed  " + std::to_string(int64_t(waitMs)) + " ms");
}

void WizardWindow1::LinuxSend(const std::string& command, std::string& reply) {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    port.Write(command);
    port.XmitWait();
    // Half a second from the write.
    const int64_t deadline = platform::Microseconds() + 500000;
    std::string collected;
    ReplyWait::Until(
        deadline,
        [&] {
            for (;;) {
                const std::string c = port.Read(1);
                if (c.empty()) return false;
                collected += c;
                if (c == ";") return true;
            }
        },
        [] { platform::DoEvents(1); });
    reply = collected;
}
