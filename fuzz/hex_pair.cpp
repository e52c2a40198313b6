// Two hex digits of a radio reply: accepted exactly when the text is two hex digits, and then
// their value (left as it was otherwise). Also the one-digit form the CRC line uses.
#include "FuzzCheck.h"
#include "radio/SaveRestoreQ7Config.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text = fuzz::Bytes(data, size);

    uint8_t value = 77;
    const bool accepted = SaveRestoreQ7Config::HexPairToBin(text, value);
    const bool twoDigits = text.size() == 2 && fuzz::IsHexDigit(text[0]) && fuzz::IsHexDigit(text[1]);
    FUZZ_CHECK(accepted == twoDigits, "HexPairToBin accepts exactly two hex digits");
    FUZZ_CHECK(accepted ? value == fuzz::HexValue(text[0]) * 16 + fuzz::HexValue(text[1]) : value == 77,
               "HexPairToBin value, unchanged when refused");

    uint8_t nibble = 77;
    const bool digit = SaveRestoreQ7Config::NibbleToBin(text, nibble);
    FUZZ_CHECK(digit == (!text.empty() && fuzz::IsHexDigit(text[0])), "NibbleToBin takes one hex digit");
    FUZZ_CHECK(digit ? nibble == fuzz::HexValue(text[0]) : nibble == 77, "NibbleToBin value");
    return 0;
}
