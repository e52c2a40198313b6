// The crystal filter window's design: its frame and its 106 controls in their fixed creation
// order (which is their place in the window's control list), each placed at window coordinates,
// given its design values and bound to its handler.
//
// The filter grid's columns repeat every 93 pixels and its rows every 35. Radio buttons that
// stand on one canvas form one exclusive group; a canvas switched off switches off its buttons.
#include <QToolButton>
#include <QWidget>

#include "filters/FilterConfig.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Each column is 93 pixels wide in all rows, so a control's left edge is its row's base plus 93
// times its position. The fifth bandwidth field, position 4, stands at 100 + 93 * 4 = 472.
constexpr int kColumnPitch = 93;
// Fields and enable boxes share a centre line: a 54 pixel field at 100 and a 16 pixel box at 119
// are both centred on 127. The arrows start at 152, two pixels inside the field's right edge at
// 154, so changing one of these values means checking the others.
constexpr int kFieldLeft = 100, kArrowsLeft = 152, kBoxLeft = 119;
constexpr int kBandwidthTop = 66, kOffsetTop = 101, kLossTop = 136;
// The six enable rows run from 171 to 171 + 5 * 35 = 346, and the transmit rows carry on at the
// same pitch from 381. A change to kRowPitch moves only the enable rows, because the tops of the
// value and transmit rows are written out as numbers.
constexpr int kEnableTop = 171, kRowPitch = 35;
constexpr int kTxCWTop = 381, kTxSSBTop = 416, kTxAMTop = 451, kTxFMTop = 486;

// Hands the control over to the window and keeps only a plain pointer to it. The window's list
// owns the control, so the pointers stored in FilterConfig must never be deleted. Each call also
// takes the next place in that list, which makes the order of calls part of the design. The locks
// set here are a default that a caller may override afterwards.
template <class C>
C* put(FilterConfig& w, std::unique_ptr<C> control, int left, int top, int width, int height) {
    C* c = w.Add(std::move(control));
    c->SetBounds(left, top, width, height);
    c->SetLockLeft(false);
    c->SetLockTop(false);
    return c;
}

// Fixes the height at 20 pixels for all labels; callers choose only the place, width and
// alignment.
platform::Label* label(FilterConfig& w, const std::string& name, const std::string& text, int left, int top,
                       int width, platform::Label::Align align) {
    auto* c = put(w, std::make_unique<platform::Label>(&w, name, text), left, top, width, 20);
    c->SetTextAlign(align);
    return c;
}

// A column caption "Filter 1" to "Filter 5" spanning its column.
platform::Label* caption(FilterConfig& w, const std::string& name, int position) {
    // Positions count from 0 and captions from 1: position 4 gives "Filter 5" at 84 + 93 * 4 =
    // 456. The 100 pixel width is more than the pitch of 93, so neighbouring captions overlap by 7
    // pixels and rely on centred text to stay apart.
    return label(w, name, "Filter " + std::to_string(position + 1), 84 + kColumnPitch * position, 38, 100,
                 platform::Label::Align::Center);
}

// A mode or transmit row label, ending just before the row's boxes.
platform::Label* rowLabel(FilterConfig& w, const std::string& name, const std::string& text, int top,
                          int left = 9) {
    // With the default left of 9 the right-aligned text ends at 99, which leaves 20 pixels before
    // the first box at 119.
    return label(w, name, text, left, top, 90, platform::Label::Align::Right);
}

// The starting text is set while no handler is bound yet, so filling in a field here cannot run
// the window's editing code.
platform::TextField* field(FilterConfig& w, const std::string& name, int index, int top,
                           const std::string& text, const std::string& help) {
    auto* c = put(w, std::make_unique<platform::TextField>(&w, name), kFieldLeft + kColumnPitch * index, top,
                  54, 22);
    c->SetIndex(index);
    c->SetText(text);
    c->SetHelpTag(help);
    c->SetTextAlign(platform::Label::Align::Center);
    c->SetBorder(true);
    return c;
}

// The arrows never take the keyboard focus: a click on them leaves the field's text as typed.
platform::UpDownArrows* arrows(FilterConfig& w, const std::string& name, int index, int top) {
    auto* c = put(w, std::make_unique<platform::UpDownArrows>(&w, name), kArrowsLeft + kColumnPitch * index,
                  top, 13, 23);
    c->SetIndex(index);
    // Qt keeps a focus policy per widget and children do not inherit it, so the box and each tool
    // button inside it are set separately. If one could still take the focus, a click on it would
    // fire the field's LostFocus handler before the step is made.
    if (QWidget* box = c->widget()) {
        box->setFocusPolicy(Qt::NoFocus);
        for (QToolButton* b : box->findChildren<QToolButton*>()) b->setFocusPolicy(Qt::NoFocus);
    }
    return c;
}

platform::CheckBox* enableBox(FilterConfig& w, const std::string& name, int index, int top) {
    auto* c =
        put(w, std::make_unique<platform::CheckBox>(&w, name), kBoxLeft + kColumnPitch * index, top, 16, 20);
    c->SetIndex(index);
    return c;
}

platform::Canvas* canvas(FilterConfig& w, const std::string& name, int left, int top, int width, int height) {
    return put(w, std::make_unique<platform::Canvas>(&w, name), left, top, width, height);
}

// The button gets an empty caption, because the row label and the column caption already say what
// it selects. The group string ties the buttons of a row together, so all five must be given the
// same one.
platform::RadioButton* txButton(FilterConfig& w, const std::string& name, const std::string& group, int index,
                                int left, int top, const std::string& help) {
    auto* c =
        put(w, std::make_unique<platform::RadioButton>(&w, name, std::string(), group), left, top, 18, 20);
    c->SetIndex(index);
    c->SetHelpTag(help);
    return c;
}

platform::PushButton* button(FilterConfig& w, const std::string& name, const std::string& text, int left) {
    return put(w, std::make_unique<platform::PushButton>(&w, name, text), left, 546, 80, 20);
}

const char* const kBandwidthHelp = "Bandwidth in kHz. Enter 0 for no filter";
const char* const kOffsetHelp = "Offset in kHz. Usually negative for 5-pole filters, 0 for 8-pole filters.";
const char* const kLossHelp = "Loss compensation in dB";
const char* const kTxCWHelp = "Tx CW must use a 2.70 or 2.80 kHz filter";
const char* const kTxSSBHelp = "Tx SSB must use a 2.70 or 2.80 kHz filter. Also used for DATA modes.";
const char* const kTxAMHelp = "Tx AM should use a 6 kHz filter, if available";
const char* const kTxFMHelp =
    "Tx FM always uses Filter 1. If you have an FM filter, install it in position 1.";

}  // namespace

// The window's own events are assigned after CreateControls, so by the time Event_Open can run,
// every control pointer is set and every control handler is bound.
FilterConfig::FilterConfig() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    CloseEvent = [this] { Event_Close(); };
    CancelClose = [this] { return RefuseCloseDuringExchange(); };
}

FilterConfig::~FilterConfig() {
    // The controls go with the platform window, after this class is gone; a field that still has
    // the focus then loses it, and its handler must not reach into what is left of the window.
    for (const auto& c : Controls()) {
        // Only the fifteen value fields have these handlers, but going through the whole list
        // covers them without naming the arrays. Both handlers capture this, and GotFocus is
        // cleared too because focus leaving one field may land on another.
        c->GotFocus = nullptr;
        c->LostFocus = nullptr;
    }
}

void FilterConfig::Layout() {
    TakeMenuBar1(*this);
    SetTitle("Norvail Q7 Crystal Filter Configuration");
    SetFrame(platform::FrameKind::Document);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    // Passing the current Left and Top back changes only the size. That comes before the centring,
    // which depends on the final width and height.
    SetBounds(Left(), Top(), 559, 586);
    // HasInstance is tested first, so the main window is neither asked for its state nor fetched
    // when there is none. With no main window, or one that has closed, the parent passed is null.
    CenterOnParent(Window1::HasInstance() && !Window1::HasClosed() ? Window1::Instance() : nullptr);
}

// The four parts must run in this order. Each appends to the control list, and TxRow in the header
// relies on the resulting positions 76, 82 and 88. The last part also binds handlers through the
// pointers that the earlier ones fill.
void FilterConfig::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

// Positions 0 to 29: the group box, the value rows' labels and fields, and the first arrows and
// column captions.
void FilterConfig::_CreateControls0() {
    auto& w = *this;
    GroupBox1 = put(w, std::make_unique<platform::GroupBox>(&w, "GroupBox1"), 8, 30, 540, 499);
    StaticText1 = label(w, "StaticText1", "Bandwidth:", 19, kBandwidthTop, 75, platform::Label::Align::Left);
    BandWidthArrows[0] = arrows(w, "BandWidthArrows", 0, kBandwidthTop);
    // Bandwidth and offset are shown in kHz with two decimals, while the window's setters and
    // getters take whole Hz, so 2700 Hz corresponds to 2.70. Loss compensation is in whole dB and
    // starts as a plain 0.
    for (int i = 0; i < 5; ++i)
        FLBandwidth[size_t(i)] = field(w, "FLBandwidth", i, kBandwidthTop, "0.00", kBandwidthHelp);
    for (int i = 0; i < 5; ++i)
        FLOffset[size_t(i)] = field(w, "FLOffset", i, kOffsetTop, "0.00", kOffsetHelp);
    for (int i = 0; i < 5; ++i) FLGain[size_t(i)] = field(w, "FLGain", i, kLossTop, "0", kLossHelp);
    StaticText2 = caption(w, "StaticText2", 0);
    StaticText3 = label(w, "StaticText3", "Freq Offset:", 13, kOffsetTop, 75, platform::Label::Align::Left);
    OffsetArrows[0] = arrows(w, "OffsetArrows", 0, kOffsetTop);
    StaticText4 = label(w, "StaticText4", "Gain (db):", 25, kLossTop, 69, platform::Label::Align::Left);
    GainArrows[0] = arrows(w, "GainArrows", 0, kLossTop);
    BandWidthArrows[1] = arrows(w, "BandWidthArrows", 1, kBandwidthTop);
    StaticText5 = caption(w, "StaticText5", 1);
    OffsetArrows[1] = arrows(w, "OffsetArrows", 1, kOffsetTop);
    GainArrows[1] = arrows(w, "GainArrows", 1, kLossTop);
    BandWidthArrows[2] = arrows(w, "BandWidthArrows", 2, kBandwidthTop);
    StaticText6 = caption(w, "StaticText6", 2);
    OffsetArrows[2] = arrows(w, "OffsetArrows", 2, kOffsetTop);
}

// Positions 30 to 59: the last arrows and caption, and the CW to DATA enable rows.
void FilterConfig::_CreateControls1() {
    auto& w = *this;
    GainArrows[2] = arrows(w, "GainArrows", 2, kLossTop);
    BandWidthArrows[3] = arrows(w, "BandWidthArrows", 3, kBandwidthTop);
    StaticText7 = caption(w, "StaticText7", 3);
    OffsetArrows[3] = arrows(w, "OffsetArrows", 3, kOffsetTop);
    GainArrows[3] = arrows(w, "GainArrows", 3, kLossTop);
    BandWidthArrows[4] = arrows(w, "BandWidthArrows", 4, kBandwidthTop);
    OffsetArrows[4] = arrows(w, "OffsetArrows", 4, kOffsetTop);
    GainArrows[4] = arrows(w, "GainArrows", 4, kLossTop);

    StaticText8 = rowLabel(w, "StaticText8", "CW Enable:", kEnableTop);
    for (int i = 0; i < 5; ++i) FLcwEnable[size_t(i)] = enableBox(w, "FLcwEnable", i, kEnableTop);
    StaticText9 = rowLabel(w, "StaticText9", "LSB Enable:", kEnableTop + kRowPitch);
    for (int i = 0; i < 5; ++i)
        FLlsbEnable[size_t(i)] = enableBox(w, "FLlsbEnable", i, kEnableTop + kRowPitch);
    StaticText10 = rowLabel(w, "StaticText10", "USB Enable:", kEnableTop + 2 * kRowPitch);
    for (int i = 0; i < 5; ++i)
        FLusbEnable[size_t(i)] = enableBox(w, "FLusbEnable", i, kEnableTop + 2 * kRowPitch);
    StaticText11 = rowLabel(w, "StaticText11", "DATA Enable:", kEnableTop + 3 * kRowPitch);
    // This row is split between two parts: positions 57 to 59 are made here and 60 and 61 at the
    // start of the next. Nothing may be added in between, or the row would no longer be contiguous
    // in the list.
    for (int i = 0; i < 3; ++i)
        FLdataEnable[size_t(i)] = enableBox(w, "FLdataEnable", i, kEnableTop + 3 * kRowPitch);
}

// Positions 60 to 89: the DATA, AM and FM enable rows and the first transmit rows.
void FilterConfig::_CreateControls2() {
    auto& w = *this;
    for (int i = 3; i < 5; ++i)
        FLdataEnable[size_t(i)] = enableBox(w, "FLdataEnable", i, kEnableTop + 3 * kRowPitch);
    StaticText12 = rowLabel(w, "StaticText12", "AM Enable:", kEnableTop + 4 * kRowPitch);
    for (int i = 0; i < 5; ++i)
        FLamEnable[size_t(i)] = enableBox(w, "FLamEnable", i, kEnableTop + 4 * kRowPitch);
    StaticText13 = rowLabel(w, "StaticText13", "FM Enable:", kEnableTop + 5 * kRowPitch);
    for (int i = 0; i < 5; ++i)
        FLfmEnable[size_t(i)] = enableBox(w, "FLfmEnable", i, kEnableTop + 5 * kRowPitch);

    StaticText14 = rowLabel(w, "StaticText14", "Tx CW:", kTxCWTop);
    // The canvas takes the list position just before its buttons, 75 here, so that the row itself
    // starts at 76. It spans 118 to 510, enough for the last button, which covers 491 to 509.
    Canvas1 = canvas(w, "Canvas1", 118, kTxCWTop, 392, 25);
    for (int i = 0; i < 5; ++i) {
        // The third button of this row stands one pixel left of its column.
        const int left = i == 2 ? 304 : kBoxLeft + kColumnPitch * i;
        FLtxCW[size_t(i)] = txButton(w, "FLtxCW", "Canvas1", i, left, kTxCWTop, kTxCWHelp);
    }
    Canvas6 = canvas(w, "Canvas6", 100, kTxSSBTop, 410, 25);
    for (int i = 0; i < 5; ++i)
        FLtxSSB[size_t(i)] =
            txButton(w, "FLtxSSB", "Canvas6", i, kBoxLeft + kColumnPitch * i, kTxSSBTop, kTxSSBHelp);
    Canvas11 = canvas(w, "Canvas11", 118, kTxAMTop, 392, 25);
    // Makes list positions 88 and 89; the next part adds 90 to 92 with the same group name, so the
    // five buttons still exclude one another.
    for (int i = 0; i < 2; ++i)
        FLtxAM[size_t(i)] =
            txButton(w, "FLtxAM", "Canvas11", i, kBoxLeft + kColumnPitch * i, kTxAMTop, kTxAMHelp);
}

// Positions 90 to 105: the rest of the transmit rows, their labels, the receiver choice, the
// title and the buttons.
void FilterConfig::_CreateControls3() {
    auto& w = *this;
    for (int i = 2; i < 5; ++i)
        FLtxAM[size_t(i)] =
            txButton(w, "FLtxAM", "Canvas11", i, kBoxLeft + kColumnPitch * i, kTxAMTop, kTxAMHelp);
    // FM has a single button in a group of its own, so choices in the other transmit rows cannot
    // clear it.
    Canvas16 = canvas(w, "Canvas16", 118, kTxFMTop, 20, 20);
    FLtxFM = put(w, std::make_unique<platform::RadioButton>(&w, "FLtxFM", std::string(), "Canvas16"),
                 kBoxLeft, kTxFMTop, 18, 20);
    FLtxFM->SetHelpTag(kTxFMHelp);
    StaticText15 = rowLabel(w, "StaticText15", "Tx SSB:", kTxSSBTop);
    StaticText16 = rowLabel(w, "StaticText16", "Tx AM:", kTxAMTop, 8);
    StaticText17 = rowLabel(w, "StaticText17", "Tx FM:", kTxFMTop);
    StaticText18 = caption(w, "StaticText18", 4);

    ReceiverCanvas = canvas(w, "ReceiverCanvas", 8, 541, 239, 33);
    Main = put(w, std::make_unique<platform::RadioButton>(&w, "Main", "Main", "ReceiverCanvas"), 13, 548, 68,
               20);
    SubRX = put(w, std::make_unique<platform::RadioButton>(&w, "SubRX", "Sub Receiver", "ReceiverCanvas"), 82,
                548, 118, 20);
    // Can only be called once the canvas and both buttons exist, since it uses all three pointers
    // without a check.
    SetReceiverChoiceEnabled(false);

    Label1 = label(w, "Label1", "Configure Crystal Filters", 338, 8, 210, platform::Label::Align::Right);
    Label1->SetTextSize(16);
    Label1->SetLockLeft(true);
    Label1->SetLockTop(true);

    Ok = button(w, "Ok", "Ok", 268);
    Ok->SetLockLeft(true);
    Ok->SetLockTop(true);
    PushButton1 = button(w, "PushButton1", "Cancel", 368);
    PushButton1->SetLockLeft(true);
    PushButton1->SetLockTop(true);
    PushButton1->SetCancel(true);
    Apply = button(w, "Apply", "Apply", 468);
    // Nothing has been edited yet, so there is nothing to apply; later edits re-evaluate this
    // state.
    Apply->SetEnabled(false);

    // Events, bound once every control exists.
    for (int i = 0; i < 5; ++i) {
        // The column is captured by value, so each handler keeps its own index after the loop has
        // moved on. The handlers use this captured number and not the index stored in the control
        // by SetIndex, so the two must agree.
        BandWidthArrows[size_t(i)]->Up = [this, i] { BandWidthArrows_Up(i); };
        BandWidthArrows[size_t(i)]->Down = [this, i] { BandWidthArrows_Down(i); };
        OffsetArrows[size_t(i)]->Up = [this, i] { OffsetArrows_Up(i); };
        OffsetArrows[size_t(i)]->Down = [this, i] { OffsetArrows_Down(i); };
        GainArrows[size_t(i)]->Up = [this, i] { GainArrows_Up(i); };
        GainArrows[size_t(i)]->Down = [this, i] { GainArrows_Down(i); };
        FLBandwidth[size_t(i)]->LostFocus = [this, i] { FLBandwidth_LostFocus(i); };
        FLBandwidth[size_t(i)]->GotFocus = [this, i] { FLBandwidth_GotFocus(i); };
        FLOffset[size_t(i)]->LostFocus = [this, i] { FLOffset_LostFocus(i); };
        FLOffset[size_t(i)]->GotFocus = [this, i] { FLOffset_GotFocus(i); };
        FLGain[size_t(i)]->GotFocus = [this, i] { FLGain_GotFocus(i); };
        FLGain[size_t(i)]->LostFocus = [this, i] { FLGain_LostFocus(i); };
        FLcwEnable[size_t(i)]->Action = [this, i] { FLcwEnable_Action(i); };
        FLlsbEnable[size_t(i)]->Action = [this, i] { FLlsbEnable_Action(i); };
        FLusbEnable[size_t(i)]->Action = [this, i] { FLusbEnable_Action(i); };
        FLdataEnable[size_t(i)]->Action = [this, i] { FLdataEnable_Action(i); };
        FLamEnable[size_t(i)]->Action = [this, i] { FLamEnable_Action(i); };
        FLfmEnable[size_t(i)]->Action = [this, i] { FLfmEnable_Action(i); };
        FLtxCW[size_t(i)]->Action = [this, i] { FLtxCW_Action(i); };
        FLtxSSB[size_t(i)]->Action = [this, i] { FLtxSSB_Action(i); };
        FLtxAM[size_t(i)]->Action = [this, i] { FLtxAM_Action(i); };
    }
    // The controls from here on exist once each, so their handlers take no index.
    FLtxFM->Action = [this] { FLtxFM_Action(); };
    Main->Action = [this] { Main_Action(); };
    SubRX->Action = [this] { SubRX_Action(); };
    Ok->Action = [this] { Ok_Action(); };
    PushButton1->Action = [this] { PushButton1_Action(); };
    Apply->Action = [this] { Apply_Action(); };
}

// The buttons are switched along with their canvas, so that turning the choice back on does not
// depend on the state the canvas left them in.
void FilterConfig::SetReceiverChoiceEnabled(bool on) {
    ReceiverCanvas->SetEnabled(on);
    Main->SetEnabled(on);
    SubRX->SetEnabled(on);
}
