// Names from the FTP server's listing: a name is used only when it is one plain file name of a
// known firmware family (or the version file or the release notes); nothing used can reach
// outside the firmware folder.
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "firmware/update/FTP.h"

namespace {

bool Plain(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string listing = fuzz::Bytes(data, size);
    const std::vector<std::string> lines = FTP::SplitListing(listing);
    size_t kept = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(!line.empty(), "no empty lines");
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "lines hold no line ends");
        kept += line.size();
    }
    size_t ends = 0;
    for (char c : listing) ends += (c == '\r' || c == '\n');
    FUZZ_CHECK(kept + ends == listing.size(), "splitting loses only line ends");

    for (const std::string& name : FTP::UsableNames(lines))
        FUZZ_CHECK(Plain(name), "a used name is one plain file name");
    for (const std::string& line : lines)
        if (FTP::IsFirmwareFileName(line)) FUZZ_CHECK(Plain(line), "a firmware name is a plain name");
    return 0;
}
