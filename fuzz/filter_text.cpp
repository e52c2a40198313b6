// The crystal filter window's reading of what the user typed into a value field: any text reads
// as a bounded number, the kHz and whole-number readings agree, and every text the window writes
// for a value on its 10 Hz grid reads back as that value. Also the bandwidth the radio will hold.
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "filters/FilterText.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text = fuzz::Bytes(data, size);

    const int64_t hz = FilterText::ReadKiloHertz(text);
    const int64_t whole = FilterText::ReadWhole(text);
    FUZZ_CHECK(hz / 1000 == whole, "the kHz reading and the whole-number reading agree");
    FUZZ_CHECK(hz < (int64_t(1) << 55) && hz > -(int64_t(1) << 55), "a typed giant stays bounded");

    // A value from the input's first bytes, written the window's way and read back.
    if (size >= 4) {
        int32_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const int64_t value = (int64_t(raw) % 1500) * 10;  // -14990 to 14990 Hz on the 10 Hz grid
        FUZZ_CHECK(FilterText::ReadKiloHertz(FilterText::BandwidthText(value)) == value,
                   "bandwidth text reads back");
        FUZZ_CHECK(FilterText::ReadKiloHertz(FilterText::OffsetText(value)) == value,
                   "offset text reads back");
        FUZZ_CHECK(FilterText::ReadWhole(FilterText::LossText(value)) == value, "loss text reads back");

        const int64_t stored = FilterText::StoredBandwidth(value);
        if (value < 0 || value > 13000) {
            FUZZ_CHECK(stored == value, "a value outside the limits is left as it is");
        } else if (value >= 12750) {
            FUZZ_CHECK(stored == 13000, "12.75 kHz and more is held as 13 kHz");
        } else {
            FUZZ_CHECK(stored % 50 == 0 && stored <= value && value - stored < 50, "held on the 50 Hz grid");
        }
    }
    return 0;
}
