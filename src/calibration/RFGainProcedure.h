#pragma once
// The RF gain calibration's procedure: everything the wizard does with the radio. It records the
// radio's switch states and learns whether the sub receiver is fitted, puts the radio into TX
// TEST, prepares a receiver for the measurement, has its DSP measure a signal generator through
// the radio's DSP pass-through, reads the 128-byte gain table the DSP computes (or takes the
// factory table) and writes it into the receiver's half of EEPROM bank 77, and puts back what it
// changed.
//
// The wizard's window (RFWizard) owns one procedure and drives it from its buttons; the procedure
// tells the window what it needs through View and reports a step's ending as its result. It
// includes nothing of the windows, so it runs against a simulated radio without one.
//
// The caller holds the link for the procedure's whole life (the wizard's RadioLink::Request);
// nothing here takes a hold of its own.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/RFGainTable.h"
#include "radio/PromIO.h"
#include "radio/RadioQuery.h"
#include "radio/RadioStatusBits.h"

class RFGainProcedure {
public:
    // The four step logs: receiver and level of the step.
    enum class LogArea { MainLow, MainHigh, SubLow, SubHigh };

    // What the procedure needs of its window.
    struct View {
        std::function<void(LogArea area, const std::string& line)> appendLog;
        // The program's version line ("Norvail Q7 Zadovuv for Linux Revision 1.0.0").
        std::function<std::string()> versionLine;
        // Has the main window write its operating-system line (it comes back through AppendText).
        std::function<void()> osVersionLine;
        // The low-level warning: 4 Ignore, 3 Retry, 2 Abort, 0 none of them.
        std::function<int(const std::string& text)> askLevel;
    };

    // How a Calibrate step ended.
    enum class StepEnd {
        Ready,        // the table was stored (or nothing was to be done)
        Aborted,      // the owner answered the level warning with Abort
        Stopped,      // a stop was requested (Cancel) or an exchange failed; nothing more was done
        WriteFailed,  // the table could not be written to the EEPROM
        SetupOnly,    // BeginCommon(false): the receiver was prepared (see m_setupProblem)
    };

    // A setting the set-up changes: the radio's reply to its query followed by the query
    // ("MD3;MD;"), taken before the wizard's first change and sent back as it stands.
    struct SettingRecord {
        std::string text;      // empty until taken
        bool changed = false;  // the wizard sent another value
    };

    // What the restore could not do.
    struct RestoreReport {
        std::vector<std::string> notPutBack;   // the radio shows another state, or none could be sent
        std::vector<std::string> unconfirmed;  // sent back, but the radio did not answer
        bool txTestOn = false;  // the wizard switched TX TEST on and the radio may still be in it
    };

    explicit RFGainProcedure(View view);
    ~RFGainProcedure();
    RFGainProcedure(const RFGainProcedure&) = delete;
    RFGainProcedure& operator=(const RFGainProcedure&) = delete;

    // ---- opening and receiver -------------------------------------------------------------
    // The factory table and the starting state (the window's opening calls it before the welcome).
    void Open();
    bool IsCalibratingMain() const { return m_tcDspPrefix == "!"; }
    bool IsCalibratingSub() const { return m_tcDspPrefix == "@"; }
    void SetReceiver(int64_t receiver);  // 0 main, anything else sub
    int64_t GetCalibrationSource() const { return m_iCalibrationSource; }
    bool IsRequestActive() const { return false; }  // every exchange ends inside its operation

    // ---- command exchange and step log ----------------------------------------------------
    void sendCommandnoResponse(const std::string& command);
    // The reply of the command's form, or empty text when none came in time.
    std::string sendCommandgetResponse(const std::string& command);
    // The same, telling a missing reply apart.
    std::optional<std::string> Query(const std::string& command);
    void AppendText(const std::string& text);
    void AppendTrace(const std::string& text);
    LogArea RunningLog() const;

    // ---- status bits and welcome ------------------------------------------------------------
    // Each reads its reply afresh (one exchange); nothing when the status could not be read.
    std::optional<bool> IsBSetOn() { return TestBit(RadioStatus::Bit::BSet); }
    std::optional<bool> IsCWTuneOn() { return TestBit(RadioStatus::Bit::CWTune); }
    std::optional<bool> IsNoiseReductionOn() { return TestBit(RadioStatus::Bit::NoiseReduction); }
    std::optional<bool> IsNotchOn() { return TestBit(RadioStatus::Bit::Notch); }
    std::optional<bool> IsSubRxOn() { return TestBit(RadioStatus::Bit::SubRx); }
    std::optional<bool> IsTxTest() { return TestBit(RadioStatus::Bit::TxTest); }
    std::optional<bool> IsSubRxAntennaMainOn() { return TestBit(RadioStatus::Bit::SubRxAntennaMain); }
    std::optional<bool> IsSubRxNoiseReductionOn() { return TestBit(RadioStatus::Bit::SubRxNoiseReduction); }
    std::optional<bool> isRxAntennaOn() { return TestBit(RadioStatus::Bit::RxAntenna); }
    std::optional<bool> IsAtuOn() { return TestBit(RadioStatus::Bit::Atu); }
    std::optional<bool> TestBit(RadioStatus::Bit bit);
    void getIconData();
    void GetVfoADisplay();
    void BeginWelcome();
    // Makes sure the radio is in TX TEST; m_txTest tells what is known afterwards.
    void BeginKnobs();
    void SetTxTest();
    bool IsHIB2Enabled();

    // ---- calibration run ---------------------------------------------------------------------
    StepEnd BeginCommon(bool calibrate);

    // ---- DSP pass-through and measurement ----------------------------------------------------
    void DspCommand();
    std::string SendDSPCommandGetResponse(const std::string& piece);
    static bool IsValidDspCommand(const std::string& command);
    static bool IsHex(const std::string& text);
    double VerifyResponse();
    bool IsDspResponse() const;
    static bool IsHexDigit(const std::string& character);
    static std::string FormDspCommand(const std::string& prefix, const uint8_t* table, int64_t count);
    static bool DspResponseToByteArray(const std::string& reply, uint8_t* table, int64_t count);
    static bool mHexPairToBin(const std::string& pair, int8_t& value);
    static bool NibbleToBin(const std::string& digit, int8_t& value);
    static bool mHexPairToBin1(const std::string& pair, uint8_t& value);
    static bool NibbleToBin1(const std::string& digit, uint8_t& value);
    void BeginReadDspTable();
    void ParseReadDspTableResponse();
    void BeginSendFactoryDefaultToDsp();
    void CheckMainSubSignalLevel();
    bool ParseReadSignalLevelResponse();
    int64_t CheckSignalLevel();
    void CalibrateMainSubBase();
    void CalibrateMainSubPreamp();
    void CalibrateMainSubAttenuator();
    void CalibrateMainSubPreampAttenuator();
    void CalibrateMainSubFirst40dB();
    void Delay100ms();
    void Delay8000ms();
    void ReadDsp();

    // ---- gain table in EEPROM ------------------------------------------------------------------
    void WriteCalibrationToProm();
    void BeginWritePromDspResponse();
    void WriteFactoryDefaultToProm();
    void BeginWriteProm(RFGainTable& table);
    void BeginWritePromFactoryDefault();
    void EnterQ7H();
    void WriteProm();
    void ExitQ7H();
    void BeginSetPromByte(PromIO::EEPromBank bank, uint8_t address, uint8_t value);
    void WritePromHelper();
    static bool ParseEWResponse(const std::string& command, const std::string& reply);

    // ---- set-up ----------------------------------------------------------------------------
    void SetVfoBDisplayNormal();
    void SetBSetOff();
    void SetBSetOn();
    void SetSubRxOff();
    void SetSubRxOn();
    void UnLinkVFO();
    void SetAntenna1();
    void SetAtuBypass();
    void SetRxAntennaOff();
    void SetMainSubModeCW();
    void SetMainSubSquelchOff();
    void SetMainSubPreampOff();
    void SetMainSubPreampOn();
    void SetMainSubAttenuatorOff();
    void SetMainSubAttenuatorOn();
    void SetMainSubFilterWidth100();
    void SetMainSubRfGainMax();
    void SetMainNrOff();
    void SetNotchOff();
    void SetCWTuningOn();
    void SetCWTuningOff();
    void SetSubRxAntennaMain();
    void SetSubNrOff();

    // ---- restore ---------------------------------------------------------------------------
    // Puts back what the wizard changed (only when m_fRestoreRequired) and says what it could not.
    RestoreReport BeginRestore();

    // ---- state -----------------------------------------------------------------------------
    // Step and navigation.
    int64_t m_iCalibrationSource = 0;  // 0 computed with a signal source, 1 factory default
    std::string m_tcDspPrefix;         // "!" main receiver, "@" sub receiver
    bool m_calibrateHigh = false;
    bool m_fCalibrating = false;
    std::array<bool, 2> m_rgfLowLevelCalibrationComplete{};
    bool m_fRestoreRequired = false;

    // Stops and failures.
    bool m_fCancelRequested = false;
    bool m_failError = false;
    std::string m_failMessage;
    int64_t m_dwErrorCode = 0;
    bool m_Abort = false;
    bool m_Retry = false;
    bool m_fEndRequested = false;  // the wizard is to end: the set-up stops where it stands
    std::string m_setupProblem;    // the setting the set-up could not read or set (empty: none)
    bool m_writeFailed = false;    // the last table write did not reach the EEPROM whole
    bool m_tableWritten = false;   // the last step wrote its table to the EEPROM

    // Read from the radio.
    std::vector<std::string> m_pEntries;
    std::string m_strIconDataResponse;
    std::string m_strVfoADisplayResponse;
    std::string m_optionModules;
    uint8_t m_bHIB2Option = 0;
    std::string m_strWelcomeAutoInfo;  // the welcome's own "AI" and "Q7" replies
    std::string m_strWelcomeQ7;
    // TX TEST after the last BeginKnobs: true when the radio reported it on, nothing when its
    // state could not be read (or it did not come on).
    std::optional<bool> m_txTest;
    bool m_fTxTestSwitchedOn = false;  // the wizard sent the TX TEST switch

    // Switch states as found at the welcome (nothing: could not be read).
    std::optional<bool> m_fOriginalBset;
    std::optional<bool> m_fOriginalSubRxNoiseReduction;
    std::optional<bool> m_fOriginalSubRxAntennaMain;
    std::optional<bool> m_bOriginalNotch;
    std::optional<bool> m_fOriginalCWTune;
    std::optional<bool> m_fOriginalMainNoiseReduction;
    std::optional<bool> m_fOriginalRxAntenna;
    bool m_fOriginalAtu = false;
    bool m_fOriginalAtuSaved = false;

    SettingRecord m_strOriginalAntenna;
    SettingRecord m_strOriginalMainMode, m_strOriginalSubMode;
    SettingRecord m_strOriginalMainSquelch, m_strOriginalSubSquelch;
    SettingRecord m_strOriginalMainPreamp, m_strOriginalSubPreamp;
    SettingRecord m_strOriginalMainAttenuator, m_strOriginalSubAttenuator;
    SettingRecord m_strOriginalMainFilterWidth, m_strOriginalSubFilterWidth;
    SettingRecord m_strOriginalMainRFGain, m_strOriginalSubRFGain;
    SettingRecord m_strOriginalSubRx;
    SettingRecord m_strOriginalLinkVfo;

    // DSP exchange and EEPROM byte write.
    std::string m_strSetCommand;
    std::string m_strDspResponse;
    std::string m_strCurrentResponse;
    std::string m_strCommand;
    int64_t m_ixDspCommand = 0;
    int64_t m_phase = 0;
    int64_t m_dwcConsecutiveFlushedResponsesReceived = 0;
    int64_t m_dwcConsecutiveFlushedResponsesNeeded = 0;
    int64_t m_dwcRetry = 0;
    int8_t m_bSignalLevel = 0;
    std::string m_strGetCommand;
    std::string m_strExpectedResponse;

    // Table write.
    RFGainTable* m_pb = nullptr;
    uint8_t m_bOffset = 0;
    int64_t m_ix = 0;
    int64_t m_ixLimit = 0;

    RFGainTable m_rgbRFGainData{};
    RFGainTable s_rgbFactoryDefault{};

    // Each switch's state as last read, followed through the wizard's own switch taps since;
    // whether the wizard has tapped it.
    static constexpr int kBits = 10;
    std::array<std::optional<bool>, kBits> m_known{};
    std::array<bool, kBits> m_touched{};

    // The wizard's fixed waits, in milliseconds (the 8-second one follows the test time scale).
    static constexpr int kDelay100Ms = 200;
    static constexpr int kDspComputeMs = 8000;
    static constexpr int kDspReplyWaitMs = 401;
    static constexpr int64_t kByteWriteFailed = 0xE2000003;

private:
    View view_;
    RadioQuery::ScopedTrace trace_;

    // One value setting: query, record, change when the reply is not the target.
    struct ValueOp {
        const char* name;    // Globals::m_MethodName
        const char* line;    // step log line
        std::string query;   // "MD;" / "MD$;"
        std::string target;  // "MD3;" / "MD$3;"
        SettingRecord* record;
        const char* setting;  // how the user is told about it
        bool alwaysSend = false;
        bool absentIsFine = false;  // no reply means the radio has no such setting: nothing to do
    };
    void RunValueOp(const ValueOp& op);
    // The main or the sub receiver's form of a receiver command ("MD" + rest or "MD$" + rest).
    std::string Form(const char* letters, const std::string& rest) const;
    void Tap(const std::string& command);
    void Learn(RadioStatus::Source source, const std::string& reply);
    void Problem(const std::string& setting);
    bool MayFlip(RadioStatus::Bit bit);
    bool SetupStopped() const { return m_fEndRequested || !m_setupProblem.empty(); }
    void Setup();
    // A stop checkpoint: true when the step must end here.
    bool Checkpoint();
    StepEnd Closing();
    void WriteBlock(uint8_t address, int first, bool& accepted);
    void ReadOptionFlag();
    // Restore helpers.
    struct RestoreState;
    void RestoreRecord(RestoreState& rs, const SettingRecord& record, const char* setting);
    void RestoreSwitch(RestoreState& rs, RadioStatus::Bit bit, const std::optional<bool>& original,
                       const std::string& command);
    std::optional<bool> Live(RestoreState& rs, RadioStatus::Bit bit);
    void RestoreTap(RestoreState& rs, const std::string& command, RadioStatus::Bit bit, bool pause = true);
    void RestoreSetting(RestoreState& rs, const std::string& kept, const char* letters, bool changed,
                        const char* setting);
};
