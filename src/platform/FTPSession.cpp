#include "platform/FTPSession.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/Time.h"

namespace platform {

namespace {

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A protocol line as it may be shown: the password never is.
std::string Shown(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() >= 4 && qstrnicmp(line.data(), "PASS", 4) == 0) return "PASS";
    return line;
}

std::vector<std::string> Lines(const char* data, size_t size) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += data[i];
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// One element of a directory: no separator, no "." or "..", no control characters.
bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 32 || c == 127) return false;
    return true;
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127) return true;
    return false;
}

// A host name (letters, digits, ".", "-", "_") or a bracketed IPv6 address: nothing that could
// end the host part of the address or add to it.
bool PlainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (size_t i = 1; i + 1 < host.size(); ++i) {
            const unsigned char c = host[i];
            if (!std::isxdigit(c) && c != ':' && c != '.') return false;
        }
        return true;
    }
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// A local file the session writes, closed when the last holder goes unless Close() did it.
struct LocalFile {
    FILE* file = nullptr;
    explicit LocalFile(int fd) {
        if (fd < 0) return;
        file = fdopen(fd, "wb");
        if (!file) ::close(fd);
    }
    ~LocalFile() { Close(); }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    // False when what was written did not all reach the file.
    bool Close() {
        if (!file) return true;
        const bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
};

}  // namespace

struct FTPSession::Worker {
    // Set false on the main thread when the session goes; read there by every delivery.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    FTPSession* owner = nullptr;
    int pending = 0;  // operations queued or running (main thread only)

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    std::atomic<bool> abort{false};
    std::thread thread;

    // Worker-thread state.
    CURL* curl = nullptr;
    std::string dir = "/";  // the current directory, always ending with "/"
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point lastProgress{};
    curl_off_t lastBytes = -1;
    long timeoutSeconds = 60;
    int64_t timeoutUs = 0;
    int64_t lastTraffic = 0;  // platform clock, microseconds
    curl_off_t lastTrafficBytes = -1;
    bool stalled = false;   // the running request was given up for want of traffic
    bool slow = false;      // the running request was given up because its data only trickled
    bool heard = false;     // the server has sent a reply line during the running request
    bool opened = false;    // the running request opened a socket
    bool fresh = false;     // ... and made a new connection before it heard any reply on it
    bool tooLarge = false;  // the running request passed its size limit
    int64_t limit = 0;      // the running request's size limit
    int64_t written = 0;    // bytes the running request has taken
    // The running request's data: the bytes it had at moments at least 1/32 of the time-out
    // apart, from its first byte on, back to the newest moment at least a time-out ago.
    struct Sample {
        int64_t at;  // platform clock, microseconds
        curl_off_t bytes;
    };
    std::deque<Sample> rate;

    // The sockets libcurl has open. The session's end cuts them from the main thread, so that a
    // wait on a silent or trickling server ends at once; once it has, no new one is opened.
    std::mutex socketMutex;
    std::set<curl_socket_t> sockets;

    // Runs `f` on the main thread unless the session has gone meanwhile.
    void Post(std::function<void(FTPSession&)> f) {
        std::shared_ptr<bool> flag = alive;
        FTPSession* session = owner;
        QObject* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [flag, session, f = std::move(f)] {
                if (*flag) f(*session);
            },
            Qt::QueuedConnection);
    }

    void Enqueue(std::function<void()> job) {
        ++pending;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
        }
        cv.notify_one();
    }

    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait(lock, [this] { return stop || !jobs.empty(); });
                if (stop) break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        if (curl) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
    }

    // Delivers an operation's end on the main thread.
    void Finish(Done done, bool ok, std::string text) {
        Post([done = std::move(done), ok, text = std::move(text)](FTPSession& s) {
            --s.worker_->pending;
            if (done) done(ok, text);
        });
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        auto* w = static_cast<Worker*>(user);
        if (type != CURLINFO_TEXT) w->lastTraffic = Microseconds();  // bytes went or came
        if (type == CURLINFO_HEADER_IN) w->heard = true;
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
        for (std::string& line : Lines(data, size)) {
            std::string shown = Shown(line);
            if (shown.empty()) continue;
            w->Post([shown](FTPSession& s) {
                if (s.Response) s.Response(shown);
            });
        }
        return 0;
    }

    static curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
        auto* w = static_cast<Worker*>(user);
        std::lock_guard<std::mutex> lock(w->socketMutex);
        if (w->abort) return CURL_SOCKET_BAD;
        const curl_socket_t fd =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd == CURL_SOCKET_BAD) return fd;
        w->sockets.insert(fd);
        w->opened = true;
        // A data connection is only opened after a reply; a control connection before any.
        if (!w->heard) w->fresh = true;
        return fd;
    }

    static int OnCloseSocket(void* user, curl_socket_t fd) {
        auto* w = static_cast<Worker*>(user);
        std::lock_guard<std::mutex> lock(w->socketMutex);
        w->sockets.erase(fd);
        return ::close(fd);
    }

    // Ends the running request and every later one at once (any thread): the sockets stop
    // reading, so whatever libcurl waits on wakes up with the connection closed, and sending a
    // last QUIT on them still cannot raise SIGPIPE.
    void Cut() {
        std::lock_guard<std::mutex> lock(socketMutex);
        abort = true;
        for (curl_socket_t fd : sockets) ::shutdown(fd, SHUT_RD);
    }

    // Whether the running request's data, once begun, has brought less than the least rate over
    // the last time-out. Before its first byte only silence counts, and so it does once every
    // byte of a file of known size is in (the server's closing reply may take its time).
    bool Trickling(int64_t now, curl_off_t total, curl_off_t got) {
        if (got <= 0 || (total > 0 && got >= total)) return false;
        if (rate.empty())
            rate.push_back({now, 0});
        else if (now - rate.back().at >= timeoutUs / 32)
            rate.push_back({now, got});
        while (rate.size() >= 2 && now - rate[1].at >= timeoutUs) rate.pop_front();
        const Sample& from = rate.front();
        return now - from.at >= timeoutUs && got - from.bytes < kMinBytesPerSecond * timeoutSeconds;
    }

    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* w = static_cast<Worker*>(user);
        if (w->abort) return 1;
        // libcurl calls this at least once a second, also while it waits for a reply.
        const int64_t now = Microseconds();
        if (dlnow != w->lastTrafficBytes) {
            w->lastTrafficBytes = dlnow;
            w->lastTraffic = now;
        } else if (now - w->lastTraffic >= w->timeoutUs) {
            w->stalled = true;
            return 1;
        }
        if (w->Trickling(now, dltotal, dlnow)) {
            w->slow = true;
            return 1;
        }
        const auto real = std::chrono::steady_clock::now();
        if (dlnow != w->lastBytes && real - w->lastProgress >= std::chrono::milliseconds(50)) {
            w->lastBytes = dlnow;
            w->lastProgress = real;
            const int64_t bytes = dlnow;
            w->Post([bytes](FTPSession& s) {
                if (s.Progress) s.Progress(bytes);
            });
        }
        return 0;
    }

    // Counts what the running request takes; false once it passes the limit.
    bool Take(size_t bytes) {
        written += static_cast<int64_t>(bytes);
        if (written <= limit) return true;
        tooLarge = true;
        return false;
    }

    struct Sink {
        Worker* worker;
        std::string* text = nullptr;
        FILE* file = nullptr;
    };

    static size_t ToSink(char* data, size_t size, size_t n, void* user) {
        auto* sink = static_cast<Sink*>(user);
        if (!sink->worker->Take(size * n)) return 0;  // ends the transfer
        if (sink->text) {
            sink->text->append(data, size * n);
            return size * n;
        }
        return std::fwrite(data, size, n, sink->file) * size;
    }

    // Sets what every request of the session shares; `path` is the URL's path ("/dir/name").
    void Prepare(const Settings& s, const std::string& path) {
        curl_easy_reset(curl);
        const std::string url = "ftp://" + s.host + ":" + std::to_string(s.port) + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        if (!s.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.caFile.c_str());
        const long t = s.timeoutSeconds > 0 ? s.timeoutSeconds : 60;
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, t);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, t);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Worker::OnDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Worker::OnOpenSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Worker::OnCloseSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
#if LIBCURL_VERSION_NUM >= 0x075700
        // An end during a host name lookup does not wait for the lookup.
        curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
        errorBuffer[0] = 0;
        lastBytes = -1;
        lastProgress = {};
        timeoutUs = int64_t(t) * 1'000'000;
        lastTraffic = Microseconds();
        lastTrafficBytes = -1;
        stalled = false;
        slow = false;
        heard = false;
        opened = false;
        fresh = false;
        rate.clear();
        tooLarge = false;
        limit = 0;
        written = 0;
        timeoutSeconds = t;
    }

    // What the running request writes goes to `sink`, at most `maxBytes` of it.
    void Receive(Sink& sink, int64_t maxBytes) {
        limit = maxBytes;
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Worker::ToSink);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    }

    std::string ErrorText(CURLcode code) const {
        // A request that opened a connection and heard nothing at all: not even a greeting came.
        // (A data connection is only opened after the server has replied.)
        const bool timedOut = stalled || code == CURLE_OPERATION_TIMEDOUT;
        const std::string seconds = std::to_string(timeoutSeconds) + " seconds";
        if (timedOut && opened && !heard)
            return std::string(kNoAnswer) + " on a new connection for " + seconds;
        const std::string trickle =
            "less than " + std::to_string(kMinBytesPerSecond) + " bytes a second for " + seconds;
        if (slow && fresh) return std::string(kTrickles) + " on a new connection: " + trickle;
        if (slow) return "The server sent " + trickle;
        if (stalled) return "No traffic from the server for " + seconds;
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return std::string(kTooLarge) + std::to_string(limit) + " bytes: abandoned";
        std::string text = curl_easy_strerror(code);
        if (errorBuffer[0]) text += ": " + std::string(errorBuffer);
        return text;
    }

    // Runs the prepared request; "" on success, else the error.
    std::string Perform() {
        if (abort) return "Cancelled";
        const CURLcode code = curl_easy_perform(curl);
        return code == CURLE_OK ? std::string() : ErrorText(code);
    }

    // Why `name` cannot be fetched now; "" when it can.
    std::string Refusal(const std::string& name) const {
        if (!curl) return "Not logged on";
        // The name must be one element of the directory: nothing that could lead elsewhere.
        if (!PlainName(name)) return "Not a plain file name";
        return {};
    }

    // Downloads `name` of the current directory into `local`, closes it and reports the end.
    void Fetch(const Settings& s, const std::string& name, LocalFile& local, Done done) {
        std::string error = Refusal(name);
        if (error.empty() && !local.file) error = "Cannot create the local file";
        if (error.empty()) {
            char* escaped = curl_easy_escape(curl, name.c_str(), static_cast<int>(name.size()));
            if (escaped) {
                const std::string path = dir + escaped;
                curl_free(escaped);
                Prepare(s, path);
                Sink sink{this, nullptr, local.file};
                Receive(sink, s.maxFileBytes);
                error = Perform();
            } else {
                error = "Out of memory";
            }
        }
        if (!local.Close() && error.empty()) error = "Cannot write the local file";
        if (!error.empty()) return Finish(std::move(done), false, error);
        Finish(std::move(done), true, "File Transfer Complete.");
    }
};

FTPSession::Unsafe FTPSession::UnsafeSetting(const Settings& settings) {
    if (!PlainHost(settings.host)) return Unsafe::Host;
    if (HasControl(settings.user)) return Unsafe::User;
    if (HasControl(settings.password)) return Unsafe::Password;
    return Unsafe::None;
}

FTPSession::FTPSession(Settings settings)
    : settings_(std::move(settings)), worker_(std::make_shared<Worker>()) {
    GlobalInitOnce();
    worker_->owner = this;
    Worker* w = worker_.get();
    w->thread = std::thread([w] { w->Loop(); });
}

FTPSession::~FTPSession() {
    *worker_->alive = false;
    worker_->Cut();
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stop = true;
        worker_->jobs.clear();
    }
    worker_->cv.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
}

bool FTPSession::Busy() const { return worker_->pending > 0; }

void FTPSession::Logon(Done done) {
    Worker* w = worker_.get();
    const Settings s = settings_;
    const char* refused = nullptr;
    switch (UnsafeSetting(s)) {
        case Unsafe::None:
            break;
        case Unsafe::Host:
            refused = "The FTP host is not a plain host name; nothing was sent.";
            break;
        case Unsafe::User:
            refused = "The FTP user name holds a control character; nothing was sent.";
            break;
        case Unsafe::Password:
            refused = "The FTP password holds a control character; nothing was sent.";
            break;
    }
    if (refused) {
        // Not even a connection: the session stays logged off.
        return w->Enqueue([w, refused, done = std::move(done)]() mutable {
            if (w->curl) curl_easy_cleanup(w->curl);
            w->curl = nullptr;
            w->Finish(std::move(done), false, refused);
        });
    }
    if (Status) Status("Connecting to " + s.host + ". Please be patient, this takes a few seconds.");
    w->Enqueue([w, s, done = std::move(done)]() mutable {
        if (w->curl) curl_easy_cleanup(w->curl);
        w->curl = curl_easy_init();
        w->dir = "/";
        if (!w->curl) return w->Finish(std::move(done), false, "Out of memory");
        w->Prepare(s, "/");
        curl_easy_setopt(w->curl, CURLOPT_NOBODY, 1L);
        const std::string error = w->Perform();
        if (error.empty())
            w->Finish(std::move(done), true, "Connected to " + s.host + ".");
        else
            w->Finish(std::move(done), false, error);
    });
}

void FTPSession::ChangeDir(const std::string& path, Done done) {
    Worker* w = worker_.get();
    const Settings s = settings_;
    w->Enqueue([w, s, path, done = std::move(done)]() mutable {
        if (!w->curl) return w->Finish(std::move(done), false, "Not logged on");
        std::string target = path;
        if (target.empty() || target.front() != '/') target = w->dir + target;
        if (target.back() != '/') target += '/';
        // The path goes into the URL as it is, a "/" separated directory path.
        w->Prepare(s, target);
        curl_easy_setopt(w->curl, CURLOPT_NOBODY, 1L);
        const std::string error = w->Perform();
        if (!error.empty()) return w->Finish(std::move(done), false, error);
        w->dir = target;
        w->Finish(std::move(done), true, "Directory Change Complete.");
    });
}

void FTPSession::GetNameList(
    std::function<void(bool ok, const std::string& listing, const std::string& error)> done) {
    Worker* w = worker_.get();
    const Settings s = settings_;
    Done finish = [done = std::move(done)](bool ok, const std::string& text) {
        if (!done) return;
        if (ok)
            done(true, text, std::string());
        else
            done(false, std::string(), text);
    };
    w->Enqueue([w, s, finish = std::move(finish)]() mutable {
        if (!w->curl) return w->Finish(std::move(finish), false, "Not logged on");
        w->Prepare(s, w->dir);
        std::string listing;
        Worker::Sink sink{w, &listing};
        curl_easy_setopt(w->curl, CURLOPT_DIRLISTONLY, 1L);
        w->Receive(sink, s.maxListingBytes);
        const std::string error = w->Perform();
        if (!error.empty()) return w->Finish(std::move(finish), false, error);
        w->Finish(std::move(finish), true, listing);
    });
}

void FTPSession::GetFile(const std::string& name, int fd, Done done) {
    Worker* w = worker_.get();
    const Settings s = settings_;
    // Shared, so that a job the session drops unrun still closes the file.
    auto local = std::make_shared<LocalFile>(fd);
    w->Enqueue([w, s, name, local, done = std::move(done)]() mutable {
        w->Fetch(s, name, *local, std::move(done));
    });
}

void FTPSession::Logoff(Done done) {
    Worker* w = worker_.get();
    w->Enqueue([w, done = std::move(done)]() mutable {
        if (w->curl) {
            curl_easy_cleanup(w->curl);  // sends QUIT on a live connection
            w->curl = nullptr;
        }
        w->Finish(std::move(done), true, "Logoff Complete.");
    });
}

}  // namespace platform
