// The program version file: any text parses without harm, a key takes its last value, and the
// version comparison is an order (antisymmetric, equal to itself, and blind to missing ".0"s).
#include <string>

#include "FuzzCheck.h"
#include "firmware/update/VersionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text = fuzz::Bytes(data, size);
    const VersionCheck::Keys keys = VersionCheck::Parse(text);

    // The same file with the keys given again at its end: the later lines win.
    const VersionCheck::Keys later = VersionCheck::Parse(text + "\nOSX_M = 7.6.5;\nOSX_C = 8.9;\n");
    FUZZ_CHECK(later.required == "7.6.5" && later.available == "8.9", "a repeated key takes its last value");

    // Only the sign of a comparison counts.
    const auto antisymmetric = [](const std::string& x, const std::string& y) {
        const int xy = VersionCheck::Compare(x, y), yx = VersionCheck::Compare(y, x);
        return (xy > 0) == (yx < 0) && (xy == 0) == (yx == 0);
    };
    // Two versions from the input: the halves of the text.
    const std::string a = text.substr(0, text.size() / 2);
    const std::string b = text.substr(text.size() / 2);
    FUZZ_CHECK(antisymmetric(a, b), "comparison is antisymmetric");
    FUZZ_CHECK(VersionCheck::Compare(a, a) == 0, "a version equals itself");
    FUZZ_CHECK(VersionCheck::Compare(a, a + ".0") == 0, "a missing field is 0");
    FUZZ_CHECK(antisymmetric(keys.required, keys.available), "parsed versions compare both ways alike");
    return 0;
}
