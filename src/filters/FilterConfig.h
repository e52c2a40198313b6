#pragma once
// The crystal filter window: the filter set of the main or the sub receiver (five positions
// with bandwidth, frequency offset and loss compensation, the modes each position serves, and
// for the main receiver the positions used for transmitting CW, SSB, AM and FM), read from the
// radio when it opens, checked against the radio's rules and written back by Ok and Apply.
//
// The filter set lives in the caches of RadioState; the window shows them, compares its controls
// with them and writes changes through them. From MCU firmware 3.83 the radio is read once per
// opening with block commands (FilterBlock); below it every receiver switch reads the receiver
// byte by byte.
//
// Every radio exchange of the window runs under one hold of the radio link, taken by the
// handler that starts it. The window never closes in the middle of one: Cancel, Escape and the
// close box pressed meanwhile close it once the exchange has ended.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/MenuBar1Items.h"
#include "filters/FilterRules.h"
#include "platform/Control.h"
#include "platform/Window.h"
#include "radio/XtalFilter.h"

class FilterConfig : public platform::Window, public MenuBar1Items {
public:
    // The one crystal filter window, made (and opened, which reads the radio) on first use;
    // after it has closed the next call makes a new one. The caller shows it modally.
    static FilterConfig* Instance() { return platform::SingleInstance<FilterConfig>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<FilterConfig>::Has(); }

    FilterConfig();
    ~FilterConfig() override;

    // ---- Window state ----------------------------------------------------------------------
    int64_t m_iReceiver = 0;       // receiver shown: 0 main, 1 sub
    bool m_fInitialized = false;   // the controls show the filter set read for m_iReceiver
    bool m_fHib2Enabled = false;   // the radio has the sub receiver option
    bool m_filtersRead = false;    // block read of both receivers done in this opening (3.83 on)
    bool m_TXfiltersRead = false;  // transmit byte reads done in this opening (3.83 on)

    // ---- Controls, in creation order (positions in the window's control list) -------------
    platform::GroupBox* GroupBox1 = nullptr;                   // 0
    platform::Label* StaticText1 = nullptr;                    // 1 "Bandwidth:"
    std::array<platform::UpDownArrows*, 5> BandWidthArrows{};  // 2, 23, 27, 31, 35
    std::array<platform::TextField*, 5> FLBandwidth{};         // 3-7
    std::array<platform::TextField*, 5> FLOffset{};            // 8-12
    std::array<platform::TextField*, 5> FLGain{};              // 13-17
    platform::Label* StaticText2 = nullptr;                    // 18 "Filter 1"
    platform::Label* StaticText3 = nullptr;                    // 19 "Freq Offset:"
    std::array<platform::UpDownArrows*, 5> OffsetArrows{};     // 20, 25, 29, 33, 36
    platform::Label* StaticText4 = nullptr;                    // 21 "Gain (db):"
    std::array<platform::UpDownArrows*, 5> GainArrows{};       // 22, 26, 30, 34, 37
    platform::Label* StaticText5 = nullptr;                    // 24 "Filter 2"
    platform::Label* StaticText6 = nullptr;                    // 28 "Filter 3"
    platform::Label* StaticText7 = nullptr;                    // 32 "Filter 4"
    platform::Label* StaticText8 = nullptr;                    // 38 "CW Enable:"
    std::array<platform::CheckBox*, 5> FLcwEnable{};           // 39-43
    platform::Label* StaticText9 = nullptr;                    // 44
    std::array<platform::CheckBox*, 5> FLlsbEnable{};          // 45-49
    platform::Label* StaticText10 = nullptr;                   // 50
    std::array<platform::CheckBox*, 5> FLusbEnable{};          // 51-55
    platform::Label* StaticText11 = nullptr;                   // 56
    std::array<platform::CheckBox*, 5> FLdataEnable{};         // 57-61
    platform::Label* StaticText12 = nullptr;                   // 62
    std::array<platform::CheckBox*, 5> FLamEnable{};           // 63-67
    platform::Label* StaticText13 = nullptr;                   // 68
    std::array<platform::CheckBox*, 5> FLfmEnable{};           // 69-73
    platform::Label* StaticText14 = nullptr;                   // 74 "Tx CW:"
    platform::Canvas* Canvas1 = nullptr;                       // 75
    std::array<platform::RadioButton*, 5> FLtxCW{};            // 76-80
    platform::Canvas* Canvas6 = nullptr;                       // 81
    std::array<platform::RadioButton*, 5> FLtxSSB{};           // 82-86
    platform::Canvas* Canvas11 = nullptr;                      // 87
    std::array<platform::RadioButton*, 5> FLtxAM{};            // 88-92
    platform::Canvas* Canvas16 = nullptr;                      // 93
    platform::RadioButton* FLtxFM = nullptr;                   // 94
    platform::Label* StaticText15 = nullptr;                   // 95 "Tx SSB:"
    platform::Label* StaticText16 = nullptr;                   // 96 "Tx AM:"
    platform::Label* StaticText17 = nullptr;                   // 97 "Tx FM:"
    platform::Label* StaticText18 = nullptr;                   // 98 "Filter 5"
    platform::Canvas* ReceiverCanvas = nullptr;                // 99
    platform::RadioButton* Main = nullptr;                     // 100
    platform::RadioButton* SubRX = nullptr;                    // 101
    platform::Label* Label1 = nullptr;                         // 102
    platform::PushButton* Ok = nullptr;                        // 103
    platform::PushButton* PushButton1 = nullptr;               // 104 "Cancel"
    platform::PushButton* Apply = nullptr;                     // 105

    // The transmit rows, named by the control-list position of their first button.
    enum TxRow : uint16_t { RowTxCW = 76, RowTxSSB = 82, RowTxAM = 88 };

    // ---- Control events ----------------------------------------------------------------------
    void BandWidthArrows_Up(int index);
    void BandWidthArrows_Down(int index);
    void FLBandwidth_LostFocus(int index);
    void FLBandwidth_GotFocus(int index);
    void FLOffset_LostFocus(int index);
    void FLOffset_GotFocus(int index);
    void FLGain_GotFocus(int index);
    void FLGain_LostFocus(int index);
    void OffsetArrows_Up(int index);
    void OffsetArrows_Down(int index);
    void GainArrows_Up(int index);
    void GainArrows_Down(int index);
    void FLcwEnable_Action(int index);
    void FLlsbEnable_Action(int index);
    void FLusbEnable_Action(int index);
    void FLdataEnable_Action(int index);
    void FLamEnable_Action(int index);
    void FLfmEnable_Action(int index);
    void FLtxCW_Action(int index);
    void FLtxSSB_Action(int index);
    void FLtxAM_Action(int index);
    void FLtxFM_Action();
    void Main_Action();
    void SubRX_Action();
    void Ok_Action();
    void PushButton1_Action();
    void Apply_Action();

    void Event_Open();
    void Event_Close();

    // ---- Logic ---------------------------------------------------------------------------
    // Shows the filter set of a receiver, reading it from the radio when needed; false when a
    // read failed (the user has been told). The caller holds the radio link.
    bool ChangeReceiver(int64_t receiver);
    bool IsMainReceiver() const;

    // Reading with the block commands (3.83 on); the caller holds the radio link. Each is
    // true when everything it asked for came.
    bool ReadFiltersER();
    bool ReadTXFiltersER();

    // Showing the filter set.
    void PopulateControls();
    void ClearControls();
    void SetTXbuttons(bool visible);
    void SetBandwidthPos(int64_t position, int64_t hz);
    void SetFrequencyOffsetPos(int64_t position, int64_t hz);
    void SetLossCompensationPos(int64_t position, int64_t db);
    int64_t GetBandwidthPos(int64_t position) const;
    int64_t GetFrequencyOffsetPos(int64_t position) const;
    int64_t GetLossCompensationPos(int64_t position) const;
    void SetCheckModeEnable(int64_t position, int64_t mode, bool on);
    bool IsCheckedEnable(int64_t position, int64_t mode) const;
    int64_t GetCheckedRadioButton(uint16_t row) const;

    // Editing and change tracking.
    static int64_t AdjustHighBandwidth(int64_t hz, int64_t direction);
    void InitializeSpinBandwidth(int64_t position);
    void InitializeSpinFrequencyOffset(int64_t position);
    void InitializeSpinLossCompensation(int64_t position);
    bool IsChangedBandwidth(int64_t position) const;
    bool IsChangedFrequencyOffset(int64_t position) const;
    bool IsChangedLossCompensation(int64_t position) const;
    bool IsChangedEnable(int64_t position, int64_t mode) const;
    bool IsChangedTxCW() const;
    bool IsChangedTxSSB() const;
    bool IsChangedTxAM() const;
    bool IsChangedControl() const;
    void OnControlChange();

    // Checking: the values on screen against the radio's rules; a broken rule is told to the
    // user and gives false.
    bool IsValidConfiguration();
    bool IsValidTxCWSSB();
    bool IsTxFilterWidth2700(uint16_t row) const;
    bool IsValidTxFM();
    bool IsValidTxAM();
    bool IsValidReceiveEnable();
    FilterRules::Screen ScreenValues() const;

    // Writing. The caller holds the radio link.
    bool ApplyChanges();
    bool ApplySpinChanges(int64_t position, bool& changed);
    bool ApplyBandwidthChange(XtalFilter& filter, int64_t position, bool& changed);
    bool ApplyFrequencyOffsetChange(XtalFilter& filter, int64_t position, bool& changed);
    bool ApplyLossCompensationChange(XtalFilter& filter, int64_t position, bool& changed);
    bool ApplyEnableChange(bool& changed);
    bool ApplyTxFilterChanges(bool& changed);
    bool ApplyTxFilterChange(int64_t mode, uint16_t row, bool& changed);

    // How the last ApplyChanges ended.
    enum class ApplyEnd {
        Done,
        Refused,      // a rule of the check is broken (the user has been told)
        OutOfLimits,  // a field holds a value outside its limits: nothing was copied or sent
        NotRead,      // the receiver on screen was not read in this opening: nothing sent
        WriteFailed,  // the radio did not take a write; the caches are as before it
        NotSensed,    // the radio did not answer in its main firmware after the restart
    };
    ApplyEnd m_applyEnd = ApplyEnd::Done;

    // True while one of the window's radio exchanges runs.
    bool ExchangeRunning() const { return m_exchange; }

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();

    // Marks an exchange of the window; a close asked for meanwhile happens when it ends.
    class Exchange {
    public:
        explicit Exchange(FilterConfig& w);
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

    private:
        FilterConfig& w_;
    };

    void RequestClose();
    bool RefuseCloseDuringExchange();
    void ReceiverChosen(int64_t receiver, bool chosen);
    void SelectReceiverButton(int64_t receiver);
    void SetReceiverChoiceEnabled(bool on);
    bool FieldsWithinLimits() const;
    bool ReceiverOnScreenRead() const;
    void StepField(int index, int field, int direction);
    void FieldLeft(int index, int field);
    void SelectFieldText(platform::TextField* field);
    void ShowBusyNotice(const std::string& text);
    static void CloseBusyNotice();
    const std::array<platform::RadioButton*, 5>& Row(uint16_t row) const;
    const std::array<platform::CheckBox*, 5>& EnableRow(int64_t mode) const;

    bool m_exchange = false;
    bool m_closePending = false;
    // While Ok or Apply writes, edits and focus changes do not re-evaluate Apply and the receiver
    // choice: the handler sets them when the write has ended.
    bool m_applying = false;
    bool m_selectingReceiver = false;
    // Transmit bytes (FilterBlock::TxByte) whose cached value is the radio's: read in this
    // opening or chosen by the user in it. Only these are written (3.83 on).
    std::array<bool, 3> m_txKnown{};
};
