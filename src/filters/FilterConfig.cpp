// The crystal filter window's behaviour: opening and the receiver switch, showing the filter
// set, editing and change tracking, the check of the radio's rules and the write.
#include "filters/FilterConfig.h"

#include <QTimer>
#include <QWidget>

#include "app/Globals.h"
#include "filters/FilterBlock.h"
#include "filters/FilterText.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioState.h"
#include "radio/RadioStateFilters.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"
#include "ui/dialogs/initWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

const char* const kUnableToRead = "Unable to read Q7 crystal filter configuration";
const char* const kProblemUpdating = "There was a problem updating filters";

// Tells StepField, FieldLeft and RangeOf which column to work on. They take it as a plain int, and
// a value that is neither Bandwidth nor Offset is treated as Loss.
enum Field { Bandwidth, Offset, Loss };

bool BlockCommands() { return SaveRestoreQ7Config::UsesBlockCommands(); }

// Gives the index into m_txKnown for a transmit row; a row that is neither SSB nor CW counts as
// AM.
FilterBlock::TxByte TxByteOfRow(uint16_t row) {
    switch (row) {
        case FilterConfig::RowTxSSB:
            return FilterBlock::TxSSB;
        case FilterConfig::RowTxCW:
            return FilterBlock::TxCW;
        default:
            return FilterBlock::TxAM;
    }
}

}  // namespace

// ---- Exchanges and closing -------------------------------------------------------------------

FilterConfig::Exchange::Exchange(FilterConfig& w) : w_(w) { w_.m_exchange = true; }

// The flag has to fall before Close, or RefuseCloseDuringExchange would put the close off again.
// The actions declare their Exchange after the link's Hold, so it is destroyed first and a pending
// close runs while the link is still held. It runs on early returns too.
FilterConfig::Exchange::~Exchange() {
    w_.m_exchange = false;
    if (w_.m_closePending) w_.Close();
}

// True means the close must not happen now. The request is remembered and carried out when the
// running Exchange ends.
bool FilterConfig::RefuseCloseDuringExchange() {
    if (!m_exchange) return false;
    m_closePending = true;
    return true;
}

// Ok_Action calls this inside its own exchange, so there it only leaves a mark and the window
// closes when that scope ends.
void FilterConfig::RequestClose() {
    if (m_exchange)
        m_closePending = true;
    else
        Close();
}

// The callers go on to block on the radio without returning to the event loop, so the notice is
// refreshed and events are run here, before that work starts. Both callers hold an Exchange, so a
// close asked for during DoEvents is put off.
void FilterConfig::ShowBusyNotice(const std::string& text) {
    initWin* notice = initWin::Instance();
    notice->SetLeft(Left() + 170);
    notice->SetTop(Top() + 200);
    notice->StaticText1->SetText(text);
    notice->Show();
    notice->StaticText1->Refresh();
    platform::DoEvents(0);
}

// Does nothing when no notice exists, so it can be called on paths that may not have shown one,
// such as an Ok that found no changes.
void FilterConfig::CloseBusyNotice() {
    if (initWin::HasInstance()) initWin::Instance()->Close();
}

// ---- Opening, closing and the receiver switch -------------------------------------------------

void FilterConfig::Event_Open() {
    // Filled while hidden; the opener shows the window modally once this has run.
    Hide();
    // The fields get a readable 0 first, so they hold a number even when the link can't be held
    // and opening stops below.
    for (int64_t p = 0; p < 5; ++p) {
        InitializeSpinBandwidth(p);
        InitializeSpinFrequencyOffset(p);
        InitializeSpinLossCompensation(p);
    }
    RadioLink::Hold link;
    if (!link.Held()) return;
    Exchange exchange(*this);
    if (!RadioState::ReadHib2OptionEnable()) {
        // A radio that did not answer (or garbled) the option read gave nothing to show: the
        // user is told, or the zeros would pass for an empty filter set.
        if (!m_closePending) Report::Message(kUnableToRead);
        return;
    }
    // Must be known before ChangeReceiver, because PopulateControls uses it to enable or disable
    // the receiver choice.
    m_fHib2Enabled = RadioState::IsHib2OptionEnabled();
    ChangeReceiver(Globals::MainReceiver);
}

void FilterConfig::Event_Close() {
    CloseBusyNotice();
    // The main window may already be gone or closed when this one closes; its button is touched
    // only while it is there.
    if (Window1::HasInstance() && !Window1::HasClosed()) {
        if (auto* button = Window1::Instance()->EditFiltersButton) button->SetEnabled(true);
    }
}

bool FilterConfig::IsMainReceiver() const { return m_iReceiver == Globals::MainReceiver; }

// Setting the value can raise the button's own action, which leads back into ReceiverChosen. The
// flag makes that call return at once, so only a click by the user starts a switch.
void FilterConfig::SelectReceiverButton(int64_t receiver) {
    m_selectingReceiver = true;
    (receiver == Globals::MainReceiver ? Main : SubRX)->SetValue(true);
    m_selectingReceiver = false;
}

// Loads one receiver into the window and tells whether that worked. With the block commands one
// filter read serves both receivers, so a later switch shows the caches without reading the
// filters again; without them each switch reads the chosen receiver anew. The caller holds the
// link and an Exchange.
bool FilterConfig::ChangeReceiver(int64_t receiver) {
    // While this is false OnControlChange returns at once, so clearing and filling the controls
    // don't count as edits. After a failed read it stays false, which keeps Apply from acting and
    // lets Ok only close the window.
    m_fInitialized = false;
    m_iReceiver = receiver;
    bool result = true;
    SelectReceiverButton(receiver);
    SetTXbuttons(IsMainReceiver());
    ClearControls();

    if (!BlockCommands()) {
        result = RadioState::ReadFilters(m_iReceiver);
    } else if (!m_filtersRead) {
        result = ReadFiltersER();
        // Set only after a good read, so that a failed one is tried again at the next switch.
        if (result) m_filtersRead = true;
    }
    if (result && IsMainReceiver()) {
        if (!BlockCommands()) {
            result = RadioState::ReadTxFilters();
        } else if (!m_TXfiltersRead) {
            // A transmit position the radio did not give is as unknown as a filter: the read
            // failed, and the next switch to the main receiver asks again.
            result = ReadTXFiltersER();
            if (result) m_TXfiltersRead = true;
        }
    }
    // Every cache entry of the receiver must be there to be shown.
    for (int64_t p = 0; result && p < 5; ++p) result = RadioState::GetFilter(m_iReceiver, p) != nullptr;
    for (int64_t m = 0; result && m < 6; ++m) result = RadioState::GetFilterMap(m_iReceiver, m) != nullptr;

    if (!result) {
        // Nothing may be written from cleared controls or a cache this read left half replaced.
        Apply->SetEnabled(false);
        if (!m_closePending) Report::Message(kUnableToRead);
        return false;
    }
    // The order matters: fill, raise the flag, then compare once. Raised earlier, the flag would
    // let half-filled controls be compared with the cache. Apply normally ends up disabled, but a
    // cached transmit position of 7 is shown as 0 and so counts as a change straight away.
    PopulateControls();
    m_fInitialized = true;
    OnControlChange();
    return true;
}

void FilterConfig::ReceiverChosen(int64_t receiver, bool chosen) {
    // The button that loses the choice reports false; only the newly chosen one starts a switch.
    if (!chosen || m_selectingReceiver) return;
    // A click on the receiver already shown does nothing, unless its read failed; then the click
    // tries the read again.
    if (receiver == m_iReceiver && m_fInitialized) return;
    // One switch at a time: a click while the window talks to the radio is undone.
    if (m_exchange) {
        SelectReceiverButton(m_iReceiver);
        return;
    }
    RadioLink::Hold link;
    if (!link.Held()) {
        // The click has already moved the choice, so it is set back to the receiver whose values
        // are on screen.
        SelectReceiverButton(m_iReceiver);
        return;
    }
    Exchange exchange(*this);
    ChangeReceiver(receiver);
}

void FilterConfig::Main_Action() { ReceiverChosen(Globals::MainReceiver, Main->Value()); }

void FilterConfig::SubRX_Action() { ReceiverChosen(Globals::SubReceiver, SubRX->Value()); }

// ---- Reading with the block commands ---------------------------------------------------------

bool FilterConfig::ReadFiltersER() { return FilterBlock::ReadFiltersER(); }

// Marks a byte as known once it has been read, and a later refusal doesn't take the mark away.
// ApplyChanges sends only known bytes. One refused byte is enough to make the result false, though
// the others keep their marks.
bool FilterConfig::ReadTXFiltersER() {
    const std::array<bool, 3> read = FilterBlock::ReadTXFiltersER();
    bool all = true;
    for (size_t i = 0; i < 3; ++i) {
        if (read[i])
            m_txKnown[i] = true;
        else
            all = false;
    }
    return all;
}

// ---- Showing the filter set --------------------------------------------------------------------

const std::array<platform::RadioButton*, 5>& FilterConfig::Row(uint16_t row) const {
    // A row that is neither SSB nor AM gives the CW buttons.
    switch (row) {
        case RowTxSSB:
            return FLtxSSB;
        case RowTxAM:
            return FLtxAM;
        default:
            return FLtxCW;
    }
}

const std::array<platform::CheckBox*, 5>& FilterConfig::EnableRow(int64_t mode) const {
    // Mode 0, which is CW, and numbers outside 1 to 5 give the CW row.
    switch (mode) {
        case 1:
            return FLlsbEnable;
        case 2:
            return FLusbEnable;
        case 3:
            return FLdataEnable;
        case 4:
            return FLamEnable;
        case 5:
            return FLfmEnable;
        default:
            return FLcwEnable;
    }
}

// The filter and map pointers are used here without a check. ChangeReceiver has made sure that all
// five filters and six maps exist before it calls this.
void FilterConfig::PopulateControls() {
    SetReceiverChoiceEnabled(m_fHib2Enabled);
    for (int64_t p = 0; p < 5; ++p) {
        const auto filter = RadioState::GetFilter(m_iReceiver, p);
        SetBandwidthPos(p, filter->GetBandwidth());
        SetFrequencyOffsetPos(p, filter->GetFrequencyOffset());
        SetLossCompensationPos(p, filter->GetLossCompensation());
        for (int64_t m = 0; m < 6; ++m)
            SetCheckModeEnable(p, m, RadioState::GetFilterMap(m_iReceiver, m)->IsEnabled(p));
    }
    // A position outside 0 to 4 selects nothing: the row keeps the first one.
    const std::pair<uint16_t, int64_t> rows[] = {
        {RowTxCW, Globals::ModeCW}, {RowTxSSB, Globals::ModeLSB}, {RowTxAM, Globals::ModeAM}};
    for (const auto& [row, mode] : rows) {
        const uint8_t position = RadioState::GetTxFilter(mode);
        if (position < 5) Row(row)[position]->SetValue(true);
    }
}

// The first buttons chosen here are what a transmit row keeps when PopulateControls finds a cached
// position it can't show.
void FilterConfig::ClearControls() {
    for (int64_t p = 0; p < 5; ++p) {
        SetBandwidthPos(p, 0);
        SetFrequencyOffsetPos(p, 0);
        SetLossCompensationPos(p, 0);
        for (int64_t m = 0; m < 6; ++m) SetCheckModeEnable(p, m, false);
    }
    FLtxCW[0]->SetValue(true);
    FLtxSSB[0]->SetValue(true);
    FLtxAM[0]->SetValue(true);
    FLtxFM->SetValue(true);
}

// Transmit filters are shown for the main receiver only. Hidden buttons keep their values, so the
// change checks ask IsMainReceiver before they look at them.
void FilterConfig::SetTXbuttons(bool visible) {
    platform::Control* const singles[] = {StaticText14, StaticText15, StaticText16, StaticText17, FLtxFM};
    for (platform::Control* c : singles) c->SetVisible(visible);
    for (size_t p = 0; p < 5; ++p) {
        FLtxSSB[p]->SetVisible(visible);
        FLtxCW[p]->SetVisible(visible);
        FLtxAM[p]->SetVisible(visible);
    }
}

void FilterConfig::SetBandwidthPos(int64_t position, int64_t hz) {
    FLBandwidth[size_t(position)]->SetText(FilterText::BandwidthText(hz));
}

void FilterConfig::SetFrequencyOffsetPos(int64_t position, int64_t hz) {
    FLOffset[size_t(position)]->SetText(FilterText::OffsetText(hz));
}

void FilterConfig::SetLossCompensationPos(int64_t position, int64_t db) {
    FLGain[size_t(position)]->SetText(FilterText::LossText(db));
}

// The field's text is the only place an edit lives until it is applied. It is parsed again on
// every call, in the same Hz that SetBandwidthPos takes.
int64_t FilterConfig::GetBandwidthPos(int64_t position) const {
    return FilterText::ReadKiloHertz(FLBandwidth[size_t(position)]->Text());
}

int64_t FilterConfig::GetFrequencyOffsetPos(int64_t position) const {
    return FilterText::ReadKiloHertz(FLOffset[size_t(position)]->Text());
}

int64_t FilterConfig::GetLossCompensationPos(int64_t position) const {
    return FilterText::ReadWhole(FLGain[size_t(position)]->Text());
}

void FilterConfig::SetCheckModeEnable(int64_t position, int64_t mode, bool on) {
    EnableRow(mode)[size_t(position)]->SetValue(on);
}

bool FilterConfig::IsCheckedEnable(int64_t position, int64_t mode) const {
    return EnableRow(mode)[size_t(position)]->Value();
}

// A row without a chosen button gives 0, so the result stays within 0 to 4 and can be used as an
// index.
int64_t FilterConfig::GetCheckedRadioButton(uint16_t row) const {
    const auto& buttons = Row(row);
    for (int64_t p = 0; p < 5; ++p)
        if (buttons[size_t(p)]->Value()) return p;
    return 0;
}

// ---- Editing and change tracking --------------------------------------------------------------

int64_t FilterConfig::AdjustHighBandwidth(int64_t hz, int64_t direction) {
    return FilterText::AdjustHighBandwidth(hz, direction);
}

void FilterConfig::InitializeSpinBandwidth(int64_t position) { FLBandwidth[size_t(position)]->SetText("0"); }

void FilterConfig::InitializeSpinFrequencyOffset(int64_t position) {
    FLOffset[size_t(position)]->SetText("0");
}

void FilterConfig::InitializeSpinLossCompensation(int64_t position) {
    FLGain[size_t(position)]->SetText("0");
}

namespace {

struct FieldRange {
    int64_t lower, upper, step;
};

// The limits come from XtalFilter, the same source FieldsWithinLimits asks. The steps of 50 Hz, 10
// Hz and 1 dB equal one unit of the stored byte, so a step from a stored value lands on another
// value the radio can hold.
FieldRange RangeOf(int field) {
    switch (field) {
        case Bandwidth:
            return {XtalFilter::GetBandwidthLowerLimit(), XtalFilter::GetBandwidthUpperLimit(), 50};
        case Offset:
            return {XtalFilter::GetFrequencyOffsetLowerLimit(), XtalFilter::GetFrequencyOffsetUpperLimit(),
                    10};
        default:
            return {XtalFilter::GetLossCompensationLowerLimit(), XtalFilter::GetLossCompensationUpperLimit(),
                    1};
    }
}

}  // namespace

// Moves one field by one step in the given direction, +1 or -1. It works on the shown text rather
// than the cache, so steps add to what the user has typed.
void FilterConfig::StepField(int index, int field, int direction) {
    if (index < 0 || index > 4) return;
    const int64_t value = field == Bandwidth ? GetBandwidthPos(index)
                          : field == Offset  ? GetFrequencyOffsetPos(index)
                                             : GetLossCompensationPos(index);
    const FieldRange range = RangeOf(field);
    // At the limit it is heading for, the field stays as it is and nothing is recalculated. A
    // typed value beyond that limit isn't equal to it, so it goes on and is pulled back by the two
    // clamps below.
    if (value == (direction > 0 ? range.upper : range.lower)) return;
    // Steps don't snap to a grid: an offset read as 15 Hz goes up to 25 Hz, if the limit allows
    // it.
    int64_t next = value + direction * range.step;
    if (next > range.upper) next = range.upper;
    if (next < range.lower) next = range.lower;
    platform::UpDownArrows* arrows = nullptr;
    switch (field) {
        case Bandwidth:
            // Done after the clamp and with the direction, so a bandwidth can end somewhere other
            // than one plain 50 Hz step away.
            next = AdjustHighBandwidth(next, direction);
            SetBandwidthPos(index, next);
            arrows = BandWidthArrows[size_t(index)];
            break;
        case Offset:
            SetFrequencyOffsetPos(index, next);
            arrows = OffsetArrows[size_t(index)];
            break;
        default:
            SetLossCompensationPos(index, next);
            arrows = GainArrows[size_t(index)];
            break;
    }
    OnControlChange();
    // The arrows are redrawn and the thread pauses for 20 ms, so steps can't follow each other
    // faster than that.
    arrows->Refresh();
    platform::Sleep(20);
}

void FilterConfig::FieldLeft(int index, int field) {
    // A window on its way out loses its focus too; nothing is left to bring into range then.
    if (index < 0 || index > 4 || IsClosed()) return;
    const FieldRange range = RangeOf(field);
    // A value outside the range becomes the nearer limit; one inside is kept, even off the step
    // grid. Writing it back also puts the typed text into the usual format.
    auto clamp = [&](int64_t v) { return v > range.upper ? range.upper : v < range.lower ? range.lower : v; };
    switch (field) {
        case Bandwidth:
            SetBandwidthPos(index, clamp(GetBandwidthPos(index)));
            break;
        case Offset:
            SetFrequencyOffsetPos(index, clamp(GetFrequencyOffsetPos(index)));
            break;
        default:
            SetLossCompensationPos(index, clamp(GetLossCompensationPos(index)));
            break;
    }
    OnControlChange();
}

void FilterConfig::SelectFieldText(platform::TextField* field) {
    // The widget is the timer's context object, so the queued call is dropped if the widget is
    // destroyed first. The focus is asked again in the call because it may have moved on by then.
    field->SelectAll();
    // A click that gave the focus places the cursor after this; select again once it has.
    if (QWidget* widget = field->widget())
        QTimer::singleShot(0, widget, [field] {
            if (field->HasFocus()) field->SelectAll();
        });
}

void FilterConfig::BandWidthArrows_Up(int index) { StepField(index, Bandwidth, +1); }
void FilterConfig::BandWidthArrows_Down(int index) { StepField(index, Bandwidth, -1); }
void FilterConfig::OffsetArrows_Up(int index) { StepField(index, Offset, +1); }
void FilterConfig::OffsetArrows_Down(int index) { StepField(index, Offset, -1); }
void FilterConfig::GainArrows_Up(int index) { StepField(index, Loss, +1); }
void FilterConfig::GainArrows_Down(int index) { StepField(index, Loss, -1); }

void FilterConfig::FLBandwidth_GotFocus(int index) { SelectFieldText(FLBandwidth[size_t(index)]); }
void FilterConfig::FLOffset_GotFocus(int index) { SelectFieldText(FLOffset[size_t(index)]); }
void FilterConfig::FLGain_GotFocus(int index) { SelectFieldText(FLGain[size_t(index)]); }
void FilterConfig::FLBandwidth_LostFocus(int index) { FieldLeft(index, Bandwidth); }
void FilterConfig::FLOffset_LostFocus(int index) { FieldLeft(index, Offset); }
void FilterConfig::FLGain_LostFocus(int index) { FieldLeft(index, Loss); }

// The enable boxes and transmit buttons all lead to the same full comparison with the cache, so
// the index isn't needed.
void FilterConfig::FLcwEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLlsbEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLusbEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLdataEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLamEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLfmEnable_Action(int) { OnControlChange(); }
void FilterConfig::FLtxCW_Action(int) { OnControlChange(); }
void FilterConfig::FLtxSSB_Action(int) { OnControlChange(); }
void FilterConfig::FLtxAM_Action(int) { OnControlChange(); }
void FilterConfig::FLtxFM_Action() { OnControlChange(); }

// Compares with the cache instead of noting that an edit took place, so a value typed back to what
// it was no longer counts as a change. The cache entry must exist, as its pointer is used
// unchecked.
bool FilterConfig::IsChangedBandwidth(int64_t position) const {
    return GetBandwidthPos(position) != RadioState::GetFilter(m_iReceiver, position)->GetBandwidth();
}

bool FilterConfig::IsChangedFrequencyOffset(int64_t position) const {
    return GetFrequencyOffsetPos(position) !=
           RadioState::GetFilter(m_iReceiver, position)->GetFrequencyOffset();
}

bool FilterConfig::IsChangedLossCompensation(int64_t position) const {
    return GetLossCompensationPos(position) !=
           RadioState::GetFilter(m_iReceiver, position)->GetLossCompensation();
}

bool FilterConfig::IsChangedEnable(int64_t position, int64_t mode) const {
    return IsCheckedEnable(position, mode) !=
           RadioState::GetFilterMap(m_iReceiver, mode)->IsEnabled(position);
}

bool FilterConfig::IsChangedTxCW() const {
    return IsMainReceiver() && GetCheckedRadioButton(RowTxCW) != RadioState::GetTxFilter(Globals::ModeCW);
}

// The LSB entry speaks for the one byte that LSB, USB and DATA share.
bool FilterConfig::IsChangedTxSSB() const {
    return IsMainReceiver() && GetCheckedRadioButton(RowTxSSB) != RadioState::GetTxFilter(Globals::ModeLSB);
}

bool FilterConfig::IsChangedTxAM() const {
    return IsMainReceiver() && GetCheckedRadioButton(RowTxAM) != RadioState::GetTxFilter(Globals::ModeAM);
}

bool FilterConfig::IsChangedControl() const {
    if (IsChangedTxCW() || IsChangedTxSSB() || IsChangedTxAM()) return true;
    for (int64_t p = 0; p < 5; ++p) {
        if (IsChangedBandwidth(p) || IsChangedFrequencyOffset(p) || IsChangedLossCompensation(p)) return true;
        for (int64_t m = 0; m < 6; ++m)
            if (IsChangedEnable(p, m)) return true;
    }
    return false;
}

// Works out the state of Apply afresh after each edit. While something is pending the receiver
// choice is locked, because a switch clears the controls and would lose the edit. Calls during a
// load or an apply are ignored, as controls and cache may differ in passing then.
void FilterConfig::OnControlChange() {
    if (!m_fInitialized || m_applying) return;
    Apply->SetEnabled(IsChangedControl());
    if (m_fHib2Enabled) SetReceiverChoiceEnabled(!Apply->Enabled());
}

// ---- Checking ------------------------------------------------------------------------------

FilterRules::Screen FilterConfig::ScreenValues() const {
    // Takes what the screen shows, not what the cache holds, so the rules judge an edit before it
    // is stored. The transmit choices are filled in for the sub receiver too, where their buttons
    // are hidden; mainReceiver lets the rules tell the two cases apart.
    FilterRules::Screen s;
    s.mainReceiver = IsMainReceiver();
    for (int64_t p = 0; p < 5; ++p) {
        s.bandwidth[size_t(p)] = GetBandwidthPos(p);
        for (int64_t m = 0; m < 6; ++m) s.enable[size_t(p)][size_t(m)] = IsCheckedEnable(p, m);
    }
    s.txCW = GetCheckedRadioButton(RowTxCW);
    s.txSSB = GetCheckedRadioButton(RowTxSSB);
    s.txAM = GetCheckedRadioButton(RowTxAM);
    s.mcuRevision = Globals::m_dwMcuRevision;
    return s;
}

namespace {

// Tells the user a broken rule; true when the rule holds.
bool Holds(const std::string& message) {
    if (message.empty()) return true;
    Report::Message(message);
    return false;
}

}  // namespace

bool FilterConfig::IsTxFilterWidth2700(uint16_t row) const {
    return FilterRules::IsTxFilterWidth2700(ScreenValues(), GetCheckedRadioButton(row));
}

// Each of these checks takes its own snapshot and reports its own message, so running several in a
// row can bring up several messages.
bool FilterConfig::IsValidTxCWSSB() { return Holds(FilterRules::TxCWSSB(ScreenValues())); }
bool FilterConfig::IsValidTxFM() { return Holds(FilterRules::TxFM(ScreenValues())); }
bool FilterConfig::IsValidTxAM() { return Holds(FilterRules::TxAM(ScreenValues())); }
bool FilterConfig::IsValidReceiveEnable() { return Holds(FilterRules::ReceiveEnable(ScreenValues())); }

// The values shown, and then the same values as the radio will hold them, so that a value
// taken to the 50 Hz grid (or to the 13 kHz code) cannot break a rule the shown one kept.
bool FilterConfig::IsValidConfiguration() { return Holds(FilterRules::CheckShownAndStored(ScreenValues())); }

// ---- Writing -------------------------------------------------------------------------------

bool FilterConfig::ReceiverOnScreenRead() const {
    if (!m_fInitialized) return false;
    // From 3.83 the block write carries both receivers: both must come from this opening's read.
    if (BlockCommands() && (!m_filtersRead || FilterBlock::Encode().empty())) return false;
    return true;
}

// Holds only changed values to the limits. A value equal to the cached one passes even if it lies
// outside them, so a setting the radio already had doesn't block an edit elsewhere.
bool FilterConfig::FieldsWithinLimits() const {
    for (int64_t p = 0; p < 5; ++p) {
        const auto filter = RadioState::GetFilter(m_iReceiver, p);
        if (!filter) return false;
        const int64_t bw = GetBandwidthPos(p), offset = GetFrequencyOffsetPos(p),
                      loss = GetLossCompensationPos(p);
        if (bw != filter->GetBandwidth() &&
            (bw < XtalFilter::GetBandwidthLowerLimit() || bw > XtalFilter::GetBandwidthUpperLimit()))
            return false;
        if (offset != filter->GetFrequencyOffset() && (offset < XtalFilter::GetFrequencyOffsetLowerLimit() ||
                                                       offset > XtalFilter::GetFrequencyOffsetUpperLimit()))
            return false;
        if (loss != filter->GetLossCompensation() && (loss < XtalFilter::GetLossCompensationLowerLimit() ||
                                                      loss > XtalFilter::GetLossCompensationUpperLimit()))
            return false;
    }
    return true;
}

// Checks the screen, copies the differences into the caches, writes them and restarts the radio.
// With the block commands the copying touches only the caches and the write follows in one go;
// without them each helper writes its own value at once. m_applyEnd keeps the reason for a
// failure, which the buttons use to choose what to tell the user.
bool FilterConfig::ApplyChanges() {
    m_applyEnd = ApplyEnd::Done;
    bool changed = false;
    if (!ReceiverOnScreenRead()) {
        m_applyEnd = ApplyEnd::NotRead;
        return false;
    }
    bool success = IsValidConfiguration();
    if (!success) {
        m_applyEnd = ApplyEnd::Refused;
        return false;
    }
    // A typed value the caches cannot take stops the apply before anything is copied, so the
    // radio never receives half of an edit.
    if (!FieldsWithinLimits()) {
        m_applyEnd = ApplyEnd::OutOfLimits;
        return false;
    }
    // Must be taken before the first helper runs, since the helpers change the cached objects in
    // place.
    const FilterBlock::CacheCopy before = FilterBlock::TakeCopy();
    // Choosing a transmit position marks its byte as known, so after a failed write these marks
    // have to go back together with the caches.
    const std::array<bool, 3> knownBefore = m_txKnown;

    for (int64_t p = 0; p < 5 && success; ++p) success = ApplySpinChanges(p, changed);
    if (success) success = ApplyEnableChange(changed);
    if (success && IsMainReceiver()) success = ApplyTxFilterChanges(changed);
    // With nothing changed there is no write and no restart, which spares the user the long wait.
    // The result is still false here if an entry was missing or a setter refused the very first
    // change.
    if (!changed) return success;

    // Without the block commands the helpers have already written, so their result is the result
    // of the write.
    bool written = success;
    if (BlockCommands()) {
        // The whole block goes out even if only a transmit byte changed, and the known transmit
        // bytes follow whether they changed or not.
        written = FilterBlock::WriteFiltersEW();
        // Once one write fails the remaining bytes are skipped, as each pass tests the result so
        // far.
        for (FilterBlock::TxByte which : {FilterBlock::TxSSB, FilterBlock::TxCW, FilterBlock::TxAM}) {
            // A byte that was neither read nor chosen in this opening is not the radio's: it
            // is left alone.
            if (!written || !m_txKnown[size_t(which)]) continue;
            written =
                FilterBlock::WriteTxFilterEW(which, RadioState::GetTxFilter(FilterBlock::TxMode(which)));
        }
    }
    if (!written) {
        // What the radio did not take stays pending: the caches go back to what they held, so
        // the window shows the difference and the next Apply sends it again.
        FilterBlock::PutBack(before);
        m_txKnown = knownBefore;
        m_applyEnd = ApplyEnd::WriteFailed;
        success = false;
    }

    // The radio takes up its filter set when it restarts; whatever reached its memory is then
    // what it runs with.
    ShowBusyNotice("Waiting for reset...");
    // Blocks for the full restart wait; the radio is asked nothing more until that is over.
    FilterBlock::ResetRadio();
    if (success) {
        // Tried only when the writes went well. If it fails the caches are not put back, because
        // the radio has already acknowledged the new values.
        success = RadioState::Refresh();
        if (!success) m_applyEnd = ApplyEnd::NotSensed;
    }
    return success;
}

// The helpers set changed but never clear it, so after all positions it tells whether anything at
// all was altered. The first failure ends the chain for this position.
bool FilterConfig::ApplySpinChanges(int64_t position, bool& changed) {
    const auto filter = RadioState::GetFilter(m_iReceiver, position);
    if (!filter) return false;
    bool ok = ApplyBandwidthChange(*filter, position, changed);
    if (ok) ok = ApplyFrequencyOffsetChange(*filter, position, changed);
    if (ok) ok = ApplyLossCompensationChange(*filter, position, changed);
    return ok;
}

bool FilterConfig::ApplyBandwidthChange(XtalFilter& filter, int64_t position, bool& changed) {
    const int64_t value = GetBandwidthPos(position);
    if (value == filter.GetBandwidth()) return true;
    // The cache is set first because WriteFilterBandwidth is given only the receiver and position,
    // not the value.
    if (!filter.SetBandwidth(value)) return false;
    // Set before the write is tried, so a failed write still gets past the early return in
    // ApplyChanges and has its cache values put back.
    changed = true;
    return BlockCommands() || RadioState::WriteFilterBandwidth(m_iReceiver, position);
}

bool FilterConfig::ApplyFrequencyOffsetChange(XtalFilter& filter, int64_t position, bool& changed) {
    const int64_t value = GetFrequencyOffsetPos(position);
    if (value == filter.GetFrequencyOffset()) return true;
    // A refused value returns before changed is set, so a refusal alone doesn't lead to a write or
    // a restart.
    if (!filter.SetFrequencyOffset(value)) return false;
    changed = true;
    return BlockCommands() || RadioState::WriteFilterFrequencyOffset(m_iReceiver, position);
}

bool FilterConfig::ApplyLossCompensationChange(XtalFilter& filter, int64_t position, bool& changed) {
    const int64_t value = GetLossCompensationPos(position);
    if (value == filter.GetLossCompensation()) return true;
    if (!filter.SetLossCompensation(value)) return false;
    changed = true;
    // With the block commands the right side isn't evaluated; the value waits in the cache for the
    // block write.
    return BlockCommands() || RadioState::WriteFilterLossCompensation(m_iReceiver, position);
}

// Gathers all five boxes of a mode into its map before writing, so a mode costs one write however
// many of its boxes changed. After a failed write the loop still copies the later modes into their
// maps but sends nothing more.
bool FilterConfig::ApplyEnableChange(bool& changed) {
    bool success = true;
    for (int64_t m = 0; m < 6; ++m) {
        const auto map = RadioState::GetFilterMap(m_iReceiver, m);
        if (!map) return false;
        bool modeChanged = false;
        for (int64_t p = 0; p < 5; ++p) {
            const bool checked = IsCheckedEnable(p, m);
            if (checked == map->IsEnabled(p)) continue;
            map->Enable(p, checked);
            modeChanged = true;
        }
        if (!success || !modeChanged) continue;
        if (!BlockCommands()) success = RadioState::WriteFilterMap(m_iReceiver, m);
        changed = true;
    }
    return success;
}

// Runs the three rows in turn and stops at the first failure; for the sub receiver there is
// nothing to do, which counts as success.
bool FilterConfig::ApplyTxFilterChanges(bool& changed) {
    if (!IsMainReceiver()) return true;
    bool ok = ApplyTxFilterChange(Globals::ModeAM, RowTxAM, changed);
    if (ok) ok = ApplyTxFilterChange(Globals::ModeLSB, RowTxSSB, changed);
    if (ok) ok = ApplyTxFilterChange(Globals::ModeCW, RowTxCW, changed);
    return ok;
}

bool FilterConfig::ApplyTxFilterChange(int64_t mode, uint16_t row, bool& changed) {
    if (!IsMainReceiver()) return false;
    const int64_t position = GetCheckedRadioButton(row);
    if (position == RadioState::GetTxFilter(mode)) return true;
    changed = true;
    // Here the position is handed over directly, unlike the filter helpers, which set the cache
    // first. With the block commands it goes into the cache instead, and the mark makes
    // ApplyChanges send the byte.
    if (!BlockCommands()) return RadioState::WriteTxFilter(mode, uint8_t(position));
    RadioState::m_abTxFilter[size_t(mode)] = uint8_t(position);
    m_txKnown[size_t(TxByteOfRow(row))] = true;
    return true;
}

// ---- The buttons -----------------------------------------------------------------------------

void FilterConfig::Ok_Action() {
    // Events can run while the window talks to the radio, so a second click may arrive in the
    // middle; it is dropped.
    if (m_exchange) return;
    // Without a filter set read in this opening there is nothing to write: Ok only closes.
    if (!m_fInitialized) {
        Close();
        return;
    }
    RadioLink::Hold link;
    if (!link.Held()) return;
    Exchange exchange(*this);
    // Ok comes back only after a failure; after a success the window closes.
    Ok->SetEnabled(false);
    // Keeps OnControlChange quiet while the caches are being altered, or an event handled in
    // between could enable Apply from a half-finished comparison.
    m_applying = true;
    const bool ok = ApplyChanges();
    m_applying = false;
    CloseBusyNotice();
    if (ok) {
        RequestClose();
        return;
    }
    if (!m_closePending) Report::Message(kProblemUpdating);
    Ok->SetEnabled(true);
    // After a refusal nothing was copied, so Apply keeps its state until the next edit; otherwise
    // the comparison is run again.
    if (m_applyEnd != ApplyEnd::Refused) OnControlChange();
}

void FilterConfig::PushButton1_Action() { RequestClose(); }

void FilterConfig::Apply_Action() {
    if (m_exchange || !m_fInitialized) return;
    RadioLink::Hold link;
    if (!link.Held()) return;
    Exchange exchange(*this);
    Apply->SetEnabled(false);
    m_applying = true;
    // Shown before the checks in ApplyChanges, so the paths out of this function have to close the
    // notice again.
    ShowBusyNotice("Writing Filter Data...");
    const bool ok = ApplyChanges();
    m_applying = false;
    if (!ok) {
        CloseBusyNotice();
        // A broken rule has told its own message and Apply waits for the next edit; every other
        // failure is told here, and the change tracking shows what is still pending.
        if (m_applyEnd == ApplyEnd::Refused) return;
        if (!m_closePending) Report::Message(kProblemUpdating);
        OnControlChange();
        return;
    }
    // A window about to close isn't loaded again; the end of the exchange closes it.
    if (m_closePending) {
        CloseBusyNotice();
        return;
    }
    // Fills the controls again from what is now held. With the block commands that means the
    // caches just written, as m_filtersRead is still set; without them the radio is read again.
    const bool refilled = ChangeReceiver(m_iReceiver);
    if (refilled) Apply->SetEnabled(true);
    CloseBusyNotice();
    // Without a good reload the window has no filter set to edit, so it closes once the exchange
    // ends.
    if (!refilled) RequestClose();
}
