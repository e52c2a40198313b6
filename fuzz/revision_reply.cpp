// A firmware revision reply ("RVM04.52" for "RVM;"). Input: the first byte picks the command,
// the rest is the reply as the exchange holds it. Accepted exactly when it echoes the command's
// letters (any case) followed by two digits, any separator and two digits; the revision is
// those digits, and written back as the program shows it, it gives the reply again.
#include <iterator>

#include "FuzzCheck.h"
#include "radio/RadioState.h"
#include "radio/RadioText.h"

namespace {

const char* const kCommands[] = {"RVM;", "RVD;", "RVA;", "RVR;", "RVF;"};

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const std::string command = kCommands[data[0] % std::size(kCommands)];
    const std::string letters = command.substr(0, 3);
    const std::string reply = fuzz::Bytes(data + 1, size - 1);

    const bool shape = reply.size() == 8 && fuzz::SameNoCase(reply.substr(0, 3), letters) && Digit(reply[3]) &&
                       Digit(reply[4]) && Digit(reply[6]) && Digit(reply[7]);
    double revision = -1;
    const bool accepted = RadioState::ParseRevisionReply(command, reply, revision);
    FUZZ_CHECK(accepted == shape, "a revision is read exactly from the command's letters and 00.00");
    if (!accepted) return 0;
    FUZZ_CHECK(revision >= 0 && revision <= 9999 && revision == double(int(revision)), "revision range");
    std::string shown = letters + RadioText::revisionText(revision);
    shown[5] = reply[5];  // the separator is not kept
    FUZZ_CHECK(fuzz::SameNoCase(shown, reply), "the revision written back gives the reply");
    return 0;
}
