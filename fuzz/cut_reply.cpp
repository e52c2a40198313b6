// Replies cut from the serial data stream: cutting never loses, reorders or invents a byte,
// and every reply is a lone "?" or ends at its first ";".
#include "FuzzCheck.h"
#include "app/DataRouting.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string stream = fuzz::Bytes(data, size);
    std::string pending = stream;
    size_t taken = 0;  // bytes of the stream cut off so far
    for (;;) {
        std::string reply = "untouched";
        const size_t before = pending.size();
        if (!DataRouting::CutReply(pending, reply)) {
            FUZZ_CHECK(pending.size() == before, "nothing is taken when no reply is complete");
            FUZZ_CHECK(stream.find(';', taken) == std::string::npos && (taken == size || stream[taken] != '?'),
                       "a complete reply is always cut");
            break;
        }
        FUZZ_CHECK(!reply.empty() && reply.size() + pending.size() == before, "the reply is what was taken");
        FUZZ_CHECK(stream.compare(taken, reply.size(), reply) == 0, "the reply is the front of what was pending");
        if (reply[0] == '?')
            FUZZ_CHECK(reply == "?", "a leading ? is a reply alone");
        else
            FUZZ_CHECK(reply.find(';') == reply.size() - 1, "a reply ends at its first ;");
        taken += reply.size();
    }
    FUZZ_CHECK(stream.compare(taken, std::string::npos, pending) == 0, "the rest is what was not cut");
    return 0;
}
