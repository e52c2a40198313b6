// The radio set-up before a measurement and its restore.
//
// A value setting is read and recorded (its reply followed by its query, "MD3;MD;") before the
// wizard's first change, and changed only when it differs from the target; a switch is flipped
// ("SWT"/"SWH" taps) only when its status bit shows it in the wrong state. A setting whose state
// the radio does not give is never changed on a guess: the set-up stops there, and the step
// measures nothing (a table measured with an unknown RF gain, notch or noise reduction would be
// wrong).
#include "app/Globals.h"
#include "calibration/RFGainProcedure.h"
#include "platform/Time.h"
#include "radio/ReplyWait.h"
#include "radio/RadioText.h"

using RadioStatus::Bit;

namespace {

// The first command of a text of commands: the recorded value of a setting record.
std::string FirstCommand(const std::string& text) {
    const size_t semi = text.find(';');
    return semi == std::string::npos ? text : text.substr(0, semi + 1);
}

// A kept "AI" or "Q7" reply the radio can take back: the letters, one digit and ";".
bool PlainSetting(const std::string& reply, const char* letters) {
    return reply.size() == 4 && RadioText::startsWithNoCase(reply, letters) &&
           RadioText::isDecimalDigit(reply[2]) && reply[3] == ';';
}

const char* SwitchName(Bit bit) {
    switch (bit) {
        case Bit::BSet:
            return "B-SET";
        case Bit::TxTest:
            return "TX TEST";
        case Bit::SubRx:
            return "sub receiver on/off";
        case Bit::SubRxAntennaMain:
            return "sub receiver antenna";
        case Bit::SubRxNoiseReduction:
            return "sub receiver noise reduction";
        case Bit::CWTune:
            return "CW tune";
        case Bit::NoiseReduction:
            return "main receiver noise reduction";
        case Bit::Notch:
            return "notch";
        case Bit::RxAntenna:
            return "RX antenna";
        case Bit::Atu:
            return "ATU";
    }
    return "";
}

constexpr int kTapPauseMs = 100;

}  // namespace

// ---- operations --------------------------------------------------------------------------------

std::string RFGainProcedure::Form(const char* letters, const std::string& rest) const {
    return std::string(letters) + (IsCalibratingMain() ? "" : "$") + rest;
}

void RFGainProcedure::Problem(const std::string& setting) {
    if (m_setupProblem.empty()) m_setupProblem = setting;
}

// A switch is flipped only when the restore can flip it back: its state at the welcome is known.
bool RFGainProcedure::MayFlip(Bit bit) {
    std::optional<bool> original;
    switch (bit) {
        case Bit::BSet:
            original = m_fOriginalBset;
            break;
        case Bit::SubRxNoiseReduction:
            original = m_fOriginalSubRxNoiseReduction;
            break;
        case Bit::SubRxAntennaMain:
            original = m_fOriginalSubRxAntennaMain;
            break;
        case Bit::Notch:
            original = m_bOriginalNotch;
            break;
        case Bit::CWTune:
            original = m_fOriginalCWTune;
            break;
        case Bit::NoiseReduction:
            original = m_fOriginalMainNoiseReduction;
            break;
        case Bit::RxAntenna:
            original = m_fOriginalRxAntenna;
            break;
        default:
            return true;
    }
    if (original) return true;
    Problem(SwitchName(bit));
    return false;
}

void RFGainProcedure::RunValueOp(const ValueOp& op) {
    if (SetupStopped()) return;
    Globals::m_MethodName = op.name;
    if (m_fCalibrating) AppendText(op.line);
    const auto reply = Query(op.query);
    if (!reply) {
        if (!op.absentIsFine) Problem(op.setting);
        return;
    }
    if (op.record->text.empty()) op.record->text = *reply + op.query;
    const bool differs = !RadioText::equalsNoCase(*reply, op.target);
    if (!differs && !op.alwaysSend) return;
    if (differs) op.record->changed = true;
    // The change goes with the query, so the radio's answer confirms it.
    const auto after = Query(op.target + op.query);
    if (!after || !RadioText::equalsNoCase(*after, op.target)) Problem(op.setting);
}

void RFGainProcedure::SetVfoBDisplayNormal() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetVfoBDisplayNormal";
    sendCommandnoResponse("DB00;");
}

void RFGainProcedure::SetBSetOff() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetBSetOff";
    const auto on = IsBSetOn();
    if (!on) return Problem("B-SET");
    if (*on && MayFlip(Bit::BSet)) Tap("SWH11;");
}

void RFGainProcedure::SetBSetOn() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetBSetOn";
    const auto on = IsBSetOn();
    if (!on) return Problem("B-SET");
    if (!*on && MayFlip(Bit::BSet)) Tap("SWH11;");
}

void RFGainProcedure::SetSubRxOff() {
    // A radio whose options say it has no sub receiver may not know "SB" at all ("?;"): with no
    // sub receiver there is nothing to switch off, and the main receiver's set-up goes on.
    RunValueOp({"SetSubRxOff", "Turning sub receiver off", "SB;", "SB0;", &m_strOriginalSubRx,
                "sub receiver on/off", false, m_bHIB2Option == 0});
}

void RFGainProcedure::SetSubRxOn() {
    RunValueOp(
        {"SetSubRxOn", "Turning sub receiver on", "SB;", "SB1;", &m_strOriginalSubRx, "sub receiver on/off"});
}

void RFGainProcedure::UnLinkVFO() {
    RunValueOp({"UnLinkVFO", "Unlinking VFOs", "LN;", "LN0;", &m_strOriginalLinkVfo, "VFO link"});
}

void RFGainProcedure::SetAntenna1() {
    RunValueOp({"SetAntenna1", "Selecting Antenna 1", "AN;", "AN1;", &m_strOriginalAntenna, "antenna"});
}

void RFGainProcedure::SetMainSubModeCW() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubModeCW", "Setting mode to CW", Form("MD", ";"), Form("MD", "3;"),
                main ? &m_strOriginalMainMode : &m_strOriginalSubMode,
                main ? "main receiver mode" : "sub receiver mode"});
}

void RFGainProcedure::SetMainSubSquelchOff() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubSquelchOff", "Turning squelch off", Form("SQ", ";"), Form("SQ", "000;"),
                main ? &m_strOriginalMainSquelch : &m_strOriginalSubSquelch,
                main ? "main receiver squelch" : "sub receiver squelch"});
}

void RFGainProcedure::SetMainSubPreampOff() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubPreampOff", "Turning Preamplifier off", Form("PA", ";"), Form("PA", "0;"),
                main ? &m_strOriginalMainPreamp : &m_strOriginalSubPreamp,
                main ? "main receiver preamplifier" : "sub receiver preamplifier"});
}

void RFGainProcedure::SetMainSubPreampOn() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubPreampOn", "Turning Preamplifier on", Form("PA", ";"), Form("PA", "1;"),
                main ? &m_strOriginalMainPreamp : &m_strOriginalSubPreamp,
                main ? "main receiver preamplifier" : "sub receiver preamplifier"});
}

void RFGainProcedure::SetMainSubAttenuatorOff() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubAttenuatorOff", "Turning Attenuator off", Form("RA", ";"), Form("RA", "00;"),
                main ? &m_strOriginalMainAttenuator : &m_strOriginalSubAttenuator,
                main ? "main receiver attenuator" : "sub receiver attenuator"});
}

void RFGainProcedure::SetMainSubAttenuatorOn() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubAttenuatorOn", "Turning Attenuator on", Form("RA", ";"), Form("RA", "01;"),
                main ? &m_strOriginalMainAttenuator : &m_strOriginalSubAttenuator,
                main ? "main receiver attenuator" : "sub receiver attenuator"});
}

void RFGainProcedure::SetMainSubFilterWidth100() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubFilterWidth100", "Setting Filter Width to 100 Hertz", Form("FW", ";"),
                Form("FW", "0010;"), main ? &m_strOriginalMainFilterWidth : &m_strOriginalSubFilterWidth,
                main ? "main receiver filter width" : "sub receiver filter width"});
}

void RFGainProcedure::SetMainSubRfGainMax() {
    const bool main = IsCalibratingMain();
    RunValueOp({"SetMainSubRfGainMax", "Setting RF Gain to maximum", Form("RG", ";"), Form("RG", "250;"),
                main ? &m_strOriginalMainRFGain : &m_strOriginalSubRFGain,
                main ? "main receiver RF gain" : "sub receiver RF gain", true});
}

void RFGainProcedure::SetAtuBypass() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetAtuBypass";
    const auto on = IsAtuOn();
    if (!on) return Problem("ATU");
    if (!m_fOriginalAtuSaved) {
        m_fOriginalAtu = *on;
        m_fOriginalAtuSaved = true;
    }
    if (!*on) return;
    if (m_fCalibrating) AppendText("Setting ATU to bypass");
    Tap("SWH19;");
}

namespace {
struct SwitchStep {
    const char* name;
    Bit bit;
    bool actWhen;
    const char* command;
    const char* line;  // nullptr: none
};
}  // namespace

#define RF_SWITCH_OP(fn, step)                              \
    void RFGainProcedure::fn() {                            \
        const SwitchStep s = step;                          \
        if (SetupStopped()) return;                         \
        Globals::m_MethodName = s.name;                     \
        const auto state = TestBit(s.bit);                  \
        if (!state) return Problem(SwitchName(s.bit));      \
        if (*state != s.actWhen || !MayFlip(s.bit)) return; \
        if (s.line && m_fCalibrating) AppendText(s.line);   \
        Tap(s.command);                                     \
    }

RF_SWITCH_OP(SetRxAntennaOff,
             (SwitchStep{"SetRxAntennaOff", Bit::RxAntenna, true, "SWT25;", "Turning Rx Antenna off"}))
RF_SWITCH_OP(SetMainNrOff,
             (SwitchStep{"SetMainNrOff", Bit::NoiseReduction, true, "SWT34;", "Turning Noise Reduction off"}))
RF_SWITCH_OP(SetNotchOff, (SwitchStep{"SetNotchOff", Bit::Notch, true, "SWT32;", "Turning Notch off"}))
RF_SWITCH_OP(SetCWTuningOn, (SwitchStep{"SetCWTuningOn", Bit::CWTune, false, "SWT40;", "Turning CW Tune on"}))
RF_SWITCH_OP(SetCWTuningOff,
             (SwitchStep{"SetCWTuningOff", Bit::CWTune, true, "SWT40;", "Turning CW Tune off"}))

#undef RF_SWITCH_OP

void RFGainProcedure::SetSubRxAntennaMain() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetSubRxAntennaMain";
    const auto onMain = IsSubRxAntennaMainOn();
    if (!onMain) return Problem(SwitchName(Bit::SubRxAntennaMain));
    if (*onMain || !MayFlip(Bit::SubRxAntennaMain)) return;
    const auto subOn = IsSubRxOn();
    if (!subOn) return Problem(SwitchName(Bit::SubRx));
    if (!*subOn) SetSubRxOn();
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetSubRxAntennaMain";
    const auto bset = IsBSetOn();
    if (!bset) return Problem("B-SET");
    if (!*bset) SetBSetOn();
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetSubRxAntennaMain";
    Tap("SWT26;");
}

void RFGainProcedure::SetSubNrOff() {
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetSubNrOff";
    const auto on = IsSubRxNoiseReductionOn();
    if (!on) return Problem(SwitchName(Bit::SubRxNoiseReduction));
    if (!*on || !MayFlip(Bit::SubRxNoiseReduction)) return;
    const auto bset = IsBSetOn();
    if (!bset) return Problem("B-SET");
    if (!*bset) SetBSetOn();
    if (SetupStopped()) return;
    Globals::m_MethodName = "SetSubNrOff";
    Tap("SWT34;");
}

void RFGainProcedure::Setup() {
    SetVfoBDisplayNormal();
    SetBSetOff();
    if (IsCalibratingMain()) SetSubRxOff();
    UnLinkVFO();
    SetAntenna1();
    SetAtuBypass();
    SetRxAntennaOff();
    SetMainSubModeCW();
    SetMainSubSquelchOff();
    SetMainSubPreampOff();
    SetMainSubAttenuatorOff();
    SetMainSubFilterWidth100();
    SetMainSubRfGainMax();
    if (IsCalibratingSub()) {
        SetSubRxOn();
        SetSubRxAntennaMain();
        SetSubNrOff();
    } else {
        SetMainNrOff();
        SetNotchOff();
        SetCWTuningOn();
    }
}

// ---- restore -----------------------------------------------------------------------------------

struct RFGainProcedure::RestoreState {
    RestoreReport report;
    std::array<bool, kBits> tapped{};  // the restore sent the switch's tap
    void NotPutBack(const std::string& s) { report.notPutBack.push_back(s); }
    void Unconfirmed(const std::string& s) { report.unconfirmed.push_back(s); }
};

// The live state of a switch; when the radio does not give it, what the wizard knows of it (its
// state as last read, followed through the wizard's own taps since).
std::optional<bool> RFGainProcedure::Live(RestoreState&, Bit bit) {
    if (const auto state = TestBit(bit)) return state;
    return m_known[size_t(bit)];
}

void RFGainProcedure::RestoreSwitch(RestoreState& rs, Bit bit, const std::optional<bool>& original,
                                    const std::string& command) {
    if (!original) return;  // nothing to go back to; the final check tells
    const auto live = Live(rs, bit);
    if (live && *live != *original) RestoreTap(rs, command, bit);
}

void RFGainProcedure::RestoreTap(RestoreState& rs, const std::string& command, Bit bit, bool pause) {
    Tap(command);
    rs.tapped[size_t(bit)] = true;
    // The radio's moment after a tap; none for a radio that cannot be reached.
    if (pause && !ReplyWait::PortLost()) platform::DoEvents(kTapPauseMs);
}

void RFGainProcedure::RestoreRecord(RestoreState& rs, const SettingRecord& record, const char* setting) {
    if (record.text.empty()) return;
    const auto reply = Query(record.text);
    if (!reply) {
        if (record.changed) rs.Unconfirmed(setting);
    } else if (!RadioText::equalsNoCase(*reply, FirstCommand(record.text))) {
        rs.NotPutBack(setting);
    }
}

void RFGainProcedure::RestoreSetting(RestoreState& rs, const std::string& kept, const char* letters,
                                     bool changed, const char* setting) {
    if (!PlainSetting(kept, letters)) {
        if (changed) rs.NotPutBack(setting);
        return;
    }
    SettingRecord record;
    record.text = kept + letters + ";";
    record.changed = changed;
    RestoreRecord(rs, record, setting);
}

RFGainProcedure::RestoreReport RFGainProcedure::BeginRestore() {
    RestoreState rs;
    // The welcome switched the extended mode on, whatever else happened.
    const bool q7Changed = !RadioText::equalsNoCase(m_strWelcomeQ7, "Q71;");
    if (!m_fRestoreRequired) {
        if (q7Changed) RestoreSetting(rs, m_strWelcomeQ7, "Q7", true, "extended mode");
        rs.report.txTestOn = m_fTxTestSwitchedOn;
        return rs.report;
    }
    if (m_fOriginalAtuSaved) RestoreSwitch(rs, Bit::Atu, m_fOriginalAtu, "SWH19;");
    RestoreRecord(rs, m_strOriginalMainAttenuator, "main receiver attenuator");
    RestoreRecord(rs, m_strOriginalSubAttenuator, "sub receiver attenuator");
    RestoreSwitch(rs, Bit::CWTune, m_fOriginalCWTune, "SWT40;");
    RestoreRecord(rs, m_strOriginalMainFilterWidth, "main receiver filter width");
    RestoreRecord(rs, m_strOriginalSubFilterWidth, "sub receiver filter width");
    RestoreRecord(rs, m_strOriginalMainMode, "main receiver mode");
    RestoreRecord(rs, m_strOriginalSubMode, "sub receiver mode");
    RestoreRecord(rs, m_strOriginalMainPreamp, "main receiver preamplifier");
    RestoreRecord(rs, m_strOriginalSubPreamp, "sub receiver preamplifier");
    RestoreRecord(rs, m_strOriginalMainRFGain, "main receiver RF gain");
    RestoreRecord(rs, m_strOriginalSubRFGain, "sub receiver RF gain");
    RestoreRecord(rs, m_strOriginalMainSquelch, "main receiver squelch");
    RestoreRecord(rs, m_strOriginalSubSquelch, "sub receiver squelch");
    RestoreSwitch(rs, Bit::Notch, m_bOriginalNotch, "SWT32;");

    // Noise reduction and the antenna of the sub receiver change only while B-SET is on. B-SET,
    // like every switch, is tapped only when its state at opening is known, so that it can be
    // put back; the sub receiver only when its setting at opening is recorded.
    const bool bsetKnown = m_fOriginalBset.has_value();
    if (m_fOriginalSubRxNoiseReduction) {
        const auto live = Live(rs, Bit::SubRxNoiseReduction);
        if (live && *live != *m_fOriginalSubRxNoiseReduction) {
            const auto bset = Live(rs, Bit::BSet);
            bool onSub = bset && *bset;
            if (bset && !*bset && bsetKnown) {
                RestoreTap(rs, "SWH11;", Bit::BSet);
                onSub = true;
            }
            if (onSub) RestoreTap(rs, "SWT34;", Bit::SubRxNoiseReduction);
        }
    }
    Globals::m_MethodName = "SetBSetOff";
    if (bsetKnown) {
        if (const auto bset = Live(rs, Bit::BSet); bset && *bset) RestoreTap(rs, "SWH11;", Bit::BSet, false);
    }

    // The same tap acts on the sub receiver while B-SET is on.
    if (m_fOriginalMainNoiseReduction) {
        const auto live = Live(rs, Bit::NoiseReduction);
        if (live && *live != *m_fOriginalMainNoiseReduction) {
            const auto bset = Live(rs, Bit::BSet);
            if (bset && !*bset) RestoreTap(rs, "SWT34;", Bit::NoiseReduction);
        }
    }

    if (m_fOriginalSubRxAntennaMain) {
        const auto live = Live(rs, Bit::SubRxAntennaMain);
        if (live && *live != *m_fOriginalSubRxAntennaMain) {
            // Nothing is tapped unless the antenna tap can follow.
            const auto subOn = Live(rs, Bit::SubRx);
            const bool subOnPossible = subOn && (*subOn || !m_strOriginalSubRx.text.empty());
            const auto bset = subOnPossible ? Live(rs, Bit::BSet) : std::nullopt;
            if (bset && (*bset || bsetKnown)) {
                if (!*subOn) RestoreTap(rs, "SWT48;", Bit::SubRx);
                if (!*bset) RestoreTap(rs, "SWH11;", Bit::BSet);
                RestoreTap(rs, "SWT26;", Bit::SubRxAntennaMain);
            }
        }
    }

    RestoreRecord(rs, m_strOriginalSubRx, "sub receiver on/off");
    RestoreRecord(rs, m_strOriginalLinkVfo, "VFO link");
    RestoreSwitch(rs, Bit::BSet, m_fOriginalBset, "SWH11;");
    RestoreRecord(rs, m_strOriginalAntenna, "antenna");
    RestoreSwitch(rs, Bit::RxAntenna, m_fOriginalRxAntenna, "SWT25;");
    RestoreSetting(rs, m_strWelcomeAutoInfo, "AI", false, "auto-info");
    RestoreSetting(rs, m_strWelcomeQ7, "Q7", q7Changed, "extended mode");

    // One last look at the switches says what stands as it was.
    getIconData();
    GetVfoADisplay();
    struct Check {
        Bit bit;
        std::optional<bool> original;
    };
    const Check checks[] = {
        {Bit::Atu, m_fOriginalAtuSaved ? std::optional<bool>(m_fOriginalAtu) : std::nullopt},
        {Bit::CWTune, m_fOriginalCWTune},
        {Bit::Notch, m_bOriginalNotch},
        {Bit::SubRxNoiseReduction, m_fOriginalSubRxNoiseReduction},
        {Bit::NoiseReduction, m_fOriginalMainNoiseReduction},
        {Bit::SubRxAntennaMain, m_fOriginalSubRxAntennaMain},
        {Bit::BSet, m_fOriginalBset},
        {Bit::RxAntenna, m_fOriginalRxAntenna},
    };
    for (const Check& c : checks) {
        const size_t b = size_t(c.bit);
        const std::string& reply = RadioStatus::Info(c.bit).source == RadioStatus::Source::Icon
                                       ? m_strIconDataResponse
                                       : m_strVfoADisplayResponse;
        const auto now = reply.empty() ? std::nullopt : RadioStatus::Decode(c.bit, reply);
        if (!c.original) {
            // What it was before cannot be known; it matters only when the wizard flipped it.
            if (m_touched[b]) rs.NotPutBack(SwitchName(c.bit));
        } else if (now) {
            if (*now != *c.original) rs.NotPutBack(SwitchName(c.bit));
        } else if (rs.tapped[b] || (m_touched[b] && !m_known[b].has_value())) {
            // Not read back: flipped back without an answer, or its state is lost.
            rs.Unconfirmed(SwitchName(c.bit));
        } else if (m_known[b] && *m_known[b] != *c.original) {
            rs.NotPutBack(SwitchName(c.bit));
        }
    }
    const auto txTest = m_strIconDataResponse.empty()
                            ? std::nullopt
                            : RadioStatus::Decode(Bit::TxTest, m_strIconDataResponse);
    rs.report.txTestOn = m_fTxTestSwitchedOn && (!txTest || *txTest);
    return rs.report;
}
