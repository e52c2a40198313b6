#pragma once
// A reporter that keeps what the engines tell the user: status lines, progress-window lines
// and bar, message boxes and the firmware revision labels.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "radio/Report.h"

namespace loadertest {

class ReportRecorder : public Report::Reporter {
public:
    ReportRecorder() { Report::Install(this); }
    ~ReportRecorder() override { Report::Install(nullptr); }

    void Status(const std::string& text, bool verboseOnly) override { status.push_back({text, verboseOnly}); }
    void ProgressOpen(const std::string&) override {}
    void ProgressLine(const std::string& text) override { progress.push_back(text); }
    void ProgressMaximum(int maximum) override {
        barMaximum = maximum;
        maxima.push_back(maximum);
    }
    void ProgressValue(int value) override {
        barValue = value;
        ++valueChanges;
    }
    int ProgressValue() override { return barValue; }
    void ProgressClose() override {}
    void Message(const std::string& text) override { messages.push_back(text); }
    void Notice(const std::string& text) override { notices.push_back(text); }
    bool Question(const std::string&, const std::string&) override { return false; }
    void FirmwareRevision(Report::FirmwarePart part, Report::RevisionLabel which, const std::string& text) override {
        labels[{part, which}] = text;
        if (which == Report::RevisionLabel::Installed) labelHistory.push_back(text);
    }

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
        for (const auto& s : progress)
            if (s == text) return true;
        return false;
    }
    std::string Installed(Report::FirmwarePart part) const {
        auto it = labels.find({part, Report::RevisionLabel::Installed});
        return it == labels.end() ? std::string() : it->second;
    }

    std::vector<std::pair<std::string, bool>> status;
    std::vector<std::string> progress;
    std::vector<std::string> messages;
    std::vector<std::string> notices;
    std::vector<int> maxima;
    int barMaximum = 0;
    int barValue = 0;
    int valueChanges = 0;
    std::map<std::pair<Report::FirmwarePart, Report::RevisionLabel>, std::string> labels;
    std::vector<std::string> labelHistory;  // installed-revision label texts, in order
};

}  // namespace loadertest
