/*
 * Runs one radio request at a time as a machine of numbered states. A Begin function takes the
 * radio link, fills the shared request fields and calls Action, which runs Step until a state has
 * sent a command and armed the pacing timer. OnTick stores the newest reply and calls Action
 * again, so the next state judges it. At StateComplete the client's callback runs; the client then
 * calls an End function, which releases the link and hands over the error code. Until that call,
 * or Reset, further requests are refused.
 */
#include "radio/asyncCommand.h"

#include <algorithm>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "platform/Timer.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"
#include "radio/Report.h"

namespace asyncCommand {

namespace {

constexpr int64_t kMaxGetRetries = 15;    // a get is sent at most 16 times
constexpr int64_t kMaxRepeatSends = 15;   // a verified set, a byte read or write at most 15 times

// The pacing timer. It is made on first use and deliberately never destroyed: it may outlive
// the application object at exit, when destroying a Qt timer is no longer safe.
platform::Timer* s_timer = nullptr;

void OnTick();

platform::Timer& PacingTimer() {
    if (!s_timer) {
        s_timer = new platform::Timer();
        s_timer->Action = OnTick;
    }
    return *s_timer;
}

// The radio link, held from a request's beginning to its end: the one radio user while it runs.
// Its replies stay in the port for the pacing ticks to take.
RadioLink::Request s_link;

// The last complete reply waiting in the port (taken up to its last ";").
std::string TakeReplyFromPort() {
    auto& port = RadioLink::Port();
    if (!port.IsOpen()) return {};
    // With "AI0;Q7;FA" waiting, last is 6, so 7 characters are read and the unfinished "FA" stays
    // in the port for a later tick.
    const std::string waiting = port.LookAhead();
    const size_t last = waiting.rfind(';');
    if (last == std::string::npos) return {};
    const std::string taken = port.Read(last + 1);
    // The search starts at size - 2 to step over the closing ";": in "AI0;Q7;" it finds index 3,
    // and "Q7;" is returned. A lone ";" skips the search, because 1 - 2 would wrap round and find
    // that same character.
    const size_t previous = taken.size() >= 2 ? taken.rfind(';', taken.size() - 2) : std::string::npos;
    return previous == std::string::npos ? taken : taken.substr(previous + 1);
}

void OnTick() {
    // A tick that arrives after KillIntervalTimer finds the flag cleared and must not run a step.
    if (!m_fIntervalTimerSet) return;
    const std::string reply = TakeReply ? TakeReply() : TakeReplyFromPort();
    // An empty take leaves the stored reply alone, so one handed over through ResponseReceived is
    // still there for the step.
    if (!reply.empty()) m_strCurrentResponse = reply;
    Action(true);
}

// The radio can bring no answer: the commands go to the port (not to a client's own channel), and
// the port is closed or its device went away. A step then waits for nothing and asks nothing again.
bool RadioUnreachable() { return !WriteCommand && ReplyWait::PortLost(); }

// Whether a command may be sent again after `retries` repeats, `most` at most.
bool MayRetry(int64_t retries, int64_t most) { return retries < most && !RadioUnreachable(); }

void Write(const std::string& command) {
    if (WriteCommand) {
        WriteCommand(command);
        return;
    }
    if (RadioLink::Port().IsOpen()) RadioLink::Port().Write(command);
}

void AppendTrace(const std::string& text) {
    if (m_debugmode) Globals::SetStatusText(text, false);
}

void UnexpectedResponse() {
    AppendTrace(m_strCaption + ": Unexpected response '" + m_strCurrentResponse + "'");
    Report::DisplayStatus("Unable to read EEPROM. Response '" + m_strCurrentResponse + "'");
}

void UnexpectedResponseRetrying() {
    AppendTrace(m_strCaption + ": Retry after response '" + m_strCurrentResponse + "'");
}

bool ReplyStartsWithPrefix() {
    return RadioText::startsWithNoCase(m_strCurrentResponse, m_strResponsePrefix);
}

bool ReplyIs(const std::string& expected) { return RadioText::equalsNoCase(m_strCurrentResponse, expected); }

// After an error no further change is sent, except in a restore, which has to go on putting the
// kept setting back.
bool StoppedNotRestoring() { return m_fErrorStop && !m_fRestoring; }

void SetStateAndRepeat(Globals::State2 state) {
    m_stateCurrent = state;
    m_fRepeat = true;
}

// The code is only kept here; EndCommon2 copies it to Globals::m_LastError. States that follow
// still run and use m_fErrorStop to pass through without sending.
void SetStateAndRepeatAndError(Globals::State2 state, int64_t error) {
    m_dwErrorCode = error;
    m_fErrorStop = true;
    SetStateAndRepeat(state);
}

// Does not set m_fRepeat, so Action returns to the event loop and the state runs on the next tick.
// The timer mode repeats, but Action stops the timer on entry, so each arming serves one step.
void SetIntervalTimer(Globals::State2 state, int64_t intervalMs) {
    m_stateCurrent = state;
    m_dwIntervalTicks = double(platform::Microseconds());
    auto& timer = PacingTimer();
    timer.SetPeriod(int(std::max<int64_t>(1, intervalMs)));
    timer.SetMode(platform::Timer::ModeMultiple);
    timer.Reset();
    m_fIntervalTimerSet = true;
}

// `next` is the state that judges the reply. When the port is lost it runs in the same Action
// call, so a whole request can finish, callback included, before its Begin function returns.
void SendCommand(const std::string& command, int64_t intervalMs, Globals::State2 next) {
    m_strPendingCommand = command;
    Write(command);
    // No answer can come: the step that looks for one runs now, with none.
    if (RadioUnreachable()) {
        SetStateAndRepeat(next);
        return;
    }
    SetIntervalTimer(next, intervalMs);
}

// Goes on at once, which lets state 14 send its read command right behind the write, so a byte
// costs one wait and not two.
void SendCommandNoDelay(const std::string& command, Globals::State2 next) {
    AppendTrace("Send '" + command + "'");
    m_strPendingCommand = command;
    Write(command);
    SetStateAndRepeat(next);
}

// Whether the current reply answers the current read; a value is accepted once it has been
// read the required number of times in a row.
bool IsExpectedReadPromResponse() {
    uint8_t value = m_bValue;
    if (!PromIO::ParseReadResponse(m_strGetCommand, m_strCurrentResponse, value)) return false;
    m_bValue = value;
    // The reply is used up here. State 10 makes this same test before it sends, and would
    // otherwise count one reply as two reads.
    m_strCurrentResponse.clear();
    // A different value starts the count again. From a count of 0 with two reads required, the
    // values 5, 7, 7 give the counts 1, 1, 2, and 7 is accepted on the third read.
    if (m_dwcReads > 0 && m_bValue != m_bValuePrevious) m_dwcReads = 0;
    m_bValuePrevious = m_bValue;
    ++m_dwcReads;
    if (m_dwcReads < m_dwcReadsRequired) {
        // Tells state 11 that the reply was good and only another read is wanted, so the repeat is
        // not traced as an unexpected response.
        m_fExpectedReread = true;
        return false;
    }
    return true;
}

void StoreByte() {
    // The index counts from the start of the range: address 22 in a range from 20 goes to index 2.
    // A byte beyond the buffer is not stored, but the offset still moves on so that the range
    // comes to an end.
    const int64_t index = m_offsetCurrent - m_offsetStart;
    if (index >= 0 && index < int64_t(Globals::m_pbBuffer.size())) Globals::m_pbBuffer[size_t(index)] = m_bValue;
    ++m_offsetCurrent;
}

// States 0 to 3 read a setting, 4 to 8 set and check it, 9 to 11 read bytes and 12 to 15 write
// them. The pairs 1 and 2, 10 and 11, 14 and 15 share a reply test; if it fails, the lower state
// sends the command and the higher one chooses between a retry and an error.
void Step() {
    switch (m_stateCurrent) {
        case 0:
            m_dwcRetry = 0;
            SetStateAndRepeat(1);
            break;
        case 1:
        case 2:
            m_fExpectedReread = false;
            if (ReplyStartsWithPrefix()) {
                m_strGetResponse = m_strCurrentResponse;
                SetStateAndRepeat(3);
            } else if (m_fErrorStop) {
                SetStateAndRepeat(3);
            } else if (m_stateCurrent == 1) {
                SendCommand(m_strGetCommand, Globals::TimeIntervalNormal, 2);
            } else if (MayRetry(m_dwcRetry, kMaxGetRetries)) {
                ++m_dwcRetry;
                UnexpectedResponseRetrying();
                SetStateAndRepeat(1);
            } else {
                UnexpectedResponse();
                SetStateAndRepeatAndError(3, kErrNoResponse);
            }
            break;
        case 3:
            if (m_requestType == RequestGetSetVerify)
                SetStateAndRepeat(4);
            else if (m_requestType == RequestGet)
                SetStateAndRepeat(StateComplete);
            else
                SetStateAndRepeatAndError(StateComplete, kErrNoResponse);
            break;
        case 4:
            m_dwcRetry = 0;
            if (m_requestType == RequestGetSetVerify) {
                if (RadioText::equalsNoCase(m_strGetResponse, m_strSetCommand)) {
                    m_strGetResponse.clear();  // already set: nothing to change or put back
                    SetStateAndRepeat(StateComplete);
                } else {
                    SetStateAndRepeat(5);
                }
            } else if (m_requestType == RequestRestore || m_requestType == RequestRestoreVerify) {
                // An empty kept reply, such as a get-set-verify leaves when the setting was
                // already right, makes the restore succeed without sending anything.
                SetStateAndRepeat(m_strSetCommand.empty() ? StateComplete : 5);
            } else if (m_requestType == RequestSet || m_requestType == RequestSetVerify) {
                SetStateAndRepeat(5);
            } else {
                SetStateAndRepeatAndError(StateComplete, kErrState4);
            }
            break;
        case 5:
            // After a failed get the old value is unknown, so the set is not sent; states 6 and 7
            // then lead to StateComplete.
            if (StoppedNotRestoring())
                SetStateAndRepeat(6);
            else
                SendCommand(m_strSetCommand, m_intervalPostSet, 6);
            break;
        case 6:
            if (m_requestType == RequestGetSetVerify || m_requestType == RequestRestoreVerify ||
                m_requestType == RequestSetVerify)
                SetStateAndRepeat(7);
            else if (m_requestType == RequestRestore || m_requestType == RequestSet)
                SetStateAndRepeat(StateComplete);
            else
                SetStateAndRepeatAndError(StateComplete, kErrState6);
            break;
        case 7:
            if (ReplyIs(m_strSetCommand) || StoppedNotRestoring())
                SetStateAndRepeat(StateComplete);
            else
                SendCommand(m_strGetCommand, Globals::TimeIntervalNormal, 8);
            break;
        case 8:
            if (ReplyIs(m_strSetCommand) || StoppedNotRestoring()) {
                SetStateAndRepeat(StateComplete);
            } else if (MayRetry(m_dwcRetry + 1, kMaxRepeatSends)) {
                // The test above counts sends, not repeats: the 14th repeat is the last, because
                // after it 14 + 1 < 15 fails.
                ++m_dwcRetry;
                UnexpectedResponseRetrying();
                SetIntervalTimer(5, Globals::TimeIntervalRetry);
            } else {
                UnexpectedResponse();
                SetStateAndRepeatAndError(StateComplete, kErrVerify);
            }
            break;
        case 9:
            // Each byte gets its own tries. With m_offsetStart 20 and m_bcb 6, the bytes 20 to 25
            // are read and offset 26 completes the request; a count of 0 completes at once.
            m_dwcRetry = 0;
            SetStateAndRepeat(m_offsetCurrent < m_offsetStart + m_bcb ? 10 : StateComplete);
            break;
        case 10:
        case 11:
            m_fExpectedReread = false;
            if (IsExpectedReadPromResponse()) {
                StoreByte();
                SetStateAndRepeat(9);
            } else if (m_fErrorStop) {
                SetStateAndRepeat(StateComplete);
            } else if (m_stateCurrent == 10) {
                m_strGetCommand = PromIO::FormatReadByteCommand(m_bank, uint8_t(m_offsetCurrent));
                SendCommand(m_strGetCommand, Globals::TimeIntervalNormal, 11);
            } else if (MayRetry(m_dwcRetry + 1, kMaxRepeatSends)) {
                // Rereads asked for by m_dwcReadsRequired count here too, so they share the limit
                // of 15 sends per byte with real failures.
                ++m_dwcRetry;
                if (!m_fExpectedReread) UnexpectedResponseRetrying();
                SetStateAndRepeat(10);
            } else {
                UnexpectedResponse();
                SetStateAndRepeatAndError(StateComplete, kErrNoResponse);
            }
            break;
        case 12:
            m_dwcRetry = 0;
            SetStateAndRepeat(m_offsetCurrent < m_offsetStart + m_bcb ? 13 : StateComplete);
            break;
        case 13: {
            if (StoppedNotRestoring()) {
                SetStateAndRepeat(StateComplete);
                break;
            }
            const int64_t index = m_offsetCurrent - m_offsetStart;
            const uint8_t value =
                index >= 0 && index < int64_t(Globals::m_pbBuffer.size()) ? Globals::m_pbBuffer[size_t(index)] : 0;
            const auto address = uint8_t(m_offsetCurrent);
            m_strSetCommand = PromIO::FormatWriteByteCommand(m_bank, address, value);
            // Built from the value just written, so a match in state 14 or 15 shows that the byte
            // reads back as sent, not merely that some reply came.
            m_strExpectedVerifyPromResponse = PromIO::FormatReadByteResponse(m_bank, address, value);
            SendCommandNoDelay(m_strSetCommand, 14);
            break;
        }
        case 14:
        case 15:
            if (ReplyIs(m_strExpectedVerifyPromResponse) || StoppedNotRestoring()) {
                ++m_offsetCurrent;
                SetStateAndRepeat(12);
            } else if (m_stateCurrent == 14) {
                m_strGetCommand = PromIO::FormatReadByteCommand(m_bank, uint8_t(m_offsetCurrent));
                SendCommand(m_strGetCommand, Globals::TimeIntervalNormal, 15);
            } else if (MayRetry(m_dwcRetry + 1, kMaxRepeatSends)) {
                ++m_dwcRetry;
                UnexpectedResponseRetrying();
                SetIntervalTimer(13, Globals::TimeIntervalRetry);
            } else {
                UnexpectedResponse();
                // m_offsetCurrent stays at the byte that failed. The bytes before it are already
                // written and are not put back.
                SetStateAndRepeatAndError(StateComplete, kErrVerify);
            }
            break;
        case StateComplete:
            // The callback may end this request and begin another, which runs Action inside this
            // one. The inner loop ends with m_fRepeat false, so the outer loop stops as well.
            if (OnRequestComplete) OnRequestComplete();
            break;
        default:
            break;
    }
}

}  // namespace

void ResponseReceived(const std::string& reply) { m_strCurrentResponse = reply; }

void KillIntervalTimer(bool) {
    if (s_timer) s_timer->SetMode(platform::Timer::ModeOff);
    m_fIntervalTimerSet = false;
}

void Action(bool) {
    // The timer is stopped before the steps run; stopped afterwards, it would cancel the wait a
    // step had just armed.
    if (m_fIntervalTimerSet) KillIntervalTimer();
    do {
        m_fRepeat = false;
        Step();
        platform::YieldThread();
    } while (m_fRepeat);
}

// Drops a request at whatever state it has reached. The client's callback is not called, and the
// link is released for other radio operations.
void Reset() {
    KillIntervalTimer();
    m_dwcRetry = 0;
    m_dwIntervalTicks = 0;
    m_fErrorStop = false;
    m_fRepeat = false;
    m_fRequestInProgress = false;
    s_link.End();
    m_requestType = 0;
    m_stateCurrent = StateComplete;
}

// When a request is running or the link is taken, this returns false before it changes a shared
// field, so the running request is not disturbed. It sets no error code then.
bool BeginCommon(Globals::RequestType kind, const std::string& caption, const std::string& getCommand,
                 const std::string& setCommand, int64_t intervalPostSet) {
    if (m_fRequestInProgress) return false;
    // Another radio operation (a save, a load, a wizard) has the link: no request may start.
    if (!s_link.Begin(RadioLink::WhenBusy::Skip)) return false;
    m_dwcReads = 0;
    m_fErrorStop = false;
    m_fRequestInProgress = true;
    m_fRestoring = false;
    m_dwErrorCode = 0;
    m_intervalPostSet = intervalPostSet;
    m_requestType = kind;
    m_strCaption = caption;
    m_strCurrentResponse.clear();
    m_strGetResponse.clear();
    m_strGetCommand = getCommand;
    // Drops the closing ";" so that a reply carrying a value still matches: "AI;" gives the prefix
    // "AI", which fits "AI0;".
    m_strResponsePrefix = getCommand.empty() ? std::string() : getCommand.substr(0, getCommand.size() - 1);
    m_strSetCommand = setCommand;
    switch (kind) {
        case RequestGet:
        case RequestGetSetVerify:
            m_stateCurrent = 0;
            break;
        case RequestGetPromRange:
            m_stateCurrent = 9;
            break;
        case RequestRestore:
        case RequestRestoreVerify:
            m_fRestoring = true;
            m_stateCurrent = 4;
            break;
        case RequestSetVerifyPromRange:
            m_stateCurrent = 12;
            break;
        default:  // set, set and verify
            m_stateCurrent = 4;
            break;
    }
    Action();
    return true;
}

bool BeginGet(const std::string& caption, const std::string& getCommand) {
    return BeginCommon(RequestGet, caption, getCommand, {}, Globals::TimeIntervalNoResponse);
}

bool BeginGetQ7() { return BeginGet("Get Q7", "Q7;"); }

bool BeginGetSetVerify(const std::string& caption, const std::string& getCommand, const std::string& setCommand) {
    return BeginCommon(RequestGetSetVerify, caption, getCommand, setCommand, Globals::TimeIntervalNoResponse);
}

bool BeginGetSetVerifyAutoInfo() { return BeginGetSetVerify("Set Auto Info", "AI;", "AI0;"); }

bool BeginSet(const std::string& caption, const std::string& /*getCommand*/, const std::string& setCommand) {
    return BeginCommon(RequestSet, caption, {}, setCommand, Globals::TimeIntervalNoResponse);
}

bool BeginSetTextToTerminal() { return BeginSet("Set TextToTerminal", {}, "TT0;"); }

bool BeginRestoreVerify(const std::string& caption, const std::string& getCommand, const std::string& setCommand,
                        int64_t intervalPostSet) {
    return BeginCommon(RequestRestoreVerify, caption, getCommand, setCommand, intervalPostSet);
}

bool BeginRestoreVerifyQ7(const std::string& caption, const std::string& keptReply) {
    return BeginRestoreVerify(caption, "Q7;", keptReply, Globals::TimeIntervalNoResponse);
}

bool BeginRestoreVerifyAutoInfo(const std::string& caption, const std::string& keptReply) {
    return BeginRestoreVerify(caption, "AI;", keptReply, Globals::TimeIntervalNoResponse);
}

bool IsValidAddressRangeRead(PromIO::EEPromBank bank, uint8_t first, int64_t count) {
    if (!PromIO::IsValidAddressRead(bank, first)) return false;
    if (count == 0) return true;
    // A first address of 250 with a count of 6 ends at 255 and can pass; a count of 7 ends at 256,
    // which must be refused before the cast to uint8_t turns it into 0.
    const int64_t last = int64_t(first) + count - 1;
    return last <= 255 && PromIO::IsValidAddressRead(bank, uint8_t(last));
}

bool IsValidAddressRangeWrite(PromIO::EEPromBank bank, uint8_t first, int64_t count) {
    if (!PromIO::IsValidAddressWrite(bank, first)) return false;
    if (count == 0) return true;
    const int64_t last = int64_t(first) + count - 1;
    return last <= 255 && PromIO::IsValidAddressWrite(bank, uint8_t(last));
}

bool BeginGetPromRange(const std::string& caption, int64_t count, PromIO::EEPromBank bank, uint8_t first,
                       int64_t readsRequired) {
    // Tested before the range fields are written, since a request still running is using them.
    // Unlike BeginCommon, this refusal leaves a code in Globals::m_LastError.
    if (m_fRequestInProgress || RadioLink::Busy()) {
        Globals::m_LastError = kErrReadBusy;
        return false;
    }
    if (!IsValidAddressRangeRead(bank, first, count)) {
        Globals::m_LastError = kErrReadRange;
        return false;
    }
    m_bcb = uint8_t(count);
    m_bank = bank;
    m_offsetStart = first;
    m_offsetCurrent = first;
    m_dwcReadsRequired = readsRequired;
    return BeginCommon(RequestGetPromRange, caption, {}, {}, Globals::TimeIntervalNoResponse);
}

bool BeginGetProm(const std::string& caption, PromIO::EEPromBank bank, uint8_t address, int64_t readsRequired) {
    return BeginGetPromRange(caption, 1, bank, address, readsRequired);
}

bool BeginSetVerifyPromRange(const std::string& caption, int64_t count, PromIO::EEPromBank bank, uint8_t first) {
    if (m_fRequestInProgress || RadioLink::Busy()) {
        Globals::m_LastError = kErrWriteBusy;
        return false;
    }
    if (!IsValidAddressRangeWrite(bank, first, count)) {
        Globals::m_LastError = kErrWriteRange;
        return false;
    }
    m_bcb = uint8_t(count);
    m_bank = bank;
    m_offsetStart = first;
    m_offsetCurrent = first;
    m_dwcReadsRequired = 1;
    return BeginCommon(RequestSetVerifyPromRange, caption, {}, {}, Globals::TimeIntervalNoResponse);
}

bool BeginSetVerifyProm(const std::string& caption, PromIO::EEPromBank bank, uint8_t address, uint8_t value) {
    // BeginSetVerifyPromRange makes the same test, but it is needed here first: the value goes
    // into the shared buffer, which a running range read or write is using.
    if (m_fRequestInProgress || RadioLink::Busy()) {
        Globals::m_LastError = kErrWriteBusy;
        return false;
    }
    Globals::m_pbBuffer[0] = value;
    return BeginSetVerifyPromRange(caption, 1, bank, address);
}

// A request still running is left as it is; the caller gets kErrNotComplete and must call its End
// function again after completion.
bool EndCommon1() {
    if (m_stateCurrent != StateComplete) {
        Globals::m_LastError = kErrNotComplete;
        return false;
    }
    return true;
}

bool EndCommon2() {
    m_fRequestInProgress = false;
    s_link.End();
    Globals::m_LastError = m_dwErrorCode;
    return m_dwErrorCode == 0;
}

namespace {
bool EndPlain() { return EndCommon1() && EndCommon2(); }
// The reply is filled in even when the request failed, so the result has to be checked as well. It
// is left untouched only when the request is not complete.
bool EndWithGetReply(std::string& reply) {
    if (!EndCommon1()) return false;
    reply = m_strGetResponse;
    return EndCommon2();
}
// Hands out the last reply stored: after a successful byte write the read-back that matched, after
// a failed one whatever came last.
bool EndWithCurrentReply(std::string& reply) {
    if (!EndCommon1()) return false;
    reply = m_strCurrentResponse;
    return EndCommon2();
}
}  // namespace

bool EndSet() { return EndPlain(); }
bool EndGetPromRange() { return EndPlain(); }
bool EndGetProm() { return EndPlain(); }
bool EndCancel() { return EndPlain(); }
bool EndRestore() { return EndPlain(); }
bool EndRestoreVerify() { return EndPlain(); }
bool EndGet(std::string& reply) { return EndWithGetReply(reply); }
bool EndGetQ7(std::string& reply) { return EndWithGetReply(reply); }
bool EndGetSetVerifyAutoInfo(std::string& reply) { return EndWithGetReply(reply); }
bool EndSetVerifyPromRange(std::string& reply) { return EndWithCurrentReply(reply); }
bool EndSetVerifyProm(std::string& reply) { return EndWithCurrentReply(reply); }

}  // namespace asyncCommand
