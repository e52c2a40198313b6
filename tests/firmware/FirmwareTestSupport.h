#pragma once
// Shared by the firmware update tests: the files of a firmware folder, and the program's FTP
// settings pointed at a local FTP server.
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "support/FtpServer.h"

namespace firmwaretest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(path))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out.push_back(n.toStdString());
    return out;
}

// Points the program's FTP settings at the local server.
inline void UseServer(const testsupport::FtpServer& server, int timeoutSeconds = 10) {
    EasyPrefs::SetPrefString("FTPHost", "127.0.0.1");
    EasyPrefs::SetPrefNumber("FTPPort", server.Port());
    EasyPrefs::SetPrefNumber("FTPTimeout", timeoutSeconds);
}

}  // namespace firmwaretest
