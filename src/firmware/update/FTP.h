#pragma once
// The program's FTP client: one session with the maker's server, each operation waited for on
// the main thread (events keep running meanwhile), the progress written to the activity log.
//
// Downloads land in the firmware folder under a temporary name and take their real name only
// once complete (a firmware file: once it has passed the HEX check), so a failed, cut-off or
// corrupt transfer never replaces or leaves a file under the real name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FTPSession.h"

namespace FTP {

// The server, port, time-out and logon password, from the preferences (PrefKeys).
platform::FTPSession::Settings ServerSettings();

// The HEX check of a downloaded firmware file (the loaders' record check); the download also
// requires the end-of-file record. It runs on a worker thread, so it must touch nothing but the
// file.
using Verifier = std::function<bool(const std::string& path)>;
void SetVerifier(Verifier verifier);

// The server name of the file last chosen by FTPGetNewRevision.
inline std::string strFileName;

// A new session, logged on; true on success.
bool FTPLogon();
bool FTPChangeDir(const std::string& path);
// The names in the server directory, one per line, or "ERROR".
std::string FTPGetDirectory();
// Downloads one file of the server directory into the firmware folder, replacing the file of
// that name once the transfer is complete. `commit` false keeps it under its temporary name for
// FTPHexVerify.
bool FTPGetFile(const std::string& name, bool commit = true);
// Downloads the newest listed file of the family when its revision is above `localRevision`;
// true when a file was downloaded (count grows by one).
bool FTPGetNewRevision(const std::vector<std::string>& listing, const std::string& prefix,
                       const std::string& suffix, int64_t& count, const std::string& localRevision);
// Checks the file just downloaded: kept under its real name when it passes, deleted otherwise.
bool FTPHexVerify();
// FTPGetNewRevision and FTPHexVerify, up to three tries; always true. A newer file whose download
// fails, or that fails its check three times, gives the line "Unable to copy file" with its name.
bool FTPGetNewHexRevision(const std::vector<std::string>& listing, const std::string& prefix,
                          const std::string& suffix, int64_t& count, const std::string& localRevision);
// Logs off without waiting.
void FTPLogoff();
// Ends the session at once (a running transfer is dropped).
void Close();

// The listed names that may be used: one plain file name (letters, digits, ".", "_", "-") of a
// firmware family with its revision pattern, or the version file or the release notes; leading
// and trailing blanks are removed. Every other name is left out with a verbose status line.
std::vector<std::string> UsableNames(const std::vector<std::string>& listing);
bool IsFirmwareFileName(const std::string& name);

// The lines of a listing, whatever its line ends.
std::vector<std::string> SplitListing(const std::string& listing);

}  // namespace FTP
