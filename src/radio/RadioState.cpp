#include "radio/RadioState.h"

#include <cstdint>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/SaveRestoreQ7Config.h"

namespace RadioState {

namespace {

// Reply deadlines in ticks of 1/60 s; a wait ends once more than this many have passed.
constexpr int64_t kSpeedProbeTicks = 30;
constexpr int64_t kBootProbeTicks = 15;
constexpr int64_t kValueReadTicks = 120;
constexpr int64_t kFixedLengthTicks = 60;
constexpr int64_t kIdentTicks = 30;
constexpr int kPollMs = 5;
// After the ended boot-loader probe: the line must have been quiet this long (1 s at most).
constexpr int kSettleQuietMs = 100;
constexpr int kSettleMaxMs = 1000;

constexpr double kUnreadable = 9999;
const char* const kUnreadableText = "99.99";

bool IsMain() { return Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main); }

// The pause between two looks at the port; none when the port can bring no reply.
void PollPause() {
    if (!ReplyWait::PortLost()) platform::Sleep(kPollMs);
}

// A wait is over once its deadline has passed, or at once when the port can bring no reply (an
// adapter pulled): no answer can come to a radio behind it.
bool Passed(int64_t startTicks, int64_t deadline) {
    return platform::Ticks() - startTicks > deadline || ReplyWait::PortLost();
}

const char* SpeedCommand(double speed) {
    if (speed == 38400) return "BR3;";
    if (speed == 19200) return "BR2;";
    if (speed == 9600) return "BR1;";
    if (speed == 4800) return "BR0;";
    return nullptr;
}

// Every reply of the radio begins with the command it answers. A complete answer that does not,
// with more come after it, answered something earlier (the ended boot-loader probe's "?;" that
// came late on a loaded machine, say) and is dropped. The last answer is kept whatever it is:
// "?;" on its own is this command's refusal.
void DropAnswersInFront(std::string& received, const std::string& echo) {
    for (;;) {
        const size_t end = received.find(';');
        if (end == std::string::npos || end + 1 >= received.size()) return;
        if (RadioText::startsWithNoCase(RadioText::trimmed(received.substr(0, end)), echo)) return;
        received.erase(0, end + 1);
    }
}

// A reply that never came, with not a byte on the line meanwhile: the radio that answered the
// sensing has stopped answering (switched off, its line pulled), which is not another device.
// The state is then what a radio that does not answer leaves.
bool FellSilent(const std::string& reply) {
    if (!reply.empty() || RadioLink::Port().BytesAvailable() > 0) return false;
    setStatus(Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown));
    return true;
}

// One revision command into a number/text pair of the globals; "N/A" when unreadable.
bool ReadRevisionInto(const std::string& command, double& number, std::string& text) {
    if (!SendReadRevisionCommand(command)) return false;
    number = dwRevisionResult;
    text = strRevisionResult == kUnreadableText ? "N/A" : strRevisionResult;
    return true;
}

}  // namespace

// ---- state sensing -------------------------------------------------------------------------

bool setStatus(const std::string& status) {
    Globals::m_FirmwareStatus = status;
    if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main) ||
        Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader))
        return true;
    Globals::m_dwBaudRate = 0;
    Globals::m_dwMcuRevision = 0;
    Globals::m_dwDspRevision = 0;
    Globals::m_dwauxRevision = 0;
    Globals::m_dwDvrRevision = 0;
    Globals::m_dwFpfRevision = 0;
    Globals::m_strMcuRevision = "--";
    Globals::m_strDspRevision = "--";
    Globals::m_strauxRevision = "--";
    Globals::m_strDvrRevision = "--";
    Globals::m_strFpfRevision = "--";
    return false;
}

bool TestBaudRate(double speed, bool& found) {
    platform::Serial& port = RadioLink::Port();
    port.Flush();
    port.SetBaud(int(speed));
    port.Reset();
    const int64_t start = platform::Ticks();
    port.Write(";;");
    // Only what came by the first cycle that brought anything is looked at.
    std::string collected;
    for (;;) {
        PollPause();
        collected += port.ReadAll();
        platform::YieldThread();
        if (!collected.empty() || Passed(start, kSpeedProbeTicks)) break;
    }
    port.Flush();
    if (collected.find(';') == std::string::npos) return false;
    Globals::m_dwBaudRate = speed;
    found = true;
    return true;
}

double SenseBaudRate(int passes) {
    Globals::m_dwBaudRate = 0;
    bool found = false;
    for (;;) {
        for (double speed : {38400.0, 19200.0, 9600.0, 4800.0}) {
            if (TestBaudRate(speed, found)) break;
        }
        if (found || ReplyWait::PortLost()) break;
        platform::Sleep(30);
        if (--passes <= 0) break;
    }
    return Globals::m_dwBaudRate;
}

bool SenseStatus(int passes) {
    setStatus(Globals::FirmwareStatusText(Globals::FirmwareStatus::Unknown));
    const double speed = SenseBaudRate(passes);
    if (speed == 0) return false;
    // The status is stored directly from here on so the reset above stands.
    if (speed != 38400) {
        Globals::m_FirmwareStatus = Globals::FirmwareStatusText(Globals::FirmwareStatus::Main);
        return true;
    }
    // At 38400 the MCU boot loader echoes "."; the main firmware does not.
    platform::Serial& port = RadioLink::Port();
    const int64_t start = platform::Ticks();
    port.Write(".");
    std::string c;
    for (;;) {
        PollPause();
        c = port.Read(1);
        platform::YieldThread();
        if (!c.empty() || Passed(start, kBootProbeTicks)) break;
    }
    if (c == ".") {
        Globals::m_FirmwareStatus = Globals::FirmwareStatusText(Globals::FirmwareStatus::BootLoader);
        return true;
    }
    Globals::m_FirmwareStatus = Globals::FirmwareStatusText(Globals::FirmwareStatus::Main);
    port.Write(";");
    // The radio answers the ended probe as a command it does not know ("?;"); that answer must
    // not be taken for the reply to the next command.
    port.DiscardUntilQuiet(kSettleQuietMs, kSettleMaxMs);
    return true;
}

bool Refresh() {
    if (SenseStatus(1) && IsMain()) return ReadFirmWareRevisions();
    return false;
}

bool SetBaudRate(double speed) {
    if (speed == Globals::m_dwBaudRate) return false;
    const char* command = SpeedCommand(speed);
    if (!command) return false;
    if (!IsMain()) return false;
    Globals::SetStatusText("Setting Baud Rate to " + std::to_string(int64_t(speed)), true);
    platform::Serial& port = RadioLink::Port();
    // A radio that cannot be reached keeps the speed it has.
    if (!port.Write(command) && ReplyWait::PortLost()) return false;
    port.XmitWait();
    platform::Sleep(50);
    port.Flush();
    port.SetBaud(int(speed));
    port.Reset();
    Globals::m_dwBaudRate = speed;
    return true;
}

// ---- value reads ---------------------------------------------------------------------------

bool SendReadCommand(int minLength, const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    if (!IsMain()) {
        port.Flush();
        return false;
    }
    const int64_t start = platform::Ticks();
    port.Write(command);
    strResult.clear();
    const size_t k = command.find(';') == std::string::npos ? command.size() : command.find(';');
    const std::string echo = command.substr(0, k);
    for (;;) {
        PollPause();
        strResult += port.ReadAll();
        DropAnswersInFront(strResult, echo);
        platform::YieldThread();
        if (int(strResult.size()) >= minLength || Passed(start, kValueReadTicks)) break;
    }
    if (!strResult.empty() && strResult[0] == ';') strResult.erase(0, 1);
    const size_t end = strResult.find(';');
    if (end != std::string::npos) strResult.erase(end);
    strResult = RadioText::trimmed(strResult);
    strReplyText = strResult;
    strResult = k < strResult.size() ? strResult.substr(k) : std::string();
    port.Flush();
    return true;
}

bool ParseRevisionReply(const std::string& command, const std::string& reply, double& revision) {
    const std::string letters = command.substr(0, command.find(';'));
    if (letters.empty() || !RadioText::startsWithNoCase(reply, letters)) return false;
    const std::string value = reply.substr(letters.size());
    if (value.size() != 5) return false;
    for (size_t i : {0, 1, 3, 4})
        if (!RadioText::isDecimalDigit(value[i])) return false;
    revision = double((value[0] - '0') * 1000 + (value[1] - '0') * 100 + (value[3] - '0') * 10 + (value[4] - '0'));
    return true;
}

bool SendReadRevisionCommand(const std::string& command) {
    const bool ok = SendReadCommand(9, command);
    double revision = 0;
    // Only a reply that answers this very command, with digits where the digits go, is a revision.
    if (ok && ParseRevisionReply(command, strReplyText, revision)) {
        dwRevisionResult = revision;
        strRevisionResult = RadioText::revisionText(dwRevisionResult);
    } else {
        dwRevisionResult = kUnreadable;
        strRevisionResult = kUnreadableText;
    }
    return ok;
}

bool SendCommandReadAvailableResponse(const std::string& command, std::string& reply, int length) {
    if (!IsMain()) return false;
    platform::Serial& port = RadioLink::Port();
    const int64_t start = platform::Ticks();
    port.Write(command);
    for (;;) {
        PollPause();
        reply += port.ReadAll();
        platform::YieldThread();
        if (int(reply.size()) == length || Passed(start, kFixedLengthTicks)) break;
    }
    return int(reply.size()) == length;
}

bool SendReadDtblRevisionCommand(const std::string& command, double& number, std::string& text) {
    text = kUnreadableText;
    number = kUnreadable;
    std::string reply;
    const bool ok = SendCommandReadAvailableResponse(command, reply, 16);
    if (ok) {
        uint8_t major = 0, minor = 0;
        if (SaveRestoreQ7Config::HexPairToBin(reply.substr(13, 2), major) &&
            SaveRestoreQ7Config::HexPairToBin(reply.substr(9, 2), minor)) {
            number = double(major) * 100 + minor;
            text = RadioText::zeroPadded(major, 2) + "." + RadioText::zeroPadded(minor, 2);
        }
    }
    return ok;
}

bool ReadFirmWareRevisions() {
    ReadRevisionInto("RVM;", Globals::m_dwMcuRevision, Globals::m_strMcuRevision);
    ReadRevisionInto("RVD;", Globals::m_dwDspRevision, Globals::m_strDspRevision);
    SendReadDtblRevisionCommand("!0f000000;", Globals::m_dwDtbl1Revision, Globals::m_strDtbl1Revision);
    SendReadDtblRevisionCommand("@0f000000;", Globals::m_dwDtbl2Revision, Globals::m_strDtbl2Revision);
    if (Globals::m_dwDtbl2Revision > 20000) {
        Globals::m_dwDtbl2Revision = kUnreadable;
        Globals::m_strDtbl2Revision = kUnreadableText;
    }
    ReadRevisionInto("RVA;", Globals::m_dwauxRevision, Globals::m_strauxRevision);
    ReadRevisionInto("RVR;", Globals::m_dwDvrRevision, Globals::m_strDvrRevision);
    bool result = ReadRevisionInto("RVF;", Globals::m_dwFpfRevision, Globals::m_strFpfRevision);
    Globals::m_strOptionModules = SaveRestoreQ7Config::SendCommandGetResponse("OM;");
    if (FellSilent(Globals::m_strOptionModules)) return false;
    if (IsQ7()) result = SaveRestoreQ7Config::GetSerialNumber();
    return result;
}

// ---- identification ------------------------------------------------------------------------

bool IsQ7() {
    bool answer = false;
    if (IsMain()) {
        // The option module reply of a Q7 has "-" as its 15th character.
        answer = Globals::m_strOptionModules.size() >= 15 && Globals::m_strOptionModules[14] == '-';
    } else {
        if (Globals::m_TraceMode) Globals::SetStatusText("Send \"I;\"", false);
        platform::Serial& port = RadioLink::Port();
        port.Flush();
        const int64_t startUs = platform::Microseconds();
        const int64_t startTicks = platform::Ticks();
        port.Write("I;");
        std::string reply;
        for (;;) {
            // No answer can come on a line that was pulled: one last look, no wait.
            if (!ReplyWait::PortLost()) platform::DoEvents(5);
            const std::string seen = port.LookAhead();
            if (!seen.empty() && seen.back() == ';') {
                reply = port.Read(seen.size());
                break;
            }
            if (Passed(startTicks, kIdentTicks)) break;
        }
        if (Globals::m_TraceMode) {
            const int64_t ms = (platform::Microseconds() - startUs + 500) / 1000;
            Globals::SetStatusText("Response \"" + reply + "\" " + std::to_string(ms) + " ms", false);
        }
        answer = RadioText::equalsNoCase(reply, "I;") || RadioText::equalsNoCase(reply, "Q7A;") ||
                 RadioText::equalsNoCase(reply, "Q7B;");
        if (Globals::FirmwareStatusIs(Globals::FirmwareStatus::BootLoader)) FellSilent(reply);
    }
    Globals::m_isQ7 = answer;
    return answer;
}

}  // namespace RadioState
