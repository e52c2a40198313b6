// The radio's answer to an "ER" block read. Input: bank, address and count of the request,
// then the reply. An accepted reply is exactly the reply the radio would send for the bytes
// it carries (an "ER" reply has the form of an "EW" command), letters in any case; and every
// such reply is accepted.
#include <vector>

#include "FuzzCheck.h"
#include "radio/SaveRestoreQ7Config.h"

using namespace SaveRestoreQ7Config;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t bank = data[0], address = data[1], count = data[2];
    const std::string reply = fuzz::Bytes(data + 3, size - 3);
    const std::string command = FormatERCommand(bank, address, count);

    // The data pairs the reply carries, wherever they are hex.
    std::vector<uint8_t> bytes;
    for (size_t i = 8; i + 1 < reply.size() && bytes.size() < count; i += 2) {
        if (!fuzz::IsHexDigit(reply[i]) || !fuzz::IsHexDigit(reply[i + 1])) break;
        bytes.push_back(uint8_t(fuzz::HexValue(reply[i]) * 16 + fuzz::HexValue(reply[i + 1])));
    }
    std::string expected;
    if (bytes.size() == count) expected = "ER" + FormatEWCommand(bank, address, count, bytes).substr(2);

    const bool accepted = ParseResponse(bank, count, address, command, reply);
    FUZZ_CHECK(accepted == (!expected.empty() && fuzz::SameNoCase(reply, expected)),
               "ParseResponse accepts exactly the radio's reply for the bytes it carries");
    if (accepted) {
        // The caller takes each byte from its pair.
        for (size_t i = 0; i < count; ++i) {
            uint8_t v = 0;
            FUZZ_CHECK(HexPairToBin(reply.substr(8 + 2 * i, 2), v) && v == bytes[i], "data pair");
        }
    }
    return 0;
}
