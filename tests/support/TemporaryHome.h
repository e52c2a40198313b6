#pragma once
// Points HOME and the XDG folders into a temporary folder, so a test or benchmark run never
// touches the user's preferences or working folders. Call before the QApplication exists.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace testsupport {

inline void UseTemporaryHome(const QTemporaryDir& home) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!home.isValid()) return;
    const QByteArray root = home.path().toLocal8Bit();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace testsupport
