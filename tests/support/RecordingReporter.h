#pragma once
// A reporter for engine tests: keeps what the engines report instead of showing it. Messages are
// kept and still go to the platform's message box, so a test's message box hook sees them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "platform/Services.h"
#include "radio/Report.h"

namespace testsupport {

class RecordingReporter : public Report::Reporter {
public:
    // Every status line with its verbose-only flag, in order, whatever the verbose switch.
    std::vector<std::pair<std::string, bool>> status;
    // Status lines as the activity log would show them (without time stamps), one per line.
    std::string log;
    std::vector<std::string> progressLines;
    std::vector<std::string> messages;
    std::vector<std::string> notices;
    std::vector<std::string> displayStatus;
    std::string progressTitle;
    int progressMaximum = 100;
    std::vector<int> maxima;  // every maximum set, in order
    int progressValue = 0;
    int valueChanges = 0;
    int progressOpened = 0;
    int progressClosed = 0;
    bool questionAnswer = false;  // what Question answers
    std::vector<std::string> questions;
    // The firmware revision labels as last set, and the installed-revision texts in order.
    std::map<std::pair<Report::FirmwarePart, Report::RevisionLabel>, std::string> labels;
    std::vector<std::string> labelHistory;

    void Status(const std::string& text, bool verboseOnly) override {
        status.push_back({text, verboseOnly});
        if (!verboseOnly || Globals::m_Verbose) log += text + "\n";
    }
    void ProgressOpen(const std::string& title) override {
        progressTitle = title;
        ++progressOpened;
    }
    void ProgressLine(const std::string& text) override { progressLines.push_back(text); }
    void ProgressMaximum(int maximum) override {
        progressMaximum = maximum;
        maxima.push_back(maximum);
    }
    void ProgressValue(int value) override {
        progressValue = value;
        ++valueChanges;
    }
    int ProgressValue() override { return progressValue; }
    void ProgressClose() override { ++progressClosed; }
    void Message(const std::string& text) override {
        messages.push_back(text);
        platform::MsgBox(text);
    }
    void Notice(const std::string& text) override { notices.push_back(text); }
    bool Question(const std::string& line1, const std::string& line2) override {
        questions.push_back(line1 + "\n" + line2);
        return questionAnswer;
    }
    void DisplayStatus(const std::string& text) override { displayStatus.push_back(text); }
    void FirmwareRevision(Report::FirmwarePart part, Report::RevisionLabel which,
                          const std::string& text) override {
        labels[{part, which}] = text;
        if (which == Report::RevisionLabel::Installed) labelHistory.push_back(text);
    }

    // Whether a status line (verbose or not) reads `text`.
    bool HasStatus(const std::string& text) const {
        for (const auto& s : status)
            if (s.first == text) return true;
        return false;
    }
    // Status lines shown whatever the verbose switch: whether / how often `text` came.
    bool HasShown(const std::string& text) const { return CountShown(text) > 0; }
    size_t CountShown(const std::string& text) const {
        size_t n = 0;
        for (const auto& s : status)
            if (s.first == text && !s.second) ++n;
        return n;
    }
    // Whether any status line, verbose or not, contains `part`.
    bool AnyStatusContains(const std::string& part) const {
        for (const auto& s : status)
            if (s.first.find(part) != std::string::npos) return true;
        return false;
    }
    bool HasProgress(const std::string& text) const {
        for (const auto& s : progressLines)
            if (s == text) return true;
        return false;
    }
    // The installed-revision label's text of a part ("" when never set).
    std::string Installed(Report::FirmwarePart part) const {
        auto it = labels.find({part, Report::RevisionLabel::Installed});
        return it == labels.end() ? std::string() : it->second;
    }
};

// Installs a reporter for a scope and puts the one before it back.
class ScopedReporter {
public:
    explicit ScopedReporter(Report::Reporter* reporter) : previous_(Report::Installed()) {
        Report::Install(reporter);
    }
    ~ScopedReporter() { Report::Install(previous_); }
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    Report::Reporter* previous_;
};

// A recording reporter installed for as long as it lives; the reporter before it comes back
// after.
class InstalledRecordingReporter : public RecordingReporter {
public:
    InstalledRecordingReporter() : previous_(Report::Installed()) { Report::Install(this); }
    ~InstalledRecordingReporter() override { Report::Install(previous_); }
    InstalledRecordingReporter(const InstalledRecordingReporter&) = delete;
    InstalledRecordingReporter& operator=(const InstalledRecordingReporter&) = delete;

private:
    Report::Reporter* previous_;
};

}  // namespace testsupport
