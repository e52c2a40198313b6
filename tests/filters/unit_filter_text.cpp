// The crystal filter window's field texts: what it writes for a value, what it reads back from a
// text (its own or typed), the high-bandwidth rule of the arrows and the bandwidth the radio will
// hold for a value.
#include <gtest/gtest.h>

#include "filters/FilterText.h"

namespace {

using namespace FilterText;

// Two decimals of kHz cannot hold the last digit of Hz, so the text is rounded with halves going
// away from zero: 2705 becomes 2.71 and -125 becomes -0.13. An offset also keeps a sign column,
// which is a space for zero.
TEST(FilterText, ValuesAreWrittenInTheirFieldForms) {
    const struct {
        int64_t hz;
        const char* bandwidth;
        const char* offset;
    } cases[] = {
        {0, "0.00", " 0.00"},     {10, "0.01", "+0.01"},      {250, "0.25", "+0.25"},
        {2700, "2.70", "+2.70"},  {13000, "13.00", "+13.00"}, {12700, "12.70", "+12.70"},
        {-270, "-0.27", "-0.27"}, {-1280, "-1.28", "-1.28"},  {2705, "2.71", "+2.71"},
        {-125, "-0.13", "-0.13"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BandwidthText(c.hz), c.bandwidth) << c.hz;
        EXPECT_EQ(OffsetText(c.hz), c.offset) << c.hz;
    }
    EXPECT_EQ(LossText(0), "0");
    EXPECT_EQ(LossText(8), "8");
}

TEST(FilterText, EveryTextTheWindowWritesReadsBackAsItsValue) {
    // The step must stay a multiple of 10 Hz, the finest a two-decimal text can carry: 2705 would
    // be written as 2.71 and read back as 2710.
    for (int64_t hz = -1280; hz <= 13000; hz += 10) {
        EXPECT_EQ(ReadKiloHertz(BandwidthText(hz)), hz) << hz;
        EXPECT_EQ(ReadKiloHertz(OffsetText(hz)), hz) << hz;
    }
    for (int64_t db = 0; db <= 8; ++db) EXPECT_EQ(ReadWhole(LossText(db)), db);
}

TEST(FilterText, TypedTextsAreReadTruncatedTowardZero) {
    // Both readers get the same text. Reading stops where the number ends, so 1.2.3 gives 1200 Hz,
    // and a text without a number gives 0.
    const struct {
        const char* text;
        int64_t hz;
        int64_t whole;
    } cases[] = {
        {"2.705", 2705, 2}, {"2.7", 2700, 2},    {"-0.125", -125, 0}, {" 0.00", 0, 0},     {"+0.25", 250, 0},
        {"20", 20000, 20},  {"-5", -5000, -5},   {"0.03", 30, 0},     {"3.9", 3900, 3},    {"-1", -1000, -1},
        {".5", 500, 0},     {"12.8", 12800, 12}, {"0.0009", 0, 0},    {"-0.0009", 0, 0},   {"abc", 0, 0},
        {"", 0, 0},         {"7kHz", 7000, 7},   {"1.2.3", 1200, 1},  {"  -2", -2000, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadKiloHertz(c.text), c.hz) << c.text;
        EXPECT_EQ(ReadWhole(c.text), c.whole) << c.text;
    }
    // A giant typed number stays far outside every limit instead of wrapping round.
    EXPECT_GT(ReadKiloHertz("99999999999999999999999"), 13000);
    EXPECT_LT(ReadKiloHertz("-99999999999999999999999"), -1280);
}

TEST(FilterText, HighBandwidthsAndWhatTheRadioHolds) {
    // The second argument is the arrow's direction: between 12700 and 13000 a step up lands on
    // 13000 and a step down on 12700.
    EXPECT_EQ(AdjustHighBandwidth(12700, +1), 12700);
    EXPECT_EQ(AdjustHighBandwidth(12750, +1), 13000);
    EXPECT_EQ(AdjustHighBandwidth(12750, -1), 12700);
    EXPECT_EQ(AdjustHighBandwidth(12950, -1), 12700);
    EXPECT_EQ(AdjustHighBandwidth(50, -1), 50);

    // Stored values drop to the 100 Hz below, so 30 becomes 0, an empty position. From 12750 to
    // 13000 they become 13000, while 14000 and -5 pass unchanged.
    const struct {
        int64_t shown, stored;
    } cases[] = {{0, 0},         {30, 0},        {2705, 2700},   {2749, 2700},   {2800, 2800},
                 {12700, 12700}, {12749, 12700}, {12750, 13000}, {12800, 13000}, {13000, 13000},
                 {6020, 6000},   {14000, 14000}, {-5, -5}};
    for (const auto& c : cases) EXPECT_EQ(StoredBandwidth(c.shown), c.stored) << c.shown;
}

}  // namespace
