// The Terminal tab end to end against the simulated radio, through the main window's own
// handlers: typed text reaches the radio as "KY" commands paced by the radio's echo (its
// text-buffer reports from MCU firmware 3.89, its own text output before), received text and the
// echo show in the receive area, memories and bracket macros act, the idle fill and the idle stop
// come at their times on the program's clock, and the terminal holds the radio while it runs.
#include <QTextDocument>
#include <QTimer>

#include "radio/SaveRestoreQ7Config.h"
#include "terminal/TerminalTestSupport.h"

namespace terminaltest {
namespace {

constexpr uint32_t kEcho = 0x009900;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kProtected = 0x7F7F7F;

// The "KY" texts without the idle fills, which a slow run may add between two steps.
std::vector<std::string> WithoutFills(const std::vector<std::string>& ky) {
    std::vector<std::string> out;
    for (const auto& t : ky)
        if (t != kIdleFill) out.push_back(t);
    return out;
}

bool HasCommand(const std::vector<std::string>& commands, const std::string& c) {
    return std::find(commands.begin(), commands.end(), c) != commands.end();
}

TEST_F(TerminalTest, PollingFirmwareSendsTypedTextPacedByTheRadiosReports) {
    Terminal::m_dwIdleTimeout = 600000;  // this test is not about the idle stop
    Enter();
    ASSERT_TRUE(w->m_TerminalActive);
    EXPECT_TRUE(HasCommand(Commands(), "AI0;"));
    EXPECT_EQ(w->TerminalTBtimer.Mode(), platform::Timer::ModeMultiple);
    ASSERT_TRUE(WaitForCommand("TB;"));

    // Transmit off: the text waits.
    TypeText("cq de w1aw");
    EXPECT_EQ(w->DisplayStatus->Text(), "Press CTRL+T to toggle transmit");
    EXPECT_TRUE(Ky().empty());

    w->TransmitButton->Push();
    EXPECT_EQ(w->TransmitButton->Caption(), "Stop");
    ASSERT_TRUE(WaitForKy(1));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"cq de "}));
    EXPECT_EQ(TerminalText::ColourAt(w->InputText, 0), kProtected);
    EXPECT_EQ(TerminalText::ColourAt(w->InputText, 9), kBlack);

    // Four characters on the air: the report's count frees room for the next four.
    radio.Drain(4);
    ASSERT_TRUE(WaitForKy(2));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"cq de ", "w1aw"}));
    EXPECT_EQ(Received(), "CQ D");

    ASSERT_TRUE(SendAndEcho());
    EXPECT_EQ(Received(), "CQ DE W1AW");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ReceivedColour(i), kEcho) << i;
    EXPECT_EQ(TerminalText::ColourAt(w->InputText, 9), kProtected);

    // What the radio decodes shows in black.
    radio.Receive("RYRY");
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 14; }));
    EXPECT_EQ(Received(), "CQ DE W1AWRYRY");
    EXPECT_EQ(ReceivedColour(10), kBlack);
    EXPECT_EQ(WithoutFills(Ky()), (std::vector<std::string>{"cq de ", "w1aw"}));
}

TEST_F(TerminalTest, TextToTerminalFirmwareTakesTheRadiosOwnOutput) {
    Terminal::m_dwIdleTimeout = 600000;
    AssumeMain(388);
    sim.SetRevision('M', 388);
    Enter();
    ASSERT_TRUE(w->m_TerminalActive);
    const auto start = Commands();
    EXPECT_EQ(start, (std::vector<std::string>{"TT1;", "AI0;"}));
    EXPECT_EQ(sim.TextToTerminal(), 1);
    EXPECT_EQ(w->TerminalTBtimer.Mode(), platform::Timer::ModeOff);

    // With transmit on, each key goes out as it is typed.
    w->TransmitButton->Push();
    TypeText("abc");
    ASSERT_TRUE(WaitForKy(3));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"a", "b", "c"}));
    // The radio's echo comes by itself.
    ASSERT_TRUE(SendAndEcho());
    EXPECT_EQ(Received(), "ABC");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReceivedColour(i), kEcho);

    radio.Receive("de k1abc");
    ASSERT_TRUE(WaitFor([&] { return Received() == "ABCde k1abc"; }));
    EXPECT_EQ(ReceivedColour(4), kBlack);

    Leave();
    const auto all = Commands();
    EXPECT_EQ(all.back(), "TT0;");
    EXPECT_EQ(sim.TextToTerminal(), 0);
    EXPECT_FALSE(HasCommand(all, "TB;"));
}

TEST_F(TerminalTest, CwProsignsGoOutAsTypedAndMatchTheirTwoLetterEcho) {
    AssumeMain(388);
    sim.SetRevision('M', 388);
    SetMode(Terminal::CW);
    Enter();
    TypeText("a=b");
    w->TransmitButton->Push();
    ASSERT_TRUE(WaitForKy(1));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"a=b"}));
    EXPECT_EQ(Terminal::m_strInput, "aBTb");
    ASSERT_TRUE(SendAndEcho());
    ASSERT_TRUE(WaitFor([&] { return Received() == "ABTB"; }));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReceivedColour(i), kEcho);
}

TEST_F(TerminalTest, AReturnGoesOutAsEachModesLineEnd) {
    struct Case {
        int64_t mode;
        const char* lineEnd;
    };
    for (const Case& c :
         {Case{Terminal::CW, " "}, Case{Terminal::RTTY, "\r\n"}, Case{Terminal::PSK31, "\n"}}) {
        SCOPED_TRACE(c.mode);
        Leave();
        SetMode(c.mode);
        Terminal::m_dwIdleTimeout = 600000;
        w->InputText->SetText("");
        Terminal::m_cpInputUnsent = 0;
        Terminal::m_strInput.clear();
        const size_t before = Ky().size();
        Enter();
        TypeText("a\rb;");
        w->TransmitButton->Push();
        ASSERT_TRUE(WaitForKy(before + 1));
        EXPECT_EQ(Ky()[before], std::string("a") + c.lineEnd + "b,");
        w->TransmitButton->Push();  // off
        radio.Drain();
    }
}

TEST_F(TerminalTest, MemoryWithBracketMacrosSwitchesTransmitOnAndOffByItself) {
    w->mRTTYmemoriesCommandText[0] = "[txon]CQ[CRLF]de[TxOff]";
    Terminal::m_dwIdleTimeout = 600000;  // the stop comes from the macro, not the time-out
    Enter();
    w->MemButton[0]->Push();
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    ASSERT_TRUE(WaitForKy(1));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"CQ\r\nde"}));
    // Once the radio has sent it all, transmit stops with the end of transmission.
    ASSERT_TRUE(SendAndEcho());
    ASSERT_TRUE(WaitForKy(2));
    EXPECT_EQ(Ky(), (std::vector<std::string>{"CQ\r\nde", kEot}));
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
    // The stored text is kept as typed.
    EXPECT_EQ(w->mRTTYmemoriesCommandText[0], "[txon]CQ[CRLF]de[TxOff]");
}

TEST_F(TerminalTest, IdleFillKeepsTheTransmissionAliveUntilTheIdleTimeout) {
    // The terminal's clock stands still where the test puts it: just before it wraps past 2^32.
    constexpr uint32_t kStart = 0xFFFFF000u;
    SetTerminalClock(kStart);
    Terminal::m_dwIdleTimeout = 10000;
    Enter();
    TypeText("ryry");
    w->TransmitButton->Push();
    ASSERT_TRUE(WaitForKy(1));
    ASSERT_TRUE(SendAndEcho());

    // The idle check at a time after the last text: the timer's own checks at the same time do
    // nothing more.
    const auto checkAt = [&](uint32_t ms) {
        SetTerminalClock(kStart + ms);
        w->TerminalTimer_Action();
        return Ky();
    };
    // A fill once more than 3.5 s have passed since the interval began, not at 3.5 s.
    EXPECT_EQ(checkAt(3500), (std::vector<std::string>{"ryry"}));
    EXPECT_EQ(checkAt(3501), (std::vector<std::string>{"ryry", kIdleFill}));
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(Terminal::m_strInput, "");  // the fill is not awaited as echo

    // The fill is no activity: transmit stops ten seconds after the last text, not before.
    EXPECT_EQ(checkAt(7001), (std::vector<std::string>{"ryry", kIdleFill}));
    EXPECT_EQ(checkAt(7002), (std::vector<std::string>{"ryry", kIdleFill, kIdleFill}));
    checkAt(9999);
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(checkAt(10000), (std::vector<std::string>{"ryry", kIdleFill, kIdleFill, kEot}));
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
    radio.Drain();
    EXPECT_FALSE(radio.Keyed());
}

// A new run's stamps are 0. On a computer that has run for hours, Transmit with nothing to send
// early in the run finds the idle time over and goes off at once, without keying the radio.
TEST_F(TerminalTest, TransmitWithNothingToSendEarlyInARunGoesOffAtOnce) {
    SetTerminalClock(3u * 3600 * 1000);  // the computer started three hours ago
    Terminal::m_dwTicksLastActivity = 0;
    Terminal::m_echoAwaitedSince = 0;
    Terminal::m_dwIdleTimeout = 600000;
    Enter();
    w->TransmitButton->Push();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
    w->TerminalTimer_Action();
    EXPECT_TRUE(Ky().empty());
    EXPECT_FALSE(radio.Keyed());
}

// A radio that stops echoing in the middle of a transmission is given the idle time-out, and ten
// seconds at least, from the last echo; then the transmission ends as the idle stop ends it and
// the status line says why.
TEST_F(TerminalTest, ARadioThatStopsEchoingEndsTheTransmission) {
    struct Case {
        uint32_t idleTimeout, limit;
    };
    for (const Case& c : {Case{3000, 10000}, Case{15000, 15000}}) {
        SCOPED_TRACE(c.idleTimeout);
        Leave();
        radio.Drain();
        constexpr uint32_t kStart = 0xFFFFE000u;
        SetTerminalClock(kStart);
        Terminal::m_dwIdleTimeout = c.idleTimeout;
        Terminal::m_strInput.clear();
        w->InputText->SetText("");
        Terminal::m_cpInputUnsent = 0;
        Enter();
        TypeText("abcdef");
        w->TransmitButton->Push();
        ASSERT_TRUE(WaitForKy(1));
        const size_t sent = Ky().size();
        // Two characters go out and are echoed a second later; then the radio falls silent.
        SetTerminalClock(kStart + 1000);
        radio.Drain(2);
        ASSERT_TRUE(WaitFor([] { return Terminal::m_strInput == "cdef"; }));
        const auto checkAt = [&](uint32_t ms) {
            SetTerminalClock(kStart + 1000 + ms);
            w->TerminalTimer_Action();
        };
        checkAt(c.limit - 1);
        EXPECT_TRUE(Terminal::m_fTransmitAllowed);
        checkAt(c.limit);
        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
        EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
        EXPECT_EQ(w->DisplayStatus->Text(), "The radio stopped answering: transmit switched off");
        const auto ky = Ky();
        ASSERT_EQ(ky.size(), sent + 1);
        EXPECT_EQ(ky.back(), kEot);
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());
    }
}

// The mode button changed while the transmission is on the air, with text after the change:
// begun in CW it becomes a data transmission with its first RTTY or PSK31 text; begun in RTTY it
// stays one, as the radio goes on sending RTTY. Either way it ends by itself, once, at the idle
// time-out after the last echo, and leaves the radio unkeyed. On a line paced at its rate, with
// the radio's echo released by the test and the terminal's clock moved by it.
TEST_F(TerminalTest, AModeChangedOnTheAirEndsOnceAtTheIdleTimeoutAfterTheLastEcho) {
    struct Case {
        int64_t from, to;
        int revision;
    };
    const Case cases[] = {{Terminal::CW, Terminal::RTTY, 452},  {Terminal::CW, Terminal::RTTY, 388},
                          {Terminal::CW, Terminal::PSK31, 380}, {Terminal::CW, Terminal::PSK31, 452},
                          {Terminal::RTTY, Terminal::CW, 452},  {Terminal::RTTY, Terminal::CW, 388}};
    sim.SetPacing(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.from) + " to " + std::to_string(c.to) + ", firmware " +
                     std::to_string(c.revision));
        Leave();
        radio.Drain();
        AssumeMain(c.revision);
        sim.SetRevision('M', c.revision);
        ResetTerminalState();
        w->InputText->SetText("");
        // Just before the clock wraps past 2^32, which it does on the way.
        constexpr uint32_t kStart = 0xFFFFF800u;
        SetTerminalClock(kStart);
        Terminal::m_dwIdleTimeout = 2000;
        SetMode(c.from);
        Enter();
        ASSERT_TRUE(w->m_TerminalActive);
        const size_t before = Ky().size();
        // Everything typed has been handed to the radio, which has sent it and echoed it.
        const auto sendAllAndEcho = [&] {
            return WaitFor([&] {
                radio.Drain();
                return Terminal::m_cpInputUnsent == w->InputText->Length() && Terminal::m_strInput.empty();
            });
        };
        TypeText("vvv de k1abc k");
        w->TransmitButton->Push();
        ASSERT_TRUE(WaitForKy(before + 1));
        ASSERT_TRUE(sendAllAndEcho());

        // The button only; a radio told to send data text sends it in that mode, and one that
        // sends RTTY goes on doing so.
        platform::RadioButton* button = c.to == Terminal::CW     ? w->CWButton
                                        : c.to == Terminal::RTTY ? w->RTTYButton
                                                                 : w->PSKButton;
        button->SetValue(true);
        ASSERT_EQ(w->m_DataMode, c.to);
        if (c.to != Terminal::CW)
            radio.SetMode(c.to == Terminal::RTTY ? q7sim::SimTerminal::Mode::RTTY
                                                 : q7sim::SimTerminal::Mode::PSK31);
        TypeText(" ryry de k1abc k");
        // The rest goes out, and its last echo comes, a second later.
        SetTerminalClock(kStart + 1000);
        ASSERT_TRUE(sendAllAndEcho());
        EXPECT_TRUE(Terminal::m_fTransmitAllowed);

        const auto endsOfTransmission = [&] {
            const auto ky = Ky();
            return std::count(ky.begin() + std::ptrdiff_t(before), ky.end(), kEot);
        };
        const auto checkAt = [&](uint32_t ms) {
            SetTerminalClock(kStart + 1000 + ms);
            w->TerminalTimer_Action();
        };
        checkAt(1999);
        EXPECT_TRUE(Terminal::m_fTransmitAllowed);
        EXPECT_EQ(endsOfTransmission(), 0);
        checkAt(2000);
        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
        EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
        EXPECT_EQ(Ky().back(), kEot);
        // The terminal's timers go on; nothing more is sent.
        platform::DoEvents(600);
        EXPECT_EQ(endsOfTransmission(), 1);
        EXPECT_EQ(Ky().back(), kEot);
        radio.Drain();
        EXPECT_FALSE(radio.Keyed());
    }
}

TEST_F(TerminalTest, CwNeverStopsByItself) {
    Terminal::m_dwIdleTimeout = 0;
    SetMode(Terminal::CW);
    Enter();
    TypeText("e");
    w->TransmitButton->Push();
    ASSERT_TRUE(WaitForKy(1));
    ASSERT_TRUE(SendAndEcho());
    platform::AdvanceClockForTesting(60000);
    platform::DoEvents(700);  // more than one idle check
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(Ky(), (std::vector<std::string>{"e"}));
}

TEST_F(TerminalTest, ControlKeyShortcutsActOnTheKeyboardTimer) {
    Terminal::m_dwIdleTimeout = 600000;
    w->mRTTYmemoriesCommandText[9] = "memory ten";
    Enter();
    Globals::hasFocus = true;
    QWidget* target = Typing();
    // Holds Control and a key until `done`, repeating the presses as the keyboard does.
    const auto holdUntil = [&](int key, const std::function<bool()>& done) {
        const bool ok = WaitFor([&] {
            Hold(target, Qt::Key_Control, true, Qt::ControlModifier);
            Hold(target, key, true, Qt::ControlModifier);
            return done();
        });
        Hold(target, key, false, Qt::ControlModifier);
        Hold(target, Qt::Key_Control, false);
        return ok;
    };
    // Control-T switches transmit on; Control-0 adds memory 10.
    ASSERT_TRUE(holdUntil(Qt::Key_T, [] { return Terminal::m_fTransmitAllowed; }));
    ASSERT_TRUE(holdUntil(Qt::Key_0, [&] { return w->InputText->Text() == "memory ten"; }));
    ASSERT_TRUE(WaitForKy(1));
    EXPECT_EQ(Ky().front(), "memory");
    // The keys typed while Control was held added nothing.
    EXPECT_EQ(w->InputText->Text(), "memory ten");
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
}

// The keyboard timer looks at the held keys at its ticks. A Control-T pressed and let go between
// two ticks (a quick tap, a macro keypad, a remote desktop that sends both at once) acts at the
// next tick, once; one held across a tick acts once, and again only after the held key's pause,
// as before; one tapped on another tab does nothing when the Terminal tab is shown. The test
// makes the ticks itself.
TEST_F(TerminalTest, AControlTTapBetweenTwoTicksTogglesTransmitOnce) {
    Terminal::m_dwIdleTimeout = 600000;
    Globals::hasFocus = true;
    QWidget* target = Typing();
    const auto enter = [&] {
        Enter();
        ASSERT_TRUE(w->m_TerminalActive);
        w->TerminalKeyboardTimer.SetMode(platform::Timer::ModeOff);
    };
    const auto tick = [&] { w->TerminalKeyboardTimer_Action(); };
    const auto letGoOfControl = [&] { Hold(target, Qt::Key_Control, false); };
    struct Tap {
        const char* name;
        std::function<void()> send;
    };
    const Tap taps[] = {
        {"Control and T pressed and let go",
         [&] {
             Hold(target, Qt::Key_Control, true, Qt::ControlModifier);
             Hold(target, Qt::Key_T, true, Qt::ControlModifier);
             Hold(target, Qt::Key_T, false, Qt::ControlModifier);
             letGoOfControl();
         }},
        {"T pressed and let go with Control, one key event",
         [&] { Key(target, Qt::Key_T, "t", Qt::ControlModifier); }},
    };
    enter();
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.name);
        for (bool on : {true, false}) {
            tap.send();
            tick();
            EXPECT_EQ(Terminal::m_fTransmitAllowed, on);
            EXPECT_EQ(w->TransmitButton->Caption(), on ? "Stop" : "Transmit");
            tick();
            tick();
            EXPECT_EQ(Terminal::m_fTransmitAllowed, on);
            letGoOfControl();
            tick();
            EXPECT_EQ(Terminal::m_fTransmitAllowed, on);
        }
    }

    // Held across one tick.
    Hold(target, Qt::Key_Control, true, Qt::ControlModifier);
    Hold(target, Qt::Key_T, true, Qt::ControlModifier);
    tick();
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    Hold(target, Qt::Key_T, false, Qt::ControlModifier);
    letGoOfControl();
    tick();
    tick();
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    // Held, with the keyboard's repeats, through the pause that follows and let go before the tick
    // after it: once.
    Hold(target, Qt::Key_Control, true, Qt::ControlModifier);
    Hold(target, Qt::Key_T, true, Qt::ControlModifier);
    tick();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    Hold(target, Qt::Key_T, true, Qt::ControlModifier);
    tick();
    Hold(target, Qt::Key_T, true, Qt::ControlModifier);
    Hold(target, Qt::Key_T, false, Qt::ControlModifier);
    letGoOfControl();
    tick();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    // Held on after the pause: it acts again.
    Hold(target, Qt::Key_Control, true, Qt::ControlModifier);
    Hold(target, Qt::Key_T, true, Qt::ControlModifier);
    tick();
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    tick();
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    tick();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    Hold(target, Qt::Key_T, false, Qt::ControlModifier);
    letGoOfControl();
    tick();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);

    // Tapped while another tab shows.
    Leave();
    taps[0].send();
    enter();
    tick();
    tick();
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
}

// Ctrl+T held while the X server repeats T: each repeat comes as a release and a press with the
// same time stamp, the last just before the real release. Qt marks both as repeats when it sees
// the press waiting behind the release, and marks neither when the press has not reached the
// program yet. The hold acts once, the keys are let go during the pause that follows, and nothing
// toggles transmit after the release, either way; a quick tap afterwards still acts once.
TEST_F(TerminalTest, AHeldControlTTogglesNothingOnceItIsLetGo) {
    Terminal::m_dwIdleTimeout = 600000;
    Globals::hasFocus = true;
    QWidget* target = Typing();
    Enter();
    ASSERT_TRUE(w->m_TerminalActive);
    w->TerminalKeyboardTimer.SetMode(platform::Timer::ModeOff);
    const auto tick = [&] { w->TerminalKeyboardTimer_Action(); };
    // A key event as the X server gives it: the key's position (the Linux input code + 8) and the
    // server's time.
    constexpr quint32 kControl = 29 + 8, kT = 20 + 8;
    const auto send = [&](QEvent::Type type, int qtKey, quint32 position, Qt::KeyboardModifiers mods,
                          ulong time, bool repeat) {
        QKeyEvent e(type, qtKey, mods, position, 0, 0, QString(), repeat);
        e.setTimestamp(time);
        QCoreApplication::sendEvent(target, &e);
    };
    const auto press = [&](int qtKey, quint32 position, Qt::KeyboardModifiers mods, ulong time, bool repeat) {
        send(QEvent::ShortcutOverride, qtKey, position, mods, time, repeat);
        send(QEvent::KeyPress, qtKey, position, mods, time, repeat);
    };
    const auto release = [&](int qtKey, quint32 position, Qt::KeyboardModifiers mods, ulong time,
                             bool repeat) { send(QEvent::KeyRelease, qtKey, position, mods, time, repeat); };
    const struct {
        const char* name;
        bool marked;
    } rows[] = {{"repeats marked", true}, {"repeats not marked", false}};
    ulong time = 100000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(Terminal::m_fTransmitAllowed);
        time += 10000;
        press(Qt::Key_Control, kControl, Qt::ControlModifier, time, false);
        press(Qt::Key_T, kT, Qt::ControlModifier, time += 40, false);
        tick();
        EXPECT_TRUE(Terminal::m_fTransmitAllowed);
        // The held key's pause: the repeats come, then the keys are let go.
        QTimer::singleShot(0, [&] {
            time += 660;
            for (int i = 0; i < 8; ++i, time += 40) {
                release(Qt::Key_T, kT, Qt::ControlModifier, time, row.marked);
                press(Qt::Key_T, kT, Qt::ControlModifier, time, row.marked);
            }
            release(Qt::Key_T, kT, Qt::ControlModifier, time += 3, false);
            release(Qt::Key_Control, kControl, Qt::ControlModifier, time += 20, false);
        });
        tick();
        EXPECT_FALSE(platform::ControlKeyDown());
        EXPECT_FALSE(platform::AsyncKeyDown(0x11));
        for (int i = 0; i < 4; ++i) tick();
        EXPECT_TRUE(Terminal::m_fTransmitAllowed) << "toggled after the release";
        // A quick tap between two ticks acts once.
        press(Qt::Key_Control, kControl, Qt::ControlModifier, time += 500, false);
        press(Qt::Key_T, kT, Qt::ControlModifier, time += 30, false);
        release(Qt::Key_T, kT, Qt::ControlModifier, time += 40, false);
        release(Qt::Key_Control, kControl, Qt::ControlModifier, time += 20, false);
        tick();
        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    }
}

TEST_F(TerminalTest, TheTabShownWhileTheRadioIsBusyStartsNothing) {
    {
        RadioLink::Hold other;
        ASSERT_TRUE(other.Held());
        Enter();
    }
    EXPECT_FALSE(w->m_TerminalActive);
    ASSERT_FALSE(report.notices.empty());
    EXPECT_EQ(report.notices.back(), RadioLink::kBusyMessage);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(w->TerminalTBtimer.Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w->TerminalTimer.Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w->TerminalKeyboardTimer.Mode(), platform::Timer::ModeOff);
    EXPECT_FALSE(w->InputText->Enabled());
    w->TransmitButton->Push();  // disabled: nothing
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    platform::DoEvents(300);
    EXPECT_TRUE(Commands().empty());

    // Shown again once the radio is free, it starts.
    Leave();
    Enter();
    EXPECT_TRUE(w->m_TerminalActive);
    EXPECT_TRUE(w->InputText->Enabled());
    EXPECT_TRUE(HasCommand(Commands(), "AI0;"));
}

TEST_F(TerminalTest, ARadioInItsBootLoaderGetsNothing) {
    Globals::m_FirmwareStatus = "BootLoader";
    Enter();
    EXPECT_FALSE(w->m_TerminalActive);
    EXPECT_FALSE(w->InputText->Enabled());
    EXPECT_FALSE(w->MemButton[0]->Enabled());
    EXPECT_EQ(w->TerminalTimer.Mode(), platform::Timer::ModeOff);
    Leave();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(report.notices.empty());
}

TEST_F(TerminalTest, OtherExchangesWaitWhileTheTerminalRuns) {
    Enter();
    ASSERT_TRUE(WaitForCommand("TB;"));
    report.notices.clear();
    w->GetRevButton_Action();  // a user's command: refused with the busy notice
    ASSERT_FALSE(report.notices.empty());
    EXPECT_EQ(report.notices.back(), RadioLink::kBusyMessage);
    w->Timer1_Action();  // the 6-hour check: skips its turn
    platform::DoEvents(300);
    for (const auto& c : Commands()) EXPECT_TRUE(c == "AI0;" || c == "TB;") << c;
    Leave();
    EXPECT_FALSE(RadioLink::Busy());
}

// A report still on its way when the tab is left is the terminal's to take: it must not land in
// the next exchange as that exchange's reply.
TEST_F(TerminalTest, AReportLateOnTheLineDoesNotReachTheNextExchange) {
    Enter();
    ASSERT_TRUE(WaitForCommand("TB;"));
    sim.AddFault(q7sim::Fault::Hold("TB", 1));
    sim.ClearLogs();
    ASSERT_TRUE(WaitForCommand("TB;"));
    ASSERT_TRUE(sim.HoldsReplies());
    // The report comes while the tab change waits for it.
    QTimer::singleShot(10, [this] { sim.ReleaseHeld(); });
    Leave();
    EXPECT_FALSE(sim.HoldsReplies());
    sim.ClearFaults();
    RadioLink::Hold next;
    ASSERT_TRUE(next.Held());
    EXPECT_EQ(SaveRestoreQ7Config::SendCommandGetResponse("RVM;"), "RVM04.52;");
}

// A report the radio lost is awaited no longer than its wait: the report of a poll written after
// the next "KY" is that poll's own, and the echo it gives counts.
TEST_F(TerminalTest, ALostReportIsNoLongerAwaitedOnceItsWaitIsOver) {
    Terminal::m_dwIdleTimeout = 600000;
    Enter();
    ASSERT_TRUE(WaitForCommand("TB;"));
    // The test writes the polls itself, one at a time.
    w->TerminalTBtimer.SetMode(platform::Timer::ModeOff);
    ASSERT_TRUE(WaitFor([] { return Terminal::m_pollsAwaited.empty(); }));
    // The radio loses one report. The test, not the radio's silence, moves the clock past the
    // report's wait, and only once the poll has been written and stamped: moved by the radio's
    // thread, the clock could jump before the stamp and the wait would never end.
    sim.SetWithheldReplyHook(nullptr);
    sim.AddFault(q7sim::Fault::NoReply("TB", 1));
    w->TerminalTBtimer_Action();
    Settle();
    ASSERT_EQ(Terminal::m_pollsAwaited.size(), 1u);
    platform::AdvanceClockForTesting(int(Terminal::ReportWaitUs() / 1000) + 1);

    TypeText("ab");
    w->TransmitButton->Push();
    w->TerminalTBtimer.SetMode(platform::Timer::ModeOff);  // sending started it again
    ASSERT_TRUE(WaitForKy(1));
    radio.Drain();
    w->TerminalTBtimer_Action();  // answered with nothing waiting: "ab" has gone
    EXPECT_TRUE(WaitFor([] { return Terminal::m_strInput.empty(); }));
    EXPECT_EQ(Received(), "AB");
}

// A report the radio holds back, within its wait, across the next "KY" is still the report of the
// poll written before that command: its "nothing waiting" does not show the new text as sent.
TEST_F(TerminalTest, AReportHeldBackAcrossAKyEchoesNothingOfIt) {
    Terminal::m_dwIdleTimeout = 600000;
    Enter();
    ASSERT_TRUE(WaitForCommand("TB;"));
    w->TerminalTBtimer.SetMode(platform::Timer::ModeOff);
    ASSERT_TRUE(WaitFor([] { return Terminal::m_pollsAwaited.empty(); }));
    // The held report carries what the radio decoded, so its arrival shows.
    radio.Receive("HI");
    sim.AddFault(q7sim::Fault::Hold("TB", 1));
    TypeText("ab");
    // The poll, and right after it the "KY".
    w->TerminalTBtimer_Action();
    w->TransmitButton->Push();
    w->TerminalTBtimer.SetMode(platform::Timer::ModeOff);
    ASSERT_TRUE(WaitForKy(1));
    ASSERT_TRUE(sim.HoldsReplies());
    sim.ReleaseHeld();
    ASSERT_TRUE(WaitFor([&] { return !Received().empty(); }));
    EXPECT_EQ(Received(), "HI");
    EXPECT_EQ(Terminal::m_strInput, "ab");

    // Once the radio has sent it, the next report says so.
    radio.Drain();
    w->TerminalTBtimer_Action();
    EXPECT_TRUE(WaitFor([] { return Terminal::m_strInput.empty(); }));
    EXPECT_EQ(Received(), "HIAB");
}

// A CW decoder never ends its line: what the radio decodes reaches the receive area whole and in
// order at every firmware, in paragraphs of one line of the area each, so that no append lays
// out a long paragraph again.
TEST_F(TerminalTest, ALineTheRadioNeverEndsArrivesWholeInParagraphsOfOneLineEach) {
    Terminal::m_dwIdleTimeout = 600000;
    SetMode(Terminal::CW);
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) text += "w" + std::to_string(i) + ' ';
    for (int revision : {452, 380}) {
        SCOPED_TRACE(revision);
        AssumeMain(revision);
        sim.SetRevision('M', revision);
        w->OutputText->SetText("");
        Enter();
        ASSERT_TRUE(w->m_TerminalActive);
        if (revision >= 389) {
            // The test polls, each poll once the last report is in.
            ASSERT_TRUE(WaitForCommand("TB;"));
            w->TerminalTBtimer.SetMode(platform::Timer::ModeOff);
            ASSERT_TRUE(WaitFor([] { return Terminal::m_pollsAwaited.empty(); }));
            radio.Receive(text);
            for (size_t poll = 0; poll <= text.size() / 99; ++poll) {
                w->TerminalTBtimer_Action();
                ASSERT_TRUE(WaitFor([] { return Terminal::m_pollsAwaited.empty(); }));
            }
        } else {
            Settle();  // the radio has taken "TT1;"
            radio.Receive(text);
        }
        ASSERT_TRUE(WaitFor([&] { return Received().size() >= text.size(); }));
        EXPECT_EQ(Received(), text);
        EXPECT_GT(w->OutputText->Document()->blockCount(), 20);
        EXPECT_EQ(w->OutputText->LineCount(), w->OutputText->Document()->blockCount());
        Leave();
    }
}

}  // namespace
}  // namespace terminaltest
