// The transmit gain run's step routines: keeping, setting and giving back the radio's settings
// (plain commands, menu parameters and menu entries read from the display), the return to
// receive, and TUNE with the power sampling and the SWR check.
//
// Each routine owns consecutive step numbers from its base a and hands over to its exit number.
// A wrong answer and a time-out (an empty reply) are treated alike: a bounded number of retries
// after a pause, then the unexpected-response message and the error stop. Under the error stop a
// routine that is not restoring sends nothing more (menu routines still leave the menu).
#include <algorithm>
#include <string>

#include "calibration/WizardWindow1.h"
#include "radio/RadioText.h"
#include "radio/ReplyWait.h"

namespace {

bool Equals(const std::string& a, const std::string& b) { return RadioText::equalsNoCase(a, b); }

}  // namespace

// ---- Plain commands -----------------------------------------------------------------------------

void WizardWindow1::ActionGet(Globals::State1 a, const std::string& name, const std::string& query,
                              const std::string& prefix, std::string& kept) {
    const std::string& reply = m_strCurrentResponse;
    const Globals::State1 s = m_stateCurrent;
    if (s == a) {
        m_nRetry = 0;
        NextState(a + 1);
        return;
    }
    if (s != a + 1 && s != a + 2) return;
    if (StartsWith(reply, prefix)) {
        kept = reply;
        NextState(a + 3);
    } else if (m_fErrorStop) {
        NextState(a + 3);
    } else if (s == a + 1) {
        SendCommand(query, a + 2, Globals::TimeIntervalNormal);
    } else {
        RetryOrGiveUp(name, a == 144 ? 30 : 5, a + 1, a + 3);
    }
}

void WizardWindow1::ActionSet(Globals::State1 a, const std::string& name, const std::string& command,
                              const std::string& query, int64_t interval, bool restoring) {
    const Globals::State1 s = m_stateCurrent;
    if (s == a) {
        m_nRetry = 0;
        NextState(a + 1);
        return;
    }
    if (s < a + 1 || s > a + 3) return;
    // The radio answers the read-back in the form of the set command.
    if (Equals(m_strCurrentResponse, command) || (m_fErrorStop && !restoring)) {
        NextState(a + 4);
    } else if (s == a + 1) {
        SendCommand(command, a + 2, interval);
    } else if (s == a + 2) {
        SendCommand(query, a + 3, Globals::TimeIntervalNormal);
    } else if (RetryOrGiveUp(name, a == 148 ? 30 : 5, a + 1, a + 4) && restoring) {
        NotGivenBack(name, command);
    }
}

void WizardWindow1::ActionRestore(Globals::State1 a, const std::string& name, const std::string& kept,
                                  const std::string& query, int64_t interval) {
    if (kept.empty()) {
        NextState(a + 4);
        return;
    }
    ActionSet(a, name, kept, query, interval, true);
}

// ---- Menu entries -------------------------------------------------------------------------------

namespace {

// The two ways of reading a menu entry: its parameter ("MP;") or the display ("DS;").
struct MenuRead {
    const char* command;
    const char* accepted;
    size_t keep;  // characters kept of the reply (npos: all)
};
constexpr MenuRead kParameterRead{"MP;", "MP", std::string::npos};
constexpr MenuRead kDisplayRead{"DS;", "DS", 10};  // "DS" and the eight display characters

}  // namespace

static void GetMenu(WizardWindow1& w, const MenuRead& read, Globals::State1 a, const std::string& name,
                    const std::string& menu, std::string& kept) {
    const Globals::State1 s = w.m_stateCurrent;
    const std::string& reply = w.m_strCurrentResponse;
    if (s == a) {
        // The entry is selected also under the error stop, and always left again.
        w.m_nRetry = 0;
        w.SendCommand(menu, a + 1, Globals::TimeIntervalDSResponse);
    } else if (s == a + 1 || s == a + 2) {
        if (WizardWindow1::StartsWith(reply, read.accepted)) {
            kept = reply.substr(0, std::min(read.keep, reply.size()));
            w.NextState(a + 3);
        } else if (w.m_fErrorStop) {
            w.NextState(a + 3);
        } else if (s == a + 1) {
            w.SendCommand(read.command, a + 2, Globals::TimeIntervalNormal);
        } else {  // asks again, without the menu command
            w.RetryOrGiveUp(name, 5, a + 1, a + 3);
        }
    } else if (s == a + 3) {
        w.SendCommand("MN255;", a + 4, Globals::TimeIntervalExitMenu);
    }
}

void WizardWindow1::ActionGetMenuParameter(Globals::State1 a, const std::string& name,
                                           const std::string& menu, std::string& kept) {
    GetMenu(*this, kParameterRead, a, name, menu, kept);
}

void WizardWindow1::ActionGetMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                                      std::string& kept) {
    GetMenu(*this, kDisplayRead, a, name, menu, kept);
}

void WizardWindow1::ActionSetMenuParameter(Globals::State1 a, const std::string& name,
                                           const std::string& menu, const std::string& value,
                                           int64_t interval, bool restoring) {
    const Globals::State1 s = m_stateCurrent;
    const bool skip = m_fErrorStop && !restoring;
    if (s == a) {
        m_nRetry = 0;
        SendCommand(menu, a + 1, interval);
    } else if (s == a + 1) {
        if (skip)
            NextState(a + 4);
        else
            SendCommand(value, a + 2, Globals::TimeIntervalNormal);
    } else if (s == a + 2 || s == a + 3) {
        if (skip || Equals(m_strCurrentResponse, value)) {
            NextState(a + 4);
        } else if (s == a + 2) {
            SendCommand("MP;", a + 3, Globals::TimeIntervalNormal);
        } else if (RetryOrGiveUp(name, 5, a + 1, a + 4) && restoring) {  // a retry writes the value again
            NotGivenBack(name, value);
        }
    } else if (s == a + 4) {
        SendCommand("MN255;", a + 5, Globals::TimeIntervalExitMenu);
    }
}

void WizardWindow1::ActionRestoreMenuParameter(Globals::State1 a, const std::string& name,
                                               const std::string& menu, const std::string& kept,
                                               int64_t interval) {
    if (kept.empty()) {
        NextState(a + 5);
        return;
    }
    ActionSetMenuParameter(a, name, menu, kept, interval, true);
}

void WizardWindow1::ActionSetMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                                      const std::string& stepCommand, const std::string& wanted,
                                      int64_t interval, bool restoring) {
    const Globals::State1 s = m_stateCurrent;
    const std::string& reply = m_strCurrentResponse;
    MenuStepCount& steps = m_menuStepsMade[menu];
    auto step = [&](const std::string& command) {
        steps.net += command == "UP;" ? 1 : command == "DN;" ? -1 : 0;
        steps.stepped = true;
        SendCommand(command, a + 1, interval);
    };
    auto shown = [&] {
        // The entry is as the run found it again: nothing of it is left to step back.
        if (restoring) steps = MenuStepCount{};
        NextState(a + 3);
    };
    if (s == a) {
        m_nRetry = 0;
        m_nMenuSteps = 0;
        m_nStepBack = 0;
        m_fSteppedBack = false;
        SendCommand(menu, a + 1, interval);
    } else if (s == a + 1) {
        if (m_nStepBack > 0) {
            // Stepping back without reading: what the radio says meanwhile is not looked at.
            --m_nStepBack;
            step(m_strStepBackCommand);
        } else if (StartsWith(reply, wanted)) {
            shown();
        } else {
            SendCommand("DS;", a + 2, Globals::TimeIntervalNormal);
        }
    } else if (s == a + 2) {
        if (StartsWith(reply, wanted)) {
            shown();
        } else if (m_fErrorStop && !restoring) {
            NextState(a + 3);
        } else if (StartsWith(reply, "DS")) {
            // Another value is shown: one more step. A display that never reaches the value
            // (the radio ignores the step command, or the value is not among the entry's) ends
            // the stepping, so the restore after it still runs.
            if (m_nMenuSteps >= kMaxMenuSteps) {
                const std::string line = name + ": The Q7's display did not show '" + wanted + "' after " +
                                         std::to_string(kMaxMenuSteps) + " steps.";
                AppendText(line);
                AppendSummaryText(line);
                if (restoring) NotGivenBack(name, wanted);
                NextStateError(a + 3);
            } else {
                ++m_nMenuSteps;
                step(stepCommand);
            }
        } else if (restoring && m_nRetry >= 5 && !m_fSteppedBack && steps.net != 0) {
            // The display cannot be read, but the run knows how far it has stepped the entry: it
            // steps back as far, then reads the display again.
            m_fSteppedBack = true;
            m_nStepBack = steps.net > 0 ? steps.net : -steps.net;
            m_strStepBackCommand = steps.net > 0 ? "DN;" : "UP;";
            m_nRetry = 0;
            NextState(a + 1);
        } else if (RetryOrGiveUp(name, 5, a + 1, a + 3) && restoring && steps.stepped) {
            // An entry the run never stepped is as it was; one it stepped is named.
            NotGivenBack(name, wanted);
        }
    } else if (s == a + 3) {
        SendCommand("MN255;", a + 4, Globals::TimeIntervalExitMenu);
    }
}

void WizardWindow1::ActionRestoreMenuVfoA(Globals::State1 a, const std::string& name, const std::string& menu,
                                          const std::string& stepCommand, const std::string& kept,
                                          int64_t interval) {
    if (kept.empty()) {
        NextState(a + 4);
        return;
    }
    ActionSetMenuVfoA(a, name, menu, stepCommand, kept, interval, true);
}

// ---- Receive ------------------------------------------------------------------------------------

void WizardWindow1::ActionSetReceive(Globals::State1 a, const std::string& name) {
    const Globals::State1 s = m_stateCurrent;
    if (s == a) {
        m_nRetry = 0;
        NextState(a + 1);
        return;
    }
    if (s < a + 1 || s > a + 3) return;
    // No error-stop test: the radio is always taken back to receive.
    if (Equals(m_strCurrentResponse, "TQ0;")) {
        NextState(a + 4);
    } else if (s == a + 1) {
        SendCommand("RX;", a + 2, Globals::TimeIntervalStopTune);
    } else if (s == a + 2) {
        SendCommand("TQ;", a + 3, Globals::TimeIntervalNormal);
    } else if (m_nRetry < 10 && !ReplyWait::PortLost()) {
        ++m_nRetry;
        UnexpectedResponseRetrying(name);
        SetIntervalTimer(a + 1, Globals::TimeIntervalMinimum);  // "RX;" again
    } else {
        UnexpectedResponse(name);
        // After TUNE the radio did not say it receives: it may still be keyed.
        if (a == 74) m_fMayStillTransmit = true;
        NextStateError(a + 4);
    }
}

void WizardWindow1::EmptyPhase1OriginalValues() {
    m_strOriginalAutoInfo.clear();
    m_strOriginalFrequency.clear();
    m_strOriginalLUM4.clear();
    m_strOriginalROD9.clear();
    m_strOriginalJ5.clear();
    m_strOriginalQ7.clear();
    m_strOriginalRit.clear();
    m_strOriginalTechMode.clear();
    m_strOriginalTunePower.clear();
    m_strOriginalXit.clear();
    m_strOriginalTxAlc.clear();
    EmptyPerBandOriginalValues();
}

void WizardWindow1::EmptyPerBandOriginalValues() {
    m_strOriginalAntenna.clear();
    m_strOriginalZEB6.clear();
    m_strOriginalPower.clear();
}

// ---- TUNE, power sampling and the SWR check -------------------------------------------------------

void WizardWindow1::ActionStartTune() {
    const Globals::State1 s = m_stateCurrent;
    if (s == 136) {
        m_astrPowerSample.assign(4, std::string());
        m_nPowerSample = 0;
        m_ixPowerSample = 0;
        m_nRetry = 0;
        m_fSwrUnreadableLogged = false;
        NextState(137);
        return;
    }
    // A "TQ1;" that comes during a retry pause ends the keying without another "SWH16;".
    if (Equals(m_strCurrentResponse, "TQ1;") || m_fErrorStop) {
        NextState(141);
        return;
    }
    if (s == 137) {
        SendCommand("SWH16;", 138, Globals::TimeIntervalStartTune);
    } else if (s == 138) {
        SendCommand("TQ;", 139, Globals::TimeIntervalNormal);
    } else if (s == 139) {
        if (m_nRetry < 5 && !ReplyWait::PortLost()) {
            ++m_nRetry;
            UnexpectedResponseRetrying("StartTune");
            // "SWH16;" is a switch: pressed again on a radio that did key, it would switch TUNE
            // off. It is pressed again only when the radio says it does not transmit; after no
            // (or no clear) answer the radio is asked again.
            SetIntervalTimer(Equals(m_strCurrentResponse, "TQ0;") ? 137 : 138, Globals::TimeIntervalMinimum);
        } else {
            UnexpectedResponse("StartTune");
            NextStateError(141);
        }
    }
}

int64_t WizardWindow1::ParseSwr() const { return SwrTenths(m_strCurrentResponse); }

int64_t WizardWindow1::SwrTenths(const std::string& reply) {
    if (reply.find('>') == std::string::npos) return 0;
    if (!StartsWith(reply, "DS")) return 0;
    // The display has eight places: more digits than that are no reading (and cannot overflow).
    constexpr int kDisplayPlaces = 8;
    int64_t value = 0;
    int digits = 0;
    for (size_t i = 2; i < reply.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(reply[i]);
        if (b == '@') continue;
        const bool point = b >= 0xB0 && b <= 0xB9;  // a digit with the display's decimal point
        if (!point && (b < '0' || b > '9')) return value;
        if (++digits > kDisplayPlaces) return 0;
        value = value * 10 + (point ? b - 0xB0 : b - '0');
        if (point) return value;  // the last digit of the reading
    }
    return value;
}

bool WizardWindow1::IsGoodCalibrationPower(const std::string& sample) const {
    static const char* const kAccepted[3][3] = {
        {"  5.0 W", "  4.9 W", "  5.1 W"},
        {"  50 W", "  49 W", "  51 W"},
        {" 1.00 MW", " 0.99 MW", " 1.01 MW"},
    };
    if (m_calibrationType < 0 || m_calibrationType > 2) return false;
    for (const char* text : kAccepted[m_calibrationType])
        if (StartsWith(sample, text)) return true;
    return false;
}

void WizardWindow1::ActionSamplePower() {
    const Globals::State1 s = m_stateCurrent;
    if (s == 212) {
        m_nRetry = 0;
        NextState(213);
        return;
    }
    if (StartsWith(m_strCurrentResponse, "DB")) {
        if (m_astrPowerSample.size() != 4) m_astrPowerSample.assign(4, std::string());
        m_astrPowerSample[static_cast<size_t>(m_ixPowerSample)] = m_strCurrentResponse.substr(2);
        m_ixPowerSample = (m_ixPowerSample + 1) % 4;
        NextState(215);
        return;
    }
    if (m_fErrorStop) {
        NextState(215);
        return;
    }
    if (s == 213) {
        SendCommand("DB;", 214, Globals::TimeIntervalNormal);
    } else if (s == 214) {
        RetryOrGiveUp("SamplePower", 5, 213, 215);
    }
}

void WizardWindow1::ActionCheckSwr() {
    const Globals::State1 s = m_stateCurrent;
    if (s == 216) {
        m_nRetry = 0;
        // At 1 mW the load is on the transverter output: no SWR to check.
        NextState(IsMilliwattCalibration() ? 219 : 217);
        return;
    }
    if (StartsWith(m_strCurrentResponse, "DS")) {
        const int64_t swr = ParseSwr();
        if (swr < 10) {
            // No reading (an SWR is 1.0:1 or more): the check passes, and the log says so.
            if (!m_fSwrUnreadableLogged) {
                m_fSwrUnreadableLogged = true;
                const std::string frequency =
                    m_ixCalibrationFrequency >= 0 &&
                            m_ixCalibrationFrequency < int64_t(c_apszCalibrationFrequencies.size())
                        ? c_apszCalibrationFrequencies[size_t(m_ixCalibrationFrequency)]
                        : std::string();
                AppendText("The SWR could not be read at " + FrequencyMHzText(frequency) + " MHz");
            }
            NextState(219);
        } else if (swr < 20) {
            NextState(219);
        } else {
            const std::string t = std::to_string(swr);
            const std::string line = "SWR " + t.substr(0, t.size() - 1) + "." + t.substr(t.size() - 1) +
                                     ":1 is too high for calibration";
            AppendText(line);
            AppendSummaryText(line);
            AppendText("Verify that a dummy load is attached to " + m_strDummyLoadAntenna);
            NextStateError(219);
        }
        return;
    }
    if (m_fErrorStop) {
        NextState(219);
        return;
    }
    if (s == 217) {
        SendCommand("DS;", 218, Globals::TimeIntervalNormal);
    } else if (s == 218) {
        RetryOrGiveUp("CheckSwr", 5, 217, 219);
    }
}

bool WizardWindow1::IsSamplingComplete() {
    if (m_astrPowerSample.size() != 4) m_astrPowerSample.assign(4, std::string());
    const auto& ring = m_astrPowerSample;
    const bool settled = Equals(ring[0], ring[1]) && Equals(ring[1], ring[2]) && Equals(ring[2], ring[3]);
    if (settled && IsGoodCalibrationPower(ring[0])) {
        AppendTrace("Calibration power settled at '" + ring[0] + "'");
        return true;
    }
    if (settled) {
        UnexpectedResponse("IsSamplingComplete");
        AppendText("Calibration power settled at '" + ring[0] + "'");
        m_fErrorStop = true;
        return true;
    }
    if (m_nPowerSample < 20) return false;
    AppendText("Power did not settle\nSample values:");
    for (const std::string& sample : ring) AppendText(sample + "\n");
    m_fErrorStop = true;
    return true;
}

bool WizardWindow1::RetryOrGiveUp(const std::string& step, int tries, Globals::State1 again,
                                  Globals::State1 done) {
    // Asking again gets nothing from a radio whose line was pulled.
    if (m_nRetry < tries && !ReplyWait::PortLost()) {
        ++m_nRetry;
        UnexpectedResponseRetrying(step);
        SetIntervalTimer(again, Globals::TimeIntervalRetry);
        return false;
    }
    UnexpectedResponse(step);
    NextStateError(done);
    return true;
}

// ---- Settings not confirmed as given back ---------------------------------------------------------

void WizardWindow1::NotGivenBack(const std::string& step, const std::string& kept) {
    const std::string line = KeptSettingText(step, kept);
    AppendText(line);
    AppendSummaryText(line);
    m_notGivenBack.push_back(line);
}

std::string WizardWindow1::KeptSettingText(const std::string& step, const std::string& kept) {
    // The kept value is a whole reply: its letters, its value and ";" ("XT1;", "MP002;"), or the
    // display of a menu entry ("DS" and eight characters, '@' a blank).
    const std::string body = !kept.empty() && kept.back() == ';' ? kept.substr(0, kept.size() - 1) : kept;
    const std::string value = body.size() > 2 ? body.substr(2) : std::string();
    auto number = [&] {
        const size_t first = value.find_first_not_of('0');
        return first == std::string::npos ? std::string(value.empty() ? "" : "0") : value.substr(first);
    };
    auto onOff = [&] { return value == "0" ? std::string("OFF") : value == "1" ? std::string("ON") : value; };
    auto byCommand = [&](const std::string& what) {
        return what + ": set it back to " + value + " (command \"" + kept + "\")";
    };
    auto display = [&] {
        std::string text;
        for (char c : value) {
            const unsigned char b = static_cast<unsigned char>(c) & 0x7F;  // bit 7: a decimal point
            if (b == '@' || b == ' ') {
                if (!text.empty() && text.back() != ' ') text += ' ';
            } else if (b > ' ' && b < 127) {
                text += char(b);
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // The display writes "nor" (normal) with the letters it has.
        const size_t nor = text.find("NQR");
        if (nor != std::string::npos) text.replace(nor, 3, "nor");
        return text;
    };
    auto menu = [](const char* entry) { return std::string("Menu ") + entry + ": set it back to "; };

    if (step == "RestoreFrequency") {
        const int64_t hz = RadioText::leadingNumber(value);
        std::string fraction = std::to_string(hz % 1000000);
        fraction.insert(0, 6 - std::min<size_t>(6, fraction.size()), '0');
        return "VFO A frequency: set it back to " + std::to_string(hz / 1000000) + "." + fraction + " MHz";
    }
    if (step == "RestoreXit") return "XIT: set it back to " + onOff();
    if (step == "RestoreRit") return "RIT: set it back to " + onOff();
    if (step == "RestoreAntenna") return "Antenna: set it back to ANT" + value;
    if (step == "RestorePower") return "Power: set it back to " + number() + " (command \"" + kept + "\")";
    if (step == "RestoreAutoInfo") return byCommand("Auto information");
    if (step == "RestoreQ7") return byCommand("Q7 mode");
    if (step == "RestoreJ5") return byCommand("J5 mode");
    if (step == "RestoreTunePower") return menu("058 TUNE POWER") + number();
    if (step == "RestoreZEB6") return menu("023 ZEB6 CONFIG") + number();
    if (step == "RestoreTxAlc") return menu("078 TX ALC") + display();
    if (step == "RestoreTechMode") return menu("072 TECH MODE") + display();
    if (step == "RestoreROD9") return menu("051 ROD9 CONFIG") + display();
    return step + ": set it back to " + kept;
}
