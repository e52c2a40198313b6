#pragma once
// The radio link: finds the radio on the serial port (RadioLink::Port()) (speed, main firmware or
// boot loader), switches its speed, and reads its firmware revisions and option modules.
// Every exchange is polled on the calling (main) thread and blocks it until it returns.
#include <string>

namespace platform {
class Serial;
}

namespace RadioState {

// --- State sensing and speed -------------------------------------------------------------

// One sensing; in main firmware followed by the revision reading. True when the radio
// answered in main firmware and its revisions (and, for a Q7, serial number) were read. A radio
// that stops answering during the reading (no byte at all to "OM;") leaves the status "Unknown".
bool Refresh();

// Decides firmware status and speed over `passes` passes of the four speeds.
// True when the radio answered ("Main" or "BootLoader").
bool SenseStatus(int passes);

// Speed search; the speed in bit/s that answered, or 0 (the port is then left at 4800).
double SenseBaudRate(int passes);

// Probes one speed with ";;". On success sets Globals::m_dwBaudRate and `found`.
bool TestBaudRate(double speed, bool& found);

// Stores the status; any text but "Main"/"BootLoader" resets the speed and revisions.
bool setStatus(const std::string& status);

// Switches radio and port to another of the four speeds; main firmware only.
bool SetBaudRate(double speed);

// --- Value reads -------------------------------------------------------------------------

// Value part of the last reply read by SendReadCommand.
inline std::string strResult;
// The same reply up to its first ";", trimmed, before the command's letters were cut off,
// so a caller can check the echo.
inline std::string strReplyText;
// Last revision read by SendReadRevisionCommand.
inline double dwRevisionResult = 0;
inline std::string strRevisionResult;

// Reads every revision, the option modules and (for a Q7) the serial number.
bool ReadFirmWareRevisions();

// Writes the command and collects at least `minLength` characters (or 120 ticks); leaves
// the value in strResult. False, with nothing sent, outside main firmware.
bool SendReadCommand(int minLength, const std::string& command);

// A revision command ("RVM;" ...) into dwRevisionResult / strRevisionResult
// (9999 / "99.99" when unreadable).
bool SendReadRevisionCommand(const std::string& command);
// The revision in the reply to a revision command, the reply as strReplyText holds it ("RVM04.52"
// for "RVM;"): true, with major * 100 + minor, only when the reply echoes the command's letters
// (any case) and its value is five characters: two digits, a separator (a point) and two digits.
bool ParseRevisionReply(const std::string& command, const std::string& reply, double& revision);

// A DSP data-table revision command ("!0f000000;", "@0f000000;").
bool SendReadDtblRevisionCommand(const std::string& command, double& number, std::string& text);

// Collects a reply of exactly `length` characters (appended to `reply`) within 60 ticks.
bool SendCommandReadAvailableResponse(const std::string& command, std::string& reply, int length);

// --- Identification ------------------------------------------------------------------------

// Whether the radio is a Q7, into Globals::m_isQ7: in main firmware from its option module reply
// (a "-" as its 15th character); otherwise the boot loader's answer to "I;" ("I;", "Q7A;" or
// "Q7B;", within 30 ticks). A boot loader that answers nothing at all has stopped answering: the
// status becomes "Unknown" (it is not another device).
bool IsQ7();

// The crystal filter cache (filters, enable maps, transmit filter bytes and the sub
// receiver option) joins this module with the crystal filter editor.

}  // namespace RadioState
