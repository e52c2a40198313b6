#include "platform/Serial.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>

#include "platform/Time.h"

namespace platform {

namespace {

speed_t SpeedCode(int bitsPerSecond) {
    switch (bitsPerSecond) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

std::string OpenErrorText(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "No such device";
        case EACCES:
        case EPERM:
            return "Permission denied";
        case EBUSY:
            return "Device busy";
        default:
            return std::strerror(err);
    }
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Serial::Serial() : alive_(std::make_shared<int>(0)) {}

Serial::~Serial() {
    Close();
    alive_.reset();
}

bool Serial::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    Close();
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = OpenErrorText(errno);
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        error_ = "Not a serial device";
        return false;
    }
    fd_ = fd;
    gone_ = false;
    removedTold_ = false;
    if (!applySettings()) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        error_ = std::string("Cannot set line settings: ") + std::strerror(err);
        return false;
    }
    applyRTS();
    error_.clear();

    // Only the main thread's event loop can watch the descriptor; elsewhere the port is polled.
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { onReadable(); });
    }
    // Bytes that were waiting before the open count as new.
    fill();
    scheduleRaise();
    return true;
}

bool Serial::applySettings() {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 0 a read of an idle line returns 0 like a hang-up would; with VMIN 1 on our
    // non-blocking descriptor it gives EAGAIN, and 0 means the device went away.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const speed_t code = SpeedCode(baud_);
    ::cfsetispeed(&tio, code == B0 ? B38400 : code);
    ::cfsetospeed(&tio, code == B0 ? B38400 : code);
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

void Serial::applyRTS() {
    if (fd_ < 0) return;
    int bits = TIOCM_RTS;
    // Pseudo-terminals have no modem lines (ENOTTY/EINVAL); nothing to do there.
    (void)::ioctl(fd_, rts_ ? TIOCMBIS : TIOCMBIC, &bits);
}

void Serial::Close() {
    std::lock_guard lock(mutex_);
    dropNotifier();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        postDisconnected();
    }
    gone_ = false;
    removedTold_ = false;
    buffer_.clear();
    unannounced_ = false;
}

void Serial::dropNotifier() {
    if (!notifier_) return;
    QSocketNotifier* n = notifier_.release();
    if (QThread::currentThread() == n->thread()) {
        n->setEnabled(false);
        // Never delete the notifier from inside its own event (a handler that closes the port).
        if (dispatchDepth_ > 0)
            n->deleteLater();
        else
            delete n;
    } else {
        n->deleteLater();
    }
}

bool Serial::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

bool Serial::Gone() {
    std::lock_guard lock(mutex_);
    return goneLocked();
}

bool Serial::Live() {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && !goneLocked();
}

bool Serial::goneLocked() {
    if (fd_ < 0) return false;
    // Looked at now: nothing may have read the port since its device went.
    fill();
    scheduleRaise();
    if (gone_) return true;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 || errno != ENOENT) return false;
    // Its device file was removed: told once, as a hang-up is.
    if (!removedTold_) {
        removedTold_ = true;
        postDisconnected();
    }
    return true;
}

void Serial::postDisconnected() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    std::weak_ptr<int> alive = alive_;
    QMetaObject::invokeMethod(
        app,
        [this, alive] {
            if (alive.expired() || !Disconnected) return;
            const std::function<void()> handler = Disconnected;
            try {
                handler();
            } catch (const std::exception& e) {
                qWarning("Serial Disconnected handler failed: %s", e.what());
            } catch (...) {
                qWarning("Serial Disconnected handler failed");
            }
        },
        Qt::QueuedConnection);
}

std::string Serial::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string Serial::LastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool Serial::SetBaud(int bitsPerSecond) {
    const speed_t code = SpeedCode(bitsPerSecond);
    if (code == B0) return false;
    // Let what was written go out at the old speed first (a speed command, for instance), within
    // the drain's bound and without the lock: the driver's own wait (TCSADRAIN) has no bound, and
    // on a line that never drains it would hold the port for good. Such a line has not sent them
    // by then; the speed changes all the same, as the caller takes it to.
    (void)XmitWait();
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        ::cfsetispeed(&tio, code);
        ::cfsetospeed(&tio, code);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
    }
    baud_ = bitsPerSecond;
    return true;
}

int Serial::Baud() const {
    std::lock_guard lock(mutex_);
    return baud_;
}

void Serial::SetRTS(bool on) {
    std::lock_guard lock(mutex_);
    rts_ = on;
    applyRTS();
}

uint64_t Serial::TotalWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}

bool Serial::Write(const std::string& bytes) {
    const bool ok = writeAll(bytes);
    if (ok && Written) Written(bytes);
    return ok;
}

bool Serial::writeAll(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    // Checked once the lock is ours: a writer that waited for it while the last words went out
    // finds them out.
    if (writesEnded_) {
        error_ = "The port takes no more writes";
        return false;
    }
    // Generous: ten bits per byte at the line rate, twice over, plus two seconds.
    const int64_t budget = 2000 + int64_t(bytes.size()) * 10 * 1000 * 2 / std::max(baud_, 1);
    return writeLocked(bytes, NowMs() + budget);
}

bool Serial::writeLocked(const std::string& bytes, int64_t deadline) {
    if (fd_ < 0) {
        error_ = "Port not open";
        return false;
    }
    // A hung-up line takes nothing: nothing is waited for. (A device file that was removed while
    // the line still carries is written to all the same: it may reach the radio.)
    if (gone_) {
        error_ = "Device disconnected";
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            written_ += uint64_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) {
            hangUp(errno);
            return false;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = std::strerror(errno);
            return false;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            error_ = "Write timed out";
            return false;
        }
        // While the driver is full, keep taking what the other end sends, so neither side
        // can wait on the other.
        pollfd p{fd_, POLLOUT | POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<int64_t>(left, 50)));
        if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            fill();
            if (fd_ < 0) return false;
        }
        if (r > 0 && (p.revents & POLLNVAL)) {
            error_ = "Port not open";
            return false;
        }
    }
    scheduleRaise();
    return true;
}

bool Serial::WriteLast(const std::string& bytes, std::chrono::steady_clock::time_point deadline,
                       std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // Set before the lock is asked for: every writer that gets the lock from now on, one already
    // waiting for it included, finds the port closed to writes, so the lock comes to us at the
    // latest when the write under way now is done.
    writesEnded_ = true;
    if (!bytes.empty()) {
        std::unique_lock lock(mutex_, std::defer_lock);
        if (!lock.try_lock_until(deadline)) return fail("The port was in use until the deadline");
        // On NowMs's clock.
        if (!writeLocked(
                bytes,
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline.time_since_epoch()).count()))
            return fail(error_);
        lock.unlock();
        if (Written) Written(bytes);
    }
    // No other write comes between: the port takes none any more. Also with nothing to say:
    // what was written before has gone, and a write under way has ended.
    if (!drainUntil(deadline))
        return fail(bytes.empty() ? "The port had not sent what was written to it by the deadline"
                                  : "The port had not sent them by the deadline");
    return true;
}

struct Serial::Drain {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    dev_t device = 0;  // the device it waits on
};

namespace {

// The device an open descriptor is, so the same one opened again is known; 0 when unknown.
dev_t DeviceOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : dev_t(0);
}

}  // namespace

bool Serial::drainUntil(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        std::shared_ptr<Drain> drain;
        bool ours = false;
        {
            std::unique_lock lock(mutex_, std::defer_lock);
            if (!lock.try_lock_until(deadline)) return false;
            if (fd_ < 0) return true;  // nothing left to send
            // A hung-up line sends nothing more: there is nothing to wait for.
            fill();
            if (gone_) return false;
            // One still waiting on another device (the port chosen before) is none of this one's:
            // this one's drains must not wait for it. On this device, opened again or not, it is.
            const dev_t device = DeviceOf(fd_);
            if (drain_ && drain_->device == device) {
                std::lock_guard state(drain_->mutex);
                if (!drain_->done) drain = drain_;
            }
            if (!drain) {
                // A descriptor of the drain's own: the port may close or reopen meanwhile.
                const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
                if (fd < 0) return false;
                drain = std::make_shared<Drain>();
                drain->device = device;
                try {
                    std::thread([drain, fd] {
                        ::tcdrain(fd);
                        ::close(fd);
                        {
                            std::lock_guard state(drain->mutex);
                            drain->done = true;
                        }
                        drain->cv.notify_all();
                    }).detach();
                } catch (const std::system_error&) {
                    ::close(fd);
                    return false;
                }
                drain_ = drain;
                ours = true;
            }
        }
        std::unique_lock state(drain->mutex);
        if (!drain->cv.wait_until(state, deadline, [&] { return drain->done; })) return false;
        // Begun after this call: it covers everything written before it. One begun earlier may
        // not; a fresh one follows.
        if (ours) return true;
    }
}

bool Serial::XmitWait() {
    int queued = 0;
    int baud = 38400;
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return true;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
        baud = std::max(baud_, 1);
    }
    // As generous as a write's budget: ten bits per byte at the line rate, twice over, plus two
    // seconds.
    const auto bound = std::chrono::milliseconds(2000 + int64_t(std::max(queued, 0)) * 10 * 1000 * 2 / baud);
    return drainUntil(std::chrono::steady_clock::now() + bound);
}

bool Serial::XmitWait(std::chrono::steady_clock::time_point deadline) { return drainUntil(deadline); }

void Serial::hangUp(int err) {
    error_ = err ? std::string("Device disconnected (") + std::strerror(err) + ")" : "Device disconnected";
    if (!gone_) {
        gone_ = true;
        postDisconnected();
    }
    // A hung-up descriptor stays readable for ever; stop watching it so the loop does not spin.
    if (notifier_ && QThread::currentThread() == notifier_->thread()) notifier_->setEnabled(false);
}

void Serial::KeepNewest(std::string& pending) {
    if (pending.size() > kReceiveLimit) pending.erase(0, pending.size() - kReceiveLimit);
}

void Serial::fill() {
    if (fd_ < 0) return;
    bool arrived = false;
    char chunk[4096];
    // Bounded so a device that never stops sending cannot hold us here.
    for (int i = 0; i < 256; ++i) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, size_t(n));
            arrived = true;
            // Now and then, not at every piece: dropping the oldest moves what stays.
            if (buffer_.size() >= 2 * kReceiveLimit) KeepNewest(buffer_);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        hangUp(n == 0 ? 0 : errno);
        break;
    }
    KeepNewest(buffer_);
    if (arrived) unannounced_ = true;
}

void Serial::scheduleRaise() {
    if (!notifier_ || !unannounced_ || raisePosted_ || inHandler_) return;
    raisePosted_ = true;
    std::weak_ptr<int> alive = alive_;
    QMetaObject::invokeMethod(
        notifier_.get(),
        [this, alive] {
            if (alive.expired()) return;
            {
                std::lock_guard lock(mutex_);
                ++dispatchDepth_;
            }
            if (!raise()) return;
            std::lock_guard lock(mutex_);
            --dispatchDepth_;
        },
        Qt::QueuedConnection);
}

void Serial::onReadable() {
    {
        std::lock_guard lock(mutex_);
        ++dispatchDepth_;
        fill();
    }
    if (!raise()) return;
    std::lock_guard lock(mutex_);
    --dispatchDepth_;
}

bool Serial::raise() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        raisePosted_ = false;
        // While a handler runs (and processes events), bytes are only collected; they are
        // announced once it returns.
        if (inHandler_ || !unannounced_) return true;
        unannounced_ = false;
        if (buffer_.empty() || !DataAvailable) return true;
        handler = DataAvailable;
        inHandler_ = true;
    }
    std::weak_ptr<int> alive = alive_;
    try {
        handler();
    } catch (const std::exception& e) {
        qWarning("Serial DataAvailable handler failed: %s", e.what());
    } catch (...) {
        qWarning("Serial DataAvailable handler failed");
    }
    if (alive.expired()) return false;  // the handler destroyed the port
    std::lock_guard lock(mutex_);
    inHandler_ = false;
    scheduleRaise();
    return true;
}

std::string Serial::Read(size_t n) {
    std::lock_guard lock(mutex_);
    fill();
    scheduleRaise();
    n = std::min(n, buffer_.size());
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
}

std::string Serial::ReadAll() {
    std::lock_guard lock(mutex_);
    fill();
    scheduleRaise();
    std::string out;
    out.swap(buffer_);
    return out;
}

std::string Serial::LookAhead() {
    std::lock_guard lock(mutex_);
    fill();
    scheduleRaise();
    return buffer_;
}

size_t Serial::BytesAvailable() {
    std::lock_guard lock(mutex_);
    fill();
    scheduleRaise();
    return buffer_.size();
}

bool Serial::WaitForData(int timeoutMs) {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        fill();
        scheduleRaise();
        if (!buffer_.empty()) return true;
        // A device that went away sends nothing more: no wait for it.
        if (fd_ < 0 || goneLocked()) return false;
        fd = fd_;
    }
    if (timeoutMs <= 0) return false;
    // Polled without the lock, so another thread's use of the port is not held up meanwhile.
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    std::lock_guard lock(mutex_);
    if (fd_ != fd) return false;  // closed or reopened meanwhile
    if (r > 0 && (p.revents & POLLNVAL)) return false;
    fill();
    scheduleRaise();
    if (fd_ < 0 || buffer_.empty()) {
        // A hung-up line stays readable without data; do not report a wait that did not happen.
        return false;
    }
    return true;
}

void Serial::Flush() {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    unannounced_ = false;
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void Serial::DiscardUntilQuiet(int quietMs, int maxMs) {
    (void)XmitWait();
    // On the program's clock, which a test holds while its simulated radio works on what was
    // written: an answer a busy machine is slow to bring still breaks the quiet.
    const int64_t quietUs = int64_t(quietMs) * 1000;
    const int64_t startUs = Microseconds();
    const int64_t endUs = startUs + int64_t(maxMs) * 1000;
    int64_t quietSinceUs = startUs;
    for (;;) {
        // The clock first, then the port: what came in meanwhile still counts.
        const int64_t now = Microseconds();
        // Nothing more comes from a device that went away.
        if (!Live()) break;
        if (BytesAvailable() > 0) {
            Flush();
            quietSinceUs = now;
        } else if (now - quietSinceUs >= quietUs) {
            break;
        }
        if (now >= endUs) break;
        const int64_t leftUs = std::min(quietSinceUs + quietUs, endUs) - now;
        WaitForData(int(std::clamp<int64_t>((leftUs + 999) / 1000, 1, std::max(quietMs, 1))));
    }
    Flush();
}

bool Serial::Reset() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) {
        error_ = "No port chosen";
        return false;
    }
    // Only the open port is reset: a port closed since (the user chose another, or a device that
    // is only selected) stays closed.
    if (fd_ < 0) {
        error_ = "Port not open";
        return false;
    }
    // A device that went away is not opened again behind the user's back: the application lets
    // go of it, and opens the port again once the user asks for the radio.
    if (goneLocked()) {
        error_ = "Device disconnected";
        return false;
    }
    const std::string path = path_;
    return Open(path);  // Open closes first and keeps speed and RTS
}

// ---- port listing -------------------------------------------------------------------------

namespace {

std::string PortName(const std::string& path) {
    static const std::string dev = "/dev/";
    if (path.size() > dev.size() && path.compare(0, dev.size(), dev) == 0) return path.substr(dev.size());
    return path;
}

// "ttyS2" before "ttyS10": compare the text before the trailing number, then the number.
bool NaturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
        const std::string digits = s.substr(i);
        return std::make_pair(s.substr(0, i),
                              digits.empty() ? -1L : std::strtol(digits.c_str(), nullptr, 10));
    };
    const auto sa = split(a), sb = split(b);
    if (sa != sb) return sa < sb;
    return a < b;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts() {
    std::vector<std::string> system;
    std::set<std::string> seen;
    auto addSystem = [&](const std::string& path) {
        if (seen.insert(path).second) system.push_back(path);
    };

    // Qt knows which /dev/ttyS* are real UARTs and finds other adapters too.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string path = info.systemLocation().toStdString();
        if (!path.empty() && Exists(path)) addSystem(path);
    }
    // USB adapters, also where Qt's scan finds nothing (no udev, for instance).
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) addSystem(entry.path().string());
    }
    std::sort(system.begin(), system.end(), [](const std::string& a, const std::string& b) {
        return NaturalLess(PortName(a), PortName(b));
    });

    std::vector<SerialPortInfo> ports;
    for (const auto& path : system) ports.push_back({PortName(path), path});

    // Extra devices (the simulated radio, for instance), in the order given.
    if (const char* extra = std::getenv("Q7_SERIAL_PORTS")) {
        const std::string list = extra;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            const std::string path = list.substr(start, end - start);
            if (!path.empty() && Exists(path) && seen.insert(path).second)
                ports.push_back({PortName(path), path});
            start = end + 1;
        }
    }
    return ports;
}

}  // namespace platform
