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

struct RunningFlag {
    RunningFlag() { gRunning = true; }
    ~RunningFlag() { gRunning = false; }
};

}  // namespace

bool Running() { return gRunning; }

Result Run(const LocalRevisions& local, int64_t* copied) {
    if (gRunning) return Result::AlreadyRunning;
    RunningFlag running;
    int64_t count = 0;
    if (copied) *copied = 0;

    if (!FTP::FTPLogon()) {
        FTP::Close();
        Report::Message("Logon to Norvail FTP server failed");
        return Result::LogonFailed;
    }
    if (!FTP::FTPChangeDir(kServerDirectory)) {
        FTP::Close();
        Report::Message("Could not find /Q7/firmware directory on Norvail server");
        return Result::NoDirectory;
    }
    const std::string listing = FTP::FTPGetDirectory();
    if (listing == "ERROR") {
        FTP::Close();
        Report::Message("Error getting directory listing from ftp server.");
        return Result::NoListing;
    }
    const std::vector<std::string> names = FTP::UsableNames(FTP::SplitListing(listing));

    std::vector<std::string> notCopied;
    for (const Family& f : kFamilies)
        if (!FTP::FTPGetNewHexRevision(names, f.prefix, f.suffix, count, local.*f.local))
            notCopied.push_back(FTP::strFileName);
    const int64_t firmwareFiles = count;

    for (const std::string& name : names) {
        if (!RadioText::equalsNoCase(name, FolderScan::kVersionFileName)) continue;
        if (FTP::FTPGetFile(FolderScan::kVersionFileName)) ++count;
        break;
    }
    if (firmwareFiles > 0) {
        if (FTP::FTPGetFile(FolderScan::kReleaseNotesName)) ++count;
        Report::Status("Copied " + std::to_string(count) + " files from Norvail to \"" +
                       Globals::m_FolderPath + "\"");
    } else if (notCopied.empty()) {
        Report::Status("Your folder has the most recent Q7 firmware files from Norvail.");
    }
    // Up to date only when every newer file arrived: otherwise the last line says which did not.
    if (!notCopied.empty()) {
        std::string names;
        for (const std::string& name : notCopied) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        Report::Status("Unable to copy " + names +
                       " from Norvail: your folder does not have the most recent Q7 firmware files.");
    }
    FTP::FTPLogoff();
    if (copied) *copied = count;
    return Result::Done;
}

}  // namespace FirmwareDownload
