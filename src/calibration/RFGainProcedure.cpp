// The procedure's state, its command exchange and step log, the status bits, the welcome
// capture and TX TEST.
#include "calibration/RFGainProcedure.h"

#include <utility>

#include "app/Globals.h"

namespace {

// The welcome's commands, in order; the last entry is read through GetVfoADisplay.
const char* const kWelcomeList[] = {"MN255;", "TT0;", "AI;", "Q7;", "Q71;", "IC;", "OM;", "DS;"};

}  // namespace

RFGainProcedure::RFGainProcedure(View view)
    : view_(std::move(view)),
      trace_([this](const std::string& line) { AppendTrace(Globals::m_MethodName + line); }) {}

RFGainProcedure::~RFGainProcedure() = default;

void RFGainProcedure::Open() {
    s_rgbFactoryDefault = RFGain::kFactoryDefault;
    m_fCancelRequested = false;
    m_fCalibrating = false;
    m_fRestoreRequired = false;
    m_bHIB2Option = 204;
    m_iCalibrationSource = 0;
    m_tcDspPrefix = "!";
    m_rgfLowLevelCalibrationComplete = {false, false};
    m_failError = false;
}

void RFGainProcedure::SetReceiver(int64_t receiver) { m_tcDspPrefix = receiver == 0 ? "!" : "@"; }

// ---- command exchange and step log ---------------------------------------------------------

void RFGainProcedure::sendCommandnoResponse(const std::string& command) { RadioQuery::Tell(command); }

std::string RFGainProcedure::sendCommandgetResponse(const std::string& command) {
    return Query(command).value_or(std::string());
}

std::optional<std::string> RFGainProcedure::Query(const std::string& command) {
    return RadioQuery::Ask(command);
}

RFGainProcedure::LogArea RFGainProcedure::RunningLog() const {
    if (IsCalibratingMain()) return m_calibrateHigh ? LogArea::MainHigh : LogArea::MainLow;
    return m_calibrateHigh ? LogArea::SubHigh : LogArea::SubLow;
}

void RFGainProcedure::AppendText(const std::string& text) {
    if (view_.appendLog) view_.appendLog(RunningLog(), text);
}

void RFGainProcedure::AppendTrace(const std::string& text) {
    if (!Globals::m_TraceMode || !m_fCalibrating) return;
    AppendText(text);
}

// ---- status bits ---------------------------------------------------------------------------

void RFGainProcedure::Learn(RadioStatus::Source source, const std::string& reply) {
    for (int b = 0; b < kBits; ++b) {
        const auto bit = static_cast<RadioStatus::Bit>(b);
        if (RadioStatus::Info(bit).source != source) continue;
        if (const auto state = RadioStatus::Decode(bit, reply)) m_known[size_t(b)] = state;
    }
}

std::optional<bool> RFGainProcedure::TestBit(RadioStatus::Bit bit) {
    const RadioStatus::Source source = RadioStatus::Info(bit).source;
    if (source == RadioStatus::Source::Icon)
        getIconData();
    else
        GetVfoADisplay();
    const std::string& reply =
        source == RadioStatus::Source::Icon ? m_strIconDataResponse : m_strVfoADisplayResponse;
    if (reply.empty()) return std::nullopt;
    return RadioStatus::Decode(bit, reply);
}

void RFGainProcedure::getIconData() {
    const auto reply = RadioStatus::ReadIcon();
    m_strIconDataResponse = reply.value_or(std::string());
    if (reply) Learn(RadioStatus::Source::Icon, *reply);
}

void RFGainProcedure::GetVfoADisplay() {
    const auto reply = RadioStatus::ReadDisplay();
    m_strVfoADisplayResponse = reply.value_or(std::string());
    if (reply) Learn(RadioStatus::Source::Display, *reply);
}

// A switch tap: the radio flips the function, and what the wizard knows of it flips with it.
void RFGainProcedure::Tap(const std::string& command) {
    using RadioStatus::Bit;
    sendCommandnoResponse(command);
    auto flip = [this](Bit bit) {
        auto& known = m_known[size_t(bit)];
        if (known) known = !*known;
        m_touched[size_t(bit)] = true;
    };
    auto forget = [this](Bit bit) {
        m_known[size_t(bit)].reset();
        m_touched[size_t(bit)] = true;
    };
    const auto& bset = m_known[size_t(Bit::BSet)];
    const auto& subOn = m_known[size_t(Bit::SubRx)];
    if (command == "SWH11;") {
        flip(Bit::BSet);
    } else if (command == "SWH18;") {
        flip(Bit::TxTest);
    } else if (command == "SWH19;") {
        flip(Bit::Atu);
    } else if (command == "SWT40;") {
        flip(Bit::CWTune);
    } else if (command == "SWT32;") {
        flip(Bit::Notch);
    } else if (command == "SWT25;") {
        flip(Bit::RxAntenna);
    } else if (command == "SWT48;") {
        flip(Bit::SubRx);
    } else if (command == "SWT34;") {
        // Noise reduction of the receiver B-SET selects.
        if (!bset) {
            forget(Bit::NoiseReduction);
            forget(Bit::SubRxNoiseReduction);
        } else {
            flip(*bset ? Bit::SubRxNoiseReduction : Bit::NoiseReduction);
        }
    } else if (command == "SWT26;") {
        // The sub receiver's antenna, only while B-SET and the sub receiver are on.
        if (bset && subOn) {
            if (*bset && *subOn) flip(Bit::SubRxAntennaMain);
        } else {
            forget(Bit::SubRxAntennaMain);
        }
    }
}

// ---- welcome capture and TX TEST -------------------------------------------------------------

void RFGainProcedure::BeginWelcome() {
    m_ix = 0;
    m_pEntries.assign(std::begin(kWelcomeList), std::end(kWelcomeList));
    m_ixLimit = 7;
    m_fCalibrating = false;
    for (int64_t position = m_ix; position <= m_ixLimit; ++position) {
        const std::string& entry = m_pEntries[size_t(position)];
        switch (position) {
            case 0:  // closes any menu entry the radio shows
            case 1:  // text to terminal off
            case 4:  // extended mode on
                sendCommandnoResponse(entry);
                break;
            case 2: {
                // Kept for the restore, which sends back only a plain setting reply.
                const auto reply = Query(entry);
                m_strWelcomeAutoInfo = reply.value_or(std::string());
                break;
            }
            case 3: {
                const auto reply = Query(entry);
                m_strWelcomeQ7 = reply.value_or(std::string());
                break;
            }
            case 5:
                getIconData();
                m_fOriginalBset = IsBSetOn();
                m_fOriginalSubRxNoiseReduction = IsSubRxNoiseReductionOn();
                m_fOriginalSubRxAntennaMain = IsSubRxAntennaMainOn();
                break;
            case 6: {
                // Any reply of the options' letters counts, however short: a short one says the
                // sub receiver is not fitted, and only a missing one sends the question to the
                // EEPROM's option flag.
                const RadioQuery::ReplyForm anyLength{"OM", 0, 3};
                m_optionModules = RadioQuery::Ask(entry, anyLength).value_or(std::string());
                IsHIB2Enabled();
                break;
            }
            case 7:
                GetVfoADisplay();
                m_bOriginalNotch = IsNotchOn();
                m_fOriginalCWTune = IsCWTuneOn();
                m_fOriginalMainNoiseReduction = IsNoiseReductionOn();
                m_fOriginalRxAntenna = isRxAntennaOn();
                break;
            default:
                break;
        }
    }
}

void RFGainProcedure::BeginKnobs() {
    if (IsRequestActive()) return;
    m_fCalibrating = false;
    SetTxTest();
}

void RFGainProcedure::SetTxTest() {
    const auto on = IsTxTest();
    if (!on) {
        // Not read: no switch is flipped on a guess, and the owner is told it was not checked.
        m_txTest.reset();
        return;
    }
    if (*on) {
        m_txTest = true;
        return;
    }
    Tap("SWH18;");
    m_fTxTestSwitchedOn = true;
    // The generator page says the radio is in TX TEST only once the radio has said so.
    const auto now = IsTxTest();
    if (now && *now)
        m_txTest = true;
    else
        m_txTest.reset();
}

bool RFGainProcedure::IsHIB2Enabled() {
    if (m_bHIB2Option == 204) {
        if (!m_optionModules.empty()) {
            m_bHIB2Option =
                m_optionModules.size() >= 7 && (m_optionModules[6] == 'S' || m_optionModules[6] == 's');
        } else {
            ReadOptionFlag();
        }
    }
    return m_bHIB2Option == 1;
}

// The option flag in the radio's EEPROM (bank 0, address 15, bit 3), read in hidden command mode.
// Leaving it with "Q71;" keeps the extended mode the welcome switched on and leaves auto-info as
// it is.
void RFGainProcedure::ReadOptionFlag() {
    if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) return;
    sendCommandnoResponse("Q7H;");
    uint8_t value = 0;
    const bool ok = PromIO::ReadByte(PromIO::BankGPConfig, 15, value);
    sendCommandnoResponse("Q71;");
    if (ok) m_bHIB2Option = (value & 0x08) ? 1 : 0;
}
