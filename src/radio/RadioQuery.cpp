#include "radio/RadioQuery.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"

namespace RadioQuery {

namespace {

// The sinks of the live ScopedTrace objects, the newest last; the newest receives the lines. A
// window's procedure may go after a newer one was made (windows are deleted once the event loop
// turns), so each removes its own entry wherever it stands.
struct SinkEntry {
    int id;
    TraceSink sink;
};
std::vector<SinkEntry> gSinks;
int gNextSink = 1;

struct Length {
    const char* letters;
    size_t length;
};

// Reply lengths of the radio's queries, ";" included: a setting's letters, its value's digits
// and ";" ("MD3;", "SQ$000;"); the icon reply "IC" with five status bytes; the display reply
// "DS" with eight characters, the decimal point byte and the icon byte.
constexpr Length kLengths[] = {
    {"MD", 4},  {"MD$", 5}, {"SQ", 6},  {"SQ$", 7}, {"PA", 4},  {"PA$", 5}, {"RA", 5},
    {"RA$", 6}, {"FW", 7},  {"FW$", 8}, {"RG", 6},  {"RG$", 7}, {"SB", 4},  {"LN", 4},
    {"AN", 4},  {"AI", 4},  {"Q7", 4},  {"TT", 4},  {"IC", 8},  {"DS", 13},
};

// The option modules reply: the Q7's identification reads its 15th character.
constexpr size_t kOptionModulesMinLength = 15;

// The last command of a text of commands, ";" included.
std::string LastCommand(const std::string& text) {
    if (text.empty() || text.back() != ';') return {};
    const size_t before = text.find_last_of(';', text.size() - 2);
    return before == std::string::npos ? text : text.substr(before + 1);
}

// True when the received text holds the radio's "?;" as a reply of its own.
bool Refused(const std::string& received) {
    size_t start = 0;
    for (size_t semi = received.find(';'); semi != std::string::npos; semi = received.find(';', start)) {
        if (semi == start + 1 && received[start] == '?') return true;
        start = semi + 1;
    }
    return false;
}

int64_t ElapsedMs(int64_t startUs) { return (platform::Microseconds() - startUs + 500) / 1000; }

}  // namespace

ReplyForm FormOf(const std::string& command) {
    const std::string last = LastCommand(command);
    ReplyForm form;
    if (last.size() < 3) return form;
    const std::string body = RadioText::upper(last.substr(0, last.size() - 1));
    // "LDPR" bank "." address: the reply repeats it with "." and the value's three digits.
    if (body.rfind("LDPR", 0) == 0 && body.size() == 11) {
        form.letters = body + ".";
        form.length = body.size() + 5;
        return form;
    }
    // "EW" bank, address, count, data and check byte: the reply repeats the first three and
    // gives a check byte of its own.
    if (body.rfind("EW", 0) == 0 && body.size() >= 10) {
        form.letters = body.substr(0, 8);
        form.length = 11;
        return form;
    }
    if (body == "OM") {
        form.letters = "OM";
        form.minLength = kOptionModulesMinLength;
        return form;
    }
    // A query is the letters alone; with anything after them the command sets a value.
    for (const auto& l : kLengths) {
        if (body == l.letters) {
            form.letters = l.letters;
            form.length = l.length;
            return form;
        }
    }
    return form;
}

std::optional<Found> FindReply(const std::string& received, const ReplyForm& form) {
    if (form.letters.empty()) return std::nullopt;
    size_t pos = 0;
    while (pos < received.size()) {
        const std::string rest = received.substr(pos);
        if (RadioText::startsWithNoCase(rest, form.letters)) {
            if (form.length > 0) {
                // The status bytes of a fixed-length reply may be anything but ";" (the radio
                // sets their top bit), so the length decides where it ends.
                if (rest.size() < form.length) {
                    if (rest.find(';') == std::string::npos) return std::nullopt;  // still coming
                } else {
                    const size_t semi = rest.find(';');
                    if (semi == form.length - 1) return Found{pos, form.length};
                }
            } else {
                const size_t semi = rest.find(';');
                if (semi == std::string::npos) return std::nullopt;
                if (semi + 1 >= form.minLength) return Found{pos, semi + 1};
            }
        }
        // Not this reply: skip past the end of whatever stands here.
        const size_t semi = received.find(';', pos);
        if (semi == std::string::npos) return std::nullopt;
        pos = semi + 1;
    }
    return std::nullopt;
}

std::string Shown(const std::string& reply) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char ch : reply) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) {
            out += "\\x";
            if (c >= 16) out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

void Tell(const std::string& command) {
    const int64_t start = platform::Microseconds();
    Trace("   Send \"" + command + "\"");
    platform::Serial& port = RadioLink::Port();
    port.Write(command);
    port.XmitWait();
    // The radio's moment to act on it; a radio that cannot be reached is given none.
    if (!ReplyWait::PortLost()) platform::DoEvents(15);
    Trace("   Elapsed " + std::to_string(ElapsedMs(start)) + " ms");
}

std::optional<std::string> Ask(const std::string& command, int waitMs) {
    return Ask(command, FormOf(command), waitMs);
}

std::optional<std::string> Ask(const std::string& command, const ReplyForm& form, int waitMs) {
    const int64_t start = platform::Microseconds();
    Trace(" Send \"" + command + "\"");
    platform::Serial& port = RadioLink::Port();
    // What waits now is nobody's reply to this command: unasked reports, late answers.
    port.Flush();
    port.Write(command);
    const int64_t deadline = start + int64_t(waitMs) * 1000;
    // A lone command the radio refuses ("?;") has its answer: there is nothing to wait for.
    const bool single = command.find(';') + 1 == command.size();
    std::string received;
    std::optional<std::string> reply;
    ReplyWait::Until(
        deadline,
        [&] {
            received += port.ReadAll();
            if (const auto found = FindReply(received, form)) {
                reply = received.substr(found->pos, found->length);
                return true;
            }
            return single && Refused(received);
        },
        [] { platform::DoEvents(1); });
    Trace(" Response \"" + Shown(reply.value_or(std::string())) + "\" " + std::to_string(ElapsedMs(start)) +
          " ms");
    return reply;
}

ScopedTrace::ScopedTrace(TraceSink sink) : id_(gNextSink++) { gSinks.push_back({id_, std::move(sink)}); }

ScopedTrace::~ScopedTrace() {
    gSinks.erase(
        std::remove_if(gSinks.begin(), gSinks.end(), [this](const SinkEntry& e) { return e.id == id_; }),
        gSinks.end());
}

void Trace(const std::string& line) {
    if (gSinks.empty()) return;
    const TraceSink sink = gSinks.back().sink;  // a copy: the sink may end its scope
    if (sink) sink(line);
}

}  // namespace RadioQuery
