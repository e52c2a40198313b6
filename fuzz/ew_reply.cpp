// The radio's acknowledgement of an "EW" block write. Input: bank, address and count of the
// request, the data bytes, then the reply. Accepted exactly when the reply is the echo of
// bank, address and count with its check byte and ";" (letters in any case), whatever the
// data were.
#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "radio/SaveRestoreQ7Config.h"

using namespace SaveRestoreQ7Config;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t bank = data[0], address = data[1];
    const uint8_t count = uint8_t(1 + data[2] % kMaxBlockBytes);
    size_t pos = 3;
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) bytes.push_back(pos < size ? data[pos++] : 0);
    const std::string reply = fuzz::Bytes(data + pos, size - pos);
    const std::string command = FormatEWCommand(bank, address, count, bytes);
    FUZZ_CHECK(command.size() == 2 * size_t(count) + 11, "EW command length");

    const std::string expected = "EW" + FormatERCommand(bank, address, count).substr(2);
    const bool accepted = ParseWriteResponse(bank, address, count, command, reply);
    FUZZ_CHECK(accepted == fuzz::SameNoCase(reply, expected),
               "ParseWriteResponse accepts exactly the echo of the request");
    return 0;
}
