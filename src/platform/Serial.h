#pragma once
// Our own POSIX termios serial port. 8N1, no handshake. Received bytes go into the port's own
// buffer, filled from the descriptor on every call, so polled exchanges work without the event
// loop. A socket notifier on the main thread fills the buffer and raises DataAvailable; data
// the handler leaves stays in the buffer. Every call is guarded by one mutex so a second
// thread may use the port. Protocol data is raw bytes in std::string; bytes above 127 are kept.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform {

struct SerialPortInfo {
    std::string name;  // shown in the port menu, e.g. "ttyUSB0"
    std::string path;  // device path, e.g. "/dev/ttyUSB0"
};

// The system's serial devices plus the paths in Q7_SERIAL_PORTS (colon-separated).
std::vector<SerialPortInfo> ListSerialPorts();

class Serial {
public:
    // Received bytes not taken yet are kept to the newest this many: a device that never stops
    // sending (a GPS receiver on the wrong port, a radio at another setting) cannot fill the
    // memory, and the newest bytes, where a reply ends, are always kept. The radio's longest
    // reply, a block read of 64 bytes as hex, is 139 bytes.
    static constexpr size_t kReceiveLimit = 16 * 1024;
    // Received text waiting for the rest of a reply is kept to its newest kReceiveLimit bytes too.
    static void KeepNewest(std::string& pending);

    Serial();
    ~Serial();
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    // Opens the device; false with LastError() ("No such device", "Permission denied", ...).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // True once the open port's device has gone away (unplugged, its far end closed, its device
    // file removed): a hang-up, an end of file or an error (EIO, ENXIO) on a read or a write, or
    // its device file no longer there. Disconnected is raised the first time it is seen. The port
    // stays open until it is closed; false on a closed port.
    bool Gone();
    // Open and its device still there: something written can reach a device and a reply can
    // come. Every wait on the port returns at once on a port that is not live: a device that
    // went away never answers.
    bool Live();
    std::string Path() const;
    std::string LastError() const;

    // 4800, 9600, 19200, 38400, ...; what was written goes out at the old speed first, waited
    // for as XmitWait() waits.
    bool SetBaud(int bitsPerSecond);
    int Baud() const;
    void SetRTS(bool on);

    // Writes all bytes (blocking until the driver took them). False once the port's last words
    // are out (WriteLast), and at once on a port whose device has gone.
    bool Write(const std::string& bytes);
    // The port's last words before the process ends: from now on the port refuses every write,
    // from any thread, for good (a writer already waiting for the port gives way to them); then
    // writes the bytes (none: nothing) and waits until everything written has gone. Gives up at
    // `deadline`: the waiting for the port, the writing and the drain, which on a device that
    // stopped taking bytes never ends. No drain after a write that failed. False when not
    // everything had gone by then, with the reason in `why`.
    bool WriteLast(const std::string& bytes, std::chrono::steady_clock::time_point deadline,
                   std::string* why = nullptr);
    // Waits until everything written has been sent (tcdrain), at most for twice the line time of
    // what the driver holds, plus two seconds, or until `deadline`: a device that stopped taking
    // bytes never drains. False when it gave up, at once when the device has gone. Other threads
    // use the port meanwhile.
    bool XmitWait();
    bool XmitWait(std::chrono::steady_clock::time_point deadline);
    // Bytes the port has put on the line since it was made, over every device it had open.
    uint64_t TotalWritten() const;

    // Takes up to n bytes / everything received so far.
    std::string Read(size_t n);
    std::string ReadAll();
    // Everything received so far, without taking it.
    std::string LookAhead();
    size_t BytesAvailable();
    // Waits until at least one received byte is waiting, or timeoutMs has passed; true when one
    // is. Returns as soon as a byte arrives, so a polled exchange loses no time to fixed pauses.
    bool WaitForData(int timeoutMs);
    // Discards what was received and not taken (and the driver's input queue).
    void Flush();
    // Once everything written has been sent, discards what arrives until nothing has come for
    // quietMs (maxMs at most): the answers to what was written are not left for the next reader.
    // A port that is not live is quiet at once.
    void DiscardUntilQuiet(int quietMs, int maxMs);
    // Closes and reopens the open device with the same settings; false on a closed port and on
    // one whose device has gone (that one stays as it is, for its owner to close).
    bool Reset();

    std::function<void()> DataAvailable;  // main thread, after new bytes arrived
    // Main thread, queued: the open port was closed, or its device went away (see Gone).
    std::function<void()> Disconnected;
    // Called after each complete write, on the writing thread (tests watch what went out when).
    std::function<void(const std::string&)> Written;

private:
    struct Drain;
    // Waits until what was written before the call has been sent, or until `deadline`; false
    // when it has not. The driver's wait runs on a thread of its own, on a descriptor of its own,
    // so a drain that never returns holds that thread alone, and only one such on the device in
    // use, however often it is reopened. Caller does not hold mutex_.
    bool drainUntil(std::chrono::steady_clock::time_point deadline);
    bool writeAll(const std::string& bytes);
    bool writeLocked(const std::string& bytes, int64_t deadlineMs);  // caller holds mutex_
    void fill();                                                     // caller holds mutex_
    void onReadable();
    bool applySettings();  // caller holds mutex_
    void applyRTS();       // caller holds mutex_
    void scheduleRaise();  // caller holds mutex_
    void dropNotifier();   // caller holds mutex_
    void hangUp(int err);  // caller holds mutex_
    bool goneLocked();     // caller holds mutex_
    void postDisconnected();  // caller holds mutex_
    bool raise();          // main thread, without the lock; false when *this was destroyed
    mutable std::recursive_timed_mutex mutex_;
    std::atomic<bool> writesEnded_{false};  // the last words are out, or going out
    std::shared_ptr<Drain> drain_;          // the latest drain, perhaps still waiting
    int fd_ = -1;
    bool gone_ = false;         // the open device went away (a hang-up, an error on its line)
    bool removedTold_ = false;  // its device file was found removed, and that was told
    std::string path_;
    std::string error_;
    std::string buffer_;
    int baud_ = 38400;
    uint64_t written_ = 0;
    bool rts_ = true;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool unannounced_ = false;  // bytes arrived since DataAvailable was last raised
    bool raisePosted_ = false;  // a queued raise is waiting in the event loop
    bool inHandler_ = false;    // DataAvailable is running
    int dispatchDepth_ = 0;     // notifier or queued raise on the stack
    std::shared_ptr<int> alive_;
};

}  // namespace platform
