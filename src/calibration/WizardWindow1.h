#pragma once
// The transmit gain calibration wizard: a modal window of nine pages that takes the radio, one
// power level per run (5 W, 50 W or 1 mW), through TUNE on eleven frequencies, reads the radio's
// transmit gain for each and gives every setting it changed back; the readings go to the summary
// file when the window closes.
//
// A run is a step machine (Action) that never waits: a step writes at most one command and arms
// the step timer; the next complete reply (cut by the main window's data routing) or the timer's
// tick runs the next step. The wizard holds the radio link (a RadioLink::Request) from the first
// step of its opening to the end of its closing, so nothing else talks to the radio meanwhile;
// its own polled exchanges (the option query, the transmit-test check, the serial number) run
// under that request.
//
// Files: WizardWindow1_Design.cpp (window, pages, controls), WizardWindow1_Engine.cpp (step
// engine, logs), WizardWindow1_Run.cpp (the run's steps), WizardWindow1_Steps.cpp (the setting,
// TUNE, power and SWR step routines), WizardWindow1_Pages.cpp (opening, pages, start, cancel,
// closing, options), WizardWindow1_Summary.cpp (the summary file), WizardWindow1_Exchanges.cpp
// (polled exchanges of one command).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Shapes.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"

class WizardWindow1 : public platform::Window, public MenuBar1Items {
public:
    static WizardWindow1* Instance();  // the open wizard, or a new one (which opens at once)
    static bool HasInstance();

    WizardWindow1();
    ~WizardWindow1() override;

    // The radio's auto-information query.
    static constexpr const char* c_pszAutoInfoCommand = "AI;";
    // A display-read menu entry that never shows the wanted value gives up after this many steps.
    static constexpr int kMaxMenuSteps = 256;

    // ---- Run state ------------------------------------------------------------------------
    int64_t m_Wattage = 50;  // the dummy load's rating named on the antenna page
    std::vector<std::string> c_apszCalibrationFrequencies;
    bool m_fRepeat = false;
    Globals::State1 m_stateCurrent = 0;
    bool m_fErrorStop = false;
    std::string m_strOriginalFrequency;
    std::string m_strOriginalRit;
    std::string m_strOriginalXit;
    int64_t m_nRetry = 0;
    std::string m_strPendingCommand;
    std::string m_strCurrentResponse;  // the reply the step machine looks at ("" after a tick)
    std::string m_strOriginalAntenna;
    std::string m_strOriginalZEB6;
    std::string m_strOriginalJ5;
    std::string m_strOriginalQ7;
    std::string m_strOriginalPower;
    std::string m_strOriginalTunePower;
    std::string m_strPendingResponses;  // received during a run, not yet cut into replies
    Globals::CalibrationType m_calibrationType = 0;
    int64_t m_ixCalibrationFrequency = 0;
    std::vector<std::string> c_apszCalibrationPowers;
    std::string m_strDummyLoadAntenna;
    int64_t m_ixPowerSample = 0;
    std::vector<std::string> m_astrPowerSample;
    bool m_fRequestInProgress = false;  // a run is in progress
    bool m_fCancelRequested = false;
    std::string m_strOriginalAutoInfo;
    std::string m_strOriginalLUM4;
    std::string m_strOriginalROD9;
    std::string m_strOriginalTechMode;
    int64_t m_nPowerSample = 0;
    std::string m_strOriginalTxAlc;
    double m_totalticks = 0;  // microsecond clock at the run's start
    bool m_debugmode = false;
    double m_totalmicroseconds = 0;  // microsecond clock at the last trace line
    std::string m_strTxGainSummary;
    std::string m_strTxGainVfoA;
    bool m_fTimerEnabled = false;
    // Entries of the step machine so far: a tick tells by it whether a waiting reply was handed on.
    int64_t m_actionEntries = 0;
    // Step commands sent by the running display-read menu routine.
    int64_t m_nMenuSteps = 0;
    // The radio did not confirm receive after TUNE: the run sends "RX;" once more at its end.
    bool m_fMayStillTransmit = false;
    // The unreadable SWR display is logged once per frequency.
    bool m_fSwrUnreadableLogged = false;
    // The transmit-test check before a run is under way (Cancel and close wait for it).
    bool m_fCheckingTxTest = false;
    // Steps the run sent to a display-read menu entry (by its menu command) since the display last
    // showed the entry as it was: steps up less steps down, and whether any was sent. A restore
    // that cannot read the display steps back by as many.
    struct MenuStepCount {
        int64_t net = 0;
        bool stepped = false;
    };
    std::map<std::string, MenuStepCount> m_menuStepsMade;
    int64_t m_nStepBack = 0;  // step commands the running restore still sends back unread
    std::string m_strStepBackCommand;
    bool m_fSteppedBack = false;  // the running restore has stepped back once
    // Kept settings the radio did not confirm as given back, each named with its value before the
    // run ("Menu 072 TECH MODE: set it back to OFF").
    std::vector<std::string> m_notGivenBack;

    // ---- Design --------------------------------------------------------------------------
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();

    // ---- Control accessors (each finds its control by name) -------------------------------
    platform::TabPanel* Wizardpanel() const;
    platform::Rectangle* Rectangle1() const;
    platform::Oval* Bullet11() const;
    platform::Label* StaticText4() const;
    platform::Oval* Bullet111() const;
    platform::Label* StaticText5() const;
    platform::Oval* Bullet50Watt() const;
    platform::Label* sText50Watt() const;
    platform::Oval* BulletXVTR() const;
    platform::Label* sTextXVTR() const;
    platform::Oval* BulletMilliwatt() const;
    platform::Label* sTextMilliwatt() const;
    platform::Label* StaticText1() const;
    platform::Label* StaticText2() const;
    platform::Label* StaticText6() const;
    platform::Rectangle* Rectangle2() const;
    platform::Label* StaticText7() const;
    platform::Canvas* Canvas2() const;
    platform::Label* StaticText9() const;
    platform::Label* StaticText10() const;
    platform::Label* ZEB6EnabledText() const;
    platform::Label* StaticText11() const;
    platform::Label* LUM4EnabledText() const;
    platform::Label* StaticText12() const;
    platform::Label* ROD9EnabledText() const;
    platform::Label* StaticText41() const;
    platform::Canvas* Canvas1() const;
    platform::Label* StaticText42() const;
    platform::Line* Line1() const;
    platform::Rectangle* Rectangle11() const;
    platform::Label* StaticText14() const;
    platform::Canvas* Canvas12() const;
    platform::GroupBox* GroupBox1() const;
    platform::RadioButton* ANTButton1() const;
    platform::Line* Line3() const;
    platform::RadioButton* ANTButton2() const;
    platform::Label* ConnectText() const;
    platform::Line* Line5() const;
    platform::Line* Line7() const;
    platform::Label* StaticText17() const;
    platform::Line* Line6() const;
    platform::Rectangle* Rectangle4() const;
    platform::Label* StaticText23() const;
    platform::Canvas* Canvas4() const;
    platform::Label* StaticText38() const;
    platform::PushButton* Calibrate5WattButton() const;
    platform::TextArea* Calibrate5WattText() const;
    platform::Label* StaticText40() const;
    platform::Rectangle* Rectangle10() const;
    platform::Label* StaticText26() const;
    platform::Canvas* Canvas11() const;
    platform::Line* Line8() const;
    platform::Label* StaticText37() const;
    platform::PushButton* Calibrate50WattButton() const;
    platform::Label* StaticText39() const;
    platform::Rectangle* Rectangle9() const;
    platform::Canvas* Canvas10() const;
    platform::Label* StaticText35() const;
    platform::Label* StaticText36() const;
    platform::Rectangle* Rectangle8() const;
    platform::Label* StaticText31() const;
    platform::Canvas* Canvas9() const;
    platform::PushButton* CalibrateMilliwattButton() const;
    platform::Label* StaticText33() const;
    platform::Rectangle* Rectangle7() const;
    platform::TextArea* CalibrateSummaryText() const;
    platform::Label* StaticText29() const;
    platform::Canvas* Canvas8() const;
    platform::Label* StaticText30() const;
    platform::Line* Line2() const;
    platform::Line* Line4() const;
    platform::Rectangle* Rectangle3() const;
    platform::Label* StaticText8() const;
    platform::Canvas* Canvas3() const;
    platform::Label* StaticText43() const;
    platform::Label* StaticText44() const;
    platform::Line* Line9() const;
    platform::Line* Line10() const;
    platform::Line* Line11() const;
    platform::Line* Line12() const;
    platform::Line* Line13() const;
    platform::Line* Line14() const;
    platform::Line* Line15() const;
    platform::Line* Line16() const;
    platform::TextArea* Calibrate50WattText() const;
    platform::TextArea* CalibrateMilliwattText() const;
    platform::Label* StaticText34() const;
    platform::Label* StaticText32() const;
    platform::Label* Label1() const;
    platform::PushButton* BackButton() const;
    platform::PushButton* NextButton() const;
    platform::PushButton* CancelButton() const;
    platform::PushButton* HelpButton() const;
    platform::Timer* IntervalTimer() { return &intervalTimer_; }
    platform::Timer* CloseTimer() { return &closeTimer_; }
    platform::Label* debugtext() const;

    // ---- Control event handlers -------------------------------------------------------------
    void ANTButton1_Action();
    void ANTButton2_Action();
    void Calibrate5WattButton_Action();
    bool Calibrate5WattText_MouseDown(int x, int y, bool contextual);
    bool Calibrate5WattText_KeyDown(const std::string& key, int qtKey);
    void Calibrate50WattButton_Action();
    void CalibrateMilliwattButton_Action();
    bool CalibrateSummaryText_KeyDown(const std::string& key, int qtKey);
    bool CalibrateSummaryText_MouseDown(int x, int y, bool contextual);
    bool Calibrate50WattText_MouseDown(int x, int y, bool contextual);
    bool Calibrate50WattText_KeyDown(const std::string& key, int qtKey);
    bool CalibrateMilliwattText_MouseDown(int x, int y, bool contextual);
    bool CalibrateMilliwattText_KeyDown(const std::string& key, int qtKey);
    void BackButton_Action();
    void NextButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void IntervalTimer_Action();
    void CloseTimer_Action();

    // ---- Window events ----------------------------------------------------------------------
    void Event_Open();
    // A close during a run is a Cancel (the window closes once the radio is restored); a close
    // while the transmit-test check runs waits for it.
    bool Event_CancelClose();
    void Event_Close();
    bool Event_KeyDown(const std::string& key, int qtKey);

    // ---- The calibration procedure ----------------------------------------------------------
    void SetControls(int64_t page);
    bool IsZEB6Enabled() const;
    bool IsLUM4Enabled() const;
    bool IsROD9Enabled() const;
    bool IsHIB2Enabled() const;
    bool IsFUNG5Enabled() const;
    static bool IsOptionEnabled(int64_t position);
    // The step machine: looks at m_strCurrentResponse as the reply to the last command.
    void Action();
    void KillIntervalTimer();
    void NextState(Globals::State1 state);
    void SendCommand(const std::string& command, Globals::State1 state, int64_t interval);
    void SetIntervalTimer(Globals::State1 state, int64_t interval);
    void NextState2(Globals::State1 next, Globals::State1 onError);
    // True when the text begins with the prefix, without regard to case.
    static bool StartsWith(const std::string& text, const std::string& prefix);
    void UnexpectedResponseRetrying(const std::string& step);
    // Asks again (from `again`, after the retry interval) until `tries` retries are spent, then
    // ends the step with the error stop at `done`. True when it gave up.
    bool RetryOrGiveUp(const std::string& step, int tries, Globals::State1 again, Globals::State1 done);
    // A restore that the radio did not confirm: the setting is named, with the value it is to have,
    // in the log and on the summary page, and in the box at the run's end.
    void NotGivenBack(const std::string& step, const std::string& kept);
    // "Menu 072 TECH MODE: set it back to OFF": a restore step's setting and its kept value.
    static std::string KeptSettingText(const std::string& step, const std::string& kept);
    void UnexpectedResponse(const std::string& step);
    void SendCommand0(const std::string& command);
    bool Is50WattCalibration() const { return m_calibrationType == 1; }
    bool IsMilliwattCalibration() const { return m_calibrationType == 2; }
    void ActionStartTune();
    int64_t ParseSwr() const;
    // The SWR times ten shown on a main-display reply ("DS" ... ">"); 0 when it shows none.
    static int64_t SwrTenths(const std::string& reply);
    bool IsGoodCalibrationPower(const std::string& sample) const;
    // Appends a line to the running calibration type's log area.
    void AppendText(const std::string& text);
    void AppendSummaryText(const std::string& text);
    void StartCalibrate(Globals::CalibrationType type);
    void StartCancel();
    void NotifyComplete();
    void ActionGet(Globals::State1 a, const std::string& name, const std::string& query,
                   const std::string& prefix, std::string& kept);
    void ActionSet(Globals::State1 a, const std::string& name, const std::string& command,
                   const std::string& query, int64_t interval, bool restoring);
    void NextStateError(Globals::State1 state);
    void SetStateAndError(Globals::State1 state);
    void ActionGetMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                           std::string& kept);
    void ActionRestore(Globals::State1 a, const std::string& name, const std::string& kept,
                       const std::string& query, int64_t interval);
    void EmptyPhase1OriginalValues();
    void EmptyPerBandOriginalValues();
    void ActionSetMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                           const std::string& stepCommand, const std::string& wanted, int64_t interval,
                           bool restoring);
    void ActionGetMenuParameter(Globals::State1 a, const std::string& name, const std::string& menu,
                                std::string& kept);
    void ActionSetMenuParameter(Globals::State1 a, const std::string& name, const std::string& menu,
                                const std::string& value, int64_t interval, bool restoring);
    void ActionRestoreMenuParameter(Globals::State1 a, const std::string& name, const std::string& menu,
                                    const std::string& kept, int64_t interval);
    void ActionRestoreMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                               const std::string& stepCommand, const std::string& kept, int64_t interval);
    void ActionSetReceive(Globals::State1 a, const std::string& name);
    void ElapsedTime();
    // In debug mode appends the line to the running calibration's log; then notes the time.
    void AppendTrace(const std::string& text);
    void ActionSamplePower();
    void ActionCheckSwr();
    bool IsSamplingComplete();
    void WriteTxGainSummaryFile();
    std::string CreateSummaryFileName();
    std::string CreateHeader1() const;
    std::string CreateHeader2() const;
    void AppendTxGainSummary(const std::string& line);
    static std::string GetCalibrationTypeText(Globals::CalibrationType type);
    void EmptyReceiveBuffers();

    // Polled exchanges of one command (the run itself does not use them): a command and its reply,
    // up to five tries; a command without reply and a wait; a command and the reply through ";".
    std::string SendCommandAndGetResponse(const std::string& label, const std::string& command,
                                          double timeoutMs);
    void SendCommandNoResponse(const std::string& label, const std::string& command, double waitMs);
    void LinuxSend(const std::string& command, std::string& reply);

    // The summary file's name for a serial number ("Q7 Tx Gain SN 01234.txt").
    static std::string SummaryFileName(int64_t serialNumber);
    // "Calibrating at 14.200 MHz": the frequency of a frequency command, "##.000".
    static std::string FrequencyMHzText(const std::string& frequencyCommand);
    // Seconds or milliseconds as the logs show them ("###.0": "512.3", ".5").
    static std::string FormatTenths(double value);

private:
    template <class T>
    T* Get(const char* name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // The steps of a run, by number (WizardWindow1_Run.cpp).
    void RunStep(Globals::State1 state);
    // The run's reply path: the request's handler while the wizard is open.
    void TakeReplies(platform::Serial& port);
    // Copy / Cut / Delete and Ctrl-A/C/X of the four text areas.
    static bool TextAreaMouseDown(platform::TextArea* area, bool contextual);
    static bool TextAreaKeyDown(platform::TextArea* area, const std::string& key, int qtKey);
    // The page Next or Back goes to from a page.
    int NextPage(int page) const;
    int PreviousPage(int page) const;
    // The log area of the run's calibration type, or nullptr.
    platform::TextArea* LogArea() const;
    // A run is stopped without its restore (forced teardown): the radio is told to receive.
    void ForceReceive();

    RadioLink::Request m_link;
    platform::Timer intervalTimer_;
    platform::Timer closeTimer_;
};
