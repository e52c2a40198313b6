// The RF gain wizard's readers of the radio's answers: the DSP's bytes of a gain table
// (`DspResponseToByteArray`), its signed and unsigned hex pairs, the check of a DSP command, and
// the acknowledgement of an "EW" block (`ParseEWResponse`). Input: a count, the text to read, and
// bank, address and a reply for the block check.
#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "calibration/RFGainProcedure.h"
#include "radio/SaveRestoreQ7Config.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 3) return 0;
    const int64_t count = data[0] % 130;
    const size_t textSize = std::min<size_t>(size - 3, data[1]);
    const std::string text = fuzz::Bytes(data + 3, textSize);
    const std::string rest = fuzz::Bytes(data + 3 + textSize, size - 3 - textSize);

    // A table: accepted exactly for 2 x count hex digits, which it holds as they were written.
    std::vector<uint8_t> table(size_t(count) + 1, 0xA5);
    const bool all = text.size() == size_t(2 * count) && RFGainProcedure::IsHex(text);
    const bool read = RFGainProcedure::DspResponseToByteArray(text, table.data(), count);
    FUZZ_CHECK(read == all, "a table reads exactly from two hex digits a byte");
    if (read) {
        const std::string again = RFGainProcedure::FormDspCommand("", table.data(), count);
        FUZZ_CHECK(fuzz::SameNoCase(again, text + ";"), "the bytes written again give the same digits");
    }
    FUZZ_CHECK(table[size_t(count)] == 0xA5, "nothing past the table is written");

    // A hex pair, signed and unsigned.
    if (text.size() == 2) {
        uint8_t u = 0;
        int8_t s = 0;
        const bool hex = fuzz::IsHexDigit(text[0]) && fuzz::IsHexDigit(text[1]);
        FUZZ_CHECK(RFGainProcedure::mHexPairToBin1(text, u) == hex, "unsigned pair");
        FUZZ_CHECK(RFGainProcedure::mHexPairToBin(text, s) == hex, "signed pair");
        if (hex) {
            FUZZ_CHECK(u == fuzz::HexValue(text[0]) * 16 + fuzz::HexValue(text[1]), "pair value");
            FUZZ_CHECK(uint8_t(s) == u, "signed value is the same byte");
        }
    }

    // A DSP command: "!" or "@", pairs of hex digits, ";".
    const bool valid = RFGainProcedure::IsValidDspCommand(text);
    const bool form = text.size() >= 2 && text.size() % 2 == 0 && (text[0] == '!' || text[0] == '@') &&
                      text.back() == ';' && RFGainProcedure::IsHex(text.substr(1, text.size() - 2));
    FUZZ_CHECK(valid == form, "a DSP command is its prefix, hex pairs and ';'");

    // An "EW" acknowledgement.
    std::vector<uint8_t> block(64, 0x42);
    const std::string command = SaveRestoreQ7Config::FormatEWCommand(data[1], data[2], 64, block);
    const bool accepted = RFGainProcedure::ParseEWResponse(command, rest);
    if (accepted) {
        FUZZ_CHECK(rest.size() == 11, "an acknowledgement has 11 characters");
        FUZZ_CHECK(fuzz::SameNoCase(rest.substr(0, 8), command.substr(0, 8)),
                   "it repeats bank, address and count");
        unsigned sum = 0;
        for (size_t i = 2; i < 10; i += 2)
            sum += unsigned(fuzz::HexValue(rest[i]) * 16 + fuzz::HexValue(rest[i + 1]));
        FUZZ_CHECK(sum % 256 == 0, "its check byte is right");
    }
    const std::string echo =
        command.substr(0, 8) + SaveRestoreQ7Config::FormatERCommand(data[1], data[2], 64).substr(8, 2) + ";";
    FUZZ_CHECK(RFGainProcedure::ParseEWResponse(command, echo),
               "the radio's own acknowledgement is accepted");
    return 0;
}
