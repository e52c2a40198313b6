// Showing and editing the filter set in the crystal filter window, from caches already read (no
// radio): the texts shown, the arrows and their limits, bringing a typed value into range when
// the field is left, and the change tracking that decides Apply and the receiver choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Globals.h"
#include "filters/FilterConfig.h"
#include "radio/RadioStateFilters.h"

namespace {

// Loads the static RadioState caches with a known filter set, then drives a FilterConfig window
// and checks its texts, its Apply button and its receiver choice. The window compares its controls
// with those caches, so they are filled before ChangeReceiver shows them; Open keeps that order,
// and TearDown empties them because static data would carry over into the next test. Edits go
// through the controls' own handlers: a test sets a text or value, calls the lost-focus or arrow
// handler where one is needed, and reads the result back.
void FillCaches() {
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f) {
            auto filter = std::make_shared<XtalFilter>();
            filter->m_bBandwidth = uint8_t(r == 0 ? 54 : 36);  // 2.70 kHz main, 1.80 kHz sub
            RadioState::m_aFilter[r][f] = filter;
        }
        for (size_t m = 0; m < 6; ++m) RadioState::m_aFilterMap[r][m] = std::make_shared<XtalFilterMap>();
    }
    // Bandwidth is held in steps of 0.05 kHz, so 54 is 2.70 and 254 is 12.70. The top value 255 is
    // a special case: it shows as 13.00, not as the 12.75 the step would give.
    RadioState::m_aFilter[0][0]->m_bBandwidth = 255;
    RadioState::m_aFilter[0][1]->m_bBandwidth = 254;
    RadioState::m_aFilter[0][2]->m_bBandwidth = 0;
    // Offsets are signed, in steps of 0.01 kHz: -128 shows as -1.28 and 25 as +0.25.
    RadioState::m_aFilter[0][0]->m_cFrequencyOffset = -128;
    RadioState::m_aFilter[0][2]->m_cFrequencyOffset = 25;
    RadioState::m_aFilter[0][4]->m_cLossCompensation = 8;
    // One bit per filter, lowest bit first: 0x05 sets bits 0 and 2, which ticks the CW boxes of
    // columns 0 and 2.
    RadioState::m_aFilterMap[0][0]->m_bMap = 0x05;
    // Positions count from 0: the first entry selects column 1 of the CW row, and the fifth
    // selects column 4 of the AM row.
    RadioState::m_abTxFilter = {1, 0, 0, 0, 4, 0};
}

// The window showing caches read earlier in this opening (from 3.83 nothing more is read).
class FilterEditing : public ::testing::Test {
protected:
    FilterConfig* w = nullptr;

    // The read flags are set before ChangeReceiver so that it takes the filled caches as already
    // read. A failed ASSERT in here leaves this function but not the calling test, which then
    // carries on.
    void Open(bool subReceiverOption = true, int64_t receiver = 0) {
        Globals::m_dwMcuRevision = 452;
        FillCaches();
        w = new FilterConfig();
        w->m_fHib2Enabled = subReceiverOption;
        w->m_filtersRead = w->m_TXfiltersRead = true;
        ASSERT_TRUE(w->ChangeReceiver(receiver));
    }
    // Closes the window while the caches still hold their filters, and puts the revision back to 0
    // so that the next test starts from nothing.
    void TearDown() override {
        if (w) w->Close();
        for (auto& row : RadioState::m_aFilter) row.fill(nullptr);
        for (auto& row : RadioState::m_aFilterMap) row.fill(nullptr);
        RadioState::m_abTxFilter.fill(0);
        Globals::m_dwMcuRevision = 0;
    }
    bool ChoiceOpen() const { return w->ReceiverCanvas->Enabled() && w->SubRX->Enabled(); }
};

TEST_F(FilterEditing, TheCachedSetIsShownInItsTextForms) {
    Open();
    EXPECT_EQ(w->FLBandwidth[0]->Text(), "13.00");
    EXPECT_EQ(w->FLBandwidth[1]->Text(), "12.70");
    EXPECT_EQ(w->FLBandwidth[2]->Text(), "0.00");
    EXPECT_EQ(w->FLBandwidth[3]->Text(), "2.70");
    EXPECT_EQ(w->FLOffset[0]->Text(), "-1.28");
    EXPECT_EQ(w->FLOffset[1]->Text(), " 0.00");
    EXPECT_EQ(w->FLOffset[2]->Text(), "+0.25");
    EXPECT_EQ(w->FLGain[4]->Text(), "8");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->FLcwEnable[size_t(i)]->Value(), i == 0 || i == 2) << i;
    EXPECT_TRUE(w->FLtxCW[1]->Value());
    EXPECT_TRUE(w->FLtxSSB[0]->Value());
    EXPECT_TRUE(w->FLtxAM[4]->Value());
    EXPECT_TRUE(w->FLtxFM->Value());
    EXPECT_TRUE(w->Main->Value());
    EXPECT_TRUE(w->m_fInitialized);
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_TRUE(ChoiceOpen());
    // The texts read back as the cached values.
    EXPECT_EQ(w->GetFrequencyOffsetPos(0), -1280);
    EXPECT_EQ(w->GetFrequencyOffsetPos(2), 250);
    EXPECT_FALSE(w->IsChangedControl());
}

TEST_F(FilterEditing, ATransmitPositionOutsideTheRowShowsFilter1AndIsPending) {
    // Repeats the steps of Open by hand, because Open calls FillCaches itself and would overwrite
    // the 7 put into the cache here.
    Globals::m_dwMcuRevision = 452;
    FillCaches();
    RadioState::m_abTxFilter[4] = 7;
    w = new FilterConfig();
    w->m_fHib2Enabled = true;
    w->m_filtersRead = w->m_TXfiltersRead = true;
    ASSERT_TRUE(w->ChangeReceiver(0));
    // Position 7 has no column, so column 0 is shown; 0 differs from the cached 7, so the row
    // counts as changed before the user touches it.
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxAM), 0);
    EXPECT_TRUE(w->IsChangedTxAM());
    EXPECT_TRUE(w->Apply->Enabled());
    EXPECT_FALSE(ChoiceOpen());
}

TEST_F(FilterEditing, ArrowsStepWithinTheirLimits) {
    Open();
    // Pointers to members let one loop drive the bandwidth, offset and loss rows: each case names
    // the arrow array and the field array it works on.
    struct Case {
        const char* name;
        std::array<platform::UpDownArrows*, 5> FilterConfig::*arrows;
        std::array<platform::TextField*, 5> FilterConfig::*field;
        bool up;
        const char* before;
        const char* after;
    };
    // Between 12.70 and 13.00 the bandwidth moves in one jump, as no cached value stands for
    // 12.75. Near an end a step is cut short: 0.03 down gives 0.00, not -0.02, and an offset of
    // 0.3 up gives +0.25, not +0.31.
    const Case cases[] = {
        {"bandwidth 12.70 up", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, true, "12.70",
         "13.00"},
        {"bandwidth 13.00 up", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, true, "13.00",
         "13.00"},
        {"bandwidth 13.00 down", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, false, "13.00",
         "12.70"},
        {"bandwidth 12.65 up", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, true, "12.65",
         "12.70"},
        {"bandwidth 0.00 down", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, false, "0.00",
         "0.00"},
        {"bandwidth 0.05 down", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, false, "0.05",
         "0.00"},
        {"bandwidth typed 0.03 down", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, false,
         "0.03", "0.00"},
        {"bandwidth typed 20 up", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, true, "20",
         "13.00"},
        {"bandwidth 2.70 down", &FilterConfig::BandWidthArrows, &FilterConfig::FLBandwidth, false, "2.70",
         "2.65"},
        {"offset zero up", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, true, " 0.00", "+0.01"},
        {"offset +0.25 up", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, true, "+0.25", "+0.25"},
        {"offset -1.28 down", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, false, "-1.28", "-1.28"},
        {"offset +0.24 up", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, true, "+0.24", "+0.25"},
        {"offset typed 0.3 up", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, true, "0.3", "+0.25"},
        {"offset +0.01 down", &FilterConfig::OffsetArrows, &FilterConfig::FLOffset, false, "+0.01", " 0.00"},
        {"loss 8 up", &FilterConfig::GainArrows, &FilterConfig::FLGain, true, "8", "8"},
        {"loss 0 down", &FilterConfig::GainArrows, &FilterConfig::FLGain, false, "0", "0"},
        {"loss typed 9 up", &FilterConfig::GainArrows, &FilterConfig::FLGain, true, "9", "8"},
        {"loss 3 up", &FilterConfig::GainArrows, &FilterConfig::FLGain, true, "3", "4"},
    };
    for (const auto& c : cases) {
        for (int column = 0; column < 5; ++column) {
            // Every field of the row holds the same text; only the clicked column's changes.
            for (auto* f : w->*c.field) f->SetText(c.before);
            platform::UpDownArrows* arrows = (w->*c.arrows)[size_t(column)];
            (c.up ? arrows->Up : arrows->Down)();
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ((w->*c.field)[size_t(i)]->Text(), i == column ? c.after : c.before)
                    << c.name << ", column " << column << ", field " << i;
        }
    }
}

TEST_F(FilterEditing, LeavingAFieldBringsItsValueIntoRangeAndItsTextForm) {
    Open();
    struct Case {
        std::array<platform::TextField*, 5> FilterConfig::*field;
        void (FilterConfig::*left)(int);
        const char* typed;
        const char* shown;
    };
    // Text that is no number counts as 0, -0.125 rounds away from zero to -0.13, and a loss of 3.9
    // drops its fraction to give 3. Leaving the field keeps 12.8 as 12.80 rather than moving it to
    // the arrow stops 12.70 or 13.00.
    const Case cases[] = {
        {&FilterConfig::FLBandwidth, &FilterConfig::FLBandwidth_LostFocus, "20", "13.00"},
        {&FilterConfig::FLBandwidth, &FilterConfig::FLBandwidth_LostFocus, "-5", "0.00"},
        {&FilterConfig::FLBandwidth, &FilterConfig::FLBandwidth_LostFocus, "2.7", "2.70"},
        {&FilterConfig::FLBandwidth, &FilterConfig::FLBandwidth_LostFocus, "12.8", "12.80"},
        {&FilterConfig::FLBandwidth, &FilterConfig::FLBandwidth_LostFocus, "two", "0.00"},
        {&FilterConfig::FLOffset, &FilterConfig::FLOffset_LostFocus, "1", "+0.25"},
        {&FilterConfig::FLOffset, &FilterConfig::FLOffset_LostFocus, "-2", "-1.28"},
        {&FilterConfig::FLOffset, &FilterConfig::FLOffset_LostFocus, "0", " 0.00"},
        {&FilterConfig::FLOffset, &FilterConfig::FLOffset_LostFocus, "-0.125", "-0.13"},
        {&FilterConfig::FLGain, &FilterConfig::FLGain_LostFocus, "12", "8"},
        {&FilterConfig::FLGain, &FilterConfig::FLGain_LostFocus, "-1", "0"},
        {&FilterConfig::FLGain, &FilterConfig::FLGain_LostFocus, "3.9", "3"},
    };
    for (const auto& c : cases) {
        (w->*c.field)[3]->SetText(c.typed);
        (w->*c.left)(3);
        EXPECT_EQ((w->*c.field)[3]->Text(), c.shown) << c.typed;
    }
}

TEST_F(FilterEditing, ApplyAndTheReceiverChoiceFollowWhatDiffersFromTheCaches) {
    Open();
    // A new value, then the old one back.
    w->FLBandwidth[3]->SetText("2.8");
    EXPECT_FALSE(w->Apply->Enabled()) << "typing alone changes nothing yet";
    w->FLBandwidth_LostFocus(3);
    EXPECT_TRUE(w->Apply->Enabled());
    EXPECT_FALSE(ChoiceOpen());
    w->FLBandwidth[3]->SetText("2.70");
    w->FLBandwidth_LostFocus(3);
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_TRUE(ChoiceOpen());

    w->FLGain[1]->SetText("5");
    w->FLGain_LostFocus(1);
    EXPECT_TRUE(w->Apply->Enabled());
    // Five presses take the typed 5 down to 0, the cached loss of this filter. The arrows redo the
    // comparison themselves, with no lost-focus call.
    w->GainArrows[1]->Down();
    w->GainArrows[1]->Down();
    w->GainArrows[1]->Down();
    w->GainArrows[1]->Down();
    w->GainArrows[1]->Down();
    EXPECT_FALSE(w->Apply->Enabled());

    // The same box clicked twice leaves Apply as it was.
    w->FLusbEnable[4]->SetValue(true);
    EXPECT_TRUE(w->Apply->Enabled());
    w->FLusbEnable[4]->SetValue(false);
    EXPECT_FALSE(w->Apply->Enabled());

    w->FLtxSSB[3]->SetValue(true);
    EXPECT_TRUE(w->Apply->Enabled());
    w->FLtxSSB[0]->SetValue(true);
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_TRUE(ChoiceOpen());
}

TEST_F(FilterEditing, TheSubReceiversTransmitRowsAreHiddenAndNeverPending) {
    // Receiver 1 reads the second cache row, where 36 steps of 0.05 give the 1.80 checked below;
    // the special values in column 0 were set for the main receiver alone.
    Open(true, 1);
    EXPECT_TRUE(w->SubRX->Value());
    EXPECT_FALSE(w->Main->Value());
    EXPECT_FALSE(w->FLtxCW[0]->Visible());
    EXPECT_FALSE(w->StaticText17->Visible());
    EXPECT_EQ(w->FLBandwidth[0]->Text(), "1.80");
    // Columns 3 and 2 differ from the cached positions 1 and 4, yet must not count while the rows
    // are hidden: otherwise Apply would light up for a change the user cannot see.
    w->FLtxCW[3]->SetValue(true);
    w->FLtxAM[2]->SetValue(true);
    EXPECT_FALSE(w->IsChangedControl());
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_TRUE(ChoiceOpen());
}

TEST_F(FilterEditing, WithoutTheSubReceiverOptionTheChoiceStaysOff) {
    Open(false);
    EXPECT_FALSE(ChoiceOpen());
    // Apply still follows the edits, but undoing the change must not open the choice: here the
    // option is missing, not just blocked by a pending edit.
    w->FLcwEnable[1]->SetValue(true);
    EXPECT_TRUE(w->Apply->Enabled());
    w->FLcwEnable[1]->SetValue(false);
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_FALSE(ChoiceOpen());
}

TEST_F(FilterEditing, BeforeTheFirstFillingNoEditEnablesAnything) {
    Globals::m_dwMcuRevision = 452;
    w = new FilterConfig();  // its opening never ran: nothing was read
    w->m_fHib2Enabled = true;
    w->FLBandwidth[0]->SetText("3");
    w->FLBandwidth_LostFocus(0);
    // The field still holds the design's 0.00, so one step gives 0.05: stepping and formatting
    // work without filled caches, while Apply stays off.
    w->BandWidthArrows[1]->Up();
    w->FLamEnable[2]->SetValue(true);
    w->FLtxCW[2]->SetValue(true);
    EXPECT_EQ(w->FLBandwidth[0]->Text(), "3.00");
    EXPECT_EQ(w->FLBandwidth[1]->Text(), "0.05");
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_FALSE(w->ReceiverCanvas->Enabled());
}

}  // namespace
