/*
 * Turns macro captions and command texts into the bytes of the radio's records and back, and works
 * out where a macro lies. EditorLink supplies the character codes in both directions. The block
 * form joins caption and text into one run of bytes, while the byte form builds the two slots
 * apart. Nothing here talks to the radio or keeps state.
 */
#include "editors/macros/MacroRecord.h"

#include <algorithm>

#include "editors/EditorLink.h"
#include "radio/RadioText.h"

namespace MacroRecord {

namespace {

constexpr int kMaxByteCaption = 15;

// Without a 0 byte the search ends at the slot's end, so the whole slot is taken.
std::vector<uint8_t> UpToZero(const std::vector<uint8_t>& slot) {
    return std::vector<uint8_t>(slot.begin(), std::find(slot.begin(), slot.end(), uint8_t(0)));
}

std::vector<uint8_t> Slot(const std::string& text, size_t most) {
    std::vector<uint8_t> bytes = EditorLink::RadioBytes(text);
    if (bytes.size() > most) bytes.resize(most);
    bytes.push_back(0);
    return bytes;
}

}  // namespace

// Index 5 gives BankMacros1 + 2, and RecordAddress(5) gives 128, the second record there.
PromIO::EEPromBank BankOf(int macro) { return PromIO::BankMacros1 + macro / 2; }

uint8_t RecordAddress(int macro) { return uint8_t((macro % 2) * kRecordBytes); }

std::vector<uint8_t> BlockRecord(const std::string& caption, const std::string& text) {
    std::vector<uint32_t> codes = EditorLink::Codes(caption);
    if (codes.size() > size_t(kMaxCaption)) codes.resize(kMaxCaption);
    while (codes.size() < size_t(kMaxCaption)) codes.push_back(' ');
    // This 0 lands at index 7, so the text starts at offset 8.
    codes.push_back(0);
    std::vector<uint32_t> command = EditorLink::Codes(text);
    if (command.size() > size_t(kMaxText)) command.resize(kMaxText);
    codes.insert(codes.end(), command.begin(), command.end());
    codes.push_back(0);
    std::vector<uint8_t> record;
    for (uint32_t c : codes) record.push_back(EditorLink::RadioByte(EditorLink::UpperCode(c)));
    return record;
}

std::vector<uint8_t> CaptionSlot(const std::string& caption) { return Slot(caption, kMaxByteCaption); }

std::vector<uint8_t> TextSlot(const std::string& text) { return Slot(text, kMaxText); }

std::string CaptionText(const std::vector<uint8_t>& slot) {
    return RadioText::trimmed(EditorLink::TextOf(UpToZero(slot)));
}

std::string CommandText(const std::vector<uint8_t>& slot) { return EditorLink::TextOf(UpToZero(slot)); }

}  // namespace MacroRecord
