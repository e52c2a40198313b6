// The preferences file. First byte even: the rest is a file as found on disk; what was read
// from it, written and read back, is the same list of pairs. First byte odd: the rest makes
// pairs of any bytes (line breaks, 0xFF and backslashes included); written and read back they
// are the same pairs, and each key finds its value as the first match.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "app/EasyPrefs.h"

namespace {

void Clear() {
    EasyPrefs::prefNames.assign(1, std::string());
    EasyPrefs::prefItems.assign(1, std::string());
}

// The lists after reading `content` into empty lists.
void Read(const std::string& content) {
    Clear();
    EasyPrefs::AppendFileContent(content);
    FUZZ_CHECK(EasyPrefs::prefNames.size() == EasyPrefs::prefItems.size(), "the lists stay parallel");
}

void WrittenAndReadBack() {
    const std::vector<std::string> names = EasyPrefs::prefNames;
    const std::vector<std::string> items = EasyPrefs::prefItems;
    Read(EasyPrefs::FileContent());
    FUZZ_CHECK(EasyPrefs::prefNames == names, "keys come back as written");
    FUZZ_CHECK(EasyPrefs::prefItems == items, "values come back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool pairs = in.ConsumeIntegral<uint8_t>() & 1;

    if (!pairs) {
        const std::string file = in.ConsumeRemainingBytesAsString();
        Read(file);
        const size_t lines = size_t(std::count(file.begin(), file.end(), '\n')) +
                             (file.empty() || file.back() == '\n' ? 0 : 1);
        FUZZ_CHECK(EasyPrefs::prefNames.size() - 1 == (lines + 1) / 2, "a pair for every two lines");
        WrittenAndReadBack();
        return 0;
    }

    Clear();
    std::vector<std::pair<std::string, std::string>> set;
    while (in.remaining_bytes() > 0 && set.size() < 200) {
        std::string key = in.ConsumeRandomLengthString(64);
        std::string value = in.ConsumeRandomLengthString(256);
        EasyPrefs::SetPrefString(key, value);
        set.emplace_back(std::move(key), std::move(value));
    }
    WrittenAndReadBack();
    // The value a key gets is the last one set for it, in whatever case it was set.
    for (size_t i = 0; i < set.size(); ++i) {
        std::string want = set[i].second;
        for (size_t j = i + 1; j < set.size(); ++j)
            if (fuzz::SameNoCase(set[j].first, set[i].first)) want = set[j].second;
        FUZZ_CHECK(EasyPrefs::GetPrefString(set[i].first, "\x01missing") == want, "a key finds its value");
    }
    return 0;
}
