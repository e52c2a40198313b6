#pragma once
// One download run: logon, the server directory's listing, the newest file of each firmware
// family when it is newer than the folder's, the program version file and, when firmware came,
// the release notes; then logoff. The caller rescans the folder and reads the radio afterwards.
//
// One run at a time: a second start while one runs is refused (Run returns AlreadyRunning),
// whoever starts it (a button, start-up, the 6-hour timer, the alert box).
#include <cstdint>
#include <string>

namespace FirmwareDownload {

// The folder's newest revision text per family, as the folder scan found them.
struct LocalRevisions {
    std::string mcuPlain, mcuA, mcuB, tboot, dsp1, dsp2, dataTable, fpf;
};

inline constexpr const char* kServerDirectory = "/Q7/firmware";

enum class Result {
    AlreadyRunning,  // another run is under way: nothing done
    LogonFailed,
    NoDirectory,
    NoListing,
    Done,   // the files were fetched (count says how many), logged off
    Ended,  // Abort ended it: nothing more was asked, shown or kept
};

// Runs one download into Globals::m_FolderPath. `copied` receives the number of files kept. The
// run's closing line says the folder has the most recent firmware only when every newer firmware
// file the server lists was kept, and names every file it could not copy (the version file and
// the release notes too). A file whose transfer is cut off, stalls, trickles or arrives damaged is
// tried three times; but once the server has stopped answering (a new connection hears nothing
// from it within the time-out, or only a trickle of data) nothing more is asked of it, and a box
// names every file the run could not copy.
Result Run(const LocalRevisions& local, int64_t* copied = nullptr);

// True while a run is under way.
bool Running();

// The program is ending (its main window has closed): a run under way ends at once, its transfer
// dropped and its partial file removed before this returns; it asks, shows and keeps nothing more,
// and Run returns Ended as soon as control is back with it. A logoff still under way is dropped
// too, so nothing of the download outlives the windows.
void Abort();

}  // namespace FirmwareDownload
