#include "firmware/update/FTP.h"

#include <QCryptographicHash>
#include <QFile>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <thread>

#include "app/Globals.h"
#include "app/PrefKeys.h"
#include "firmware/loaders/MCULoader.h"
#include "firmware/update/FolderScan.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace FTP {

namespace {

std::unique_ptr<platform::FTPSession> gSession;
int gGeneration = 0;       // grows with every new session
std::string gPendingTemp;  // a downloaded file waiting for its check
std::string gPendingName;
std::string gPendingFolder;  // the folder it was fetched into
bool gChosenDownloadFailed = false;  // FTPGetNewRevision chose a newer file and could not fetch it
bool gAbandoned = false;             // the last download passed the size limit
bool gServerStopped = false;         // a new connection of this session was never answered
bool gAborted = false;               // Abort: nothing more until the next logon
std::string gTransferTemp;           // the file the transfer under way writes

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A listed name as it may appear in the log: control and other odd bytes shown as \xHH.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

std::string ConnectingText(const std::string& host) {
    return "Connecting to " + host + ". Please be patient, this takes a few seconds.";
}

// One operation's end, waited for with events running. Each operation has its own outcome, so
// a late report of an earlier one can never end a later wait.
struct Outcome {
    bool done = false;
    bool ok = false;
    std::string text;
};

bool Await(const std::shared_ptr<Outcome>& outcome) {
    const int generation = gGeneration;
    while (!outcome->done) {
        platform::DoEvents(5);
        // The session was closed or replaced while this waited: it will not report any more.
        if (!gSession || gGeneration != generation) {
            outcome->ok = false;
            outcome->text = "Session closed";
            break;
        }
    }
    if (gAborted) return false;
    if (!outcome->ok) {
        Report::Status(outcome->text, true);
        if (outcome->text.rfind(platform::FTPSession::kNoAnswer, 0) == 0 ||
            outcome->text.rfind(platform::FTPSession::kTrickles, 0) == 0)
            gServerStopped = true;
    }
    return outcome->ok;
}

bool IsTooLarge(const std::string& error) { return error.rfind(platform::FTPSession::kTooLarge, 0) == 0; }

platform::FTPSession::Done Recorder(const std::shared_ptr<Outcome>& outcome) {
    return [outcome](bool ok, const std::string& text) {
        outcome->done = true;
        outcome->ok = ok;
        outcome->text = text;
    };
}

// A new file in `folder` for the download of `name`, open for writing, under a name nobody can
// foresee (".download-<name>-<random>.part"): never a file or a link that was there before, so
// nothing planted in the folder is written through. -1 (errno set) when none could be made.
int CreateTemp(const std::string& folder, const std::string& name, std::string& path) {
    return platform::CreateNewFile(folder + ".download-" + name + "-", ".part", 0644, path);
}

std::string Sha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

// Runs `work` on a thread of its own while the main thread keeps handling events, so checking a
// large file does not stall the windows.
template <class Work>
void OffMainThread(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) platform::DoEvents(5);
    worker.join();
}

// Gives the downloaded file its real name; the earlier file of that name is replaced in one step.
// The folder is the one the file was fetched into, even if the user chose another meanwhile.
bool Commit(const std::string& folder, const std::string& temp, const std::string& name, std::string sha = {}) {
    const std::string target = folder + name;
    if (sha.empty()) OffMainThread([&] { sha = Sha256(temp); });
    if (gAborted) {
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        Report::Status("Could not store " + Quoted(name) + ": " + std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    Report::Status("SHA-256 of " + Quoted(name) + ": " + sha);
    return true;
}

void DropPending() {
    if (!gPendingTemp.empty()) std::remove(gPendingTemp.c_str());
    gPendingTemp.clear();
    gPendingName.clear();
    gPendingFolder.clear();
}

}  // namespace

platform::FTPSession::Settings ServerSettings() {
    platform::FTPSession::Settings s;
    s.host = PrefKeys::Get(PrefKeys::FTPHost);
    s.port = static_cast<int>(PrefKeys::Get(PrefKeys::FTPPort));
    if (s.port <= 0 || s.port > 65535) s.port = static_cast<int>(PrefKeys::FTPPort.fallback);
    s.timeoutSeconds = static_cast<int>(PrefKeys::Get(PrefKeys::FTPTimeout));
    if (s.timeoutSeconds <= 0 || s.timeoutSeconds > 3600)
        s.timeoutSeconds = static_cast<int>(PrefKeys::FTPTimeout.fallback);
    s.user = "anonymous";
    s.password = PrefKeys::Get(PrefKeys::FTPPassword);
    s.caFile = PrefKeys::Get(PrefKeys::FTPCAFile);
    s.maxListingBytes = kMaxListingBytes;
    s.maxFileBytes = kMaxFileBytes;
    return s;
}

bool FTPLogon() {
    DropPending();
    gServerStopped = false;
    gAborted = false;
    const platform::FTPSession::Settings settings = ServerSettings();
    // A setting that would carry more than itself to the server (a line end in the password
    // starts a second command) is refused before any connection; the setting is not shown.
    const char* refused = nullptr;
    switch (platform::FTPSession::UnsafeSetting(settings)) {
        case platform::FTPSession::Unsafe::None:
            break;
        case platform::FTPSession::Unsafe::Host:
            refused = "The FTP host (FTPHost) in the preferences is not a plain host name; nothing was sent.";
            break;
        case platform::FTPSession::Unsafe::User:
            refused = "The FTP user name holds a control character; nothing was sent.";
            break;
        case platform::FTPSession::Unsafe::Password:
            refused =
                "The FTP password (FTPPassword) in the preferences holds a control character; nothing was "
                "sent.";
            break;
    }
    if (refused) {
        Close();
        Report::Status(refused);
        return false;
    }
    gSession = std::make_unique<platform::FTPSession>(settings);
    ++gGeneration;
    const std::string connecting = ConnectingText(settings.host);
    gSession->Status = [connecting](const std::string& text) { Report::Status(text, text != connecting); };
    gSession->Response = [](const std::string& line) {
        if (line.empty()) return;
        if (line.compare(0, 4, "RETR") == 0 && !Globals::mRETR) {
            Globals::mRETR = true;
            Report::Status("Copying files to " + Quoted(Globals::m_FolderPath));
            return;
        }
        Report::Status(line, true);
    };
    auto outcome = std::make_shared<Outcome>();
    gSession->Logon(Recorder(outcome));
    if (!Await(outcome)) return false;
    Report::Status("Connected to Norvail server.");
    return true;
}

bool FTPChangeDir(const std::string& path) {
    if (!gSession) return false;
    auto outcome = std::make_shared<Outcome>();
    gSession->ChangeDir(path, Recorder(outcome));
    if (!Await(outcome)) return false;
    Report::Status(outcome->text, true);
    return true;
}

std::string FTPGetDirectory() {
    if (!gSession) return "ERROR";
    auto outcome = std::make_shared<Outcome>();
    auto listing = std::make_shared<std::string>();
    gSession->GetNameList([outcome, listing](bool ok, const std::string& names, const std::string& error) {
        outcome->done = true;
        outcome->ok = ok;
        outcome->text = ok ? std::string() : error;
        *listing = names;
    });
    if (!Await(outcome)) {
        if (IsTooLarge(outcome->text))
            Report::Status("The directory listing from Norvail is larger than 1 MiB; it was abandoned.");
        return "ERROR";
    }
    Report::Status("Directory Listing Complete.", true);
    std::string joined;
    for (const std::string& line : SplitListing(*listing)) joined += line + "\n";
    return joined;
}

bool FTPGetFile(const std::string& name, bool commit) {
    DropPending();
    gAbandoned = false;
    if (!gSession || gServerStopped || gAborted || !PlainName(name)) return false;
    const std::string folder = Globals::m_FolderPath;
    std::string temp;
    const int fd = CreateTemp(folder, name, temp);
    if (fd < 0) {
        Report::Status("Cannot create a file for " + Quoted(name) + " in " + Quoted(folder) + ": " +
                           std::strerror(errno),
                       true);
        return false;
    }
    Globals::FTPFile = name;
    auto outcome = std::make_shared<Outcome>();
    gTransferTemp = temp;
    gSession->GetFile(name, fd, Recorder(outcome));
    const bool arrived = Await(outcome);
    gTransferTemp.clear();
    if (!arrived) {
        std::remove(temp.c_str());
        if (IsTooLarge(outcome->text)) {
            gAbandoned = true;
            Report::Status(Quoted(name) + " from Norvail is larger than 16 MiB; the transfer was abandoned.");
        }
        return false;
    }
    Report::Status("Copied " + Quoted(name) + " from Norvail");
    if (commit) return Commit(folder, temp, name);
    gPendingTemp = temp;
    gPendingName = name;
    gPendingFolder = folder;
    return true;
}

std::string NewerFile(const std::vector<std::string>& listing, const std::string& prefix,
                      const std::string& suffix, const std::string& localRevision) {
    int64_t bestValue = 0;
    size_t bestIndex = 0;
    const std::string pre = RadioText::lower(prefix), suf = RadioText::lower(suffix);
    for (size_t i = 0; i < listing.size(); ++i) {
        const std::string entry = RadioText::lower(Trim(listing[i]));
        if (entry.size() < pre.size() + suf.size()) continue;
        if (entry.compare(0, pre.size(), pre) != 0) continue;
        if (entry.compare(entry.size() - suf.size(), suf.size(), suf) != 0) continue;
        const std::string rev = entry.substr(pre.size(), entry.size() - pre.size() - suf.size());
        if (pre == "hmcu" && suf == ".hex" && rev.find_first_of("ab") != std::string::npos) continue;
        const int64_t value = FolderScan::RevisionValue(rev);
        if (value > bestValue) {
            bestValue = value;
            bestIndex = i;
        }
    }
    if (bestValue <= FolderScan::RevisionValue(localRevision)) return {};
    return Trim(listing[bestIndex]);
}

bool FTPGetNewRevision(const std::vector<std::string>& listing, const std::string& prefix,
                       const std::string& suffix, int64_t& count, const std::string& localRevision) {
    gChosenDownloadFailed = false;
    const std::string newer = NewerFile(listing, prefix, suffix, localRevision);
    if (newer.empty()) return false;
    strFileName = newer;
    const bool ok = FTPGetFile(strFileName, false);
    if (ok)
        ++count;
    else
        gChosenDownloadFailed = true;
    return ok;
}

bool FTPHexVerify() {
    const std::string name = strFileName;
    if (gPendingTemp.empty() || gPendingName != name) return false;
    const std::string temp = gPendingTemp;
    const std::string folder = gPendingFolder;
    gPendingTemp.clear();
    gPendingName.clear();
    gPendingFolder.clear();
    bool good = false;
    std::string sha;
    // The loaders' own check: a file the loaders would take is kept, one they would refuse is not.
    OffMainThread([&] {
        good = MCULoader::Verify(temp);
        if (good) sha = Sha256(temp);
    });
    if (gAborted) {
        std::remove(temp.c_str());
        return false;
    }
    if (good) {
        Report::Status(Quoted(name) + " verification succeeded", true);
        return Commit(folder, temp, name, sha);
    }
    Report::Status(Quoted(name) + " verification failed");
    if (std::remove(temp.c_str()) == 0)
        Report::Status("Deleted file " + Quoted(name));
    else
        Report::Status("Delete failed on " + Quoted(name) + ". Error " + std::to_string(errno) + ".");
    return false;
}

bool FTPGetNewHexRevision(const std::vector<std::string>& listing, const std::string& prefix,
                          const std::string& suffix, int64_t& count, const std::string& localRevision) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (gAborted) return false;
        if (FTPGetNewRevision(listing, prefix, suffix, count, localRevision)) {
            if (FTPHexVerify()) return true;
            --count;  // a file that failed its check is not kept
            continue;
        }
        if (!gChosenDownloadFailed) return true;  // nothing newer on the server
        // A transfer cut off or stalled is tried again; one past the size limit, a session that
        // has gone, or a server that no longer answers would end the same way.
        if (gAbandoned || !gSession || gServerStopped) break;
    }
    if (gAborted) return false;
    Report::Status("Unable to copy file " + Quoted(strFileName));
    return false;
}

bool ServerStopped() { return gServerStopped; }

void FTPLogoff() {
    DropPending();
    if (!gSession) return;
    gSession->Logoff([](bool, const std::string&) { Report::Status("Ready"); });
}

void Close() {
    DropPending();
    gSession.reset();
    ++gGeneration;
}

void Abort() {
    gAborted = true;
    // Once the session has gone its worker has closed the file, which can go at once.
    Close();
    if (!gTransferTemp.empty()) std::remove(gTransferTemp.c_str());
    gTransferTemp.clear();
}

bool Aborted() { return gAborted; }

bool IsFirmwareFileName(const std::string& name) {
    static const std::regex pattern("(hmcu[0-9]{1,8}[ab]?|(tboot|hdsp|haux|dtbl|hfpf)[0-9]{1,8})\\.hex",
                                    std::regex::icase);
    return PlainName(name) && std::regex_match(name, pattern);
}

std::vector<std::string> UsableNames(const std::vector<std::string>& listing) {
    std::vector<std::string> out;
    for (const std::string& entry : listing) {
        const std::string name = Trim(entry);
        if (name.empty()) continue;
        const std::string lower = RadioText::lower(name);
        if (IsFirmwareFileName(name) || lower == RadioText::lower(FolderScan::kVersionFileName) ||
            lower == RadioText::lower(FolderScan::kReleaseNotesName)) {
            out.push_back(name);
            continue;
        }
        Report::Status("Skipped the listed name " + Quoted(Printable(entry)), true);
    }
    return out;
}

std::vector<std::string> SplitListing(const std::string& listing) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : listing) {
        if (c == '\r' || c == '\n') {
            if (!cur.empty()) lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace FTP
