#pragma once
// A radio request engine stepped by a pacing timer: a window begins a request, returns to
// the event loop and is called back (OnRequestComplete) once the request has reached its
// complete state; it then ends the request with the matching End operation, which leaves
// the request's error code in Globals::m_LastError.
//
// Requests: read a setting; set it; read, change and verify it; put a kept setting back and
// verify it; read a range of EEPROM bytes; write a range, verifying each byte. EEPROM bytes
// go one at a time with "LDPR"/"LDPW" inside the EEPROM map, in hidden command mode, which
// the client enters itself. Waits are Globals::TimeIntervalNoResponse (after a set),
// TimeIntervalNormal (after a get or read) and TimeIntervalRetry (before a repeated write).
#include <cstdint>
#include <functional>
#include <string>

#include "radio/PromIO.h"

namespace Globals {
using RequestType = int64_t;  // request kinds 1 to 8
using State2 = int64_t;       // engine states 0 to 16, 16 complete
}  // namespace Globals

namespace asyncCommand {

// Request kinds.
constexpr Globals::RequestType RequestGet = 1;
constexpr Globals::RequestType RequestGetPromRange = 2;
constexpr Globals::RequestType RequestGetSetVerify = 3;
constexpr Globals::RequestType RequestRestore = 4;
constexpr Globals::RequestType RequestRestoreVerify = 5;
constexpr Globals::RequestType RequestSet = 6;
constexpr Globals::RequestType RequestSetVerify = 7;
constexpr Globals::RequestType RequestSetVerifyPromRange = 8;

constexpr Globals::State2 StateComplete = 16;

// Error codes.
constexpr int64_t kErrReadBusy = 0xE2000001;
constexpr int64_t kErrWriteBusy = 0x02000001;
constexpr int64_t kErrReadRange = 0xE200000A;
constexpr int64_t kErrWriteRange = 0x0200000A;
constexpr int64_t kErrNotComplete = 0xE2000002;
constexpr int64_t kErrNoResponse = 0xE2000003;
constexpr int64_t kErrVerify = 0xE2000004;
constexpr int64_t kErrState6 = 0xE2000006;
constexpr int64_t kErrState4 = 0xE2000007;

// --- State ----------------------------------------------------------------------------------
inline bool m_fRequestInProgress = false;
inline Globals::RequestType m_requestType = 0;
inline Globals::State2 m_stateCurrent = 0;
inline std::string m_strCaption;
inline std::string m_strGetCommand;
inline std::string m_strSetCommand;
inline std::string m_strResponsePrefix;
inline std::string m_strCurrentResponse;
inline std::string m_strGetResponse;
inline std::string m_strPendingCommand;
inline std::string m_strExpectedVerifyPromResponse;
inline int64_t m_intervalPostSet = 0;
inline int64_t m_dwcRetry = 0;
inline bool m_fErrorStop = false;
inline int64_t m_dwErrorCode = 0;
inline bool m_fRestoring = false;
inline bool m_fRepeat = false;
inline bool m_fIntervalTimerSet = false;
inline double m_dwIntervalTicks = 0;
inline PromIO::EEPromBank m_bank = 0;
inline int64_t m_offsetStart = 0;
inline int64_t m_offsetCurrent = 0;
inline uint8_t m_bcb = 0;
inline uint8_t m_bValue = 0;
inline uint8_t m_bValuePrevious = 0;
inline int64_t m_dwcReads = 0;
inline int64_t m_dwcReadsRequired = 0;
inline bool m_fExpectedReread = false;
inline bool m_debugmode = false;

// --- Connections ----------------------------------------------------------------------------
// The client's completion step, called when a request reaches state 16.
inline std::function<void()> OnRequestComplete;
// Where commands go; empty: the main window's serial port.
inline std::function<void(const std::string&)> WriteCommand;
// Where replies come from on each pacing tick (the last complete reply, or empty text);
// empty function: the main window's serial port.
inline std::function<std::string()> TakeReply;
// Hands the engine the radio's reply to the pending command (for a client that reads the
// port itself); the next step looks at it.
void ResponseReceived(const std::string& reply);

// Back to idle (state 16, nothing in progress, timer stopped).
void Reset();

// --- Requests -------------------------------------------------------------------------------
bool BeginCommon(Globals::RequestType kind, const std::string& caption, const std::string& getCommand,
                 const std::string& setCommand, int64_t intervalPostSet);
bool BeginGet(const std::string& caption, const std::string& getCommand);
bool BeginGetQ7();
bool BeginGetSetVerify(const std::string& caption, const std::string& getCommand, const std::string& setCommand);
bool BeginGetSetVerifyAutoInfo();
bool BeginSet(const std::string& caption, const std::string& getCommand, const std::string& setCommand);
bool BeginSetTextToTerminal();
bool BeginRestoreVerify(const std::string& caption, const std::string& getCommand, const std::string& setCommand,
                        int64_t intervalPostSet);
bool BeginRestoreVerifyQ7(const std::string& caption, const std::string& keptReply);
bool BeginRestoreVerifyAutoInfo(const std::string& caption, const std::string& keptReply);
bool BeginGetPromRange(const std::string& caption, int64_t count, PromIO::EEPromBank bank, uint8_t first,
                       int64_t readsRequired);
bool BeginGetProm(const std::string& caption, PromIO::EEPromBank bank, uint8_t address, int64_t readsRequired);
// The bytes come from Globals::m_pbBuffer from index 0.
bool BeginSetVerifyPromRange(const std::string& caption, int64_t count, PromIO::EEPromBank bank, uint8_t first);
bool BeginSetVerifyProm(const std::string& caption, PromIO::EEPromBank bank, uint8_t address, uint8_t value);

bool EndCommon1();
bool EndCommon2();
bool EndSet();
bool EndGetPromRange();
bool EndGetProm();
bool EndCancel();
bool EndRestore();
bool EndRestoreVerify();
bool EndGet(std::string& reply);
bool EndGetQ7(std::string& reply);
bool EndGetSetVerifyAutoInfo(std::string& reply);
bool EndSetVerifyPromRange(std::string& reply);
bool EndSetVerifyProm(std::string& reply);

// Range checks against the EEPROM map (first and last address).
bool IsValidAddressRangeRead(PromIO::EEPromBank bank, uint8_t first, int64_t count);
bool IsValidAddressRangeWrite(PromIO::EEPromBank bank, uint8_t first, int64_t count);

// The step loop: runs states until one waits. The pacing timer calls it on each tick.
void Action(bool fromTimer = false);
void KillIntervalTimer(bool unused = false);

}  // namespace asyncCommand
