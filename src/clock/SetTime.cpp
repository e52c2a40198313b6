#include "clock/SetTime.h"

#include <QLocale>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "app/Globals.h"
#include "app/Pictures.h"
#include "app/UniHelpGlobals.h"
#include "platform/LocalTime.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/Report.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr uint32_t kGreen = 0x008000;  // the computer's values
constexpr uint32_t kRed = 0xFF0000;    // the radio's values
constexpr uint32_t kBlack = 0x000000;

// Longest wait for the reading to stop: 101 turns of 10 ms.
constexpr int kStopTurns = 101;
constexpr int kStopWaitMs = 1010;

// Before the stepping, each clock has at least this long to the end of its minute; otherwise the
// stepping waits until the minute has turned. The stepping itself takes less (SteppingMs).
constexpr int64_t kMinuteGuardMs = 2000;

// The radio can be slow to answer, and a reply that came too late for one reading is taken by the
// next: a fresh reading counts only when the one right before it agrees with it. Six at most.
constexpr int kFreshReadings = 6;

// A value the latest reading could not confirm keeps the last good text, marked.
std::string Marked(const std::string& text, bool known) {
    if (known || text.empty()) return text;
    return text + " ?";
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string DateMode() {
    std::lock_guard lock(Globals::m_ClockMutex);
    return Globals::m_DateMode;
}

}  // namespace

SetTime* SetTime::Instance() { return platform::SingleInstance<SetTime>::Get(); }

bool SetTime::HasInstance() { return platform::SingleInstance<SetTime>::Has(); }

SetTime::SetTime() : GetQ7TimeThread(RadioLink::Port()) {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    CloseEvent = [this] { Event_Close(); };
    CancelClose = [this] { return Event_CancelClose(); };
}

SetTime::~SetTime() {
    // Whatever way the window went, nothing of it may run any more.
    Timer1.SetMode(platform::Timer::ModeOff);
    Timer1.Action = nullptr;
    GetQ7TimeThread.End();
}

void SetTime::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Set Q7 Date and Time");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 457, 265);
}

void SetTime::CreateControls() {
    auto label = [this](const char* name, const char* text, int left, int top, int width, uint32_t colour) {
        auto* l = Add(std::make_unique<platform::Label>(this, name, text));
        l->SetBounds(left, top, width, 20);
        l->SetTextSize(12);
        l->SetTextColor(colour);
        // Opaque, in the white of the rectangle they stand on: a new text repaints the label alone.
        if (QWidget* widget = l->widget()) {
            QPalette p = widget->palette();
            p.setColor(QPalette::Window, Qt::white);
            widget->setPalette(p);
            widget->setAutoFillBackground(true);
        }
        return l;
    };
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = Add(std::make_unique<platform::PushButton>(this, name, caption));
        b->SetBounds(left, 235, 60, 20);
        return b;
    };

    Rectangle1 = Add(std::make_unique<platform::Rectangle>(this, "Rectangle1"));
    Rectangle1->SetBounds(15, 20, 427, 209);
    Rectangle1->SetFillColor(0xFFFFFF);
    Rectangle1->SetBorderColor(kBlack);

    UTCButton = Add(std::make_unique<platform::RadioButton>(this, "UTCButton", "UTC", "clock"));
    UTCButton->SetBounds(36, 37, 61, 20);
    UTCButton->SetTextSize(12);
    UTCButton->SetValue(true);
    LocalButton = Add(std::make_unique<platform::RadioButton>(this, "LocalButton", "Local", "clock"));
    LocalButton->SetBounds(132, 37, 80, 20);
    LocalButton->SetTextSize(12);

    StaticText1 = label("StaticText1", "PC Date:", 36, 91, 72, kBlack);
    StaticText2 = label("StaticText2", "Q7 Date:", 221, 91, 72, kBlack);
    StaticText3 = label("StaticText3", "PC Time:", 36, 123, 72, kBlack);
    StaticText4 = label("StaticText4", "Q7 Time:", 221, 123, 72, kBlack);
    PCDate = label("PCDate", "", 109, 91, 100, kGreen);
    Q7Date = label("Q7Date", "", 294, 91, 100, kRed);
    PCTime = label("PCTime", "", 109, 123, 100, kGreen);
    Q7Time = label("Q7Time", "", 294, 123, 100, kRed);

    Canvas1 = Add(std::make_unique<platform::Canvas>(this, "Canvas1"));
    Canvas1->SetBackdrop(clock48());
    Canvas1->SetBounds(386, 27, 51, 52);

    Label1 = label("Label1", "Click OK or Apply to Set Q7 Date and Time", 36, 192, 326, kBlack);

    Timer1.SetPeriod(50);
    Timer1.SetMode(platform::Timer::ModeOff);
    Timer1.Action = [this] { Timer1_Action(); };

    OkButton = button("OkButton", "Ok", 109);
    CancelButton = button("CancelButton", "Cancel", 181);
    CancelButton->SetCancel(true);
    ApplyButton = button("ApplyButton", "Apply", 253);
    HelpButton = button("HelpButton", "Help", 325);
    // Nothing to set from until the radio's time has been read in this opening.
    OkButton->SetEnabled(false);
    ApplyButton->SetEnabled(false);

    UTCButton->Action = [this] { UTCButton_Action(); };
    LocalButton->Action = [this] { LocalButton_Action(); };
    OkButton->Action = [this] { OkButton_Action(); };
    CancelButton->Action = [this] { CancelButton_Action(); };
    ApplyButton->Action = [this] { ApplyButton_Action(); };
    HelpButton->Action = [this] { HelpButton_Action(); };
}

RadioClock::ClockWaits SetTime::mainThreadWaits() const {
    RadioClock::ClockWaits waits;
    waits.pause = [](int ms) {
        platform::DoEvents(ms);
        return true;
    };
    waits.settle = [](int ms) { platform::DoEvents(ms); };
    return waits;
}

// ---- Opening and closing ------------------------------------------------------------------------

void SetTime::Event_Open() {
    {
        std::lock_guard lock(Globals::m_ClockMutex);
        Globals::m_updateDate = true;
    }
    m_UTC = true;
    if (Window1::HasInstance()) CenterOnParent(Window1::Instance());
    // The window talks to the radio from here to its closing; while another operation holds the
    // radio it says so and closes without a word to the radio.
    if (!m_Link.Begin(RadioLink::WhenBusy::Tell)) {
        Close();
        return;
    }
    setQ7Mode();
    const std::string mode = getDateMode();
    {
        std::lock_guard lock(Globals::m_ClockMutex);
        Globals::m_DateMode = mode;
    }
    Q7Date->SetText(getQ7Date());
    Timer1.SetMode(platform::Timer::ModeMultiple);
}

bool SetTime::Event_CancelClose() {
    // A setting in progress is writing to the radio: it ends first.
    if (m_Setting) platform::Beep();
    return m_Setting;
}

void SetTime::Event_Close() {
    Timer1.SetMode(platform::Timer::ModeOff);
    // The reading stops at its next wait, and its thread ends, before the window writes.
    GetQ7TimeThread.End();
    if (!m_Link.Active()) return;
    platform::Serial& port = RadioLink::Port();
    if (m_RestoreMode) port.Write(m_Q7Mode);
    // Leaves the menu, whatever entry a reading left showing.
    port.Write("MN255;");
    port.XmitWait();
    m_Link.End();
}

// ---- The timer ----------------------------------------------------------------------------------

void SetTime::Timer1_Action() {
    if (m_Setting || !m_Link.Active()) return;
    TimerActive = true;
    if (Timer1.Period() == 50) Timer1.SetPeriod(500);
    if (!GetQ7TimeThread.IsRunning()) GetQ7TimeThread.Run();
    const GetQ7Time::Reading reading = GetQ7TimeThread.State();
    if (!OkButton->Enabled() && reading.timesRead > 0) {
        OkButton->SetEnabled(true);
        ApplyButton->SetEnabled(true);
    }
    Q7Time->SetText(Marked(reading.timeText, reading.timeKnown));
    const QDateTime now = computerNow();
    PCTime->SetText(timeString(now));
    Q7Date->SetText(Marked(reading.dateText, reading.dateKnown));
    PCDate->SetText(dateString(now));
    TimerActive = false;
}

// ---- The computer's time and date ---------------------------------------------------------------

QDateTime SetTime::computerNow() const {
    const QDateTime now = platform::LocalNow();
    return m_UTC ? now.toUTC() : now;
}

std::string SetTime::timeString(const QDateTime& now) {
    const QTime t = now.time();
    mHr = t.hour();
    mMin = t.minute();
    mSec = t.second();
    return TwoDigits(t.hour()) + ":" + TwoDigits(t.minute()) + ":" + TwoDigits(t.second());
}

std::string SetTime::dateString(const QDateTime& now) {
    const QDate d = now.date();
    // The locale's text is made again only when the date has changed (the timer asks twice a second).
    if (d != m_dateOfText) {
        m_dateText = QLocale().toString(d, QLocale::ShortFormat).toStdString();
        const size_t slash = m_dateText.find('/');
        if ((slash == std::string::npos ? m_dateText.size() : slash) == 1) m_dateText = "0" + m_dateText;
        m_dateOfText = d;
    }
    const std::string text = m_dateText;
    mMo = d.month();
    mDay = d.day();
    mYr = d.year() % 100;
    return text;
}

void SetTime::showComputerTime(const QDateTime& now) {
    PCTime->SetText(timeString(now));
    PCDate->SetText(dateString(now));
}

void SetTime::UTCButton_Action() {
    if (m_Setting) return;
    m_UTC = true;
    showComputerTime(computerNow());
}

void SetTime::LocalButton_Action() {
    if (m_Setting) return;
    m_UTC = false;
    showComputerTime(computerNow());
}

// ---- Buttons ------------------------------------------------------------------------------------

void SetTime::OkButton_Action() {
    if (m_Setting || !m_Link.Active()) return;
    OkButton->SetEnabled(false);
    Timer1.SetMode(platform::Timer::ModeOff);
    if (!waitForReadingToStop()) {
        // Nothing was set: the window stays, and the reading goes on.
        Report::Message(kNotStopped);
        Timer1.SetMode(platform::Timer::ModeMultiple);
        return;
    }
    setClock(true);
    Close();
}

void SetTime::ApplyButton_Action() {
    if (m_Setting || !m_Link.Active()) return;
    ApplyButton->SetEnabled(false);
    Timer1.SetMode(platform::Timer::ModeOff);
    if (waitForReadingToStop())
        setClock(false);
    else
        Report::Message(kNotStopped);
    Timer1.SetMode(platform::Timer::ModeMultiple);
    ApplyButton->SetEnabled(true);
}

void SetTime::CancelButton_Action() { Close(); }

void SetTime::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("Configuration-Time.htm"));
}

// ---- Setting ------------------------------------------------------------------------------------

bool SetTime::waitForReadingToStop() {
    beginSetting();
    GetQ7TimeThread.RequestStop();
    const int64_t deadline = platform::Microseconds() + int64_t(kStopWaitMs) * 1000;
    bool stopped = true;
    for (int turns = 0; TimerActive || GetQ7TimeThread.IsRunning();) {
        platform::DoEvents(10);
        // Both the turns and the time: a clock moved on by a test does not cut the wait short.
        if (++turns >= kStopTurns && platform::Microseconds() >= deadline) {
            stopped = !(TimerActive || GetQ7TimeThread.IsRunning());
            break;
        }
    }
    endSetting();
    return stopped;
}

void SetTime::beginSetting() {
    m_Setting = true;
    for (platform::Control* c :
         std::vector<platform::Control*>{OkButton, ApplyButton, UTCButton, LocalButton})
        c->SetEnabled(false);
}

void SetTime::endSetting() {
    m_Setting = false;
    UTCButton->SetEnabled(true);
    LocalButton->SetEnabled(true);
    if (GetQ7TimeThread.State().timesRead > 0) {
        OkButton->SetEnabled(true);
        ApplyButton->SetEnabled(true);
    }
}

std::optional<SetTime::Start> SetTime::readRadioForSetting(bool withDate) {
    platform::Serial& port = RadioLink::Port();
    const std::string mode = DateMode();
    withDate = withDate && (RadioClock::IsUS(mode) || RadioClock::IsEU(mode));
    std::optional<Start> start;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto time = readTimeNow();
        if (!time) return std::nullopt;
        start = Start{*time, std::nullopt, computerNow()};

        // How long the date's reading and the stepping take, and how long each clock has to the
        // end of its minute (the radio's seconds may be just about to turn).
        const int baud = port.Baud();
        const QDate cd = start->computer.date();
        const QTime ct = start->computer.time();
        int64_t need =
            RadioClock::SteppingMs(*time, RadioClock::TimeOfDay{ct.hour(), ct.minute(), ct.second()}, baud);
        if (withDate) {
            const RadioClock::CalendarDate today{cd.year() % 100, cd.month(), cd.day()};
            const GetQ7Time::Reading reading = GetQ7TimeThread.State();
            // Two readings of the date entry, and its stepping (a long one when the date is not known).
            need += 700 + (reading.date
                               ? RadioClock::SteppingMs(*reading.date, today, baud)
                               : RadioClock::SteppingMs(RadioClock::CalendarDate{today.year, 1, 1},
                                                        RadioClock::CalendarDate{today.year, 12, 31}, baud));
        }
        // The readings of the time before the stepping.
        need = std::max(need + 400, kMinuteGuardMs);
        const int64_t radioLeft = int64_t(59 - time->second) * 1000;
        const int64_t computerLeft = 60'000 - (ct.second() * 1000 + ct.msec());
        if ((radioLeft >= need && computerLeft >= need) || attempt == 3) break;
        int64_t waitMs = 0;
        if (radioLeft < need) waitMs = std::max(waitMs, radioLeft + 1100);
        if (computerLeft < need) waitMs = std::max(waitMs, computerLeft + 100);
        platform::DoEvents(int(waitMs));
    }
    if (start && withDate) start->date = readDateNow();
    return start;
}

std::optional<RadioClock::CalendarDate> SetTime::readDateNow() {
    platform::Serial& port = RadioLink::Port();
    const RadioClock::ClockWaits waits = mainThreadWaits();
    const std::string mode = DateMode();
    std::optional<RadioClock::CalendarDate> before;
    for (int i = 0; i < kFreshReadings; ++i) {
        int64_t used = 0;
        const auto now = RadioClock::ReadDate(port, waits, mode, used);
        // A late reply of another entry can look like a date: two readings that agree cannot.
        if (now && before && *now == *before) return now;
        before = now;
    }
    return std::nullopt;
}

std::optional<RadioClock::TimeOfDay> SetTime::readTimeNow() {
    platform::Serial& port = RadioLink::Port();
    const RadioClock::ClockWaits waits = mainThreadWaits();
    std::optional<RadioClock::TimeOfDay> before;
    for (int i = 0; i < kFreshReadings; ++i) {
        // The rest of a reply that came in parts lands before the next reading, which drops it.
        waits.settle(50);
        int64_t used = 0;
        const auto now = RadioClock::ReadTime(port, waits, used);
        // The radio's time now follows the reading before it within two seconds.
        if (now && before && (now->SecondsOfDay() - before->SecondsOfDay() + 86400) % 86400 <= 2) return now;
        before = now;
    }
    return std::nullopt;
}

void SetTime::setClock(bool dateFirst) {
    beginSetting();
    std::vector<std::string> untold;
    std::string mode = DateMode();
    if (!RadioClock::IsUS(mode) && !RadioClock::IsEU(mode)) {
        // Not read when the window opened: asked once more, and the time entry shown again.
        mode = getDateMode();
        RadioClock::ShowTimeEntry(RadioLink::Port(), mainThreadWaits());
        std::lock_guard lock(Globals::m_ClockMutex);
        Globals::m_DateMode = mode;
    }
    const bool dateMode = RadioClock::IsUS(mode) || RadioClock::IsEU(mode);
    const auto start = readRadioForSetting(true);
    if (!start) {
        untold.push_back(kTimeUnread);
    } else {
        const char* dateProblem = !dateMode ? kDateFormatUnknown : !start->date ? kDateUnread : nullptr;
        // Each stepping starts from a reading taken just before it, towards the computer's clock
        // as it is then.
        auto stepTime = [&] {
            const auto time = readTimeNow();
            if (!time) {
                untold.push_back(kTimeNotSet);
                return;
            }
            showComputerTime(computerNow());
            setQ7Time(*time);
        };
        auto stepDate = [&] {
            if (dateProblem) return;
            showComputerTime(computerNow());
            setQ7Date(*start->date);
        };
        if (dateFirst) {
            stepDate();
            stepTime();
        } else {
            stepTime();
            stepDate();
        }
        if (dateProblem) untold.push_back(dateProblem);
    }
    endSetting();
    std::string text;
    for (const auto& line : untold) text += (text.empty() ? "" : "\n") + line;
    if (!text.empty()) Report::Message(text);
}

// ---- Radio exchanges ----------------------------------------------------------------------------

void SetTime::setQ7Mode() {
    switch (RadioClock::EnsureExtendedMode(RadioLink::Port(), mainThreadWaits())) {
        case RadioClock::ExtendedMode::SwitchedOn:
            m_Q7Mode = "Q70;";
            m_RestoreMode = true;
            break;
        case RadioClock::ExtendedMode::WasOn:
        case RadioClock::ExtendedMode::Unknown:
            m_RestoreMode = false;
            break;
    }
}

std::string SetTime::getDateMode() { return RadioClock::ReadDateMode(RadioLink::Port(), mainThreadWaits()); }

std::string SetTime::getQ7Date() {
    const std::string mode = DateMode();
    int64_t used = 0;
    const auto date = RadioClock::ReadDate(RadioLink::Port(), mainThreadWaits(), mode, used);
    if (!date) return {};
    // The reading thread's runs show it from the first tick on, and keep it (marked) when a run
    // of theirs cannot read the date, as with a radio too slow to answer both in one run.
    GetQ7TimeThread.KeepDate(*date, mode);
    return RadioClock::DateText(*date, mode);
}

void SetTime::setQ7Time(const RadioClock::TimeOfDay& radio) {
    Timer1.SetMode(platform::Timer::ModeOff);
    RadioClock::StepTime(RadioLink::Port(), mainThreadWaits(), radio,
                         RadioClock::TimeOfDay{int(mHr), int(mMin), int(mSec)});
}

void SetTime::setQ7Date(const RadioClock::CalendarDate& radio) {
    Timer1.SetMode(platform::Timer::ModeOff);
    RadioClock::StepDate(RadioLink::Port(), mainThreadWaits(), radio,
                         RadioClock::CalendarDate{int(mYr), int(mMo), int(mDay)}, DateMode());
    std::lock_guard lock(Globals::m_ClockMutex);
    Globals::m_updateDate = true;
}
