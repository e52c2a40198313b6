#include "firmware/update/FirmwareDownload.h"

#include <vector>

#include "app/Globals.h"
#include "firmware/update/FTP.h"
#include "firmware/update/FolderScan.h"
#include "radio/RadioText.h"
#include "radio/Report.h"

namespace FirmwareDownload {

namespace {

bool gRunning = false;

struct Family {
    const char* prefix;
    const char* suffix;
    std::string LocalRevisions::*local;
};

const Family kFamilies[] = {
    {"hmcu", ".hex", &LocalRevisions::mcuPlain}, {"hmcu", "a.hex", &LocalRevisions::mcuA},
    {"hmcu", "b.hex", &LocalRevisions::mcuB},    {"tboot", ".hex", &LocalRevisions::tboot},
    {"hdsp", ".hex", &LocalRevisions::dsp1},     {"haux", ".hex", &LocalRevisions::dsp2},
    {"dtbl", ".hex", &LocalRevisions::dataTable}, {"hfpf", ".hex", &LocalRevisions::fpf},
};

std::string QuotedList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "\"" : ", \"") + name + "\"";
    return out;
}

struct RunningFlag {
    RunningFlag() { gRunning = true; }
    ~RunningFlag() { gRunning = false; }
};

}  // namespace

bool Running() { return gRunning; }

void Abort() { FTP::Abort(); }

Result Run(const LocalRevisions& local, int64_t* copied) {
    if (gRunning) return Result::AlreadyRunning;
    RunningFlag running;
    int64_t count = 0;
    if (copied) *copied = 0;

    // Each step that waits for the server may have been cut short by Abort.
    if (!FTP::FTPLogon()) {
        if (FTP::Aborted()) return Result::Ended;
        FTP::Close();
        Report::Message("Logon to Norvail FTP server failed");
        return Result::LogonFailed;
    }
    if (!FTP::FTPChangeDir(kServerDirectory)) {
        if (FTP::Aborted()) return Result::Ended;
        FTP::Close();
        Report::Message("Could not find /Q7/firmware directory on Norvail server");
        return Result::NoDirectory;
    }
    const std::string listing = FTP::FTPGetDirectory();
    if (listing == "ERROR") {
        if (FTP::Aborted()) return Result::Ended;
        FTP::Close();
        Report::Message("Error getting directory listing from ftp server.");
        return Result::NoListing;
    }
    const std::vector<std::string> names = FTP::UsableNames(FTP::SplitListing(listing));

    // A server that has stopped answering is asked nothing more: each file it still owes is named
    // instead of being waited for.
    std::vector<std::string> notCopied;  // newer firmware files
    std::vector<std::string> missed;     // the version file and the release notes, when listed
    for (const Family& f : kFamilies) {
        if (FTP::ServerStopped()) {
            const std::string newer = FTP::NewerFile(names, f.prefix, f.suffix, local.*f.local);
            if (!newer.empty()) notCopied.push_back(newer);
            continue;
        }
        if (!FTP::FTPGetNewHexRevision(names, f.prefix, f.suffix, count, local.*f.local)) {
            if (FTP::Aborted()) return Result::Ended;
            notCopied.push_back(FTP::strFileName);
        }
    }
    const int64_t firmwareFiles = count;

    // The release notes are asked for whether listed or not; only a listed file that did not come
    // is one the folder lacks.
    auto listed = [&](const char* name) {
        for (const std::string& n : names)
            if (RadioText::equalsNoCase(n, name)) return true;
        return false;
    };
    auto fetch = [&](const char* name) {
        if (FTP::FTPGetFile(name))  // at once false once the server has stopped
            ++count;
        else if (listed(name))
            missed.push_back(name);
    };
    for (const std::string& name : names) {
        if (!RadioText::equalsNoCase(name, FolderScan::kVersionFileName)) continue;
        fetch(FolderScan::kVersionFileName);
        break;
    }
    if (firmwareFiles > 0) fetch(FolderScan::kReleaseNotesName);
    if (FTP::Aborted()) return Result::Ended;
    if (firmwareFiles > 0) {
        Report::Status("Copied " + std::to_string(count) + " files from Norvail to \"" +
                       Globals::m_FolderPath + "\"");
    } else if (notCopied.empty()) {
        Report::Status("Your folder has the most recent Q7 firmware files from Norvail.");
    }
    // Up to date only when every newer file arrived; the last line names every file that did not,
    // firmware or not.
    std::vector<std::string> all = notCopied;
    all.insert(all.end(), missed.begin(), missed.end());
    if (!all.empty())
        Report::Status(
            "Unable to copy " + QuotedList(all) + " from Norvail" +
            (notCopied.empty() ? "." : ": your folder does not have the most recent Q7 firmware files."));
    if (copied) *copied = count;
    if (!FTP::ServerStopped()) {
        FTP::FTPLogoff();
        return Result::Done;
    }
    // Its connections may still be open and silent: they are dropped, not logged off.
    FTP::Close();
    const std::string told =
        "The Norvail FTP server stopped answering, so the download was ended." +
        (all.empty() ? std::string() : " These files were not copied: " + QuotedList(all) + ".");
    Report::Status(told);
    Report::Message(told);
    return Result::Done;
}

}  // namespace FirmwareDownload
