/*
 * Passes the engines' reports on to one shared Reporter, with a fallback for each call when none
 * is installed. Status, ProgressLine and DisplayStatus accept calls from another thread: they
 * queue themselves on the main thread and return before the line is shown. The other calls use the
 * reporter directly on the calling thread, and the shared pointer has no lock.
 */
#include "radio/Report.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

#include "platform/Services.h"
#include "platform/Time.h"

namespace Report {

namespace {
Reporter* gReporter = nullptr;

// The windows are the main thread's. A line reported from another thread (a file checked on a
// worker) is handed to the main thread's event loop and shown from there.
template <class Fn>
bool PassedToMainThread(Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    // False tells the caller to do the work itself: it is already on the main thread, or no
    // application object exists to queue on.
    if (!app || QThread::currentThread() == app->thread()) return false;
    // The closure runs after the caller has returned, so it must hold copies, not references.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    return true;
}
}  // namespace

void Install(Reporter* reporter) { gReporter = reporter; }
Reporter* Installed() { return gReporter; }

void Status(const std::string& text, bool verboseOnly) {
    // The queued call enters Status again, now on the main thread, and falls through to the
    // reporter.
    if (PassedToMainThread([text, verboseOnly] { Status(text, verboseOnly); })) return;
    if (gReporter) gReporter->Status(text, verboseOnly);
    // Every status line gives timers, serial data and the user a turn.
    platform::DoEvents(0);
}

void ProgressOpen(const std::string& title) {
    if (gReporter) gReporter->ProgressOpen(title);
}

void ProgressLine(const std::string& text) {
    if (PassedToMainThread([text] { ProgressLine(text); })) return;
    if (gReporter) gReporter->ProgressLine(text);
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
    // Relative to the bar's present value: at 40, 5 steps set 45. Nothing here caps it at the
    // maximum.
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
    if (PassedToMainThread([text] { DisplayStatus(text); })) return;
    if (gReporter) gReporter->DisplayStatus(text);
}

void FirmwareRevision(FirmwarePart part, RevisionLabel which, const std::string& text) {
    if (gReporter) gReporter->FirmwareRevision(part, which, text);
}

}  // namespace Report
