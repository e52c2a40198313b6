// The EEPROM editors' decoding of what the radio holds. Input: the bytes of a CW memory (its
// 251 positions, from address 250 down; missing ones are 0), then a macro record. A CW memory's
// text holds only characters the editor can write back, and writing it back reads the same; a
// macro's caption and text hold no 0 byte, and written back into their slots they read the same.
#include <vector>

#include "FuzzCheck.h"
#include "editors/EditorLink.h"
#include "editors/cw-memories/CWMemoryStore.h"
#include "editors/macros/MacroRecord.h"
#include "radio/Morse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Morse::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    CWMemoryStore::Codes codes{};
    const size_t cw = size < size_t(CWMemoryStore::kPositions) ? size : size_t(CWMemoryStore::kPositions);
    for (size_t i = 0; i < cw; ++i) codes[i] = data[i];
    const std::string text = CWMemoryStore::Decode(codes);
    FUZZ_CHECK(text.size() <= size_t(CWMemoryStore::kPositions), "a memory is at most 251 characters");
    CWMemoryStore::Codes again{};
    for (size_t p = 0; p < text.size(); ++p) {
        const uint8_t code = Morse::GetMorse(text.substr(p, 1));
        FUZZ_CHECK(code != 0, "every character shown has a Morse code");
        again[p] = code;
    }
    if (text.size() < again.size()) again[text.size()] = CWMemoryStore::kTerminator;
    FUZZ_CHECK(CWMemoryStore::Decode(again) == text, "written back, the memory reads the same");

    const std::vector<uint8_t> record(data + cw, data + size);
    const std::vector<uint8_t> captionSlot(record.begin(),
                                           record.begin() + long(std::min<size_t>(record.size(), 8)));
    const std::vector<uint8_t> textSlot(record.size() > 8 ? record.begin() + 8 : record.end(), record.end());
    const std::string caption = MacroRecord::CaptionText(captionSlot);
    const std::string command = MacroRecord::CommandText(textSlot);
    FUZZ_CHECK(caption.find('\0') == std::string::npos && command.find('\0') == std::string::npos,
               "no 0 byte in a slot's text");
    FUZZ_CHECK(EditorLink::CharCount(caption) <= 8, "a caption is at most its slot");
    FUZZ_CHECK(MacroRecord::CaptionText(MacroRecord::CaptionSlot(caption)) == caption,
               "a caption written back reads the same");
    if (EditorLink::CharCount(command) <= MacroRecord::kMaxText)
        FUZZ_CHECK(MacroRecord::CommandText(MacroRecord::TextSlot(command)) == command,
                   "a text written back reads the same");
    return 0;
}
