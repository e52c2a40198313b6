#pragma once
// A reporter for engine tests: keeps what the engines report instead of showing it. Messages still
// go to the platform's message box, so a test's message box hook sees them.
#include <string>
#include <vector>

#include "app/Globals.h"
#include "platform/Services.h"
#include "radio/Report.h"

namespace testsupport {

class RecordingReporter : public Report::Reporter {
public:
    // Status lines as the activity log would show them (without time stamps), one per line.
    std::string log;
    std::vector<std::string> progressLines;
    std::vector<std::string> notices;
    std::vector<std::string> displayStatus;
    std::string progressTitle;
    int progressMaximum = 100;
    int progressValue = 0;
    int progressOpened = 0;
    int progressClosed = 0;
    bool questionAnswer = false;  // what Question answers
    std::vector<std::string> questions;

    void Status(const std::string& text, bool verboseOnly) override {
        if (!verboseOnly || Globals::m_Verbose) log += text + "\n";
    }
    void ProgressOpen(const std::string& title) override {
        progressTitle = title;
        ++progressOpened;
    }
    void ProgressLine(const std::string& text) override { progressLines.push_back(text); }
    void ProgressMaximum(int maximum) override { progressMaximum = maximum; }
    void ProgressValue(int value) override { progressValue = value; }
    int ProgressValue() override { return progressValue; }
    void ProgressClose() override { ++progressClosed; }
    void Message(const std::string& text) override { platform::MsgBox(text); }
    void Notice(const std::string& text) override { notices.push_back(text); }
    bool Question(const std::string& line1, const std::string& line2) override {
        questions.push_back(line1 + "\n" + line2);
        return questionAnswer;
    }
    void DisplayStatus(const std::string& text) override { displayStatus.push_back(text); }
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

}  // namespace testsupport
