/*
 * Plays a radio at the far end of a pseudo-terminal, so that a program can open it like a serial
 * port. The constructor starts one line thread, Run, which reads bytes and passes them through
 * ProcessReceived and ProcessByte to a command, boot loader, DSP frame or raw handler. Answers go
 * through Emit, which applies the fault rules, then Queue, and leave in WriteOutput, at line speed
 * if pacing is on. State is shared under m_, which one thread may take again while holding it,
 * since handlers run with it held and call the public methods. Wake interrupts the thread's wait
 * when something changed.
 */
#include "Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/Time.h"

namespace q7sim {

namespace {

struct SpeedCode {
    speed_t code;
    int bps;
};
constexpr SpeedCode kSpeeds[] = {{B300, 300},     {B600, 600},       {B1200, 1200},    {B2400, 2400},
                                 {B4800, 4800},   {B9600, 9600},     {B19200, 19200},  {B38400, 38400},
                                 {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

// A code outside the table gives 0, which ProcessReceived then compares with the radio's speed
// like any other.
int SpeedOf(speed_t code) {
    for (const auto& s : kSpeeds)
        if (s.code == code) return s.bps;
    return 0;
}

// An empty prefix matches every text, which is how a fault rule without a prefix applies to any
// reply. Callers for whom empty means "not armed" test for that first.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A byte as a receiver at the wrong speed sees it: never a ';' and never plain text.
char Garble(char c) { return static_cast<char>((static_cast<uint8_t>(c) ^ 0xA5) | 0x80); }

constexpr size_t kMaxCommand = 1024;  // longer input without ';' is line noise

// A rule of `kind` for `times` replies to commands starting with `prefix`.
Fault Rule(Fault::Kind kind, std::string prefix, int times) {
    Fault f;
    f.kind = kind;
    f.commandPrefix = std::move(prefix);
    f.times = times;
    return f;
}

// The line thread stands for the radio's serial hardware: a byte's time on the line is 260 us at
// 38400 bit/s, and the system's usual 50 us of slack on a timed wait would make every byte the
// radio takes, and every answer it sends, late by a fifth of a byte.
void EndTimedWaitsOnTime() { ::prctl(PR_SET_TIMERSLACK, 1UL); }

}  // namespace

// In each of these rules a negative `times` never runs out; Emit counts hits against `times` only
// when it is zero or more.
Fault Fault::NoReply(std::string prefix, int times) { return Rule(Kind::NoReply, std::move(prefix), times); }

Fault Fault::Hold(std::string prefix, int times) { return Rule(Kind::Hold, std::move(prefix), times); }

Fault Fault::Late(int delayMs, std::string prefix, int times) {
    Fault f = Rule(Kind::Late, std::move(prefix), times);
    f.delayMs = delayMs;
    return f;
}

Fault Fault::Corrupt(std::string prefix, int times, int position) {
    Fault f = Rule(Kind::Corrupt, std::move(prefix), times);
    f.position = position;
    return f;
}

Fault Fault::DropBytes(int length, std::string prefix, int times, int position) {
    Fault f = Rule(Kind::DropBytes, std::move(prefix), times);
    f.length = length;
    f.position = position;
    return f;
}

Fault Fault::WrongSpeed(std::string prefix, int times) {
    return Rule(Kind::WrongSpeed, std::move(prefix), times);
}

std::string Simulator::Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Drops the last character whatever it is, so the command is expected with its ';': "fa;" gives
// "FA".
std::string Simulator::Body(const std::string& cmd) { return Upper(cmd.substr(0, cmd.size() - 1)); }

// A range reaching past the end of the text is false rather than an error, so handlers can test a
// short command without checking its length first.
bool Simulator::Digits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The digits must also end the text: for the body "FA00014200000", from 2 and count 11 fit its 13
// characters exactly, and one digit more or less is refused.
bool Simulator::DigitsAt(const std::string& s, size_t from, size_t count) {
    return s.size() == from + count && Digits(s, from, count);
}

// A minus sign counts towards the width and a longer number is not cut: 7 in width 3 gives "007",
// -7 gives "-07" and 1234 stays "1234". The buffer limits the result to 31 characters.
std::string Simulator::Padded(int value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Only the low eight bits show: 0x1A5 gives "A5".
std::string Simulator::Hex2(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s += digits[(value >> 4) & 15];
    s += digits[value & 15];
    return s;
}

// The radio keeps the master side and the program opens the slave by its name. Raw mode stops the
// kernel from echoing or translating bytes, and the non-blocking master keeps a full line from
// stopping the line thread while it holds m_. Plug calls this again after a pull, and the new
// device may have another name.
bool Simulator::OpenLine() {
    char name[256] = {};
    termios tio{};
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    if (::openpty(&master_, &slave_, name, &tio, nullptr) != 0) return false;
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Our own slave descriptor stays open so the line and its settings outlive the program's opens.
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    return true;
}

Simulator::Simulator() {
    if (!OpenLine()) throw std::runtime_error("openpty failed");
    int p[2];
    if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    wakeRead_ = p[0];
    wakeWrite_ = p[1];

    // Every bank starts erased, then the first four get a fixed pattern, the same on each run:
    // bank 1, address 10 holds 67 + 290 + 1 = 358, cut to 102. The option bit and the serial
    // number come after the fills, which would overwrite them.
    for (int bank = 0; bank < 256; ++bank) eeprom_[bank].fill(0xFF);
    // Configuration banks hold varied settings, some of them erased (255).
    for (int bank = 0; bank < 4; ++bank)
        for (int a = 0; a < 256; ++a)
            eeprom_[bank][a] = static_cast<uint8_t>((bank * 67 + a * 29 + a / 7) & 0xFF);
    eeprom_[0][15] |= 0x08;  // sub receiver option enabled
    SetSerialNumber(1234);
    revisions_['M'].number = 452;
    revisions_['D'].number = 231;
    revisions_['A'].number = 231;
    revisions_['R'].number = 105;
    revisions_['F'].number = 122;
    dtbl_[0] = {1, 10};
    dtbl_[1] = {1, 10};
    InstallStandardCommands();

    // Started last, because the thread at once uses the descriptors, tables and handlers set up
    // above.
    thread_ = std::thread([this] { Run(); });
}

Simulator::~Simulator() {
    // The thread has to be gone before the descriptors it polls are closed. Those of a pulled line
    // are already -1 and are passed over.
    Stop();
    if (!stableLink_.empty()) ::unlink(stableLink_.c_str());
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// The lock is let go before the join, since the thread needs it to see stop_. A held program clock
// is released first, so that the program does not go on waiting for a radio that no longer
// answers. A second call finds nothing to join. Handlers must not call this: they run on the
// thread being joined.
void Simulator::Stop() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
        if (clockHeld_) platform::ReleaseClockForTesting(heldLineUs_);
        clockHeld_ = clockStands_ = false;
        heldLineUs_ = 0;
        PlaceClockStop();
    }
    Wake();
    if (thread_.joinable()) thread_.join();
}

// While this is on, ProgramWrote holds the program's clock until the radio has taken every byte
// announced and its answers are written out. The count starts level with what has been received,
// so earlier bytes are neither awaited nor credited to later ones.
void Simulator::SetProgramClockStandsWhileAnswering(bool on) {
    std::lock_guard lock(m_);
    clockStands_ = on;
    programWrote_ = totalReceived_;
    if (!on && clockHeld_) {
        platform::ReleaseClockForTesting(heldLineUs_);
        clockHeld_ = false;
    }
    heldLineUs_ = 0;
    PlaceClockStop();
}

void Simulator::ProgramWrote(size_t bytes) {
    {
        std::lock_guard lock(m_);
        // Nothing the program writes reaches a radio whose line is out: nothing is awaited.
        if (!clockStands_ || stop_ || unplugged_) return;
        programWrote_ += bytes;
        if (!clockHeld_) {
            platform::HoldClockForTesting();
            clockHeld_ = true;
        }
    }
    Wake();
}

// Three things must be true before the clock goes on: it is held, all the bytes the program
// announced have arrived, and no output is left beyond the `writing` bytes about to go. Late
// replies in pending_ do not keep it held; PlaceClockStop deals with them. With paced output, four
// bytes at 38400 bit/s add 4 x 260 = 1040 us to the line time handed over.
void Simulator::ReleaseClockIfAnswered(size_t writing) {
    if (!clockHeld_ || totalReceived_ < programWrote_ || output_.size() > writing) return;
    // Bytes about to be written are counted first: the program must not see the answer's last
    // bytes with its clock still standing.
    const int64_t lineUs = heldLineUs_ + (paceOut_ ? int64_t(writing) * ByteTimeUs() : 0);
    platform::ReleaseClockForTesting(lineUs);
    clockHeld_ = false;
    heldLineUs_ = 0;
}

void Simulator::PlaceClockStop() {
    // What is due goes on the line before the clock goes on towards the next late reply.
    if (!output_.empty() && clockStands_) return;
    // INT64_MAX stands for "no stop". The front of pending_ is the earliest, because Queue keeps
    // the due times in order. An unchanged stop is not placed again, so stopLineUs_ goes on
    // gathering the line time of bytes written until the stop next moves.
    const int64_t at = clockStands_ && !pending_.empty() ? pending_.front().programDueUs : INT64_MAX;
    if (at == clockStopUs_) return;
    platform::StopClockAtForTesting(at, stopLineUs_);
    clockStopUs_ = at;
    stopLineUs_ = 0;
}

void Simulator::StallOnce(int ms) {
    std::lock_guard lock(m_);
    stallMs_ = ms;
}

// With reading off, Run stops asking for input and the program's bytes stay in the kernel's
// buffer, neither logged nor counted.
void Simulator::SetReading(bool on) {
    {
        std::lock_guard lock(m_);
        reading_ = on;
    }
    Wake();
}

void Simulator::Wake() {
    if (wakeWrite_ >= 0) {
        const char c = 1;
        // The result does not matter: if the pipe is too full to take the byte, it already holds
        // bytes that will wake the thread.
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
    }
}

// ----- the cable -----

void Simulator::PullLineLocked() {
    // Needs m_ held. A second call does nothing, so the callback below runs once for each pull.
    if (unplugged_) return;
    unplugged_ = true;
    unplugAsked_ = false;
    unplugCounting_ = false;
    // The master side closed: the kernel hangs up the program's side and removes its device file.
    if (master_ >= 0) ::close(master_);
    // Our own slave descriptor has to go too, or the old line would stay half open; both numbers
    // become -1 so that nothing closes or polls them again.
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
    // As the system removes an adapter's links with it.
    if (!stableLink_.empty()) ::unlink(stableLink_.c_str());
    // What was on its way, either way, went with the cable.
    output_.clear();
    pending_.clear();
    held_.clear();
    outBlocked_ = false;
    outIdle_ = true;
    inStartUs_ = -1;
    // The program's clock waits for no answer from a radio it cannot reach.
    if (clockHeld_) platform::ReleaseClockForTesting(heldLineUs_);
    clockHeld_ = false;
    heldLineUs_ = 0;
    PlaceClockStop();
    cv_.notify_all();
    // Moved out and cleared before the call, so that the callback can arm the next unplugging
    // without having it wiped afterwards.
    const std::function<void()> then = std::move(unplugThen_);
    unplugThen_ = nullptr;
    if (then) then();
}

void Simulator::Unplug() {
    std::unique_lock lock(m_);
    unplugAt_.clear();
    if (unplugged_) return;
    // The line thread polls the descriptor without the lock: it is closed there, between polls,
    // so its number is never polled once it may belong to another file.
    if (!thread_.joinable() || stop_ || std::this_thread::get_id() == thread_.get_id()) {
        PullLineLocked();
        return;
    }
    unplugAsked_ = true;
    Wake();
    // Waiting gives up the lock, which lets the line thread pull the line at the top of its next
    // round. Stop ends that thread without a pull, so the wait watches for it as well and the line
    // is then pulled here.
    cv_.wait(lock, [this] { return unplugged_ || stop_; });
    if (!unplugged_) PullLineLocked();
}

void Simulator::Plug() {
    {
        std::lock_guard lock(m_);
        if (!unplugged_) return;
        if (!OpenLine()) throw std::runtime_error("openpty failed");
        unplugged_ = false;
        outIdle_ = true;
        inFreeUs_ = 0;
        // Bytes that were lost with the old cable will never be received; levelling the counts
        // keeps the program's clock from waiting for them.
        programWrote_ = totalReceived_;
        Relink();
    }
    Wake();
}

bool Simulator::Plugged() const {
    std::lock_guard lock(m_);
    return !unplugged_;
}

// This works once, for the next command that matches, and an empty prefix disarms it. With
// `bytesAfter` 2 the check after the ';' sees 2, after the next byte 1 and after the one following
// 0, so the line goes when two more bytes have been taken. With 0 it goes as the command is
// logged, before any answer.
void Simulator::UnplugAtCommand(const std::string& prefix, uint64_t bytesAfter, std::function<void()> then) {
    std::lock_guard lock(m_);
    unplugAt_ = prefix;
    unplugBytesAfter_ = bytesAfter;
    unplugCounting_ = false;
    unplugThen_ = prefix.empty() ? nullptr : std::move(then);
}

// The path is remembered across Unplug and Plug, so the program can find the radio again under the
// same name. An empty path removes the link and makes no new one.
void Simulator::MakeStableLink(const std::string& path) {
    std::lock_guard lock(m_);
    if (!stableLink_.empty()) ::unlink(stableLink_.c_str());
    stableLink_ = path;
    Relink();
}

std::string Simulator::StableLink() const {
    std::lock_guard lock(m_);
    return stableLink_;
}

void Simulator::Relink() {
    // Does nothing while the line is out; Plug calls it again once there is a device to point to.
    // Whatever has the link's name is removed first, because symlink fails on a name that exists.
    if (stableLink_.empty() || unplugged_) return;
    ::unlink(stableLink_.c_str());
    if (::symlink(slavePath_.c_str(), stableLink_.c_str()) != 0)
        throw std::runtime_error("cannot link " + stableLink_ + " to " + slavePath_);
}

// ----- line -----

int Simulator::EffectiveSpeedLocked() const {
    // The boot loader talks at one fixed speed. A speed set meanwhile is kept in speed_ and counts
    // again when the mode changes.
    return mode_ == FirmwareMode::BootLoader ? kDefaultSpeed : speed_;
}

int Simulator::Speed() const {
    std::lock_guard lock(m_);
    return EffectiveSpeedLocked();
}

void Simulator::SetSpeed(int bitsPerSecond) {
    std::lock_guard lock(m_);
    speed_ = bitsPerSecond;
}

int Simulator::ProgramSpeed() const {
    termios tio{};
    // On Linux the master reports the settings the program made on its side of the pseudo-terminal.
    if (::tcgetattr(master_, &tio) != 0) return 0;
    return SpeedOf(::cfgetospeed(&tio));
}

void Simulator::SetPacing(bool output, bool input) {
    {
        std::lock_guard lock(m_);
        paceOut_ = output;
        paceIn_ = input;
        // Pacing starts afresh: nothing already waiting counts as having crossed the line.
        outIdle_ = true;
        inStartUs_ = -1;
    }
    Wake();
}

size_t Simulator::InputWaiting() const {
    int waiting = 0;
    // A failed query, as with the line out, counts as nothing waiting.
    return ::ioctl(master_, FIONREAD, &waiting) == 0 && waiting > 0 ? size_t(waiting) : 0;
}

// A byte takes ten bit times, with its start and stop bits: 10,000,000 / 38400 gives 260 us, and
// 4800 bit/s gives 2083 us. The two lower limits of 1 avoid a division by zero here and in the
// callers, which divide by the result.
int64_t Simulator::ByteTimeUs() const {
    const int speed = std::max(1, EffectiveSpeedLocked());
    return std::max<int64_t>(1, 10'000'000LL / speed);
}

// ----- radio state -----

void Simulator::SetPresent(bool on) {
    std::lock_guard lock(m_);
    present_ = on;
    // Half a command from before the switch must not join up with bytes that arrive after it.
    cmdBuf_.clear();
    bootBuf_.clear();
    dsp_ = DspFrame{};
}

// Fires once, in LogCommand: the matching command is still logged but gets no answer, and the
// radio stays off until SetPresent turns it on.
void Simulator::SwitchOffAtCommand(const std::string& prefix, std::function<void()> then) {
    std::lock_guard lock(m_);
    switchOffAt_ = prefix;
    switchOffThen_ = std::move(then);
}

bool Simulator::Present() const {
    std::lock_guard lock(m_);
    return present_;
}

FirmwareMode Simulator::Mode() const {
    std::lock_guard lock(m_);
    return mode_;
}

// Anything half received is dropped, raw mode included, since the same bytes mean something else
// in another mode.
void Simulator::SetMode(FirmwareMode mode) {
    std::lock_guard lock(m_);
    mode_ = mode;
    hidden_ = false;
    cmdBuf_.clear();
    bootBuf_.clear();
    dsp_ = DspFrame{};
    raw_ = nullptr;
}

void Simulator::SetBootLoaderVariant(BootLoaderVariant v) {
    std::lock_guard lock(m_);
    variant_ = v;
    // A reply set by hand would hide the variant, because BootIdent looks at it first.
    bootIdent_.clear();
}

void Simulator::SetBootLoaderIdent(const std::string& reply) {
    std::lock_guard lock(m_);
    bootIdent_ = reply;
}

// A reply set by hand wins, then the model, and the variant counts only on a Q7.
std::string Simulator::BootIdent() const {
    if (!bootIdent_.empty()) return bootIdent_;
    if (!isQ7_) return "Q5A;";
    switch (variant_) {
        case BootLoaderVariant::A:
            return "Q7A;";
        case BootLoaderVariant::B:
            return "Q7B;";
        case BootLoaderVariant::Legacy:
            return "I;";
    }
    return "Q7A;";
}

bool Simulator::HiddenMode() const {
    std::lock_guard lock(m_);
    return hidden_;
}

void Simulator::SetHiddenMode(bool on) {
    std::lock_guard lock(m_);
    hidden_ = on;
}

int Simulator::AutoInfo() const {
    std::lock_guard lock(m_);
    return autoInfo_;
}

void Simulator::SetAutoInfo(int value) {
    std::lock_guard lock(m_);
    autoInfo_ = value;
}

int Simulator::Q7Mode() const {
    std::lock_guard lock(m_);
    return q7Mode_;
}

void Simulator::SetQ7Mode(int value) {
    std::lock_guard lock(m_);
    q7Mode_ = value;
}

int Simulator::TextToTerminal() const {
    std::lock_guard lock(m_);
    return textToTerminal_;
}

void Simulator::SetTextToTerminal(int value) {
    std::lock_guard lock(m_);
    textToTerminal_ = value;
}

void Simulator::SetIsQ7(bool q7) {
    std::lock_guard lock(m_);
    isQ7_ = q7;
}

// The flag and the EEPROM bit are changed together. The DSP answers and the "OM" reply look at the
// flag alone, so writing that EEPROM byte directly does not fit or remove the receiver.
void Simulator::SetSubReceiverFitted(bool fitted) {
    std::lock_guard lock(m_);
    subFitted_ = fitted;
    if (fitted)
        eeprom_[0][15] |= 0x08;
    else
        eeprom_[0][15] &= static_cast<uint8_t>(~0x08);
}

bool Simulator::SubReceiverFitted() const {
    std::lock_guard lock(m_);
    return subFitted_;
}

void Simulator::SetOptionModulesReply(const std::string& reply) {
    std::lock_guard lock(m_);
    omReply_ = reply;
}

std::string Simulator::OptionModulesReply() const {
    std::lock_guard lock(m_);
    if (!omReply_.empty()) return omReply_;
    // "OM", a blank, eleven option letters ('-' when not fitted), the model character and ';'.
    // The seventh character is 'S' with the sub receiver; the fifteenth is '-' on a Q7.
    std::string options = "A--S-----D-";
    // Index 3 here is the seventh character of the whole reply, behind the three of "OM ". A Q7
    // without the sub receiver answers "OM A--------D--;".
    if (!subFitted_) options[3] = '-';
    return "OM " + options + (isQ7_ ? "-" : "5") + ";";
}

// The part letter may be in either case. Setting a number also cancels a whole reply given earlier
// with SetRevisionReply.
void Simulator::SetRevision(char part, int number) {
    std::lock_guard lock(m_);
    auto& r = revisions_[static_cast<char>(std::toupper(static_cast<unsigned char>(part)))];
    r.number = number;
    r.raw = false;
    r.reply.clear();
}

int Simulator::Revision(char part) const {
    std::lock_guard lock(m_);
    auto it = revisions_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(part))));
    return it == revisions_.end() ? 0 : it->second.number;
}

void Simulator::SetRevisionReply(char part, const std::string& reply) {
    std::lock_guard lock(m_);
    auto& r = revisions_[static_cast<char>(std::toupper(static_cast<unsigned char>(part)))];
    r.raw = true;
    r.reply = reply;
}

void Simulator::SetDataTableRevision(int receiver, int major, int minor) {
    std::lock_guard lock(m_);
    dtbl_[receiver ? 1 : 0] = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
}

// ----- EEPROM -----

uint8_t Simulator::Eeprom(int bank, int address) const {
    std::lock_guard lock(m_);
    // A bank or address out of range throws std::out_of_range.
    return eeprom_.at(bank).at(address);
}

void Simulator::SetEeprom(int bank, int address, uint8_t value) {
    std::lock_guard lock(m_);
    eeprom_.at(bank).at(address) = value;
}

std::vector<uint8_t> Simulator::EepromBytes(int bank, int address, int count) const {
    std::lock_guard lock(m_);
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(eeprom_.at(bank).at(address + i));
    return out;
}

// A run that passes the end of the bank throws instead of going on in the next bank, and the bytes
// before the end are by then written.
void Simulator::SetEepromBytes(int bank, int address, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(m_);
    for (size_t i = 0; i < bytes.size(); ++i) eeprom_.at(bank).at(address + i) = bytes[i];
}

int Simulator::SerialNumber() const {
    std::lock_guard lock(m_);
    return eeprom_[131][250] * 256 + eeprom_[131][251];
}

// Stored high byte first, 1234 as 4 and 210 (4 x 256 + 210). Only sixteen bits are kept, so a
// number above 65535 loses its upper part.
void Simulator::SetSerialNumber(int number) {
    std::lock_guard lock(m_);
    eeprom_[131][250] = static_cast<uint8_t>((number >> 8) & 0xFF);
    eeprom_[131][251] = static_cast<uint8_t>(number & 0xFF);
}

void Simulator::FillEeprom(uint8_t value) {
    std::lock_guard lock(m_);
    for (auto& bank : eeprom_) bank.fill(value);
}

// ----- faults -----

void Simulator::AddFault(const Fault& fault) {
    // Emit tries the rules in the order they were added and applies the first that fits, so a
    // broad rule added early hides a narrow one added later.
    std::lock_guard lock(m_);
    faults_.push_back(FaultState{fault, 0, 0});
}

// Replies already held stay held; ReleaseHeld lets them go.
void Simulator::ClearFaults() {
    std::lock_guard lock(m_);
    faults_.clear();
    silentAfter_ = -1;
}

void Simulator::SetSilentAfter(int exchanges) {
    std::lock_guard lock(m_);
    // Counted from now: with 5 commands so far and `exchanges` 2 the limit is 7, so the sixth and
    // seventh are still answered and the eighth is not. A negative value turns it off.
    silentAfter_ = exchanges < 0 ? -1 : exchanges_ + exchanges;
}

// Lets the oldest `count` replies go, in order. Any that remain keep later replies waiting behind
// them in Emit. The result tells whether something was held, even when `count` is 0.
bool Simulator::ReleaseHeld(size_t count) {
    std::lock_guard lock(m_);
    if (held_.empty()) return false;
    const size_t n = std::min(count, held_.size());
    for (size_t i = 0; i < n; ++i) Queue(std::move(held_[i]), 0);
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(n));
    Wake();
    return true;
}

bool Simulator::HoldsReplies() const {
    std::lock_guard lock(m_);
    return !held_.empty();
}

// The hook gets true for a reply kept back that may still come, and false for one that never will.
// It is called with m_ held.
void Simulator::SetWithheldReplyHook(std::function<void(bool held)> hook) {
    std::lock_guard lock(m_);
    withheldHook_ = std::move(hook);
}

// ----- logs -----

std::vector<CommandRecord> Simulator::CommandLog() const {
    std::lock_guard lock(m_);
    return commands_;
}

std::vector<std::string> Simulator::Commands() const {
    std::lock_guard lock(m_);
    std::vector<std::string> out;
    for (const auto& c : commands_) out.push_back(c.text);
    return out;
}

std::vector<RawRecord> Simulator::RawLog() const {
    std::lock_guard lock(m_);
    return rawLog_;
}

std::string Simulator::ReceivedBytes() const {
    std::lock_guard lock(m_);
    std::string out;
    for (const auto& r : rawLog_)
        if (r.dir == RawRecord::Dir::Received) out += r.bytes;
    return out;
}

std::string Simulator::SentBytes() const {
    std::lock_guard lock(m_);
    std::string out;
    for (const auto& r : rawLog_)
        if (r.dir == RawRecord::Dir::Sent) out += r.bytes;
    return out;
}

void Simulator::ClearLogs() {
    std::lock_guard lock(m_);
    commands_.clear();
    rawLog_.clear();
}

// The log is searched before any waiting, so a command that has already arrived counts. Pass the
// log's size as `from` to wait for a new one.
bool Simulator::WaitForCommand(const std::string& prefix, int timeoutMs, size_t from) const {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (size_t i = from; i < commands_.size(); ++i)
            if (StartsWithNoCase(commands_[i].text, prefix)) return true;
        return false;
    });
}

bool Simulator::WaitForCommandCount(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return commands_.size() >= count; });
}

// Sent means written to the pseudo-terminal, not read by the program. Held replies are not looked
// at.
bool Simulator::WaitUntilSent(int timeoutMs) const {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return pending_.empty() && output_.empty(); });
}

uint64_t Simulator::TotalReceived() const {
    std::lock_guard lock(m_);
    return totalReceived_;
}

bool Simulator::WaitUntilReceived(uint64_t total, int timeoutMs) const {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return totalReceived_ >= total; });
}

// Polls, because the end of the busy time is only a moment passing and nothing signals cv_ for it.
// The lock is let go between looks so that the line thread can work.
bool Simulator::WaitUntilAwake(int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard lock(m_);
            if (platform::UnheldMicroseconds() >= busyUntilUs_) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ----- extension -----

std::shared_ptr<void> Simulator::Shared(const std::string& key,
                                        const std::function<std::shared_ptr<void>()>& make) {
    std::lock_guard lock(m_);
    // The first call for a key makes the object and later ones get the same one. The pointer
    // carries no type, so every user of a key must agree on what it is.
    std::shared_ptr<void>& model = shared_[key];
    if (!model) model = make();
    return model;
}

// A second handler for the same prefix replaces the first. Prefixes are kept in upper case because
// Dispatch compares them with an upper-case body.
void Simulator::AddHandler(const std::string& prefix, Handler handler) {
    std::lock_guard lock(m_);
    handlers_[Upper(prefix)] = std::move(handler);
}

void Simulator::AddBootLoaderHandler(const std::string& prefix, Handler handler) {
    std::lock_guard lock(m_);
    bootHandlers_[Upper(prefix)] = std::move(handler);
}

void Simulator::SetBootLoaderDownloadHandler(RawHandler handler) {
    std::lock_guard lock(m_);
    bootDownload_ = std::move(handler);
}

void Simulator::SetBootLoaderDownloadStart(std::function<void(Simulator&)> fn) {
    std::lock_guard lock(m_);
    bootDownloadStart_ = std::move(fn);
}

// This handler is asked for an answer to each data byte as it arrives; the one from
// SetDspFrameHandler gets all the bytes together at the closing ';'. A command may have both.
void Simulator::SetDspHandler(uint8_t command, DspHandler handler) {
    std::lock_guard lock(m_);
    dspHandlers_[command] = std::move(handler);
}

void Simulator::SetDspFrameHandler(uint8_t command, DspFrameHandler handler) {
    std::lock_guard lock(m_);
    dspFrameHandlers_[command] = std::move(handler);
}

// From the next byte on, input goes to this handler and not to the command parser, until
// LeaveRawMode, a change of mode, a busy time or a switch-off ends it.
void Simulator::EnterRawMode(RawHandler handler) {
    std::lock_guard lock(m_);
    raw_ = std::move(handler);
}

void Simulator::LeaveRawMode() {
    std::lock_guard lock(m_);
    raw_ = nullptr;
}

bool Simulator::InRawMode() const {
    std::lock_guard lock(m_);
    return static_cast<bool>(raw_);
}

// Goes straight to Queue, past the fault rules, the held replies and the silence. It still waits
// behind late replies.
void Simulator::Send(const std::string& bytes) {
    {
        std::lock_guard lock(m_);
        Queue(bytes, 0);
    }
    Wake();
}

// Has an effect only when called from within the line tap: ProcessReceived clears the flag before
// each byte and looks at it right after the tap returns.
void Simulator::TakeOffLine() {
    std::lock_guard lock(m_);
    tapTook_ = true;
}

void Simulator::SetLineTap(LineTap tap) {
    std::lock_guard lock(m_);
    lineTap_ = std::move(tap);
}

// The function runs on the line thread with m_ held, so it delays all traffic for as long as it
// takes.
void Simulator::Schedule(int delayMs, std::function<void(Simulator&)> fn) {
    {
        std::lock_guard lock(m_);
        timers_.push_back(Timer{platform::UnheldMicroseconds() + int64_t(delayMs) * 1000, std::move(fn)});
    }
    Wake();
}

// The later end wins, so a short busy time cannot cut a longer one short. Input that arrives
// meanwhile is logged and then lost.
void Simulator::SetBusyFor(int delayMs) {
    std::lock_guard lock(m_);
    busyUntilUs_ = std::max(busyUntilUs_, platform::UnheldMicroseconds() + int64_t(delayMs) * 1000);
    cmdBuf_.clear();
    bootBuf_.clear();
    dsp_ = DspFrame{};
    raw_ = nullptr;
}

void Simulator::SetResetTimeMs(int ms) {
    std::lock_guard lock(m_);
    resetMs_ = ms;
}

void Simulator::Reset() {
    std::lock_guard lock(m_);
    // At least 1 ms, even with a reset time of 0, so that the bytes behind the reset command in
    // the same read are dropped as during a real restart.
    const int ms = std::max(1, int(resetMs_ * platform::TimeScale()));
    SetBusyFor(ms);
    mode_ = FirmwareMode::Main;
    hidden_ = false;
}

// ----- the line thread -----

void Simulator::Run() {
    EndTimedWaitsOnTime();
    std::vector<uint8_t> buf(4096);
    for (;;) {
        // The longest sleep when nothing is due; everything below can only shorten it.
        int64_t waitUs = 50'000;
        bool wantIn = true;
        bool wantOut = false;
        int line = -1;
        {
            std::lock_guard lock(m_);
            if (stop_) return;
            if (unplugAsked_) PullLineLocked();
            line = master_;
            wantIn = reading_;
            const int64_t now = platform::UnheldMicroseconds();
            // The order matters: what a timer sends can go out in this same round, and late
            // replies that have come due join the output before it is written. The clock is looked
            // at last, when it is known what remains.
            RunTimers(now);
            MovePending(now);
            WriteOutput(now);
            ReleaseClockIfAnswered();
            PlaceClockStop();
            const int64_t programNow = clockStands_ && !pending_.empty() ? platform::Microseconds() : 0;
            for (const auto& t : timers_) waitUs = std::min(waitUs, t.dueUs - now);
            // While the program's clock stands for answers, late replies are due by that clock, so
            // the wait is measured on it too.
            for (const auto& p : pending_)
                waitUs = std::min(waitUs, clockStands_ ? p.programDueUs - programNow : p.dueUs - now);
            if (!output_.empty()) {
                if (outBlocked_)
                    wantOut = true;
                else if (paceOut_)
                    waitUs = std::min(waitUs, outNextUs_ - now);
            }
            if (paceIn_ && inStartUs_ >= 0) {
                // Bytes are waiting on the line: look again when the next one is across.
                const int64_t due = inStartUs_ + ByteTimeUs();
                if (due > now) {
                    wantIn = false;
                    waitUs = std::min(waitUs, due - now);
                }
            }
            // Something overdue gives a negative wait, which ppoll would refuse; zero makes it
            // look at the descriptors and go round at once.
            waitUs = std::max<int64_t>(waitUs, 0);
        }
        // A line that is out is not polled (a negative descriptor is passed over).
        pollfd fds[2] = {{line, static_cast<short>((wantIn ? POLLIN : 0) | (wantOut ? POLLOUT : 0)), 0},
                         {wakeRead_, POLLIN, 0}};
        timespec ts{static_cast<time_t>(waitUs / 1'000'000), static_cast<long>((waitUs % 1'000'000) * 1000)};
        const int rc = ::ppoll(fds, 2, &ts, nullptr);
        // Interrupted, for instance by a signal: the results are not valid, so the round starts
        // again.
        if (rc < 0) continue;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLOUT) {
            std::lock_guard lock(m_);
            outBlocked_ = false;
            // What was held back while the program's side was full goes on at the line rate
            // from now, not in one burst.
            if (paceOut_) outNextUs_ = std::max(outNextUs_, platform::UnheldMicroseconds());
        }
        if (fds[0].revents & POLLIN) {
            int stall = 0;
            {
                std::lock_guard lock(m_);
                // Swapped out so that it delays one read only. The sleep comes without the lock,
                // so other threads can still use the simulator.
                std::swap(stall, stallMs_);
            }
            if (stall > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stall));
            std::lock_guard lock(m_);
            const int64_t now = platform::UnheldMicroseconds();
            size_t limit = buf.size();
            const int64_t bt = ByteTimeUs();
            size_t waiting = 0;
            if (paceIn_) {
                // Bytes seen now start on the line once those before them have crossed it; a byte
                // is taken only when it is wholly across, one byte time after the one before it.
                if (inStartUs_ < 0) inStartUs_ = std::max(now, inFreeUs_);
                // Only whole bytes count: 1000 us after the start at 260 us a byte, three have
                // crossed.
                limit = size_t(std::clamp<int64_t>((now - inStartUs_) / bt, 0, int64_t(buf.size())));
                // Counted before reading: bytes that come later are seen later and queue up then.
                waiting = InputWaiting();
                limit = std::min(limit, waiting);
                if (waiting == 0) inStartUs_ = -1;
            }
            if (limit > 0) {
                const ssize_t n = ::read(master_, buf.data(), limit);
                if (n > 0) {
                    if (paceIn_) {
                        if (clockHeld_) heldLineUs_ += int64_t(n) * bt;
                        // Moves on by the bytes taken, not to the present time, so a part of a
                        // byte is not lost: after 1000 us and three bytes (780 us), the remaining
                        // 220 us already count towards the fourth.
                        inStartUs_ += int64_t(n) * bt;
                        inFreeUs_ = inStartUs_;
                        if (size_t(n) >= waiting) inStartUs_ = -1;  // all taken: the line falls quiet
                    }
                    ProcessReceived(buf.data(), size_t(n), now);
                    CountReceived(size_t(n));
                } else if (paceIn_) {
                    inStartUs_ = -1;
                }
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            ::usleep(1000);  // no open slave side; avoid spinning
        }
    }
}

// Searches afresh after each call, because the function may add timers and so move the list. Each
// timer is removed before it runs, so it cannot run twice. Timers due together run in the order
// they were added, not by their due times.
void Simulator::RunTimers(int64_t now) {
    for (;;) {
        auto it =
            std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.dueUs <= now; });
        if (it == timers_.end()) return;
        auto fn = std::move(it->fn);
        timers_.erase(it);
        fn(*this);
    }
}

// Looking at the front is enough, since Queue never gives an entry an earlier time than the one
// before it. The notification is for WaitUntilSent.
void Simulator::MovePending(int64_t now) {
    const int64_t programNow = clockStands_ && !pending_.empty() ? platform::Microseconds() : 0;
    while (!pending_.empty() &&
           (clockStands_ ? pending_.front().programDueUs <= programNow : pending_.front().dueUs <= now)) {
        output_ += pending_.front().bytes;
        pending_.erase(pending_.begin());
    }
    if (pending_.empty() && output_.empty()) cv_.notify_all();
}

void Simulator::WriteOutput(int64_t now) {
    if (unplugged_) {
        output_.clear();  // said into a cable that is not there
        outIdle_ = true;
        return;
    }
    if (output_.empty() || outBlocked_) {
        if (output_.empty()) outIdle_ = true;
        return;
    }
    size_t count = output_.size();
    if (paceOut_) {
        const int64_t bt = ByteTimeUs();
        if (outIdle_) {
            outIdle_ = false;
            outNextUs_ = now + bt;  // the first byte is on the line for one byte time
        }
        if (now < outNextUs_) return;
        // Catches up after a late wake-up: 600 us past the due time at 260 us a byte, 1 + 2 = 3
        // bytes have crossed and are written together.
        count = std::min(count, 1 + size_t((now - outNextUs_) / bt));
    }
    ReleaseClockIfAnswered(count);
    const ssize_t n = ::write(master_, output_.data(), count);
    if (n <= 0) {
        // The bytes stay in output_, and Run waits for the line to become writable before trying
        // again.
        outBlocked_ = true;
        return;
    }
    RawRecord r;
    r.dir = RawRecord::Dir::Sent;
    r.bytes = output_.substr(0, size_t(n));
    r.timeUs = now;
    r.lineSpeed = ProgramSpeed();
    r.accepted = true;
    rawLog_.push_back(std::move(r));
    output_.erase(0, size_t(n));
    if (paceOut_) {
        // Counted from the previous due time and not from now, so that small delays of the thread
        // do not add up to a slower line.
        outNextUs_ += int64_t(n) * ByteTimeUs();
        if (clockHeld_) heldLineUs_ += int64_t(n) * ByteTimeUs();
        if (clockStopUs_ != INT64_MAX) stopLineUs_ += int64_t(n) * ByteTimeUs();
    }
    if (output_.empty()) {
        outIdle_ = true;
        if (pending_.empty()) cv_.notify_all();
    }
}

void Simulator::Queue(std::string bytes, int64_t delayUs) {
    if (bytes.empty()) return;
    const int64_t now = platform::UnheldMicroseconds();
    // A late reply holds back what follows it: the radio answers in order.
    if (delayUs > 0 || !pending_.empty()) {
        int64_t due = now + delayUs;
        int64_t programDue = clockStands_ ? platform::Microseconds() + delayUs : 0;
        if (!pending_.empty()) {
            // Keeps the list in order of time, which MovePending and PlaceClockStop rely on: a
            // reply without delay, queued behind one due in 500 ms, becomes due in 500 ms as well.
            due = std::max(due, pending_.back().dueUs);
            programDue = std::max(programDue, pending_.back().programDueUs);
        }
        pending_.push_back(Pending{due, programDue, std::move(bytes)});
    } else {
        output_ += bytes;
    }
}

// ----- input -----

void Simulator::ProcessReceived(const uint8_t* data, size_t n, int64_t now) {
    const int line = ProgramSpeed();
    // Taken once for the whole block. A command in it that restarts the radio or switches it off
    // is caught by the checks after each byte below.
    const bool awake = present_ && now >= busyUntilUs_;
    const bool sameSpeed = line == EffectiveSpeedLocked();
    RawRecord r;
    r.dir = RawRecord::Dir::Received;
    r.bytes.assign(reinterpret_cast<const char*>(data), n);
    r.timeUs = now;
    r.lineSpeed = line;
    r.accepted = awake && sameSpeed;
    // Logged before the tap and the speed check, so the log shows what came over the line even if
    // the radio never heard it.
    rawLog_.push_back(std::move(r));
    std::string heard;  // what reaches the radio
    if (lineTap_) {
        LineTap tap = lineTap_;  // the tap may replace itself
        for (size_t i = 0; i < n; ++i) {
            tapTook_ = false;
            // The tap's own answer bypasses the fault rules. The byte itself goes on to the radio
            // unless the tap called TakeOffLine.
            Queue(tap(*this, data[i]), 0);
            if (!tapTook_) heard += char(data[i]);
        }
        data = reinterpret_cast<const uint8_t*>(heard.data());
        n = heard.size();
    }
    if (!awake || !sameSpeed) {
        // A command the radio does not hear gets no reply.
        if (withheldHook_ && std::memchr(data, ';', n)) withheldHook_(false);
    }
    if (!awake) return;
    if (!sameSpeed) {
        // Bytes at another speed are noise to the radio's receiver: whatever command was
        // under way is lost with them.
        cmdBuf_.clear();
        bootBuf_.clear();
        dsp_ = DspFrame{};
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        ProcessByte(data[i]);
        // The byte that ended the command counts down first: the line goes after the next
        // `bytesAfter` bytes.
        if (unplugCounting_ && !unplugged_ && unplugBytesAfter_-- == 0) PullLineLocked();
        if (unplugged_) break;  // the rest was on a cable that is gone
        if (platform::UnheldMicroseconds() < busyUntilUs_) break;  // restarting: the rest is lost
        if (!present_) break;                                      // switched off: the same
    }
}

// Runs after the bytes were processed, so when WaitUntilReceived returns, the handlers have run
// and their answers are queued. Bytes the radio did not hear are counted too, or the program's
// clock would stay held for them.
void Simulator::CountReceived(size_t n) {
    totalReceived_ += n;
    cv_.notify_all();
}

// The order of the checks decides who gets the byte: raw mode comes before everything, then the
// boot loader, then an open DSP frame, and only then ordinary commands.
void Simulator::ProcessByte(uint8_t b) {
    if (raw_) {
        RawHandler h = raw_;  // the handler may leave raw mode
        Emit(h(*this, b), rawContext_);
        return;
    }
    if (mode_ == FirmwareMode::BootLoader) {
        BootLoaderByte(b);
        return;
    }
    if (dsp_.active) {
        DspByte(b);
        return;
    }
    // These characters open a DSP frame only where a command could begin; inside a command they
    // are plain text. '@' addresses the sub receiver.
    if (cmdBuf_.empty() && (b == '!' || b == '@')) {
        dsp_ = DspFrame{};
        dsp_.active = true;
        dsp_.receiver = b == '@' ? 1 : 0;
        dsp_.text = std::string(1, char(b));
        return;
    }
    if (b == ';') {
        std::string cmd = cmdBuf_ + ';';
        cmdBuf_.clear();
        Dispatch(cmd);
        return;
    }
    cmdBuf_ += char(b);
    if (cmdBuf_.size() > kMaxCommand) cmdBuf_.clear();
}

// Returns false when this command switched the radio off, and the caller must then return without
// answering. A pulled line still returns true: the answer is made, and WriteOutput throws it away.
bool Simulator::LogCommand(const std::string& text) {
    CommandRecord rec;
    rec.text = text;
    rec.timeUs = platform::UnheldMicroseconds();
    rec.mode = mode_;
    rec.hidden = hidden_;
    const bool switchOff = !switchOffAt_.empty() && StartsWithNoCase(text, switchOffAt_);
    commands_.push_back(std::move(rec));
    ++exchanges_;
    cv_.notify_all();
    if (!unplugAt_.empty() && StartsWithNoCase(text, unplugAt_)) {
        // The radio has the command; the bytes after it are counted as it takes them (the line
        // goes once it has taken `bytesAfter` more, the command's own answer lost with it when
        // that is none).
        unplugAt_.clear();
        unplugCounting_ = true;
        if (unplugBytesAfter_ == 0) {
            unplugCounting_ = false;
            PullLineLocked();
        }
    }
    if (!switchOff) return true;
    switchOffAt_.clear();
    present_ = false;
    cmdBuf_.clear();
    bootBuf_.clear();
    dsp_ = DspFrame{};
    raw_ = nullptr;
    pending_.clear();  // what it was about to send never leaves it
    // The program waits for an answer that will never come.
    if (withheldHook_) withheldHook_(false);
    // Moved out first, so that the callback can arm the next switch-off.
    const std::function<void()> then = std::move(switchOffThen_);
    switchOffThen_ = nullptr;
    if (then) then();
    return false;
}

void Simulator::Dispatch(const std::string& command) {
    if (!LogCommand(command)) return;
    const std::string body = Upper(command.substr(0, command.size() - 1));
    if (body.empty()) {
        Emit(";", body);  // a listening radio answers a lone terminator with one
        return;
    }
    // The longest matching prefix wins: with handlers for "D" and "DB", the command "DB1;" goes to
    // "DB" and "DS;" to "D".
    const Handler* best = nullptr;
    size_t bestLen = 0;
    for (const auto& [prefix, h] : handlers_) {
        if (body.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLen && !prefix.empty()) {
            best = &h;
            bestLen = prefix.size();
        }
    }
    if (!best) {
        // Whatever it does not know gets "?;", letters or not: the panadapter's "=" or the
        // boot-loader probe's "." that the program ends with ";" as well.
        Emit("?;", body);
        return;
    }
    // A copy, because the handler may replace its own entry with AddHandler while it runs.
    Handler h = *best;
    // Set before the call: if the handler enters raw mode, the replies to the raw bytes are
    // matched against the fault rules as belonging to this command.
    rawContext_ = body;
    Emit(h(*this, command), body);
}

void Simulator::BootLoaderByte(uint8_t b) {
    // '.' and 'D' act at once, without a ';', but only at the start of a command. A boot loader
    // command beginning with 'D' is therefore never collected as text.
    if (bootBuf_.empty() && b == '.') {
        if (!LogCommand(".")) return;
        Emit(".", ".");
        return;
    }
    if (bootBuf_.empty() && (b == 'D' || b == 'd')) {
        if (!LogCommand(std::string(1, char(b)))) return;
        // Answered before the start function runs, so the "D" goes ahead of anything that function
        // sends. Later bytes go to the download handler, if there is one.
        Emit("D", "D");
        if (bootDownloadStart_) bootDownloadStart_(*this);
        if (bootDownload_) {
            raw_ = bootDownload_;
            rawContext_ = "D";
        }
        return;
    }
    if (b != ';') {
        bootBuf_ += char(b);
        if (bootBuf_.size() > kMaxCommand) bootBuf_.clear();
        return;
    }
    const std::string command = bootBuf_ + ';';
    bootBuf_.clear();
    if (!LogCommand(command)) return;
    const std::string body = Upper(command.substr(0, command.size() - 1));
    if (body.empty()) {
        Emit(";", body);
        return;
    }
    // Tested before the handlers, so one added for "I" is not called for the plain "I;".
    if (body == "I") {
        Emit(BootIdent(), body);
        return;
    }
    const Handler* best = nullptr;
    size_t bestLen = 0;
    for (const auto& [prefix, h] : bootHandlers_) {
        if (!prefix.empty() && body.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLen) {
            best = &h;
            bestLen = prefix.size();
        }
    }
    // The boot loader ignores what it does not know.
    if (best) {
        Handler h = *best;
        Emit(h(*this, command), body);
    }
}

// Each pair of hex digits is answered at once, before the frame ends. The first pair is the
// command and gets "(00)", the second gets the command's complement, and later pairs ask the
// handler, with an index starting at 0. For "!5A" followed by another pair the answers are "(00)"
// and "(A5)".
void Simulator::DspByte(uint8_t b) {
    auto hexValue = [](uint8_t c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (b == ';') {
        dsp_.text += ';';
        if (!LogCommand(dsp_.text)) return;
        // Taken out and reset before the handler runs, so the next byte starts a new command
        // whatever the handler does. A single digit left over from an unfinished pair is not in
        // the bytes passed on.
        const DspFrame frame = std::move(dsp_);
        dsp_ = DspFrame{};
        const bool heard = frame.receiver == 0 || subFitted_;
        if (heard && !frame.bytes.empty()) {
            auto it = dspFrameHandlers_.find(frame.bytes[0]);
            if (it != dspFrameHandlers_.end()) {
                DspFrameHandler h = it->second;
                h(*this, frame.receiver, frame.bytes);
            }
        }
        return;
    }
    const int v = hexValue(b);
    if (v < 0) {
        // Not part of a frame: the frame ends here and the byte starts a new command.
        if (!LogCommand(dsp_.text)) return;
        // Reset first, or ProcessByte would send the byte straight back here. In "!5ART;" the 'R'
        // ends the frame, which is logged as "!5A", and "RT;" follows as a command.
        dsp_ = DspFrame{};
        ProcessByte(b);
        return;
    }
    dsp_.text += char(b);
    if (dsp_.nibble < 0) {
        dsp_.nibble = v;
        return;
    }
    const uint8_t in = static_cast<uint8_t>(dsp_.nibble * 16 + v);
    dsp_.nibble = -1;
    dsp_.bytes.push_back(in);
    const size_t index = dsp_.pairs++;
    uint8_t out = 0;
    if (dsp_.receiver == 1 && !subFitted_) {
        out = 0xFF;  // nothing behind the sub receiver's pass-through
    } else if (index == 0) {
        dsp_.command = in;
        out = 0;
    } else if (index == 1) {
        out = static_cast<uint8_t>(~dsp_.command);
    } else {
        auto it = dspHandlers_.find(dsp_.command);
        if (it != dspHandlers_.end()) {
            DspHandler h = it->second;
            out = h(*this, dsp_.receiver, dsp_.command, index - 2, in);
        }
    }
    // Lets a fault rule aim at one DSP command of one receiver, with a prefix such as "!5A".
    const std::string context = std::string(dsp_.receiver ? "@" : "!") + Hex2(dsp_.command);
    Emit("(" + Hex2(out) + ")", context);
}

// ----- replies -----

void Simulator::Emit(std::string reply, const std::string& context) {
    if (reply.empty()) return;
    if (silentAfter_ >= 0 && exchanges_ > silentAfter_) {
        if (withheldHook_) withheldHook_(false);
        return;
    }
    // The radio answers in order: behind a held reply everything waits.
    if (!held_.empty()) {
        held_.push_back(std::move(reply));
        if (withheldHook_) withheldHook_(true);
        return;
    }
    int64_t delayUs = 0;
    for (auto& fs : faults_) {
        const Fault& f = fs.fault;
        if (f.times >= 0 && fs.hits >= f.times) continue;
        if (!StartsWithNoCase(context, f.commandPrefix)) continue;
        // The first `skip` matches pass this rule untouched, though a later rule may still take
        // them. With `skip` 1 and `times` 2 the first matching reply is left alone, the second and
        // third are hit, and the rule is then spent.
        if (fs.skipped < f.skip) {
            ++fs.skipped;
            continue;
        }
        ++fs.hits;
        const size_t last = reply.size() - 1;
        // A negative position means the middle, and one past the end means the last byte. In
        // "TQ1;" the middle is index 3 / 2 = 1, the 'Q', which Corrupt turns into 'P'.
        const size_t pos = f.position >= 0 ? std::min(size_t(f.position), last) : last / 2;
        switch (f.kind) {
            case Fault::Kind::NoReply:
                if (withheldHook_) withheldHook_(false);
                return;
            case Fault::Kind::Hold:
                held_.push_back(std::move(reply));
                if (withheldHook_) withheldHook_(true);
                return;
            case Fault::Kind::Late:
                delayUs = int64_t(f.delayMs) * 1000;
                break;
            case Fault::Kind::Corrupt: {
                char c = static_cast<char>(reply[pos] ^ 0x01);
                // A changed byte must not become a terminator and split the reply in two: ':' with
                // its lowest bit flipped would be ';', so it becomes '8' instead.
                if (c == ';') c = static_cast<char>(reply[pos] ^ 0x02);
                reply[pos] = c;
                break;
            }
            case Fault::Kind::DropBytes:
                // A length that runs past the end removes only what is there. If nothing is left,
                // Queue sends nothing.
                reply.erase(pos, size_t(std::max(0, f.length)));
                break;
            case Fault::Kind::WrongSpeed:
                for (char& c : reply) c = Garble(c);
                break;
        }
        break;  // one rule a reply
    }
    Queue(std::move(reply), delayUs);
    Wake();
}

}  // namespace q7sim
