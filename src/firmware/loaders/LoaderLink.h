#pragma once
// What the firmware loaders share for talking to the radio: the port, replies awaited on the
// port against a deadline in ticks, trace lines in the progress window, and the wait used for
// the protocols' long fixed pauses.
#include <cstdint>
#include <string>

namespace platform {
class Serial;
}

namespace LoaderLink {

platform::Serial& Port();

// Where a load's time goes, summed over every block since the last Reset (the loader benchmark
// prints it): handing blocks to the port, waiting for their answers, moving the progress bar and
// the event turns between blocks.
struct Profile {
    int64_t blocks = 0;
    int64_t writeUs = 0;
    int64_t answerUs = 0;
    int64_t progressUs = 0;
    int64_t eventsUs = 0;
    int64_t eventTurns = 0;
    void Reset() { *this = Profile{}; }
};
Profile& Timings();

// Every wait here lets the window's events run while it lasts (at least every 20 ms), so the
// program stays responsive through a long wait for a silent radio; the caller holds the link.
// A port that can bring no reply (closed, or its device gone) ends every wait here at once, the
// protocols' fixed pauses included: a load whose line was pulled ends at once.

// True when the port can bring no reply: closed, or its device went away (ReplyWait::PortLost).
// The protocols' retries stop on it.
bool PortLost();

// A load begins (its link held): the progress window may be told of a long wait again.
void LoadStarts();

// Takes one byte as soon as it arrives; empty once more than `ticks` ticks (1/60 s) have passed
// since `startTicks`. Waits on the port, never in fixed pauses. A wait of a second or more says in
// the progress window that the program is waiting for the radio (once, until it answers again).
std::string ReadByteWithin(int64_t startTicks, int64_t ticks);

// Microseconds until a wait of more than `ticks` ticks begun at `startTicks` ends (0 when over).
int64_t MicrosecondsLeft(int64_t startTicks, int64_t ticks);

// How long a resynchronisation waits for the answer to one sync character: 120 ticks. Against
// a silent radio these waits add up to minutes, so tests shorten them with the time scale like
// the protocols' long fixed pauses, though never below 3 ticks (50 ms): an answer that a busy
// machine delays a little is still taken.
int64_t SyncAnswerTicks();

// A fixed pause of the protocol (the test time scale shortens it).
void Pause(int ms);
// A wait of the protocol's own timing, such as the 50 ms of a boot-loader probe (never scaled).
void Wait(int ms);
// Takes and drops what arrives until nothing has come for `quietMs` (`maxMs` at most in all), on
// the program's clock; the window's events get their turn meanwhile.
void DiscardUntilQuiet(int quietMs, int maxMs);

// A block was acknowledged; the progress bar is to show `value` (-1: leaves it). The bar moves and
// the window's events get their turn on a clock, every 50 ms, not after every block: a turn costs
// a redraw, which on a busy machine can take longer than a block on the line.
void BlockDone(int value = -1);
// The transfer has ended: the bar shows the last value given to BlockDone at once.
void ShowProgress();
// Writes a block to the port and takes the first answer within `ticks` of the write (empty when
// none came); with `wanted`, other characters are passed over until it comes. Traces the answer.
std::string SendBlock(const std::string& bytes, int64_t ticks, const std::string& wanted = {});

// Trace mode: a line in the progress window; nothing otherwise.
bool Tracing();
void Trace(const std::string& text);
// "Response "<reply>" <ms> ms"
void TraceResponse(const std::string& reply, int64_t startMicroseconds);

// A file name or revision in double quotes, as the loaders' messages show them.
inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Bytes as two upper-case hex digits each, without separators.
std::string HexDump(const uint8_t* data, size_t count);

// A one-character reply: reads characters as they come until `wanted` (any case) or until more
// than `ticks` ticks have passed since `startTicks`; the last character read (empty when none
// came). The block senders await their "A" this way, the download request its "D".
std::string ReadReply(int64_t startTicks, int64_t ticks, const std::string& wanted);

}  // namespace LoaderLink
