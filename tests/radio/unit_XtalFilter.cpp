// Crystal filter records: codes, limits, unit conversions and EEPROM addresses.
#include <gtest/gtest.h>

#include "radio/XtalFilter.h"
#include "radio/XtalFilterMap.h"

namespace {

// Checks how a crystal filter record turns hertz into small integer codes and back, which values
// it refuses, and where its fields lie in the filter block. A setter returns false for a value out
// of range and leaves the stored code as it was, so the tests store a good value first and look at
// it again after the refusals. The last test covers the enable bits of XtalFilterMap.
TEST(XtalFilterRecord, BandwidthCodes) {
    XtalFilter f;
    EXPECT_FALSE(f.m_bValid);
    EXPECT_EQ(f.GetBandwidth(), 0);
    // Codes count steps of 50 Hz and are cut down, not rounded: 12749 gives 254, which reads back
    // as 12700. Code 255 is the exception: it covers 12750 to 13000 and reads back as 13000.
    const struct {
        int64_t hz;
        int code;
        int64_t back;
    } cases[] = {{13000, 255, 13000}, {12750, 255, 13000}, {12749, 254, 12700}, {12700, 254, 12700},
                 {2725, 54, 2700},    {0, 0, 0},           {50, 1, 50}};
    for (const auto& c : cases) {
        EXPECT_TRUE(f.SetBandwidth(c.hz)) << c.hz;
        EXPECT_EQ(f.m_bBandwidth, c.code) << c.hz;
        EXPECT_EQ(f.GetBandwidth(), c.back) << c.hz;
    }
    f.SetBandwidth(2400);
    EXPECT_FALSE(f.SetBandwidth(13001));
    EXPECT_FALSE(f.SetBandwidth(-1));
    EXPECT_EQ(f.m_bBandwidth, 48);
}

TEST(XtalFilterRecord, FrequencyOffsetAndLoss) {
    XtalFilter f;
    // Steps of 10 Hz with the rest dropped towards zero, so -15 gives -1, not -2.
    const struct {
        int64_t hz;
        int code;
        int64_t back;
    } cases[] = {{-1280, -128, -1280}, {250, 25, 250}, {-15, -1, -10}, {19, 1, 10}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(f.SetFrequencyOffset(c.hz)) << c.hz;
        EXPECT_EQ(f.m_cFrequencyOffset, c.code) << c.hz;
        EXPECT_EQ(f.GetFrequencyOffset(), c.back) << c.hz;
    }
    EXPECT_FALSE(f.SetFrequencyOffset(-1281));
    EXPECT_FALSE(f.SetFrequencyOffset(251));
    EXPECT_EQ(f.m_cFrequencyOffset, 0);

    EXPECT_TRUE(f.SetLossCompensation(8));
    EXPECT_EQ(f.GetLossCompensation(), 8);
    EXPECT_FALSE(f.SetLossCompensation(9));
    EXPECT_FALSE(f.SetLossCompensation(-1));
    EXPECT_EQ(f.GetLossCompensation(), 8);
}

TEST(XtalFilterRecord, AddressesOfTheFilterBlock) {
    // The pairs checked put four areas back to back: bandwidths at 0 to 9, frequency offsets at 10
    // to 19, mode maps at 20 to 31, losses at 32 to 41.
    EXPECT_EQ(XtalFilter::GetBandwidthOffset(0, 0), 0);
    EXPECT_EQ(XtalFilter::GetBandwidthOffset(1, 4), 9);
    EXPECT_EQ(XtalFilter::GetFrequencyOffsetOffset(0, 0), 10);
    EXPECT_EQ(XtalFilter::GetFrequencyOffsetOffset(1, 4), 19);
    EXPECT_EQ(XtalFilter::GetLossCompensationOffset(0, 0), 32);
    EXPECT_EQ(XtalFilter::GetLossCompensationOffset(1, 4), 41);
    EXPECT_EQ(XtalFilter::GetModeMapOffset(0, 0), 20);
    EXPECT_EQ(XtalFilter::GetModeMapOffset(1, 5), 31);
}

TEST(XtalFilterRecord, EnableMapBits) {
    XtalFilterMap m;
    EXPECT_FALSE(m.m_bValid);
    m.m_bMap = 0x01;
    // Adds bit 2, value 4, and keeps bit 0.
    m.Enable(2, true);
    EXPECT_EQ(m.m_bMap, 0x05);
    m.Enable(0, false);
    EXPECT_EQ(m.m_bMap, 0x04);
    EXPECT_TRUE(m.IsEnabled(2));
    EXPECT_FALSE(m.IsEnabled(0));
    // A map that was never read is not written.
    EXPECT_FALSE(m.Write(0, 0));
}

}  // namespace
