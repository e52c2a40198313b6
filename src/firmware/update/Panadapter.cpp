#include "firmware/update/Panadapter.h"

#include <string>

#include "firmware/update/RevisionCompare.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioText.h"

namespace Panadapter {

namespace {

constexpr int64_t kWaitTicks = 120;  // two seconds for each reply
constexpr int kPollMs = 5;
constexpr size_t kRevisionReplyLength = 10;
constexpr double kPassThroughRevision = 0.37;
constexpr int kSettleQuietMs = 100;  // the line quiet this long after the last write (1 s at most)
constexpr int kSettleMaxMs = 1000;

// Writes the query and collects the reply until `complete` says so or two seconds have passed.
template <class Complete>
std::string Ask(platform::Serial& port, const std::string& query, Complete complete) {
    port.Flush();
    port.Write(query);
    const int64_t start = platform::Ticks();
    std::string reply;
    for (;;) {
        // Nothing answers on a line that was pulled: one last look, no wait.
        const bool live = port.Live();
        if (live) platform::Sleep(kPollMs);
        reply += port.ReadAll();
        if (complete(reply) || platform::Ticks() - start > kWaitTicks || !live) return reply;
    }
}

// The last write of the check. Without a D8 the radio takes "=" and ";" for a command it does
// not know and answers "?;": that answer (or anything else the line still brings) is not left
// for the send that follows.
bool Finish(platform::Serial& port, const std::string& last) {
    port.Write(last);
    port.DiscardUntilQuiet(kSettleQuietMs, kSettleMaxMs);
    return false;
}

}  // namespace

bool detectD8(platform::Serial& port, const AskRetry& askRetry) {
    for (;;) {
        const std::string hello = Ask(port, "=", [](const std::string& r) {
            const std::string u = RadioText::upper(r);
            return u == "D8" || u == "=";
        });
        if (RadioText::upper(hello) != "D8") return Finish(port, ";");
        const std::string revision =
            Ask(port, "#RVM;", [](const std::string& r) { return r.size() == kRevisionReplyLength; });
        if (revision.size() != kRevisionReplyLength) return Finish(port, ";");
        // Characters 5 to 9 carry the revision, such as "00.37".
        const double value = RevisionCompare::Number(revision.substr(4, 5));
        if (value + 1e-9 >= kPassThroughRevision) return Finish(port, "#PT;");
        if (!askRetry || !askRetry()) return true;
    }
}

}  // namespace Panadapter
