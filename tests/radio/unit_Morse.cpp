// Character / Morse code conversion of the CW message memories.
#include <gtest/gtest.h>

#include <set>

#include "radio/Morse.h"

namespace {

// Checks the conversion between characters and Morse code bytes in both directions, and the
// filtering of text down to characters that have a code. Morse::Init runs once, before the first
// test of the suite, and the fixture holds no data of its own. Expected codes come either from
// CodeOf, which works them out from a dot/dash pattern, or from literal numbers.
class MorseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Morse::Init(); }
};

// Code of a dot/dash pattern by the radio's rule: 2^n plus the elements, first in bit 0.
uint8_t CodeOf(const std::string& pattern) {
    // The leading 1 marks the length, so patterns of dots alone still differ: "." is 2 and "....."
    // is 32. For "A", ".-", two elements give 4 and the dash in bit 1 adds 2, which makes 6.
    unsigned code = 1u << pattern.size();
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '-') code |= 1u << i;
    return uint8_t(code);
}

TEST_F(MorseTest, InternationalCodeFollowsTheElementRule) {
    const std::pair<const char*, const char*> table[] = {
        {"A", ".-"},     {"B", "-..."},   {"C", "-.-."},   {"E", "."},      {"Q", "--.-"},  {"T", "-"},
        {"Z", "--.."},   {"0", "-----"},  {"1", ".----"},  {"5", "....."},  {"9", "----."}, {"?", "..--.."},
        {".", ".-.-.-"}, {",", "--..--"}, {"-", "-....-"}, {"/", "-..-."},  {"=", "-...-"}, {"+", ".-.-."},
        {"@", ".--.-."}, {"(", "-.--."},  {"_", ".-.-"},   {"%", ".-..."},  {"*", "...-.-"}, {"!", "...-."},
    };
    for (const auto& [ch, pattern] : table) EXPECT_EQ(Morse::GetMorse(ch), CodeOf(pattern)) << ch;
}

TEST_F(MorseTest, SpecialCharactersAndFolding) {
    EXPECT_EQ(Morse::GetMorse("a"), 6);
    EXPECT_EQ(Morse::GetMorse("A"), 6);
    EXPECT_EQ(Morse::GetMorse("z"), 19);
    EXPECT_EQ(Morse::GetMorse(" "), 128);
    EXPECT_EQ(Morse::GetMorse("~"), 133);
    EXPECT_EQ(Morse::GetMorse("|"), 28);
    for (const char* none : {"`", "{", "}", "\t", "\n", "\"", "#", "$", "&", "'", ")", ":", ";", "<", ">", "[",
                             "\\", "]", "^", "\xC3\xA9", ""})
        EXPECT_EQ(Morse::GetMorse(none), 0) << none;
}

TEST_F(MorseTest, EveryCodedCharacterComesBackAndCodesAreUnique) {
    std::set<uint8_t> seen;
    int coded = 0;
    for (int c = 33; c <= 95; ++c) {
        const std::string ch(1, char(c));
        const uint8_t code = Morse::GetMorse(ch);
        if (code == 0) continue;
        ++coded;
        // insert reports false if an earlier character already had this code, which would make the
        // way back ambiguous.
        EXPECT_TRUE(seen.insert(code).second) << ch;
        EXPECT_EQ(Morse::GetChar(code), ch);
        if (c >= 'A' && c <= 'Z') {
            EXPECT_EQ(Morse::GetChar(Morse::GetMorse(std::string(1, char(c + 32)))), ch);
        }
    }
    // 26 letters, 10 digits and 13 signs. "~" and "|" have codes too but lie above 95, outside the
    // loop.
    EXPECT_EQ(coded, 49);
}

TEST_F(MorseTest, CodesWithoutACharacterReadAsBlank) {
    EXPECT_EQ(Morse::GetChar(133), "~");
    EXPECT_EQ(Morse::GetChar(28), "|");
    EXPECT_EQ(Morse::GetChar(6), "A");
    for (int code : {128, 200, 254, 0, 1, 23, 119, 120, 127}) EXPECT_EQ(Morse::GetChar(uint8_t(code)), " ") << code;
}

TEST_F(MorseTest, MorseToCStringStopsAtEndMarkers) {
    const std::vector<uint8_t> codes = {6, 17, 128, 21, 204, 2};
    // The second argument is the index of the last code to convert, not a count. Index 5 is in
    // reach here, yet 204 at index 4 ends the text before the 2.
    EXPECT_EQ(Morse::MorseToCString(codes, 5), "AB C");
    EXPECT_EQ(Morse::MorseToCString(codes, 2), "AB ");
    EXPECT_EQ(Morse::MorseToCString(codes, -1), "");
    EXPECT_EQ(Morse::MorseToCString({255, 6, 6}, 2), "");
    EXPECT_EQ(Morse::MorseToCString({6, 3}, 10), "AT");  // never reads past the codes given
}

TEST_F(MorseTest, CleanseTextKeepsOnlyCodedCharacters) {
    EXPECT_EQ(Morse::CleanseText("cq de k1abc 73"), "CQ DE K1ABC 73");
    // The literal is split because a hex escape takes in all hex digits that follow it, and "e" is
    // one. Both bytes of the UTF-8 character are dropped without a blank in their place.
    EXPECT_EQ(Morse::CleanseText("a\nb\tc#d\xC3\xA9"
                                 "e"),
              "ABCDE");
    EXPECT_EQ(Morse::CleanseText("~|{}`)"), "~|");
    EXPECT_TRUE(Morse::IsValidChar(" "));
    EXPECT_FALSE(Morse::IsValidChar(")"));
}

}  // namespace
