#include "radio/Report.h"

#include "platform/Services.h"
#include "platform/Time.h"

namespace Report {

namespace {
Reporter* gReporter = nullptr;
}  // namespace

void Install(Reporter* reporter) { gReporter = reporter; }
Reporter* Installed() { return gReporter; }

void Status(const std::string& text, bool verboseOnly) {
    if (gReporter) gReporter->Status(text, verboseOnly);
    // Every status line gives timers, serial data and the user a turn.
    platform::DoEvents(0);
}

void ProgressOpen(const std::string& title) {
    if (gReporter) gReporter->ProgressOpen(title);
}

void ProgressLine(const std::string& text) {
    if (gReporter)
        gReporter->ProgressLine(text);
    else
        platform::DoEvents(0);
}

void ProgressMaximum(int maximum) {
    if (gReporter) gReporter->ProgressMaximum(maximum);
}

void ProgressValue(int value) {
    if (gReporter) gReporter->ProgressValue(value);
}

int ProgressValue() { return gReporter ? gReporter->ProgressValue() : 0; }

void ProgressAdvance(int steps) {
    if (gReporter) gReporter->ProgressValue(gReporter->ProgressValue() + steps);
    platform::DoEvents(0);
}

void ProgressClose() {
    if (gReporter) gReporter->ProgressClose();
}

void Message(const std::string& text) {
    if (gReporter)
        gReporter->Message(text);
    else
        platform::MsgBox(text);
}

void Notice(const std::string& text) {
    if (gReporter) gReporter->Notice(text);
}

bool Question(const std::string& line1, const std::string& line2) {
    return gReporter ? gReporter->Question(line1, line2) : false;
}

void DisplayStatus(const std::string& text) {
    if (gReporter) gReporter->DisplayStatus(text);
}

void FirmwareRevision(FirmwarePart part, RevisionLabel which, const std::string& text) {
    if (gReporter) gReporter->FirmwareRevision(part, which, text);
}

}  // namespace Report
