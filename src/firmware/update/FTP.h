#pragma once
// The program's FTP client: one session with the maker's server, each operation waited for on
// the main thread (events keep running meanwhile), the progress written to the activity log.
//
// Downloads land in the firmware folder under a temporary name and take their real name only
// once complete (a firmware file: once it has passed the HEX check), so a failed, cut-off or
// corrupt transfer never replaces or leaves a file under the real name. The temporary file is
// created anew under a name nobody can foresee, and the real name is taken by a rename, so no
// file or link planted in the folder is ever written through.
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/loaders/IntelHexReader.h"
#include "platform/FTPSession.h"

namespace FTP {

// The most a listing and a downloaded file may hold; past it the transfer is abandoned.
inline constexpr int64_t kMaxListingBytes = int64_t(1) << 20;
inline constexpr int64_t kMaxFileBytes = kMaxFirmwareFileBytes;

// The server, port, time-out, logon password and certificates to trust, from the preferences
// (PrefKeys), and the size limits.
platform::FTPSession::Settings ServerSettings();

// The server name of the file last chosen by FTPGetNewRevision.
inline std::string strFileName;

// A new session, logged on; true on success. A host, or a password with a control character,
// that would carry more than itself to the server is refused with a line naming the setting,
// and nothing is sent.
bool FTPLogon();
bool FTPChangeDir(const std::string& path);
// The names in the server directory, one per line, or "ERROR".
std::string FTPGetDirectory();
// Downloads one file of the server directory into the firmware folder, replacing the file of
// that name once the transfer is complete. `commit` false keeps it under its temporary name for
// FTPHexVerify.
bool FTPGetFile(const std::string& name, bool commit = true);
// The newest listed file of the family (its name without surrounding blanks) when its revision
// is above `localRevision`; empty otherwise.
std::string NewerFile(const std::vector<std::string>& listing, const std::string& prefix,
                      const std::string& suffix, const std::string& localRevision);
// Downloads NewerFile when there is one; true when a file was downloaded (count grows by one).
bool FTPGetNewRevision(const std::vector<std::string>& listing, const std::string& prefix,
                       const std::string& suffix, int64_t& count, const std::string& localRevision);
// Checks the file just downloaded with the loaders' whole-file check (MCULoader::Verify): kept
// under its real name when it passes, deleted otherwise.
bool FTPHexVerify();
// FTPGetNewRevision and FTPHexVerify, up to three tries; a transfer that fails (cut off, stalled,
// trickling) uses up a try as a failed check does, unless the server has stopped answering
// (ServerStopped), which ends the tries. False when a newer file is listed and could not be copied (the line
// "Unable to copy file" with its name was written; strFileName names it), true when the folder
// has the family's newest file.
bool FTPGetNewHexRevision(const std::vector<std::string>& listing, const std::string& prefix,
                          const std::string& suffix, int64_t& count, const std::string& localRevision);
// Whether the server has stopped answering: a new connection of this session heard nothing from
// it within the time-out, or only a trickle of data (its other connections may still be open,
// silent). Every later FTPGetFile then fails at once without asking anything. Cleared by
// FTPLogon.
bool ServerStopped();
// Logs off without waiting.
void FTPLogoff();
// Ends the session at once (a running transfer is dropped).
void Close();
// Ends the session at once for good, as the program is about to end: the transfer under way is
// dropped and its partial file removed before this returns, a file waiting for its check is
// removed, and until the next FTPLogon every operation fails at once, writes nothing and keeps
// nothing (a file whose check or storing was under way is removed too).
void Abort();
bool Aborted();

// The listed names that may be used: one plain file name (letters, digits, ".", "_", "-") of a
// firmware family with its revision pattern, or the version file or the release notes; leading
// and trailing blanks are removed. Every other name is left out with a verbose status line.
std::vector<std::string> UsableNames(const std::vector<std::string>& listing);
bool IsFirmwareFileName(const std::string& name);

// The lines of a listing, whatever its line ends.
std::vector<std::string> SplitListing(const std::string& listing);

}  // namespace FTP
