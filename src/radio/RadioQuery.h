#pragma once
// Plain polled exchanges with the radio, for windows that talk to it one command at a time (the
// calibration wizards): a command the radio does not answer, and a query whose reply is known by
// its letters and length.
//
// A query writes its command only after discarding what has arrived unasked (an "IF" report of
// the radio's auto-info, a late reply to an earlier command), and takes as its reply only the one
// that starts with the query's letters ("MD", or "MD$" for a sub receiver query) and has the
// query's length; other complete replies that come first are skipped. Every wait counts on the
// monotonic clock from the write.
//
// None of these takes a hold of the link: the caller holds it (a RadioLink::Hold, or the
// RadioLink::Request of its window).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace RadioQuery {

// How long a query waits for its reply.
constexpr int kReplyWaitMs = 2000;

// The reply a query waits for.
struct ReplyForm {
    std::string letters;   // what it starts with (any case)
    size_t length = 0;     // its exact length, ";" included; 0: any length of at least minLength
    size_t minLength = 0;  // with length 0
};

// The form of the reply to a command text; for a text of several commands ("MD3;MD;"), the reply
// to its last one. A form with no letters means the command awaits no reply the program knows.
ReplyForm FormOf(const std::string& command);

// Where a reply of that form lies in received text: its position and length, or nothing when the
// text does not (yet) hold one. What stands before it is other replies, to be dropped.
struct Found {
    size_t pos = 0;
    size_t length = 0;
};
std::optional<Found> FindReply(const std::string& received, const ReplyForm& form);

// A reply as a trace line shows it: bytes below 32 and above 126 as "\x" and their code in
// hexadecimal (upper case, no leading zeros).
std::string Shown(const std::string& reply);

// Writes the command, waits until it has been sent and lets events run for 15 ms; reads nothing.
void Tell(const std::string& command);

// Writes the command and returns the reply of its form, or nothing when none came within the
// wait. Events run while it waits.
std::optional<std::string> Ask(const std::string& command, int waitMs = kReplyWaitMs);
// The same with a reply form of the caller's.
std::optional<std::string> Ask(const std::string& command, const ReplyForm& form, int waitMs = kReplyWaitMs);

// Trace lines of the exchanges go to this sink while it lives (a window's log while a step runs):
// " Send "..."" and " Response "..." N ms" of a query, "   Send "..."" and "   Elapsed N ms" of
// a command without reply. The sink puts the running operation's name in front.
using TraceSink = std::function<void(const std::string& line)>;
class ScopedTrace {
public:
    explicit ScopedTrace(TraceSink sink);
    ~ScopedTrace();
    ScopedTrace(const ScopedTrace&) = delete;
    ScopedTrace& operator=(const ScopedTrace&) = delete;

private:
    int id_;
};
// Hands a line to the sink, when there is one.
void Trace(const std::string& line);

}  // namespace RadioQuery
