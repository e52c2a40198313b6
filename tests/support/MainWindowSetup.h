#pragma once
// The main window as the program opens it after its first run (licence accepted, no port
// stored), so its opening asks nothing and touches no radio. Shared by the tests and benchmarks.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <string>

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

namespace testsupport {

// The program's own help pages, in the source tree.
inline std::string SourceHelpFolderPath() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "resources" / "help")
               .lexically_normal()
               .string() +
           "/";
}

inline void EnsureMainWindow() {
    if (Window1::HasInstance()) return;
    const QString prefsDir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QDir().mkpath(prefsDir);
    QFile prefs(QDir(prefsDir).filePath("Q7ZovuPrefs"));
    if (prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) prefs.write("First\n1\n");
    prefs.close();
    Globals::appHelpFolder = SourceHelpFolderPath();
    Window1::Instance();
}

// A folder in memory when the system has one, so a disk's flush time stays out of timings.
inline QString MemoryFolder() { return QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath(); }

}  // namespace testsupport
