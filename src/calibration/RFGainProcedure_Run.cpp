// One calibration step (BeginCommon): the set-up, the factory table into the DSP, the level
// check, the measurements, the DSP's computation and the table into EEPROM; or, with the factory
// default source, the factory table into the DSP and the EEPROM. Stop requests are read at fixed
// checkpoints.
#include <cmath>

#include "app/Globals.h"
#include "calibration/RFGainProcedure.h"
#include "platform/Time.h"
#include "radio/ReplyWait.h"

bool RFGainProcedure::Checkpoint() {
    // A setting the set-up could not read or set stops the step like a failed exchange.
    if (!m_setupProblem.empty() && !m_fCancelRequested) {
        m_fCancelRequested = true;
        m_failError = true;
        m_failMessage = "The Q7 did not confirm its " + m_setupProblem +
                        ". The calibration stopped: nothing was written to its EEPROM.";
    }
    if (!m_fCancelRequested) return false;
    if (m_failError) AppendText(m_failMessage);
    return true;
}

RFGainProcedure::StepEnd RFGainProcedure::Closing() {
    if (m_writeFailed) return StepEnd::WriteFailed;
    // A Cancel pressed while the table was written is honoured now that the write has ended.
    if (Checkpoint()) return StepEnd::Stopped;
    AppendText("Ready");
    if (!m_calibrateHigh) m_rgfLowLevelCalibrationComplete[IsCalibratingMain() ? 0 : 1] = true;
    return StepEnd::Ready;
}

RFGainProcedure::StepEnd RFGainProcedure::BeginCommon(bool calibrate) {
    m_fRestoreRequired = true;
    m_ix = 0;
    m_setupProblem.clear();
    m_writeFailed = false;
    m_tableWritten = false;
    if (calibrate && !m_calibrateHigh) {
        AppendText(view_.versionLine ? view_.versionLine() : std::string());
        if (view_.osVersionLine) view_.osVersionLine();
        const long long speed = std::llround(Globals::m_dwBaudRate);
        AppendText("Q7 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed " +
                   std::to_string(speed) + " bps.");
    }
    const int64_t source = GetCalibrationSource();
    if (source == 1) {
        BeginSendFactoryDefaultToDsp();
        if (Checkpoint()) return StepEnd::Stopped;
        WriteFactoryDefaultToProm();
        return Closing();
    }
    if (source != 0) return Closing();
    if (!m_calibrateHigh) {
        Setup();
        if (!calibrate) return StepEnd::SetupOnly;
        if (Checkpoint()) return StepEnd::Stopped;
        SetCWTuningOff();
        if (IsCalibratingSub()) SetBSetOff();
        if (!ReplyWait::PortLost()) platform::DoEvents(100);
        BeginSendFactoryDefaultToDsp();
        Delay100ms();
        if (Checkpoint()) return StepEnd::Stopped;
    }
    for (;;) {
        m_Abort = false;
        m_Retry = false;
        CheckMainSubSignalLevel();
        if (m_Abort) return StepEnd::Aborted;
        if (!m_Retry) break;
    }
    Delay100ms();
    if (Checkpoint()) return StepEnd::Stopped;
    if (!m_calibrateHigh) {
        CalibrateMainSubBase();
        SetMainSubPreampOn();
        Delay100ms();
        CalibrateMainSubPreamp();
        SetMainSubPreampOff();
        SetMainSubAttenuatorOn();
        Delay100ms();
        if (Checkpoint()) return StepEnd::Stopped;
        CalibrateMainSubAttenuator();
        SetMainSubPreampOn();
        Delay100ms();
        CalibrateMainSubPreampAttenuator();
        SetMainSubAttenuatorOff();
        SetMainSubPreampOff();
        Delay100ms();
        if (Checkpoint()) return StepEnd::Stopped;
    }
    CalibrateMainSubFirst40dB();
    Delay8000ms();
    if (Checkpoint()) return StepEnd::Stopped;
    SetMainSubRfGainMax();
    if (!ReplyWait::PortLost()) platform::DoEvents(100);
    // RF gain has to be at its maximum for the table to mean anything.
    if (Checkpoint()) return StepEnd::Stopped;
    ReadDsp();
    if (m_writeFailed) return StepEnd::WriteFailed;
    if (Checkpoint()) return StepEnd::Stopped;
    return Closing();
}
