// The SWR that the transmit gain run reads from the radio's main display during TUNE: "DS",
// blanks ("@"), the digits, the last one carrying the decimal point (0x80 added), and ">".
#include "FuzzCheck.h"
#include "calibration/WizardWindow1.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string reply = fuzz::Bytes(data, size);
    const int64_t swr = WizardWindow1::SwrTenths(reply);
    FUZZ_CHECK(swr >= 0 && swr < 100000000, "a reading fits the display's eight places");
    if (reply.find('>') == std::string::npos || reply.size() < 2 ||
        !fuzz::SameNoCase(reply.substr(0, 2), "DS"))
        FUZZ_CHECK(swr == 0, "no reading without the main display and its SWR arrow");

    // A display built from the input's bytes reads back as the number it shows.
    if (size < 2) return 0;
    const int blanks = data[0] % 4;
    const int places = 1 + data[1] % 4;
    std::string display = "DS" + std::string(size_t(blanks), '@');
    int64_t shown = 0;
    for (int i = 0; i < places; ++i) {
        const int digit = (size > size_t(2 + i) ? data[2 + i] : 0) % 10;
        shown = shown * 10 + digit;
        display += char((i == places - 1 ? 0xB0 : '0') + digit);
    }
    display += "@>";
    display += reply.substr(std::min(size, size_t(2 + places)));
    FUZZ_CHECK(WizardWindow1::SwrTenths(display) == shown, "a shown reading is read");
    return 0;
}
