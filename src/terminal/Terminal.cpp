// The terminal engine's state: the screen it works on, its hold of the radio link, the
// permitted-character filter, the CW prosigns and the receive area.
#include "terminal/Terminal.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <ctime>

#include "platform/Control.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "terminal/TerminalText.h"

namespace Terminal {

namespace {

Screen gScreen;
// Taken by TakeLink and given back by DropLink; whether it is active is what HoldsLink, Running
// and WriteToRadio go by.
RadioLink::Request gLink;
bool gRunning = false;
std::function<uint32_t()> gClockForTesting;

// The computer's monotonic clock, in microseconds since it started.
int64_t sinceBootUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Prosign {
    char character;
    const char* name;
};
// The permitted-character table has the CW bit set for all seven keys, so the CW filter passes
// them unchanged.
constexpr Prosign kProsigns[] = {{'_', "AA"}, {'+', "AR"}, {'%', "AS"}, {'=', "BT"},
                                 {'(', "KN"}, {'*', "SK"}, {'!', "VE"}};

}  // namespace

// The Screen is copied but the controls, timers and mode it points to are not, so they must stay
// alive while the engine uses them.
void Attach(const Screen& screen) {
    gScreen = screen;
    if (gScreen.OutputText) TerminalText::UseForEndlessText(gScreen.OutputText, kReceiveAreaLines);
}

const Screen& TheScreen() { return gScreen; }

bool TakeLink(RadioLink::Handler onData) { return gLink.Begin(RadioLink::WhenBusy::Tell, std::move(onData)); }

// Without the Active check, a call after DropLink would take the link again instead of only
// swapping the handler.
void SetLinkHandler(RadioLink::Handler onData) {
    if (gLink.Active()) gLink.Begin(RadioLink::WhenBusy::Skip, std::move(onData));
}

void DropLink() { gLink.End(); }

bool HoldsLink() { return gLink.Active(); }

void SetRunning(bool on) { gRunning = on; }

// Needs both: the flag can still be set after the link was dropped, and the link can be held
// before the terminal runs.
bool Running() { return gRunning && gLink.Active(); }

bool WriteToRadio(const std::string& bytes, const char* lastStep) {
    // Only under the terminal's own request: nothing may land between another user's command
    // and its reply.
    if (!gLink.Active()) return false;
    platform::Serial& port = RadioLink::Port();
    if (!port.IsOpen()) return false;
    return lastStep ? RadioLink::WriteStep(lastStep, bytes) : port.Write(bytes);
}

void InitializeTerminal() {
    m_charFormatNormal = 0x000000;
    m_charFormatEcho = 0x009900;
    m_charFormatProtected = 0x7F7F7F;
    m_fCharsSentAfterEot = false;
    m_fDiagnosticSpew = false;
    m_fTransmitAllowed = false;
    InitializePermittedCharacters();
}

void InitializePermittedCharacters() {
    // Both ends are included, and the calls below cover 0 to 127 without a gap. Values add up
    // bits: "%" (37) gets 5 = 1 + 4, so CW and PSK31 pass it and RTTY drops it.
    auto set = [](int from, int to, uint8_t value) {
        for (int c = from; c <= to; ++c) m_abPermittedChars[static_cast<size_t>(c)] = value;
    };
    set(0, 0, 0);
    set(1, 6, 4);
    set(7, 7, 6);
    set(8, 9, 4);
    set(10, 10, 6);
    set(11, 12, 4);
    set(13, 13, 16);
    set(14, 31, 4);
    set(32, 33, 7);
    set(34, 34, 4);
    set(35, 36, 6);
    set(37, 37, 5);
    set(38, 39, 6);
    set(40, 40, 7);
    set(41, 41, 6);
    set(42, 42, 5);
    set(43, 57, 7);
    set(58, 58, 6);
    set(59, 59, 32);
    set(60, 60, 4);
    set(61, 61, 7);
    set(62, 62, 4);
    set(63, 63, 7);
    set(64, 64, 5);
    set(65, 90, 7);
    set(91, 94, 4);
    set(95, 95, 5);
    set(96, 96, 4);
    set(97, 122, 7);
    set(123, 126, 4);
    set(127, 127, 7);
}

// Without an attached mode the engine works as in CW.
int64_t GetCurrentMode() { return gScreen.dataMode ? *gScreen.dataMode : CW; }

// Filters by the current mode, dropping what the mode doesn't permit. "A", CR, "B" becomes "A B"
// in CW, "A", CR, LF, "B" in RTTY and "A", LF, "B" in PSK31.
std::string SubstituteCharacters(const std::string& text) {
    const int64_t mode = GetCurrentMode();
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        // The mask keeps the index inside the 128 entries; a byte above 127 goes by the entry of
        // its low seven bits.
        const uint8_t flags = m_abPermittedChars[static_cast<unsigned char>(ch) & 127];
        // Compared as a whole and before the mode is looked at, since 32 shares no bit with the
        // tests below and the character would be dropped.
        if (flags == 32) {
            out += ',';
            continue;
        }
        if (mode == CW) {
            if (flags & 1)
                out += ch;
            else if (flags & 16)
                out += ' ';
        } else if (mode == RTTY) {
            if (flags & 2)
                out += ch;
            else if (flags & 16)
                out += "\r\n";
        } else {
            if (flags & 4)
                out += ch;
            else if (flags & 16)
                out += '\n';
        }
    }
    return out;
}

// Doesn't look at the mode, so the caller decides when it applies. "K*" becomes "KSK": the result
// can be longer than the text given.
std::string ReplaceProsigns(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const char* name = nullptr;
        for (const Prosign& p : kProsigns)
            if (p.character == ch) name = p.name;
        if (name)
            out += name;
        else
            out += ch;
    }
    return out;
}

void AppendToOutput(const std::string& text, uint32_t colour) {
    platform::TextArea* area = gScreen.OutputText;
    if (!area) return;
    TerminalText::AppendRun(area, TerminalText::FromRadio(text), colour);
    if (gScreen.AutoscrollCB && gScreen.AutoscrollCB->Value()) TerminalText::ScrollToEnd(area);
}

uint32_t Milliseconds() {
    if (gClockForTesting) return gClockForTesting();
    // The stamps start a run at 0, that is "long ago": counted from the computer's start, a first
    // Transmit with nothing to send finds the idle time over at once, whatever the time-out. The
    // program's own clock counts from the program's start (and the test clock moves it).
    static const int64_t bootToProgramUs = sinceBootUs() - platform::Microseconds();
    // The offset is worked out once, at the first call. The cut to 32 bits wraps after about 49.7
    // days; ElapsedTicks stays right across it because its unsigned subtraction wraps too: from
    // 4294967290 to 4 is 10.
    return static_cast<uint32_t>(static_cast<uint64_t>(bootToProgramUs + platform::Microseconds()) / 1000);
}

void SetClockForTesting(std::function<uint32_t()> clock) { gClockForTesting = std::move(clock); }

void EnableControls(bool enable) {
    for (platform::Control* c : gScreen.controls)
        if (c) c->SetEnabled(enable);
    // Focus goes to the typing area when disabling as well as when enabling.
    if (gScreen.InputText) gScreen.InputText->SetFocus();
}

void ToggleDiagnosticOutput() {
    // Flipped first, so the message tells the new state.
    m_fDiagnosticSpew = !m_fDiagnosticSpew;
    AppendToOutput(m_fDiagnosticSpew ? "KY debug display ON\r" : "KY debug display OFF\r", kDiagnosticColour);
}

// On false, `value` is left as it was.
bool ParseIdleTimeout(const std::string& text, uint32_t& value) {
    const QString typed = QString::fromStdString(text).trimmed();
    const QLocale locale;
    bool ok = false;
    double number = locale.toDouble(typed, &ok);
    if (!ok) {
        // The number the text begins with, as the locale writes numbers; none reads as 0.
        const QString signs = QString(locale.negativeSign()) + locale.positiveSign();
        // Finds the longest start made of an optional sign, digits and one decimal point. "2500
        // ms" stops at the blank with `end` at 4 and gives 2500; "abc" has no digit and gives 0.
        qsizetype end = 0;
        bool digits = false;
        bool point = false;
        for (; end < typed.size(); ++end) {
            const QChar c = typed[end];
            if (c.isDigit()) {
                digits = true;
            } else if (end == 0 && signs.contains(c)) {
            } else if (!point && QString(c) == locale.decimalPoint()) {
                point = true;
            } else {
                break;
            }
        }
        number = digits ? locale.toDouble(typed.left(end), &ok) : 0.0;
        if (!ok) number = 0.0;
    }
    // NaN would fail both comparisons of the range test below and reach the cast.
    if (!std::isfinite(number)) return false;
    // Truncation comes before the range test, so "-0.5" is taken as 0 while "-1" is refused.
    const double whole = std::trunc(number);
    if (whole < 0 || whole > static_cast<double>(kMaxIdleTimeout)) return false;
    value = static_cast<uint32_t>(whole);
    return true;
}

bool IdleTimeoutInRange(int64_t ms) { return ms >= 0 && ms <= kMaxIdleTimeout; }

}  // namespace Terminal
