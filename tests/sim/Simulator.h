#pragma once
// A model of the Q7 radio on the master side of a pseudo-terminal. The program under test opens
// SlavePath() as its serial port; the simulator answers from its own thread.
//
// Everything here is thread-safe: tests configure the radio, inject faults and read the logs
// from their own thread while the simulator runs. Command handlers run on the simulator's
// thread with its state locked; they may call any public method.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace q7sim {

enum class FirmwareMode { Main, BootLoader };

// What the boot loader answers to "I;": "Q7A;", "Q7B;", or the older loaders' "I;".
enum class BootLoaderVariant { A, B, Legacy };

// One fault rule. A reply that matches the first live rule is changed by it.
struct Fault {
    enum class Kind {
        NoReply,     // the reply is not sent
        Late,        // the reply is sent delayMs later (real time, not scaled; see
                     // SetProgramClockStandsWhileAnswering)
        Corrupt,     // one byte of the reply is changed (never into ';')
        DropBytes,   // `length` bytes of the reply are lost
        WrongSpeed,  // the reply is sent at another speed: every byte arrives as garbage
        Hold,        // the reply (and every reply after it) waits until the test calls ReleaseHeld;
                     // a reply that waits behind a held one counts for no rule
    };
    Kind kind = Kind::NoReply;
    std::string commandPrefix;  // hits replies to commands starting with this (any case); empty: all
    int times = -1;             // number of replies it hits; -1 until cleared
    int skip = 0;               // matching replies let through before it starts hitting
    int delayMs = 0;            // Late
    int position = -1;          // Corrupt / DropBytes: byte index in the reply; -1: its middle
    int length = 1;             // DropBytes

    static Fault NoReply(std::string prefix = {}, int times = -1);
    static Fault Late(int delayMs, std::string prefix = {}, int times = -1);
    static Fault Corrupt(std::string prefix = {}, int times = -1, int position = -1);
    static Fault DropBytes(int length, std::string prefix = {}, int times = -1, int position = -1);
    static Fault WrongSpeed(std::string prefix = {}, int times = -1);
    static Fault Hold(std::string prefix = {}, int times = -1);
};

// A command as the radio took it, in arrival order.
struct CommandRecord {
    std::string text;    // as received, ';' included; the boot loader's "." and "D" stand alone
    int64_t timeUs = 0;  // platform::UnheldMicroseconds() when it was complete
    FirmwareMode mode = FirmwareMode::Main;
    bool hidden = false;  // the radio was in hidden command mode when it took it
};

// Bytes on the line, as they crossed it.
struct RawRecord {
    enum class Dir { Received, Sent };
    Dir dir = Dir::Received;
    std::string bytes;
    int64_t timeUs = 0;
    int lineSpeed = 0;      // the program's line speed at that moment (0: unknown)
    bool accepted = false;  // received bytes: the radio listened (on, not resetting, same speed)
};

class Simulator {
public:
    // A command handler gets the whole command (";" included, case as sent) and returns the reply
    // bytes; an empty reply sends nothing.
    using Handler = std::function<std::string(Simulator&, const std::string& command)>;
    // A raw mode takes the bytes one at a time instead of ';' framing (loaders' block protocols).
    using RawHandler = std::function<std::string(Simulator&, uint8_t byte)>;
    // A DSP behind the pass-through: given the command byte, the index of the data pair (0 for the
    // third pair of a frame) and the byte received, it returns the byte it gives back.
    using DspHandler =
        std::function<uint8_t(Simulator&, int receiver, uint8_t command, size_t index, uint8_t in)>;
    // A DSP command taken whole: runs when a frame ends with ";", with the frame's bytes (the
    // command byte first).
    using DspFrameHandler = std::function<void(Simulator&, int receiver, const std::vector<uint8_t>& bytes)>;

    static constexpr int kDefaultSpeed = 38400;

    Simulator();  // opens the pseudo-terminal and starts answering at once
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The device path the program opens. It changes when the line is plugged in again (Plug):
    // a new pseudo-terminal, as a USB adapter plugged in again is a new device.
    const std::string& SlavePath() const { return slavePath_; }
    void Stop();

    // ----- the cable -----
    // Pulls the radio's line out, as a USB adapter is pulled: the pseudo-terminal's master side
    // is closed, so the program's side is hung up (a read gives end of file, a write EIO, poll
    // POLLHUP) and its device file disappears. What was on the line is lost both ways; the radio
    // itself keeps running in the state it was in and hears nothing until it is plugged in
    // again. Any thread, a command handler's included.
    void Unplug();
    // Plugs it in again on a new pseudo-terminal (a new SlavePath; the stable link, when there
    // is one, names it again). Nothing of the old line is kept.
    void Plug();
    bool Plugged() const;
    // The line is pulled (as by Unplug) once the radio has taken a command starting with
    // `prefix` (any case; the boot loader's "." and "D" count as commands) and then
    // `bytesAfter` more bytes; `then` runs on the simulator's thread as it goes. Once; an empty
    // prefix cancels it.
    void UnplugAtCommand(const std::string& prefix, uint64_t bytesAfter = 0, std::function<void()> then = {});
    // A path that always names the line while it is plugged in, as the system's
    // /dev/serial/by-id links name an adapter: a symbolic link to SlavePath(), removed while the
    // line is out and made again by Plug. Removed when the simulator goes.
    void MakeStableLink(const std::string& path);
    std::string StableLink() const;

    // ----- line -----
    int Speed() const;                 // the radio's own speed now (38400 in the boot loader)
    void SetSpeed(int bitsPerSecond);  // main firmware speed: 4800, 9600, 19200 or 38400 (or any, for tests)
    int ProgramSpeed() const;          // the speed the program set on its side of the line
    // Pacing at the line rate (10 bits a byte at the radio's speed), real time.
    void SetPacing(bool output, bool input = false);
    // While on, the program's clock (platform::Microseconds) stands still from each write the
    // program reports with ProgramWrote until the radio has taken every byte written and put all
    // it answered on the line, and then moves on by the line time of the bytes paced meanwhile:
    // the program sees the line take its time, never a busy machine's delay in running the
    // radio. A reply the radio withholds (NoReply, Hold, a frame not yet complete) lets the clock
    // run on. A late reply lets it run for the reply's lateness: its delay counts on the
    // program's clock, which stands at the moment the reply is due until the radio has put it on
    // the line, so a busy machine never makes it later. The radio's own times are its own clock's.
    void SetProgramClockStandsWhileAnswering(bool on);
    void ProgramWrote(size_t bytes);
    // The radio's thread stops for this long before it next takes bytes off the line, as on a
    // machine too busy to run it.
    void StallOnce(int ms);
    // Off: the radio's side stops taking bytes off the line, as a device that stopped reading;
    // what the program writes stays on the line, which fills up. On again: it reads on.
    void SetReading(bool on);

    // ----- radio state -----
    void SetPresent(bool on);  // false: switched off, never answers
    bool Present() const;
    // The radio is switched off the moment it takes a command starting with `prefix` (any case;
    // in the boot loader its "." and "D" count as commands too): that command and all after it
    // go unanswered, and nothing it still owed comes, as when the user switches it off while the
    // program talks to it. `then` runs on the simulator's thread as it goes off (a test pulls the
    // radio's line with it). Once; an empty prefix cancels it.
    void SwitchOffAtCommand(const std::string& prefix, std::function<void()> then = {});
    FirmwareMode Mode() const;
    void SetMode(FirmwareMode mode);
    void SetBootLoaderVariant(BootLoaderVariant v);
    void SetBootLoaderIdent(const std::string& reply);  // any reply to "I;", e.g. another model's
    bool HiddenMode() const;
    void SetHiddenMode(bool on);
    int AutoInfo() const;
    void SetAutoInfo(int value);
    int Q7Mode() const;
    void SetQ7Mode(int value);
    int TextToTerminal() const;
    void SetTextToTerminal(int value);
    void SetIsQ7(bool q7);                   // false: another model (option reply and boot loader)
    void SetSubReceiverFitted(bool fitted);  // option letter, EEPROM option bit, sub DSP
    bool SubReceiverFitted() const;
    void SetOptionModulesReply(const std::string& reply);  // replaces the built reply to "OM;"
    std::string OptionModulesReply() const;

    // Revisions: part letter of the "RVx;" command: 'M' MCU, 'D' DSP1, 'A' DSP2 (aux), 'R' DVR, 'F' FPF.
    void SetRevision(char part, int number);  // 452 answers "RVM04.52;"
    int Revision(char part) const;
    // Replaces the reply to "RVx;" with these exact bytes ("RVM4.52;", "RVR99.99;", "?;", or "" for
    // no reply). SetRevision goes back to the normal form.
    void SetRevisionReply(char part, const std::string& reply);
    // DSP data-table revision of receiver 0 (main, "!") or 1 (sub, "@").
    void SetDataTableRevision(int receiver, int major, int minor);

    // ----- EEPROM: 256 banks of 256 bytes -----
    uint8_t Eeprom(int bank, int address) const;
    void SetEeprom(int bank, int address, uint8_t value);
    std::vector<uint8_t> EepromBytes(int bank, int address, int count) const;
    void SetEepromBytes(int bank, int address, const std::vector<uint8_t>& bytes);
    int SerialNumber() const;  // bank 131, addresses 250 (high) and 251 (low)
    void SetSerialNumber(int number);
    void FillEeprom(uint8_t value);  // every bank

    // ----- fault injection -----
    void AddFault(const Fault& fault);
    void ClearFaults();  // also ends SetSilentAfter
    // After this many more commands the radio answers nothing more (until ClearFaults).
    void SetSilentAfter(int exchanges);
    // Sends the first `count` replies a Hold kept back (all by default), in order; true when there
    // were any.
    bool ReleaseHeld(size_t count = SIZE_MAX);
    bool HoldsReplies() const;
    // Called on the simulator's thread whenever a reply is kept back: `held` is false for a reply
    // that will never come (NoReply, silence, a command the radio did not hear) and true for one
    // a Hold keeps until released (also one queued behind it). A test
    // uses it to move the program's clock past its reply deadline instead of waiting for it.
    void SetWithheldReplyHook(std::function<void(bool held)> hook);

    // ----- logs -----
    std::vector<CommandRecord> CommandLog() const;
    std::vector<std::string> Commands() const;  // the texts of CommandLog()
    std::vector<RawRecord> RawLog() const;
    std::string ReceivedBytes() const;  // everything the program wrote, heard or not
    std::string SentBytes() const;      // everything the radio put on the line
    void ClearLogs();
    // Waits until a command starting with prefix (any case) is logged at index >= from.
    bool WaitForCommand(const std::string& prefix, int timeoutMs, size_t from = 0) const;
    bool WaitForCommandCount(size_t count, int timeoutMs) const;
    // Waits until every pending and delayed reply has been written to the line.
    bool WaitUntilSent(int timeoutMs) const;
    // Bytes taken off the line since the simulator started (heard or not), and a wait until that
    // many have been taken and handled.
    uint64_t TotalReceived() const;
    bool WaitUntilReceived(uint64_t total, int timeoutMs) const;
    // Waits until a restart the radio went through is over and it hears commands again.
    bool WaitUntilAwake(int timeoutMs) const;

    // ----- extension (later command sets, loaders) -----
    // Longest prefix wins (prefixes compare without regard to case); a handler with the same prefix
    // replaces the earlier one.
    void AddHandler(const std::string& prefix, Handler handler);
    void AddBootLoaderHandler(const std::string& prefix, Handler handler);  // ';'-framed, in the boot loader
    void SetBootLoaderDownloadHandler(RawHandler handler);  // raw mode the boot loader enters after "D"
    void SetBootLoaderDownloadStart(std::function<void(Simulator&)> fn);  // runs when "D" is taken
    void SetDspHandler(uint8_t command, DspHandler handler);
    void SetDspFrameHandler(uint8_t command, DspFrameHandler handler);
    void EnterRawMode(RawHandler handler);
    void LeaveRawMode();
    bool InRawMode() const;
    // Sends bytes unasked (no faults applied).
    void Send(const std::string& bytes);
    // Another device on the same line (the panadapter): sees every byte the program writes,
    // whatever the radio makes of it, and what it returns goes on the line (no faults applied).
    // Runs on the simulator's thread with its state locked. An empty function removes it.
    using LineTap = std::function<std::string(Simulator&, uint8_t byte)>;
    void SetLineTap(LineTap tap);
    // From inside the tap: the device takes the byte it was given off the line (it sits in front
    // of the radio and keeps what is meant for it), so the radio never hears that byte.
    void TakeOffLine();
    // Runs fn on the simulator's thread after delayMs real milliseconds.
    void Schedule(int delayMs, std::function<void(Simulator&)> fn);
    // The radio ignores the line for this long (real milliseconds), as while it restarts.
    void SetBusyFor(int delayMs);
    // Restart of the MCU ("LDD20000;"): silent for the reset time (scaled by the test time scale),
    // then main firmware out of hidden command mode.
    void Reset();
    void SetResetTimeMs(int ms);  // before scaling; default 2000

    // A model several command sets share (the front panel): made by `make` on first use and kept
    // as long as the simulator.
    std::shared_ptr<void> Shared(const std::string& key, const std::function<std::shared_ptr<void>()>& make);

    static std::string Upper(std::string s);
    // A command upper-cased, without its ";".
    static std::string Body(const std::string& cmd);
    // Whether s has `count` digits from `from` on; DigitsAt: and ends there.
    static bool Digits(const std::string& s, size_t from, size_t count);
    static bool DigitsAt(const std::string& s, size_t from, size_t count);
    static std::string Hex2(unsigned value);
    // value in decimal, zero-padded to `width` digits.
    static std::string Padded(int value, int width);

private:
    struct RevisionEntry {
        int number = 0;
        bool raw = false;
        std::string reply;
    };
    struct Timer {
        int64_t dueUs;
        std::function<void(Simulator&)> fn;
    };
    struct Pending {
        int64_t dueUs;
        int64_t programDueUs;  // on the program's clock, while it stands for the radio
        std::string bytes;
    };
    struct DspFrame {
        bool active = false;
        int receiver = 0;
        std::string text;  // the frame as received
        int nibble = -1;   // first digit of a pair, -1 when none
        size_t pairs = 0;
        uint8_t command = 0;
        std::vector<uint8_t> bytes;
    };

    void InstallStandardCommands();
    void Run();
    void ProcessReceived(const uint8_t* data, size_t n, int64_t now);
    void CountReceived(size_t n);  // caller holds m_
    void ProcessByte(uint8_t b);
    void BootLoaderByte(uint8_t b);
    void DspByte(uint8_t b);
    void Dispatch(const std::string& command);
    // False when the radio was switched off at this command (SwitchOffAtCommand): it takes it no
    // further.
    bool LogCommand(const std::string& text);
    void Emit(std::string reply, const std::string& context);
    void Queue(std::string bytes, int64_t delayUs);
    void RunTimers(int64_t now);
    void MovePending(int64_t now);
    void WriteOutput(int64_t now);
    int64_t ByteTimeUs() const;
    size_t InputWaiting() const;  // bytes from the program not yet taken off the line
    void Wake();
    int EffectiveSpeedLocked() const;
    bool OpenLine();        // a new pseudo-terminal for master_ and slave_; under m_ or before Run
    void PullLineLocked();  // under m_, on the line thread or with it parked
    void Relink();          // under m_

    // Standard radio commands.
    std::string CmdRevision(const std::string& cmd);
    std::string CmdOptionModules(const std::string& cmd);
    std::string CmdAutoInfo(const std::string& cmd);
    std::string CmdQ7(const std::string& cmd);
    std::string CmdTextToTerminal(const std::string& cmd);
    std::string CmdBaudRate(const std::string& cmd);
    std::string CmdPromRead(const std::string& cmd);
    std::string CmdPromWrite(const std::string& cmd);
    std::string CmdEepromRead(const std::string& cmd);
    std::string CmdEepromWrite(const std::string& cmd);
    std::string CmdLoadDsp1(const std::string& cmd);
    std::string CmdLoadMcu(const std::string& cmd);
    std::string BootIdent() const;

    mutable std::recursive_mutex m_;
    mutable std::condition_variable_any cv_;

    int master_ = -1;
    int slave_ = -1;
    bool unplugged_ = false;
    bool unplugAsked_ = false;  // another thread waits for the line thread to pull the line
    std::string unplugAt_;      // UnplugAtCommand
    uint64_t unplugBytesAfter_ = 0;
    bool unplugCounting_ = false;  // the command was taken; bytes after it are counted
    std::function<void()> unplugThen_;
    std::string stableLink_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::thread thread_;
    bool stop_ = false;

    // line
    int speed_ = kDefaultSpeed;
    bool paceOut_ = false;
    bool paceIn_ = false;
    bool outIdle_ = true;
    int64_t outNextUs_ = 0;  // when the next byte out has fully crossed the line
    // Input: the program's bytes wait in the pseudo-terminal until the line has carried them.
    int64_t inStartUs_ = -1;  // when the next waiting byte started on the line; -1: none waiting
    int64_t inFreeUs_ = 0;    // when the last byte taken had fully crossed the line
    bool outBlocked_ = false;

    // radio
    bool present_ = true;
    std::string switchOffAt_;  // SwitchOffAtCommand
    std::function<void()> switchOffThen_;
    FirmwareMode mode_ = FirmwareMode::Main;
    BootLoaderVariant variant_ = BootLoaderVariant::A;
    std::string bootIdent_;  // overrides the variant when not empty
    bool hidden_ = false;
    int autoInfo_ = 0;
    int q7Mode_ = 0;
    int textToTerminal_ = 0;
    bool isQ7_ = true;
    bool subFitted_ = true;
    std::string omReply_;  // overrides the built reply when not empty
    std::map<char, RevisionEntry> revisions_;
    std::array<std::array<uint8_t, 2>, 2> dtbl_{};  // [receiver] = {major, minor}
    std::array<std::array<uint8_t, 256>, 256> eeprom_{};
    int64_t busyUntilUs_ = 0;
    int resetMs_ = 2000;

    // framing
    std::string cmdBuf_;
    std::string bootBuf_;
    DspFrame dsp_;
    RawHandler raw_;
    std::string rawContext_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, Handler> bootHandlers_;
    RawHandler bootDownload_;
    LineTap lineTap_;
    bool tapTook_ = false;
    std::function<void(Simulator&)> bootDownloadStart_;
    std::map<uint8_t, DspHandler> dspHandlers_;
    std::map<uint8_t, DspFrameHandler> dspFrameHandlers_;

    // faults
    struct FaultState {
        Fault fault;
        int skipped = 0;
        int hits = 0;
    };
    std::vector<FaultState> faults_;
    std::vector<std::string> held_;
    std::function<void(bool held)> withheldHook_;
    int64_t exchanges_ = 0;
    uint64_t totalReceived_ = 0;
    bool clockStands_ = false;   // SetProgramClockStandsWhileAnswering
    bool clockHeld_ = false;     // this radio holds the program's clock now
    int64_t heldLineUs_ = 0;     // line time of the bytes paced during the hold
    int stallMs_ = 0;            // StallOnce
    bool reading_ = true;        // SetReading
    uint64_t programWrote_ = 0;  // bytes the program reported, counted as totalReceived_ is
    // Under m_: lets the program's clock go on once the radio has taken all the program wrote
    // and is about to write (or has written) the last of its answer.
    void ReleaseClockIfAnswered(size_t writing = 0);
    // Under m_: the program's clock stands where the next late reply is due, once what is due
    // before it is on the line.
    void PlaceClockStop();
    int64_t clockStopUs_ = INT64_MAX;  // where the program's clock stands; INT64_MAX: nowhere
    int64_t stopLineUs_ = 0;           // line time of the bytes paced while a stop was placed
    int64_t silentAfter_ = -1;

    // output
    std::vector<Timer> timers_;
    std::vector<Pending> pending_;
    std::string output_;

    // logs
    std::vector<CommandRecord> commands_;
    std::vector<RawRecord> rawLog_;

    std::map<std::string, std::shared_ptr<void>> shared_;
};

}  // namespace q7sim
