// The editors' records without a radio: the macro record and its slots, the CW memory's Morse
// encoding (checked against the simulated radio's own table), which CW memories count as
// changed, and the number lists of the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimEditors.h"
#include "editors/EditorLink.h"
#include "editors/cw-memories/CWMemoryStore.h"
#include "editors/macros/MacroRecord.h"
#include "radio/Morse.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Copies by iterator, so zero bytes inside the string are kept; the CommandText check with a zero
// in the middle depends on that.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// A record is the caption in capitals, padded with blanks to seven bytes, a zero, the text in
// capitals and a closing zero. "MACRO1" with "AB;" gives 7 + 1 + 3 + 1 = 12 bytes.
TEST(MacroRecordLayout, BlockRecords) {
    struct Case {
        const char* name;
        std::string caption, text;
        // The wide character is U+0141, and the byte expected for it is its low half, 0x41 or 'A'.
        // The small letter U+00E9 fits in one byte and becomes its capital, 0xC9.
        Bytes record;
    } cases[] = {
        {"caption only", "ABC", "", Bytes{'A', 'B', 'C', ' ', ' ', ' ', ' ', 0, 0}},
        {"short command", "MACRO1", "AB;", Bytes{'M', 'A', 'C', 'R', 'O', '1', ' ', 0, 'A', 'B', ';', 0}},
        {"lower case", "fa", "fa;md;",
         Bytes{'F', 'A', ' ', ' ', ' ', ' ', ' ', 0, 'F', 'A', ';', 'M', 'D', ';', 0}},
        {"empty caption", "", "X", Bytes{' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 'X', 0}},
        {"wide character", "\xC5\x81", "", Bytes{'A', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0}},
        {"latin small letter", "\xC3\xA9", "", Bytes{0xC9, ' ', ' ', ' ', ' ', ' ', ' ', 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroRecord::BlockRecord(c.caption, c.text), c.record) << c.name;
    // Lengths: 55 characters of text make 64 bytes, 56 make 65, 119 fill the record, and a
    // longer text is cut to 119.
    EXPECT_EQ(MacroRecord::BlockRecord("M", std::string(55, 'a')).size(), 64u);
    // Caption, its zero and the closing zero take nine bytes, so 56 + 9 = 65 and 119 + 9 = 128.
    EXPECT_EQ(MacroRecord::BlockRecord("M", std::string(56, 'a')).size(), 65u);
    EXPECT_EQ(MacroRecord::BlockRecord("M", std::string(119, 'a')).size(), 128u);
    EXPECT_EQ(MacroRecord::BlockRecord("M", std::string(130, 'a')).size(), 128u);
}

TEST(MacroRecordLayout, ByteSlotsAndPlaces) {
    // Unlike the block record, a caption slot is not padded: the zero follows the last character
    // directly.
    EXPECT_EQ(MacroRecord::CaptionSlot("ABC"), (Bytes{'A', 'B', 'C', 0}));
    EXPECT_EQ(MacroRecord::CaptionSlot(""), Bytes{0});
    EXPECT_EQ(MacroRecord::TextSlot("fa;"), (Bytes{'f', 'a', ';', 0}));  // as typed
    EXPECT_EQ(MacroRecord::TextSlot(std::string(125, 'x')).size(), 120u);
    // Two records share a bank, 128 bytes apart. Index 15 lies in bank 117 + 15 / 2 = 124 and,
    // being odd, at address 128.
    EXPECT_EQ(MacroRecord::BankOf(0), 117);
    EXPECT_EQ(MacroRecord::RecordAddress(0), 0);
    EXPECT_EQ(MacroRecord::BankOf(1), 117);
    EXPECT_EQ(MacroRecord::RecordAddress(1), 128);
    EXPECT_EQ(MacroRecord::BankOf(15), 124);
    EXPECT_EQ(MacroRecord::RecordAddress(15), 128);
}

TEST(MacroRecordLayout, SlotsAsTheBlockReadShowsThem) {
    EXPECT_EQ(MacroRecord::CaptionText(Bytes{'A', 'B', ' ', ' ', ' ', ' ', ' ', 0}), "AB");
    // Blanks around a caption are dropped, and what follows the zero is ignored.
    EXPECT_EQ(MacroRecord::CaptionText(Bytes{' ', 'A', 'B', 0, 'Z', 'Z', 'Z', 'Z'}), "AB");
    EXPECT_EQ(MacroRecord::CaptionText(Bytes(8, 0xFF)), "ÿÿÿÿÿÿÿÿ");  // erased bytes are characters here
    // A command keeps its outer blanks, unlike a caption, and ends at the zero; without one, all
    // 120 bytes are text.
    EXPECT_EQ(MacroRecord::CommandText(Of(std::string(" FA; \0X", 7))), " FA; ");
    EXPECT_EQ(MacroRecord::CommandText(Bytes(120, 'A')), std::string(120, 'A'));
}

TEST(CWMemoryEncoding, TheProgramsCodesAreTheRadiosCodes) {
    Morse::Init();
    for (int c = 32; c < 127; ++c) {
        const std::string ch(1, char(c));
        EXPECT_EQ(Morse::GetMorse(ch), q7sim::SimMorseCode(char(c))) << ch;
    }
    CWMemoryStore::Codes codes{};
    const std::string text = "CQ DE Q7 ~|_+%=(*!";
    // The codes come from the simulator's table, so Decode is checked against something other than
    // the program's own encoder.
    for (size_t p = 0; p < text.size(); ++p) codes[p] = q7sim::SimMorseCode(text[p]);
    codes[text.size()] = CWMemoryStore::kTerminator;
    EXPECT_EQ(CWMemoryStore::Decode(codes), text);
    // An erased first cell ends the text at once, although the codes behind it are still there.
    codes[0] = CWMemoryStore::kErased;
    EXPECT_EQ(CWMemoryStore::Decode(codes), "");
}

// Characters are compared by position and without regard to case. Shortening "ABCDE" to "ABC" is a
// change with no character to write, since moving the terminator is enough.
TEST(CWMemoryEncoding, WhatCountsAsAChange) {
    struct Case {
        std::string original, current;
        bool changed;
        int characters;  // written besides the terminator
    } cases[] = {
        {"ABCDE", "ABCDE", false, 0}, {"ABCDE", "abcde", false, 0}, {"ABCDE", "ABQDE", true, 1},
        {"ABC", "ABCXY", true, 2},    {"ABCDE", "ABC", true, 0},    {"ABCDE", "", true, 0},
        {"", "", false, 0},
    };
    for (const Case& c : cases) {
        CWMemoryStore::Edits edits{};
        edits[0] = {c.original, c.current, true};
        EXPECT_EQ(CWMemoryStore::Changed(edits[0]), c.changed) << c.original << " -> " << c.current;
        EXPECT_EQ(CWMemoryStore::CountChanged(edits), c.characters) << c.original << " -> " << c.current;
    }
    // Indexes count from zero, four memories to a bank: 4 is the first of bank 2.
    EXPECT_EQ(CWMemoryStore::MemoryNames({0, 3, 4, 7}), "Bank 1 M1, Bank 1 M4, Bank 2 M1, Bank 2 M4");
}

TEST(EditorMessages, NumberLists) {
    EXPECT_EQ(EditorLink::NumberList({}), "");
    EXPECT_EQ(EditorLink::NumberList({3}), "3");
    EXPECT_EQ(EditorLink::NumberList({5, 3}), "3, 5");
    EXPECT_EQ(EditorLink::NumberList({1, 2}), "1, 2");
    // The list is sorted, the second 2 is dropped, and the run from 9 to 16 is joined. A run of
    // two stays as separate numbers.
    EXPECT_EQ(EditorLink::NumberList({9, 10, 11, 12, 13, 14, 15, 16, 2, 2}), "2, 9 to 16");
    EXPECT_EQ(EditorLink::NumberList({1, 2, 3, 5, 6}), "1 to 3, 5, 6");
}
