// The radio's rules for a crystal filter set, as the window checks them before it writes: each
// refuses the set it names with its message, the first broken rule is the one told, and a set is
// also refused when the values as the radio will hold them break a rule.
#include <gtest/gtest.h>

#include "filters/FilterRules.h"

namespace {

using FilterRules::Screen;

const char* const kCWSSB = "Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB";
const char* const kFM = "Install the FM filter in position 1";
const char* const kAMWide = "Choose a 13 or 6 kHz filter for Tx AM";
const char* const kAM6 = "Choose your 6.00 kHz filter for Tx AM";

// 13 kHz, 2.70 kHz (transmit CW and SSB), 1.80 kHz, 6.00 kHz (transmit AM), 0.50 kHz; CW on
// Filter 3 and 5, nothing on an empty position.
Screen Good(double revision = 455) {
    Screen s;
    s.mainReceiver = true;
    s.bandwidth = {13000, 2700, 1800, 6000, 500};
    s.enable[2][0] = s.enable[4][0] = true;
    s.txCW = 1;
    s.txSSB = 1;
    s.txAM = 3;
    s.mcuRevision = revision;
    return s;
}

TEST(FilterRules, EachRuleRefusesTheSetItNames) {
    struct Case {
        const char* name;
        void (*change)(Screen&);
        std::string message;
    };
    const Case cases[] = {
        {"a good set", [](Screen&) {}, ""},
        {"Tx CW on 2.80 kHz", [](Screen& s) { s.bandwidth[2] = 2800, s.txCW = 2; }, ""},
        {"Tx CW on 2.69 kHz", [](Screen& s) { s.bandwidth[2] = 2690, s.txCW = 2; }, kCWSSB},
        {"Tx SSB on 2.81 kHz", [](Screen& s) { s.bandwidth[2] = 2810, s.txSSB = 2; }, kCWSSB},
        {"Tx SSB on 13 kHz", [](Screen& s) { s.txSSB = 0; }, kCWSSB},
        {"13 kHz in Filter 3 serving nothing",
         [](Screen& s) { s.bandwidth[2] = 13000, s.enable[2][0] = false; }, kFM},
        {"13 kHz in Filter 5", [](Screen& s) { s.bandwidth[4] = 13000, s.enable[4][0] = false; }, kFM},
        {"Tx AM on 2.70 kHz at 4.55", [](Screen& s) { s.txAM = 1; }, kAMWide},
        {"Tx AM on 13 kHz at 4.55", [](Screen& s) { s.txAM = 0; }, ""},
        {"Tx AM on 8 kHz at 4.55", [](Screen& s) { s.bandwidth[3] = 8000; }, ""},
        {"Tx AM on 13 kHz at 4.54", [](Screen& s) { s.txAM = 0, s.mcuRevision = 454; }, kAM6},
        {"Tx AM on 13 kHz, revision not sensed", [](Screen& s) { s.txAM = 0, s.mcuRevision = 0; }, kAM6},
        {"no 6 kHz filter at 4.54", [](Screen& s) { s.bandwidth[3] = 1800, s.txAM = 2, s.mcuRevision = 454; },
         ""},
        {"USB on an empty Filter 3",
         [](Screen& s) { s.bandwidth[2] = 0, s.enable[2][0] = false, s.enable[2][2] = true; },
         "Empty filter slot 3(zero Bandwidth). Filter cannot be enabled for any mode"},
        {"only the first empty position is told",
         [](Screen& s) { s.bandwidth[2] = 0, s.bandwidth[4] = 0, s.enable[2][5] = true; },
         "Empty filter slot 3(zero Bandwidth). Filter cannot be enabled for any mode"},
        {"50 Hz is not empty", [](Screen& s) { s.bandwidth[4] = 50; }, ""},
        {"broken Tx CW and an empty position: only the first rule",
         [](Screen& s) { s.txCW = 2, s.bandwidth[4] = 0; }, kCWSSB},
    };
    for (const auto& c : cases) {
        Screen s = Good();
        c.change(s);
        EXPECT_EQ(FilterRules::Check(s), c.message) << c.name;
    }
}

TEST(FilterRules, TheSubReceiverIsCheckedForEmptyPositionsOnly) {
    Screen s = Good();
    s.mainReceiver = false;
    s.bandwidth = {13000, 0, 13000, 0, 0};  // every transmit rule would break
    s.enable = {};
    s.txCW = s.txSSB = s.txAM = 1;
    s.enable[0][0] = true;
    EXPECT_EQ(FilterRules::Check(s), "");
    s.enable[3][4] = true;
    EXPECT_EQ(FilterRules::Check(s),
              "Empty filter slot 4(zero Bandwidth). Filter cannot be enabled for any mode");
}

TEST(FilterRules, ARowWithoutAChosenButtonCountsAsFilter1) {
    Screen s = Good();
    s.bandwidth[0] = 2700;
    s.txCW = s.txSSB = 0;
    s.txAM = 3;
    EXPECT_TRUE(FilterRules::IsTxFilterWidth2700(s, 0));
    EXPECT_EQ(FilterRules::Check(s), "");
}

// What the radio will hold is checked as well as what is shown, and a shown value that breaks a
// rule is refused whatever it becomes.
TEST(FilterRules, TheValuesAsTheRadioWillHoldThemAreCheckedToo) {
    const struct {
        const char* name;
        int position;
        int64_t shown;
        bool enableCW;
        std::string asShown, asStored;
    } cases[] = {
        {"12.75 kHz in Filter 3 becomes 13 kHz", 2, 12750, false, "", kFM},
        {"12.80 kHz in Filter 5 becomes 13 kHz", 4, 12800, false, "", kFM},
        {"0.03 kHz serving CW becomes empty", 4, 30, true, "",
         "Empty filter slot 5(zero Bandwidth). Filter cannot be enabled for any mode"},
        {"2.749 kHz stays a 2.70 kHz filter", 1, 2749, false, "", ""},
        {"2.849 kHz is refused as shown", 1, 2849, false, kCWSSB, kCWSSB},
        {"2.699 kHz is refused as shown", 1, 2699, false, kCWSSB, kCWSSB},
    };
    for (const auto& c : cases) {
        Screen s = Good();
        s.enable = {};
        s.bandwidth[size_t(c.position)] = c.shown;
        s.enable[size_t(c.position)][0] = c.enableCW;
        EXPECT_EQ(FilterRules::Check(s), c.asShown) << c.name;
        EXPECT_EQ(FilterRules::CheckShownAndStored(s), c.asStored) << c.name;
    }

    // Below 4.55 a shown 6.02 kHz filter is not an AM filter, the stored 6.00 kHz one is.
    Screen s = Good(454);
    s.bandwidth[3] = 1800;
    s.bandwidth[2] = 6020;
    s.enable = {};
    s.txAM = 3;
    EXPECT_EQ(FilterRules::Check(s), "");
    EXPECT_EQ(FilterRules::CheckShownAndStored(s), kAM6);
}

}  // namespace
