// The crystal filter window as built from its design, before its opening runs: every control's
// place in the control list, kind, array index, geometry, text, help tag and state; the frame;
// the keyboard order; the exclusive rows; and the receiver choice switched off with its canvas.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "filters/FilterConfig.h"
#include "platform/Control.h"

namespace {

// Compares the freshly built window with a table of its design, control by control, then checks
// what the table cannot hold: the frame, the Tab order and the exclusive rows. Design lists the
// expected controls in creation order, and position i of that table is matched with position i of
// the window's control list. Adding or moving one control therefore shifts the positions after it,
// including the literal ones in the array test. KindOf and TextOf turn a control into strings that
// can be compared with a row.
struct Row {
    const char* name;
    int index;  // -1: a single control
    const char* kind;
    int left, top, width, height;
    const char* text;  // caption or text ("" none)
    const char* help;
};

const char* const kBW = "Bandwidth in kHz. Enter 0 for no filter";
const char* const kOff = "Offset in kHz. Usually negative for 5-pole filters, 0 for 8-pole filters.";
const char* const kLoss = "Loss compensation in dB";
const char* const kCW = "Tx CW must use a 2.70 or 2.80 kHz filter";
const char* const kSSB = "Tx SSB must use a 2.70 or 2.80 kHz filter. Also used for DATA modes.";
const char* const kAM = "Tx AM should use a 6 kHz filter, if available";
const char* const kFM = "Tx FM always uses Filter 1. If you have an FM filter, install it in position 1.";

// The design in creation order: position i of the control list is row i.
std::vector<Row> Design() {
    // The rows hold bare pointers, which stay valid after this function returns because they point
    // to string literals.
    std::vector<Row> rows;
    auto add = [&](Row r) { rows.push_back(r); };
    // Columns are 93 apart: the arrows of column 2 start at 152 + 186 = 338, while their field
    // runs from 286 to 340, so the two overlap by 2.
    auto arrows = [&](const char* name, int i, int top) {
        add({name, i, "UpDownArrows", 152 + 93 * i, top, 13, 23, "", ""});
    };
    static const char* const kCaptions[] = {"Filter 1", "Filter 2", "Filter 3", "Filter 4", "Filter 5"};
    auto caption = [&](const char* name, int i) {
        add({name, -1, "Label", 84 + 93 * i, 38, 100, 20, kCaptions[i], ""});
    };
    add({"GroupBox1", -1, "GroupBox", 8, 30, 540, 499, "", ""});
    add({"StaticText1", -1, "Label", 19, 66, 75, 20, "Bandwidth:", ""});
    // Column 0's arrows come before the fields, at position 2, while those of the other columns
    // follow all the fields. Grouping the arrows together here would break the match by position.
    arrows("BandWidthArrows", 0, 66);
    for (int i = 0; i < 5; ++i) add({"FLBandwidth", i, "TextField", 100 + 93 * i, 66, 54, 22, "0.00", kBW});
    for (int i = 0; i < 5; ++i) add({"FLOffset", i, "TextField", 100 + 93 * i, 101, 54, 22, "0.00", kOff});
    for (int i = 0; i < 5; ++i) add({"FLGain", i, "TextField", 100 + 93 * i, 136, 54, 22, "0", kLoss});
    caption("StaticText2", 0);
    add({"StaticText3", -1, "Label", 13, 101, 75, 20, "Freq Offset:", ""});
    arrows("OffsetArrows", 0, 101);
    add({"StaticText4", -1, "Label", 25, 136, 69, 20, "Gain (db):", ""});
    arrows("GainArrows", 0, 136);
    const char* captions[] = {"StaticText5", "StaticText6", "StaticText7"};
    for (int i = 1; i <= 3; ++i) {
        arrows("BandWidthArrows", i, 66);
        caption(captions[i - 1], i);
        arrows("OffsetArrows", i, 101);
        arrows("GainArrows", i, 136);
    }
    // Column 4 differs from the three before it: its caption is created much later, as
    // StaticText18.
    arrows("BandWidthArrows", 4, 66);
    arrows("OffsetArrows", 4, 101);
    arrows("GainArrows", 4, 136);
    const char* modeLabels[] = {"StaticText8",  "StaticText9",  "StaticText10",
                                "StaticText11", "StaticText12", "StaticText13"};
    const char* modeTexts[] = {
        "CW Enable:", "LSB Enable:", "USB Enable:", "DATA Enable:", "AM Enable:", "FM Enable:"};
    const char* boxes[] = {"FLcwEnable",   "FLlsbEnable", "FLusbEnable",
                           "FLdataEnable", "FLamEnable",  "FLfmEnable"};
    // Each mode takes six positions, a label and five boxes, from position 38 on. DATA is m = 3,
    // so its label is at 38 + 18 = 56, its first box at 57, and both have top 171 + 105 = 276.
    for (int m = 0; m < 6; ++m) {
        add({modeLabels[m], -1, "Label", 9, 171 + 35 * m, 90, 20, modeTexts[m], ""});
        for (int i = 0; i < 5; ++i)
            add({boxes[m], i, "CheckBox", 119 + 93 * i, 171 + 35 * m, 16, 20, "", ""});
    }
    add({"StaticText14", -1, "Label", 9, 381, 90, 20, "Tx CW:", ""});
    add({"Canvas1", -1, "Canvas", 118, 381, 392, 25, "", ""});
    // Column 2 stands at 304 in this row, one less than the 119 + 186 = 305 of the SSB and AM
    // rows, so it needs its own case.
    for (int i = 0; i < 5; ++i)
        add({"FLtxCW", i, "RadioButton", i == 2 ? 304 : 119 + 93 * i, 381, 18, 20, "", kCW});
    add({"Canvas6", -1, "Canvas", 100, 416, 410, 25, "", ""});
    for (int i = 0; i < 5; ++i) add({"FLtxSSB", i, "RadioButton", 119 + 93 * i, 416, 18, 20, "", kSSB});
    add({"Canvas11", -1, "Canvas", 118, 451, 392, 25, "", ""});
    for (int i = 0; i < 5; ++i) add({"FLtxAM", i, "RadioButton", 119 + 93 * i, 451, 18, 20, "", kAM});
    add({"Canvas16", -1, "Canvas", 118, 486, 20, 20, "", ""});
    add({"FLtxFM", -1, "RadioButton", 119, 486, 18, 20, "", kFM});
    add({"StaticText15", -1, "Label", 9, 416, 90, 20, "Tx SSB:", ""});
    add({"StaticText16", -1, "Label", 8, 451, 90, 20, "Tx AM:", ""});
    add({"StaticText17", -1, "Label", 9, 486, 90, 20, "Tx FM:", ""});
    caption("StaticText18", 4);
    add({"ReceiverCanvas", -1, "Canvas", 8, 541, 239, 33, "", ""});
    add({"Main", -1, "RadioButton", 13, 548, 68, 20, "Main", ""});
    add({"SubRX", -1, "RadioButton", 82, 548, 118, 20, "Sub Receiver", ""});
    add({"Label1", -1, "Label", 338, 8, 210, 20, "Configure Crystal Filters", ""});
    add({"Ok", -1, "PushButton", 268, 546, 80, 20, "Ok", ""});
    add({"PushButton1", -1, "PushButton", 368, 546, 80, 20, "Cancel", ""});
    add({"Apply", -1, "PushButton", 468, 546, 80, 20, "Apply", ""});
    return rows;
}

// The first matching cast decides, so a class derived from another one listed here would have to
// be asked before its base. The "?" equals no kind in the table, so an unknown control fails the
// comparison.
std::string KindOf(const platform::Control* c) {
    if (dynamic_cast<const platform::GroupBox*>(c)) return "GroupBox";
    if (dynamic_cast<const platform::Label*>(c)) return "Label";
    if (dynamic_cast<const platform::UpDownArrows*>(c)) return "UpDownArrows";
    if (dynamic_cast<const platform::TextField*>(c)) return "TextField";
    if (dynamic_cast<const platform::CheckBox*>(c)) return "CheckBox";
    if (dynamic_cast<const platform::RadioButton*>(c)) return "RadioButton";
    if (dynamic_cast<const platform::Canvas*>(c)) return "Canvas";
    if (dynamic_cast<const platform::PushButton*>(c)) return "PushButton";
    return "?";
}

// Canvases and arrows match no cast here and give an empty string, which equals the "" in their
// rows.
std::string TextOf(const platform::Control* c) {
    if (auto* x = dynamic_cast<const platform::Label*>(c)) return x->Text();
    if (auto* x = dynamic_cast<const platform::TextField*>(c)) return x->Text();
    if (auto* x = dynamic_cast<const platform::CheckBox*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<const platform::RadioButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<const platform::PushButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<const platform::GroupBox*>(c)) return x->Caption();
    return {};
}

// GoogleTest makes a new fixture for each test, so each gets its own window and can change values
// or handlers without affecting the next.
class FilterLayout : public ::testing::Test {
protected:
    // Built from its design only: the opening, which reads the radio, has not run.
    FilterConfig* w = new FilterConfig();
    void TearDown() override { w->Close(); }
};

TEST_F(FilterLayout, EveryControlStandsAtItsPlaceInTheListAndOnTheWindow) {
    const std::vector<Row> design = Design();
    const auto& controls = w->Controls();
    // These are ASSERTs because the loop indexes both lists with the same i: with unequal sizes it
    // could read past the shorter one.
    ASSERT_EQ(controls.size(), 106u);
    ASSERT_EQ(design.size(), 106u);
    for (size_t i = 0; i < design.size(); ++i) {
        const Row& r = design[i];
        const platform::Control* c = controls[i].get();
        SCOPED_TRACE("position " + std::to_string(i) + " " + r.name + "(" + std::to_string(r.index) + ")");
        EXPECT_EQ(c->Name(), r.name);
        EXPECT_EQ(c->Index(), r.index);
        EXPECT_EQ(KindOf(c), r.kind);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        EXPECT_EQ(TextOf(c), r.text);
        EXPECT_EQ(c->HelpTag(), r.help);
        EXPECT_TRUE(c->Visible());
        // Qt's geometry is the design's, in the window's content.
        EXPECT_EQ(c->widget()->geometry(), QRect(r.left, r.top, r.width, r.height));
        // Each control is a direct child of the content, even one placed over a canvas, so
        // positions count from the content: Main is at 13, 548, not at 5, 7 within ReceiverCanvas.
        EXPECT_EQ(c->widget()->parentWidget(), w->content());
    }
}

TEST_F(FilterLayout, TheArraysHoldTheirElementsByIndex) {
    for (int i = 0; i < 5; ++i) {
        // The added numbers are the design positions of each row's first element. List position
        // and array index must rise together, so a swapped pair fails.
        EXPECT_EQ(w->Controls()[size_t(3 + i)].get(), w->FLBandwidth[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(39 + i)].get(), w->FLcwEnable[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(57 + i)].get(), w->FLdataEnable[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(69 + i)].get(), w->FLfmEnable[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(76 + i)].get(), w->FLtxCW[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(82 + i)].get(), w->FLtxSSB[size_t(i)]);
        EXPECT_EQ(w->Controls()[size_t(88 + i)].get(), w->FLtxAM[size_t(i)]);
    }
    // Bandwidth arrows are scattered: column 0 is at 2, and the rest start at 23 and come every 4,
    // because columns 1 to 3 each add three arrows and a caption.
    const int bandwidthArrows[] = {2, 23, 27, 31, 35};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->Controls()[size_t(bandwidthArrows[i])].get(), w->BandWidthArrows[size_t(i)]);
    EXPECT_EQ(w->Controls()[94].get(), w->FLtxFM);
    EXPECT_EQ(w->Controls()[99].get(), w->ReceiverCanvas);
    EXPECT_EQ(w->Controls()[105].get(), w->Apply);
}

TEST_F(FilterLayout, FrameAndDesignState) {
    EXPECT_EQ(w->Title(), "Norvail Q7 Crystal Filter Configuration");
    EXPECT_EQ(w->Width(), 559);
    EXPECT_EQ(w->Height(), 586);
    QMainWindow* frame = w->widget();
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "the user cannot resize it";
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    ASSERT_NE(w->MenuBar(), nullptr);
    // Asks whether the bar would show once its frame does; isVisible would be false while the
    // frame itself is not on screen.
    EXPECT_TRUE(w->MenuBar()->isVisibleTo(frame));

    EXPECT_EQ(w->Label1->TextSize(), 16);
    // Masks off the vertical bits, which a label's alignment also carries, so that the result can
    // equal a single horizontal flag.
    auto align = [](const platform::Label* l) {
        return qobject_cast<QLabel*>(l->widget())->alignment() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(w->Label1), Qt::AlignRight);
    EXPECT_EQ(align(w->StaticText8), Qt::AlignRight);
    EXPECT_EQ(align(w->StaticText2), Qt::AlignHCenter);
    EXPECT_EQ(align(w->StaticText1), Qt::AlignLeft);
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->FLBandwidth[0]->widget())->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    for (auto* box : w->FLamEnable) EXPECT_FALSE(box->Value());
    for (auto* b : w->FLtxSSB) EXPECT_FALSE(b->Value());
    EXPECT_FALSE(w->FLtxFM->Value());
    EXPECT_FALSE(w->Main->Value());
    EXPECT_FALSE(w->SubRX->Value());
    EXPECT_TRUE(w->Ok->Enabled());
    EXPECT_TRUE(w->PushButton1->Enabled());
    EXPECT_FALSE(w->Apply->Enabled());
    EXPECT_TRUE(w->PushButton1->Cancel());
    for (auto* b : {w->Ok, w->PushButton1, w->Apply}) EXPECT_FALSE(b->Default());
    // The receiver choice is off with its canvas: neither button can be operated.
    EXPECT_FALSE(w->ReceiverCanvas->Enabled());
    // Main and SubRX are not children of the canvas widget, so Qt does not pass its disabled state
    // on to them. It has to reach their widgets another way, which these checks confirm.
    EXPECT_FALSE(w->Main->widget()->isEnabled());
    EXPECT_FALSE(w->SubRX->widget()->isEnabled());
    // A transmit row with no button chosen reads as Filter 1.
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxAM), 0);
}

TEST_F(FilterLayout, KeyboardFocusVisitsTheFieldsInOrderAndNeverTheArrows) {
    std::map<QWidget*, const platform::Control*> controlOf;
    for (const auto& c : w->Controls()) controlOf[c->widget()] = c.get();
    std::vector<std::string> order;
    QWidget* start = w->FLBandwidth[0]->widget();
    QWidget* x = start;
    do {
        // Every widget that Tab can reach, the arrows' own buttons included.
        if (x->focusPolicy() & Qt::TabFocus) {
            // A control may consist of several widgets, so the search climbs to the nearest one
            // that belongs to a control. If an arrow's button accepted Tab, it would be recorded
            // as, say, BandWidthArrows0 and break the comparison.
            QWidget* owner = x;
            while (owner && !controlOf.count(owner)) owner = owner->parentWidget();
            const platform::Control* c = owner ? controlOf[owner] : nullptr;
            order.push_back(c ? c->Name() + std::to_string(c->Index()) : "?");
        }
        // The focus chain is a ring, so the walk ends when it is back at its start; the limit of
        // 200 names is a second way out. Disabled widgets are on the chain too, which is why Main
        // and Apply are expected although they are off.
        x = x->nextInFocusChain();
    } while (x != start && order.size() < 200);
    // Twelve rows of five give 60 names, and the single controls add 6. The suffix is the index,
    // so a single control ends in -1, as in "Main-1".
    std::vector<std::string> expected;
    for (const char* name : {"FLBandwidth", "FLOffset", "FLGain", "FLcwEnable", "FLlsbEnable", "FLusbEnable",
                             "FLdataEnable", "FLamEnable", "FLfmEnable", "FLtxCW", "FLtxSSB", "FLtxAM"})
        for (int i = 0; i < 5; ++i) expected.push_back(name + std::to_string(i));
    for (const char* name : {"FLtxFM", "Main", "SubRX", "Ok", "PushButton1", "Apply"})
        expected.push_back(name + std::string("-1"));
    EXPECT_EQ(order, expected);
}

TEST_F(FilterLayout, EachTransmitRowIsOneExclusiveChoice) {
    // These buttons share one parent, and Qt by default makes sibling radio buttons exclude one
    // another, so the rows need groups of their own. The choices made last, in the SSB row, must
    // leave CW, AM and FM as set.
    w->FLtxCW[4]->SetValue(true);
    w->FLtxAM[0]->SetValue(true);
    w->FLtxFM->SetValue(true);
    w->FLtxSSB[1]->SetValue(true);
    w->FLtxSSB[3]->SetValue(true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->FLtxSSB[size_t(i)]->Value(), i == 3) << i;
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxSSB), 3);
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxCW), 4);
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxAM), 0);
    EXPECT_TRUE(w->FLtxFM->Value());
    EXPECT_FALSE(w->Main->Value());
    // The receiver buttons on their own: their handlers would show a receiver.
    w->Main->Action = nullptr;
    w->SubRX->Action = nullptr;
    // Choosing SubRX must clear Main, as the two form a pair, while FM keeps its choice.
    w->Main->SetValue(true);
    w->SubRX->SetValue(true);
    EXPECT_FALSE(w->Main->Value());
    EXPECT_TRUE(w->FLtxFM->Value());

    // Hiding the rows keeps their choices, and the canvases stay in place.
    w->SetTXbuttons(false);
    for (auto* c :
         std::vector<platform::Control*>{w->StaticText14, w->StaticText15, w->StaticText16, w->StaticText17,
                                         w->FLtxFM, w->FLtxCW[2], w->FLtxSSB[3], w->FLtxAM[0]})
        EXPECT_FALSE(c->Visible()) << c->Name();
    EXPECT_TRUE(w->Canvas6->Visible());
    EXPECT_EQ(w->GetCheckedRadioButton(FilterConfig::RowTxSSB), 3);
    w->SetTXbuttons(true);
    EXPECT_TRUE(w->FLtxSSB[3]->Visible());
    EXPECT_TRUE(w->FLtxSSB[3]->Value());
}

}  // namespace
