#pragma once
// The data terminal's engine: the text typed on the Terminal tab goes to the radio a few
// characters at a time in "KY" commands, the radio's echo and decoded text come back into the
// receive area, and transmit is switched on and off (by the user, a memory's bracket macro or the
// idle rule). Free functions over module state, as the terminal has no instance of its own.
//
// The engine reaches the Terminal tab's controls and timers through a Screen the main window
// gives it (Attach), and the radio only through its own request on the radio link (TakeLink), so
// it includes nothing of the windows and its tests need no main window.
//
// Text on the radio's side (m_strInput, m_strOutput, m_TBdata, the "KY" commands) is bytes, one
// character each (Latin-1); the typing area's line breaks go out as CR.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "radio/RadioLink.h"

namespace platform {
class CheckBox;
class Control;
class Label;
class PushButton;
class TextArea;
class Timer;
}  // namespace platform

namespace Terminal {

// The terminal's data mode.
enum DataMode : int64_t { CW = 0, RTTY = 1, PSK31 = 2 };

// ---- Module state --------------------------------------------------------------------------

// Text handed to the radio and not yet seen in its echo, oldest first (CW prosigns by name).
inline std::string m_strInput;
// Unsent mark: characters of the typing area before it have been taken for sending.
inline int64_t m_cpInputUnsent = 0;
// Received text not yet matched and shown.
inline std::string m_strOutput;
// Text-buffer report text received and not yet parsed (an incomplete last report waits here).
inline std::string m_TBdata;
inline bool m_fTransmitAllowed = false;
// The Terminal tab has been entered with the radio in its main firmware (never cleared).
inline bool m_fCommunicating = false;
// A text "KY" went out since the last end of transmission.
inline bool m_fCharsSentAfterEot = false;
inline bool m_fTxOn = false;
inline bool m_fTxOff = false;
inline bool m_fDiagnosticSpew = false;
// Since when the text in flight has waited for its echo: the last echo, or the moment text went
// in flight with nothing awaited, or the moment transmit went on.
inline uint32_t m_echoAwaitedSince = 0;
// Millisecond-clock stamps (see Milliseconds).
inline uint32_t m_dwTicksLastActivity = 0;
inline uint32_t m_dwTicksNonEmptyKyBuffer = 0;
// Milliseconds after which an idle transmission is stopped.
inline uint32_t m_dwIdleTimeout = 3000;
inline uint32_t m_charFormatNormal = 0;
inline uint32_t m_charFormatEcho = 0;
inline uint32_t m_charFormatProtected = 0;
// Style of the terminal text: "Regular", "Bold", "Italic" or "Bold Italic".
inline std::string m_termStyle;
// The font name last clicked in the font panel.
inline std::string m_termFont;
// Per character code 0-127: 1 CW, 2 RTTY, 4 PSK31 (sent unchanged), 16 line end; 32 exactly: ",".
inline std::array<uint8_t, 128> m_abPermittedChars{};

// Colour of the "KY" diagnostic display.
inline constexpr uint32_t kDiagnosticColour = 0x00FF00;
// The idle fill: a blank and DEL.
inline const std::string kIdleFill = std::string(" ") + char(127);
inline constexpr char kEndOfTransmission = 4;
// First MCU firmware that reports its text buffer to "TB;".
inline constexpr double kTextBufferRevision = 389;

// ---- What the engine works on --------------------------------------------------------------

// The Terminal tab's controls and timers, and the main window's state the engine reads.
struct Screen {
    platform::TextArea* InputText = nullptr;
    platform::TextArea* OutputText = nullptr;
    platform::Label* DisplayStatus = nullptr;
    platform::PushButton* TransmitButton = nullptr;
    platform::CheckBox* AutoscrollCB = nullptr;
    platform::Timer* TerminalTBtimer = nullptr;
    platform::Timer* TerminalTimer = nullptr;
    platform::Timer* TerminalKeyboardTimer = nullptr;
    // Enabled and disabled together by EnableControls, in this order.
    std::vector<platform::Control*> controls;
    // The current data mode (the main window's m_DataMode).
    const int64_t* dataMode = nullptr;
    // The memory texts of CW, RTTY and PSK31 (16 each).
    const std::vector<std::string>* memories[3] = {nullptr, nullptr, nullptr};
};
// The receive area then keeps its newest kReceiveAreaLines lines.
void Attach(const Screen& screen);
const Screen& TheScreen();

// The terminal's hold of the radio link while it runs: its handler gets what the radio sends.
// False, with the busy notice, when another operation holds the link.
bool TakeLink(RadioLink::Handler onData);
// Replaces the handler of the held link (an empty one leaves the bytes in the port).
void SetLinkHandler(RadioLink::Handler onData);
void DropLink();
bool HoldsLink();
// Writes to the radio, only while the terminal holds the link; false when nothing was written.
// With `lastStep`, the bytes end what that last step of the terminal stands for: they are
// written and the step cleared in one go (RadioLink::WriteStep).
bool WriteToRadio(const std::string& bytes, const char* lastStep = nullptr);
// The terminal runs: started with the radio by the tab and not stopping. Only then does
// transmit go on and do the send path's timers start again.
void SetRunning(bool on);
bool Running();

// ---- Engine state, filter, receive area (engine state) -------------------------------------

void InitializeTerminal();
void InitializePermittedCharacters();
int64_t GetCurrentMode();
std::string SubstituteCharacters(const std::string& text);
std::string ReplaceProsigns(const std::string& text);
// Appends radio-side text to the receive area in the colour.
void AppendToOutput(const std::string& text, uint32_t colour);
// The lines the receive area keeps, the newest (lines the radio never ended count as the area
// wraps them).
inline constexpr int kReceiveAreaLines = 2000;
// The millisecond clock: milliseconds since the computer started (its monotonic clock, which
// the test clock moves too), modulo 2^32.
uint32_t Milliseconds();
// Tests set the millisecond clock's reading through this; an empty one gives the computer's
// clock back.
void SetClockForTesting(std::function<uint32_t()> clock);

// ---- Transmit path ---------------------------------------------------------------------------

// Appends text (as the memories hold it) at the end of the typing area in the colour.
void AppendToInput(const std::string& text, uint32_t colour);
void WakeupTransmit();
void PostSend();
std::string ConsumeChars(int64_t count);
bool SendText(const std::string& text);
// `lastStep` as for WriteToRadio.
bool SendKyCommand(const std::string& command, const char* lastStep = nullptr);
void DropCarrier();
void SetXmitAllowed(bool on);
void StopTransmitting();
// The idle rule, the idle fill and the end of transmission apply: the mode now chosen is RTTY or
// PSK31, or text went out in one of them since the last end of transmission. The radio goes on
// sending in a data mode whatever mode button is chosen meanwhile, and a transmission begun in
// CW becomes a data transmission with its first data text.
bool IdleRuleApplies();

// ---- Memories and bracket macros -------------------------------------------------------------

void AppendMessageMemory(int64_t index);
std::string GetMemoryText(int64_t index);
std::string ReplaceBracketMacros(const std::string& text);

// ---- Received text and echo matching ---------------------------------------------------------

// Text-buffer polls written whose report has not come yet, oldest first: when each was written
// (microseconds on the program's clock). The radio answers in order, so a report is that of the
// oldest poll still awaited.
inline std::deque<int64_t> m_pollsAwaited;
// Reports still to come of polls written before the last "KY" (the oldest awaited ones): their
// count of characters waiting says nothing of that command's text, so they show their decoded
// text and echo nothing.
inline size_t m_staleReports = 0;
// How long a poll's report is awaited: twice the time the longest report takes at the line's
// speed, and two seconds.
int64_t ReportWaitUs();
// Forgets the polls whose report has not come within its wait: the radio lost it, and counting
// it would take every later report for the one before it.
void ForgetLostReports();
// Writes the text-buffer poll "TB;"; false when nothing was written.
bool PollTextBuffer();
// While the terminal stops: waits for the reports of its polls still on their way, at most the
// time the longest report takes at the line's speed, twice over, and a quarter of a second; then
// drops whatever arrived, so none of it lands in the next exchange.
void DropLateReports();

// Parses the complete ";"-ended reports of m_TBdata (an incomplete last one stays there) and
// leaves the text to show in m_strOutput.
void processTBdata();
// Shows m_strOutput in the receive area, matching it against the text in flight, and empties it.
void Match();

// ---- Transmit idle handling ------------------------------------------------------------------

void StartTransmitting();
void ToggleXmitAllowed();
void CheckTxIdle();
// A radio that stops answering in the middle of a data transmission: when no echo has come for
// the idle time-out (ten seconds at least), the transmission is stopped as the idle stop does and
// the status line says why. True when it stopped it.
bool CheckEchoOverdue();
void ExtendActivityTimeout();
uint32_t ElapsedTicks(uint32_t start);
void ExtendDiddle();

// ---- Tab activation --------------------------------------------------------------------------

void EnableControls(bool enable);
void ToggleDiagnosticOutput();

// ---- Idle time-out as the user and the preferences give it -----------------------------------

// The largest idle time-out taken, in milliseconds.
inline constexpr int64_t kMaxIdleTimeout = 2147483647;
// Reads a typed time-out: the locale's number (a text without one reads as 0), fraction dropped.
// False for a number outside 0 to kMaxIdleTimeout, which must not be stored.
bool ParseIdleTimeout(const std::string& text, uint32_t& value);
// True for a time-out the terminal takes (0 to kMaxIdleTimeout milliseconds).
bool IdleTimeoutInRange(int64_t ms);

}  // namespace Terminal
