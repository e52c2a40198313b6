// The "AI" and "Q7" replies kept before hidden command mode go back to the radio as commands
// when it is left: only the letters (any case), one or more digits and ";" may pass.
#include "FuzzCheck.h"
#include "radio/SaveRestoreQ7Config.h"

namespace {

bool PlainSetting(const std::string& reply, const std::string& letters) {
    if (reply.size() < letters.size() + 2 || reply.back() != ';') return false;
    if (!fuzz::SameNoCase(reply.substr(0, letters.size()), letters)) return false;
    for (size_t i = letters.size(); i + 1 < reply.size(); ++i)
        if (reply[i] < '0' || reply[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string reply = fuzz::Bytes(data, size);
    for (const char* letters : {"AI", "Q7"}) {
        const bool accepted = SaveRestoreQ7Config::IsSettingReply(reply, letters);
        FUZZ_CHECK(accepted == PlainSetting(reply, letters), "IsSettingReply takes plain settings only");
    }
    return 0;
}
