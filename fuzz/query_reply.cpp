// Finding a query's reply in what the radio sent (`RadioQuery::FindReply`) and reading a status
// bit from it (`RadioStatus::Decode`). Input: a byte choosing the query, then the received bytes.
// A reply found starts where an earlier reply ended, with the query's letters (any case), and
// ends at its first ";" with the query's length; a status bit comes only from one whole reply and
// is its byte's mask test.
#include <iterator>

#include "FuzzCheck.h"
#include "radio/RadioQuery.h"
#include "radio/RadioStatusBits.h"

namespace {

const char* const kQueries[] = {"MD;",
                                "MD$;",
                                "SQ$;",
                                "FW;",
                                "RG;",
                                "SB;",
                                "AI;",
                                "Q7;",
                                "IC;",
                                "DS;",
                                "OM;",
                                "LDPR077.005;",
                                "EW4D004000000000000000000073;",
                                "MD3;MD;"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const std::string query = kQueries[data[0] % std::size(kQueries)];
    const std::string received = fuzz::Bytes(data + 1, size - 1);
    const RadioQuery::ReplyForm form = RadioQuery::FormOf(query);
    FUZZ_CHECK(!form.letters.empty(), "every query awaits a reply");
    const auto found = RadioQuery::FindReply(received, form);
    if (!found) return 0;
    FUZZ_CHECK(found->pos + found->length <= received.size(), "the reply lies inside what was received");
    FUZZ_CHECK(found->pos == 0 || received[found->pos - 1] == ';', "a reply starts where another ended");
    const std::string reply = received.substr(found->pos, found->length);
    FUZZ_CHECK(fuzz::SameNoCase(reply.substr(0, form.letters.size()), form.letters),
               "the reply has the letters");
    FUZZ_CHECK(reply.find(';') == reply.size() - 1, "the reply ends at its first ';'");
    if (form.length)
        FUZZ_CHECK(reply.size() == form.length, "a reply has its query's length");
    else
        FUZZ_CHECK(reply.size() >= form.minLength, "a reply has at least its query's length");

    for (int b = 0; b <= int(RadioStatus::Bit::Atu); ++b) {
        const auto bit = static_cast<RadioStatus::Bit>(b);
        const RadioStatus::BitInfo info = RadioStatus::Info(bit);
        const bool ownReply = (info.source == RadioStatus::Source::Icon) == (query == "IC;") &&
                              (query == "IC;" || query == "DS;");
        const auto state = RadioStatus::Decode(bit, reply);
        FUZZ_CHECK(state.has_value() == ownReply, "a status bit comes from a whole reply of its own kind");
        if (state) {
            const auto byte = static_cast<unsigned char>(reply[size_t(info.position - 1)]);
            const bool expected = info.any ? (byte & info.mask) != 0 : (byte & info.mask) == info.mask;
            FUZZ_CHECK(*state == expected, "the bit is the byte's mask test");
        }
        if (ownReply)
            FUZZ_CHECK(!RadioStatus::Decode(bit, reply.substr(0, reply.size() - 1)).has_value(),
                       "a reply cut short tells nothing");
    }
    return 0;
}
