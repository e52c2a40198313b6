#pragma once
// An FTP client session over libcurl. The network work runs on the session's own worker thread,
// one operation after the other; every callback (status, protocol lines, progress, errors and
// each operation's own completion) is delivered on the main thread through the event loop, so
// the windows keep repainting while a transfer runs.
//
// Each operation takes its own completion function, called exactly once when that operation
// has ended (successfully or not). Nothing is reported after the session is destroyed.
//
// The password is never reported: the protocol line that carries it is shown as "PASS" alone.
// A logon whose host, user name or password could smuggle something into what goes out (see
// UnsafeSetting) is refused before anything is sent.
// TLS is used when the server offers it (explicit FTPS); a server without it is used plainly.
//
// An operation that sees no traffic (no byte sent or received) for the time-out is given up,
// measured on the program's monotonic clock; so is a listing or a download that only trickles:
// once its data has begun, one that brings less than kMinBytesPerSecond a second over any
// stretch of the time-out is stalled as well (a server sending a byte now and then would
// otherwise hold it for days). A listing or a file larger than its limit is abandoned as soon as
// it passes the limit.
//
// Destroying the session ends what it is doing at once: its connections are cut (a transfer
// waiting for a silent or trickling server ends then and there), nothing new is connected, and
// the destructor returns once the worker has let go of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class FTPSession {
public:
    struct Settings {
        std::string host;
        int port = 21;
        std::string user = "anonymous";
        std::string password;
        // An operation that sees no traffic for this long ends with an error; also the bound of
        // the connection and of each server reply, and the stretch over which a transfer must
        // bring kMinBytesPerSecond on average.
        int timeoutSeconds = 60;
        // Certificates (PEM file) trusted for the server instead of the system's; empty: the
        // system's.
        std::string caFile;
        // The most a name listing and a downloaded file may hold.
        int64_t maxListingBytes = int64_t(1) << 20;
        int64_t maxFileBytes = int64_t(16) << 20;
    };

    // The error text of an operation abandoned at a size limit begins with this.
    static constexpr const char* kTooLarge = "Larger than ";
    // The error text of an operation that had to make a new connection and heard nothing at all
    // from the server on it within the time-out begins with this: the server has stopped
    // answering (a wait on a connection already in use may be that connection's fault alone).
    static constexpr const char* kNoAnswer = "No answer from the server";
    // The error text of an operation that had to make a new connection, was answered on it, and
    // then only got a trickle of data begins with this: a server that trickles on a connection of
    // its own too is as good as one that has stopped answering.
    static constexpr const char* kTrickles = "The server only trickles";
    // The least a transfer under way must bring, on average over any stretch of the time-out.
    static constexpr int64_t kMinBytesPerSecond = 256;

    // The first setting that cannot go to the server as it is: a host that is not a plain host
    // name or a bracketed IPv6 address (it goes into the address), or a user name or password
    // with a control character (a line end in it would start a second command).
    enum class Unsafe { None, Host, User, Password };
    static Unsafe UnsafeSetting(const Settings& settings);

    // ok false: `text` is the error; ok true: `text` is the operation's success text
    // ("Connected to <host>.", "Directory Change Complete.", "Directory Listing Complete.",
    // "File Transfer Complete.", "Logoff Complete.").
    using Done = std::function<void(bool ok, const std::string& text)>;

    explicit FTPSession(Settings settings);
    // Ends a running operation at once (its completion is not reported) and waits for the
    // worker, which has nothing left to wait for.
    ~FTPSession();
    FTPSession(const FTPSession&) = delete;
    FTPSession& operator=(const FTPSession&) = delete;

    // Status texts ("Connecting to ...", ...).
    std::function<void(const std::string& text)> Status;
    // Each protocol line sent or received, without its line end.
    std::function<void(const std::string& line)> Response;
    // Bytes received so far by the running transfer.
    std::function<void(int64_t bytes)> Progress;

    // Connects and logs on. Settings that UnsafeSetting refuses end it with an error at once,
    // without a connection.
    void Logon(Done done);
    // Makes `path` ("/Q7/firmware") the directory of the following operations, after the server
    // accepted it.
    void ChangeDir(const std::string& path, Done done);
    // The names in the current directory, as the server sent them (NLST).
    void GetNameList(std::function<void(bool ok, const std::string& listing, const std::string& error)> done);
    // Downloads `name`, one plain element of the current directory (no "/", "\\", "." or
    // ".."), into `fd`, a file the caller has opened for writing (on failure it may hold part of
    // the file, never more than the limit). The session takes the descriptor over and has closed
    // it when the operation reports its end (or, when the operation never runs, when the session
    // goes).
    void GetFile(const std::string& name, int fd, Done done);
    // Says goodbye and closes the connection.
    void Logoff(Done done);

    // True while an operation is queued or running.
    bool Busy() const;

    const Settings& settings() const { return settings_; }

private:
    struct Worker;
    Settings settings_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace platform
