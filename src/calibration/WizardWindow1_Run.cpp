// The transmit gain calibration run, step by step: the preparation keeps and sets the radio's
// settings, the frequency loop keys TUNE on each of the eleven frequencies until the power
// reading settles and reads the radio's transmit gain, and the final restore gives every kept
// setting back. Under the error stop every phase heads for the restore: TUNE is always
// released first, and every kept value is sent back before the run ends (step 121).
#include "calibration/WizardWindow1.h"
#include "platform/Time.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace {

// Drives the calibration as a state machine: each call handles one step number, which either
// decides something itself or passes a range of numbers to a step routine. The two halves are
// linked by the kept settings: a value is read, emptied if the radio already has what the run
// needs, and otherwise changed now and sent back later. An empty kept value therefore means there
// is nothing to change or restore. Steps that may be cut short name an error step as their second
// exit, while the restoring steps have one exit only.
bool In(Globals::State1 s, Globals::State1 first, Globals::State1 last) { return s >= first && s <= last; }

constexpr Globals::State1 kRestoreTxAlc = 68;   // 68 to 71, exit 72 (numbers the run leaves free)
constexpr Globals::State1 kFinalReceive = 122;  // "RX;" once more when TUNE may still be keyed

// Both tables are indexed by the calibration type, in the same order as the accepted readings in
// IsGoodCalibrationPower: 5 watts, 50 watts, 1 milliwatt.
const char* const kFailed[3] = {"5 watt calibration failed.", "50 watt calibration failed.",
                                "1 milliwatt calibration failed."};
const char* const kSucceeded[3] = {"5 watt calibration succeeded.", "50 watt calibration succeeded.",
                                   "1 milliwatt calibration succeeded."};

}  // namespace

// The first matching branch wins, so a step number may belong to one range only; a number that
// matches no branch does nothing, and the run stands still. The step routines read m_stateCurrent
// instead of s, so the two must agree.
void WizardWindow1::RunStep(Globals::State1 s) {
    using namespace Globals;
    const std::string& reply = m_strCurrentResponse;
    // A type outside 0 to 2 falls back to 0, which keeps the table lookups in range but gives the
    // 5 watt texts.
    const size_t type = m_calibrationType >= 0 && m_calibrationType <= 2 ? size_t(m_calibrationType) : 0;
    const std::string power =
        type < c_apszCalibrationPowers.size() ? c_apszCalibrationPowers[type] : std::string();
    const std::string frequency =
        m_ixCalibrationFrequency >= 0 &&
                m_ixCalibrationFrequency < int64_t(c_apszCalibrationFrequencies.size())
            ? c_apszCalibrationFrequencies[size_t(m_ixCalibrationFrequency)]
            : std::string();
    // Emptying the kept value skips both the set step and the later restore of that setting.
    auto emptyWhen = [](std::string& kept, bool same) {
        if (same) kept.clear();
    };
    auto eq = [](const std::string& a, const std::string& b) { return RadioText::equalsNoCase(a, b); };

    // ---- Preparation (error step 153) ----
    if (s == 0) {
        // A Cancel pressed before this first step still stops the run.
        m_fErrorStop = m_fCancelRequested;
        // Values left from an earlier run would be sent to the radio by the restore, even if this
        // run stops before it has read anything.
        EmptyPhase1OriginalValues();
        m_menuStepsMade.clear();
        m_notGivenBack.clear();
        NextState(142);
    } else if (s == 142) {
        SendCommand("TT0;", 143, TimeIntervalNoResponse);
    } else if (s == 143) {
        NextState2(144, 153);
    } else if (In(s, 144, 146)) {
        // A plain read takes three numbers and leaves at base + 3: 144 to 146, then 147. A plain
        // set takes four and leaves at base + 4: 148 to 151, then 152.
        ActionGet(144, "GetAutoInfo", c_pszAutoInfoCommand, "AI", m_strOriginalAutoInfo);
    } else if (s == 147) {
        emptyWhen(m_strOriginalAutoInfo, eq(m_strOriginalAutoInfo, "AI0;"));
        NextState2(148, 153);
    } else if (In(s, 148, 151)) {
        if (m_strOriginalAutoInfo.empty())
            NextState(152);
        else
            ActionSet(148, "SetAutoInfo", "AI0;", c_pszAutoInfoCommand, TimeIntervalNormal, false);
    } else if (s == 152) {
        NextState2(189, 153);
    } else if (In(s, 189, 192)) {
        ActionSetReceive(189, "SetRx");
    } else if (s == 193) {
        NextState2(184, 153);
    } else if (In(s, 184, 187)) {
        ActionGetMenuVfoA(184, "GetTechMode", "MN072;", m_strOriginalTechMode);
    } else if (s == 188) {
        // Up to ten characters of the display are kept but the pattern has nine, so this compares
        // the beginning and not the whole text.
        emptyWhen(m_strOriginalTechMode, StartsWith(m_strOriginalTechMode, "DS@@@@@ON"));
        NextState2(123, 153);
    } else if (In(s, 123, 125)) {
        ActionGet(123, "GetJ5", "J5;", "J5", m_strOriginalJ5);
    } else if (s == 126) {
        emptyWhen(m_strOriginalJ5, eq(m_strOriginalJ5, "J50;"));
        NextState2(127, 153);
    } else if (In(s, 127, 129)) {
        ActionGet(127, "GetQ7", "Q7;", "Q7", m_strOriginalQ7);
    } else if (s == 130) {
        emptyWhen(m_strOriginalQ7, eq(m_strOriginalQ7, "Q71;"));
        NextState2(131, 153);
    } else if (In(s, 131, 134)) {
        ActionGetMenuParameter(131, "GetTunePower", "MN058;", m_strOriginalTunePower);
    } else if (s == 135) {
        emptyWhen(m_strOriginalTunePower, eq(m_strOriginalTunePower, "MP000;"));
        NextState2(32, 153);
    } else if (In(s, 32, 35)) {
        // This entry is only checked, never changed. When the check does not apply, the empty
        // value lets step 36 pass.
        if (Is50WattCalibration() && IsLUM4Enabled()) {
            ActionGetMenuVfoA(32, "GetLUM4", "MN055;", m_strOriginalLUM4);
        } else {
            m_strOriginalLUM4.clear();
            NextState(36);
        }
    } else if (s == 36) {
        if (!m_strOriginalLUM4.empty() && !StartsWith(m_strOriginalLUM4, "DSPA@@@NQR")) {
            const std::string line = "Calibration requires that Q7 Config:LUM4 be 'PA nor' ";
            AppendText(line);
            AppendSummaryText(line);
            m_fErrorStop = true;
        }
        NextState2(1, 153);
    } else if (In(s, 1, 4)) {
        if (IsROD9Enabled()) {
            ActionGetMenuVfoA(1, "CheckROD9", "MN051;", m_strOriginalROD9);
        } else {
            m_strOriginalROD9.clear();
            NextState(5);
        }
    } else if (s == 5) {
        // The entry must start at 'nor' because the restore at step 233 steps to that fixed
        // display and not to a kept value.
        if (!m_strOriginalROD9.empty() && !StartsWith(m_strOriginalROD9, "DS@@@@@NQR")) {
            AppendText("Calibration requires that Q7 Config:ROD9 be 'nor'");
            m_fErrorStop = true;
        }
        NextState2(6, 153);
    } else if (In(s, 6, 8)) {
        ActionGet(6, "GetFrequency", "FA;", "FA", m_strOriginalFrequency);
    } else if (s == 9) {
        NextState2(10, 153);
    } else if (In(s, 10, 12)) {
        // RIT is not compared with a wanted value, so it is sent back at step 95 whenever it could
        // be read.
        ActionGet(10, "GetRit", "RT;", "RT", m_strOriginalRit);
    } else if (s == 13) {
        NextState2(14, 153);
    } else if (In(s, 14, 16)) {
        ActionGet(14, "GetXit", "XT;", "XT", m_strOriginalXit);
    } else if (s == 17) {
        emptyWhen(m_strOriginalXit, eq(m_strOriginalXit, "XT0;"));
        NextState2(18, 153);
    } else if (s == 18) {
        SendCommand("MN255;", 19, TimeIntervalExitMenu);
    } else if (s == 19) {
        SendCommand("DB00;", 20, TimeIntervalNoResponse);
    } else if (s == 20) {
        NextState2(21, 153);
    } else if (s == 21) {
        NextState(22);
    } else if (In(s, 22, 25)) {
        if (m_strOriginalJ5.empty())
            NextState(26);
        else
            ActionSet(22, "SetJ5", "J50;", "J5;", TimeIntervalNormal, false);
    } else if (s == 26) {
        NextState2(27, 153);
    } else if (In(s, 27, 30)) {
        if (m_strOriginalQ7.empty())
            NextState(31);
        else
            ActionSet(27, "SetQ7", "Q71;", "Q7;", TimeIntervalNormal, false);
    } else if (s == 31) {
        NextState2(179, 153);
    } else if (In(s, 179, 182)) {
        if (m_strOriginalTechMode.empty())
            NextState(183);
        else
            ActionSetMenuVfoA(179, "SetTechMode", "MN072;", "UP;", "DS@@@@@ON", TimeIntervalNormal, false);
    } else if (s == 183) {
        NextState2(174, 153);
    } else if (In(s, 174, 177)) {
        // Menu entry 078 is read only after entry 072 has been switched on; the final restore goes
        // the other way round, 078 first and then 072.
        ActionGetMenuVfoA(174, "GetTxAlc", "MN078;", m_strOriginalTxAlc);
    } else if (s == 178) {
        emptyWhen(m_strOriginalTxAlc, StartsWith(m_strOriginalTxAlc, "DS@@@@@ON"));
        NextState2(37, 153);
    } else if (In(s, 37, 40)) {
        if (m_strOriginalTxAlc.empty())
            NextState(41);
        else
            ActionSetMenuVfoA(37, "SetTxAlc", "MN078;", "UP;", "DS@@@@@ON", TimeIntervalNormal, false);
    } else if (s == 41) {
        NextState2(194, 153);
    } else if (In(s, 194, 198)) {
        // Setting a menu parameter takes five numbers, 194 to 198, because the last one leaves the
        // menu; the exit is 199.
        if (m_strOriginalTunePower.empty())
            NextState(199);
        else
            ActionSetMenuParameter(194, "SetTunePower", "MN058;", "MP000;", TimeIntervalNormal, false);
    } else if (s == 199) {
        NextState2(42, 153);
    } else if (s == 42) {
        // With these empty, an error stop at step 48 of the first frequency goes through the
        // restore at 154 without sending an antenna, ZEB6 or power value.
        EmptyPerBandOriginalValues();
        m_ixCalibrationFrequency = 0;
        NextState(43);
    }

    // ---- Frequency loop (error step 154 until TUNE is on, 74 from then on) ----
    else if (s == 43) {
        NextState2(44, 153);
    } else if (In(s, 44, 47)) {
        // The table entry is the complete set command, and the answer to "FA;" has to equal it.
        ActionSet(44, "SetFrequency", frequency, "FA;", TimeIntervalBandChange, false);
    } else if (s == 48) {
        if (!m_fErrorStop) AppendText("Calibrating at " + FrequencyMHzText(frequency) + " MHz");
        NextState2(200, 154);
    } else if (In(s, 200, 203)) {
        // XIT is switched off at every frequency but given back only once, after the loop, so its
        // kept value must survive all passes.
        if (m_strOriginalXit.empty())
            NextState(204);
        else
            ActionSet(200, "SetXit", "XT0;", "XT;", TimeIntervalNormal, false);
    } else if (s == 204) {
        NextState2(49, 154);
    } else if (In(s, 49, 51)) {
        // Power is read after the frequency change and given back before the next one, so the kept
        // value goes back at the frequency it came from.
        ActionGet(49, "GetPower", "PC;", "PC", m_strOriginalPower);
    } else if (s == 52) {
        emptyWhen(m_strOriginalPower, eq(m_strOriginalPower, power));
        NextState2(160, 154);
    } else if (In(s, 160, 162)) {
        if (!IsMilliwattCalibration() && IsZEB6Enabled()) {
            ActionGet(160, "GetAntenna", "AN;", "AN", m_strOriginalAntenna);
        } else {
            // Jumping to 67 passes over the comparison at 163 and the set at 63, so the antenna is
            // left alone.
            m_strOriginalAntenna.clear();
            NextState(67);
        }
    } else if (s == 163) {
        emptyWhen(m_strOriginalAntenna, eq(m_strOriginalAntenna, m_strDummyLoadAntenna));
        NextState2(63, 154);
    } else if (In(s, 63, 66)) {
        if (m_strOriginalAntenna.empty())
            NextState(67);
        else
            ActionSet(63, "SetAntenna", m_strDummyLoadAntenna, "AN;", TimeIntervalNormal, false);
    } else if (s == 67) {
        NextState2(155, 154);
    } else if (In(s, 155, 158)) {
        if (!IsMilliwattCalibration() && IsZEB6Enabled()) {
            ActionGetMenuParameter(155, "GetZEB6", "MN023;", m_strOriginalZEB6);
        } else {
            m_strOriginalZEB6.clear();
            NextState(159);
        }
    } else if (s == 159) {
        emptyWhen(m_strOriginalZEB6, eq(m_strOriginalZEB6, "MP001;"));
        NextState2(205, 154);
    } else if (In(s, 205, 209)) {
        if (m_strOriginalZEB6.empty())
            NextState(210);
        else
            ActionSetMenuParameter(205, "SetZEB6", "MN023;", "MP001;", TimeIntervalSetZEB6, false);
    } else if (s == 210) {
        NextState2(53, 154);
    } else if (In(s, 53, 56)) {
        if (IsMilliwattCalibration() && IsROD9Enabled()) {
            ActionSetMenuVfoA(53, "SetROD9", "MN051;", "UP;", "DS@@@@TEST", TimeIntervalNormal, false);
        } else {
            m_strOriginalROD9.clear();
            NextState(57);
        }
    } else if (s == 57) {
        NextState2(58, 154);
    } else if (In(s, 58, 61)) {
        if (m_strOriginalPower.empty())
            NextState(62);
        else
            ActionSet(58, "SetPower", power, "PC;", TimeIntervalNormal, false);
    } else if (s == 62) {
        NextState2(136, 154);
    } else if (In(s, 136, 140)) {
        // ActionStartTune, ActionSamplePower and ActionCheckSwr have their step numbers written
        // into them, so renumbering here means changing them too.
        ActionStartTune();
    } else if (s == 141) {
        // From here an error must go to 74, not 154: TUNE may be keyed, and the antenna and power
        // may be switched back only after "RX;" has been sent.
        NextState2(211, 74);
    } else if (s == 211) {
        SetIntervalTimer(212, TimeIntervalPowerSample);  // a pause; nothing is sent
    } else if (In(s, 212, 214)) {
        ActionSamplePower();
    } else if (s == 215) {
        // Out of band is not an error: TUNE is released, this frequency's settings are restored
        // and the loop goes on with the next one.
        if (StartsWith(reply, "DB  END")) {
            AppendText("Calibration skipped for Out-of-Band frequency " + FrequencyMHzText(frequency) +
                       " MHz");
            NextState(74);
        } else {
            NextState2(216, 74);
        }
    } else if (In(s, 216, 218)) {
        ActionCheckSwr();
    } else if (s == 219) {
        NextState2(220, 74);
    } else if (s == 220) {
        // True also means that sampling failed, with the error stop already set, so both outcomes
        // release TUNE. Four equal samples are needed to settle; the count starts at 0 and gives
        // up at 20, which is after the 21st sample.
        if (IsSamplingComplete()) {
            NextState(74);
        } else {
            ++m_nPowerSample;
            NextState(211);
        }
    } else if (In(s, 74, 77)) {
        // ActionSetReceive recognizes the stop after TUNE by the base number 74 and only then sets
        // m_fMayStillTransmit, so this number cannot be changed here alone.
        ActionSetReceive(74, "StopTune");
    } else if (s == 78) {
        // Without this, a failed read would report the previous frequency's gain again.
        m_strTxGainVfoA.clear();
        NextState(238);
    } else if (In(s, 238, 241)) {
        ActionGetMenuVfoA(238, "ReadTxGain", "MN079;", m_strTxGainVfoA);
    } else if (s == 242) {
        // At most ten characters were kept, so cutting off the first eight leaves the last two
        // display places: "DS@@@@@@12" gives "12".
        if (!m_strTxGainVfoA.empty()) {
            // Frequency in kHz (five digits), the power level, and the gain the display shows.
            m_strTxGainVfoA = m_strTxGainVfoA.size() > 8 ? m_strTxGainVfoA.substr(8) : std::string();
            // Skips "FA" and the three leading digits: "FA00014200000;" gives "14200". A shorter
            // entry gives an empty text.
            const std::string kHz = frequency.size() >= 10 ? frequency.substr(5, 5) : std::string();
            AppendTxGainSummary(kHz + " " + GetCalibrationTypeText(m_calibrationType) + " " +
                                m_strTxGainVfoA);
        }
        NextState(154);
    } else if (s == 154) {
        // From here on the steps use NextState, not NextState2, so an error stop cannot jump over
        // a restore.
        NextState(79);
    } else if (In(s, 79, 82)) {
        ActionRestore(79, "RestoreAntenna", m_strOriginalAntenna, "AN;", TimeIntervalNormal);
    } else if (s == 83) {
        NextState(221);
    } else if (In(s, 221, 225)) {
        ActionRestoreMenuParameter(221, "RestoreZEB6", "MN023;", m_strOriginalZEB6, TimeIntervalSetZEB6);
    } else if (s == 226) {
        NextState(233);
    } else if (In(s, 233, 236)) {
        // There is no kept value to test here, so this runs even if the error stop came before the
        // entry was set to TEST. The last argument, true, lets it work under the error stop.
        if (IsMilliwattCalibration() && IsROD9Enabled())
            ActionSetMenuVfoA(233, "RestoreROD9", "MN051;", "DN;", "DS@@@@@NQR", TimeIntervalDSResponse,
                              true);
        else
            NextState(237);
    } else if (s == 237) {
        NextState(84);
    } else if (In(s, 84, 87)) {
        ActionRestore(84, "RestorePower", m_strOriginalPower, "PC;", TimeIntervalNormal);
    } else if (s == 88) {
        NextState(89);
    } else if (s == 89) {
        // With eleven frequencies the last index is 10, so the loop ends when the count reaches
        // 11.
        ++m_ixCalibrationFrequency;
        if (m_fErrorStop || m_ixCalibrationFrequency > int64_t(c_apszCalibrationFrequencies.size()) - 1)
            NextState(153);
        else
            NextState(43);
    }

    // ---- Final restore and end ----
    else if (s == 153) {
        // Failed preparation and the finished loop meet here; settings that were never read are
        // empty and are passed over.
        NextState(90);
    } else if (In(s, 90, 93)) {
        ActionRestore(90, "RestoreFrequency", m_strOriginalFrequency, "FA;", TimeIntervalBandChange);
    } else if (s == 94) {
        NextState(100);
    } else if (In(s, 100, 103)) {
        ActionRestore(100, "RestoreXit", m_strOriginalXit, "XT;", TimeIntervalNormal);
    } else if (s == 104) {
        NextState(95);
    } else if (In(s, 95, 98)) {
        ActionRestore(95, "RestoreRit", m_strOriginalRit, "RT;", TimeIntervalNormal);
    } else if (s == 99) {
        NextState(227);
    } else if (In(s, 227, 231)) {
        ActionRestoreMenuParameter(227, "RestoreTunePower", "MN058;", m_strOriginalTunePower,
                                   TimeIntervalNormal);
    } else if (s == 232) {
        NextState(116);
    } else if (In(s, 116, 119)) {
        ActionRestore(116, "RestoreQ7", m_strOriginalQ7, "Q7;", TimeIntervalNormal);
    } else if (s == 120) {
        NextState(111);
    } else if (In(s, 111, 114)) {
        ActionRestore(111, "RestoreJ5", m_strOriginalJ5, "J5;", TimeIntervalNormal);
    } else if (s == 115) {
        // The restore numbers do not run in order; only the NextState calls set the sequence.
        NextState(kRestoreTxAlc);
    } else if (In(s, kRestoreTxAlc, kRestoreTxAlc + 3)) {
        ActionRestoreMenuVfoA(kRestoreTxAlc, "RestoreTxAlc", "MN078;", "DN;", m_strOriginalTxAlc,
                              TimeIntervalNormal);
    } else if (s == kRestoreTxAlc + 4) {
        NextState(169);
    } else if (In(s, 169, 172)) {
        ActionRestoreMenuVfoA(169, "RestoreTechMode", "MN072;", "DN;", m_strOriginalTechMode,
                              TimeIntervalNormal);
    } else if (s == 173) {
        NextState(164);
    } else if (In(s, 164, 167)) {
        // Auto information was the first setting changed and is the last one given back.
        ActionRestore(164, "RestoreAutoInfo", m_strOriginalAutoInfo, c_pszAutoInfoCommand,
                      TimeIntervalNormal);
    } else if (s == 168) {
        NextState(m_fMayStillTransmit ? kFinalReceive : 121);
    } else if (s == kFinalReceive) {
        // The answer is not checked and the flag stays set, so the warning at step 121 still
        // appears after this extra "RX;".
        SendCommand("RX;", 121, TimeIntervalStopTune);
    } else if (s == 121) {
        if (m_fMayStillTransmit) {
            const std::string line =
                "Warning: the Q7 did not confirm that it stopped transmitting after TUNE. It may still be "
                "transmitting: check the Q7 now.";
            AppendText(line);
            AppendSummaryText(line);
        }
        const std::string closing = m_fErrorStop ? kFailed[type] : kSucceeded[type];
        AppendText(closing);
        AppendSummaryText(closing);
        m_fRequestInProgress = false;
        RadioLink::SetLastStep("transmit gain", "");
        ElapsedTime();
        // Collects each setting whose restore was not confirmed into a single message, shown after
        // the closing lines are logged and before completion is announced.
        if (!m_notGivenBack.empty()) {
            std::string text =
                "The Q7 did not confirm that these settings are back as they were before the calibration. "
                "Please check them on the Q7:\n";
            for (const std::string& line : m_notGivenBack) text += "\n" + line;
            Report::Message(text);
        }
        NotifyComplete();
    }
}
