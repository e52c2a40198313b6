#pragma once
// Shared by the firmware update tests: a reporter that records what the user would be told, and
// a firmware folder pointed at a local FTP server.
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "radio/Report.h"
#include "support/FtpServer.h"

namespace firmwaretest {

class RecordingReporter : public Report::Reporter {
public:
    RecordingReporter() { Report::Install(this); }
    ~RecordingReporter() override { Report::Install(nullptr); }

    void Status(const std::string& text, bool verboseOnly) override {
        (verboseOnly ? verbose : lines).push_back(text);
    }
    void ProgressOpen(const std::string&) override {}
    void ProgressLine(const std::string& text) override { progress.push_back(text); }
    void ProgressMaximum(int) override {}
    void ProgressValue(int v) override { value = v; }
    int ProgressValue() override { return value; }
    void ProgressClose() override {}
    void Message(const std::string& text) override { messages.push_back(text); }
    void Notice(const std::string& text) override { notices.push_back(text); }
    void DisplayStatus(const std::string&) override {}
    bool Question(const std::string&, const std::string&) override { return false; }

    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
    bool AnyContains(const std::string& part) const {
        for (const auto* list : {&lines, &verbose})
            for (const auto& l : *list)
                if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> lines, verbose, progress, messages, notices;
    int value = 0;
};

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
