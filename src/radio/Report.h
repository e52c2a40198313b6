#pragma once
// How the radio engines (the link, configuration save and restore, the firmware loaders and the
// update, the editors' stores, the terminal engine, the clock reading, the calibration
// procedures) tell the user what is happening. The application installs the real reporter when
// its main window opens: the activity log, the progress window, message boxes and questions. An
// engine includes nothing of the windows, so engine tests need no main window.
//
// Without an installed reporter status and progress lines go nowhere, a message goes to the
// platform's message box (which tests hook) and a question is answered "Cancel".
#include <string>

namespace Report {

// The firmware parts whose revisions the main window shows, installed in the radio and
// available in the firmware folder.
enum class FirmwarePart { MCU, FPF, DSP1, DSP2 };
enum class RevisionLabel { Installed, Available };

class Reporter {
public:
    virtual ~Reporter() = default;

    // A time-stamped line in the activity log; a verbose-only line shows only while verbose
    // logging is on.
    virtual void Status(const std::string& text, bool verboseOnly) = 0;

    // The progress window: opened beside the main window with its title, a log line without time
    // stamp, the bar's maximum (0 shows the busy display) and value, and closing it.
    virtual void ProgressOpen(const std::string& title) = 0;
    virtual void ProgressLine(const std::string& text) = 0;
    virtual void ProgressMaximum(int maximum) = 0;
    virtual void ProgressValue(int value) = 0;
    virtual int ProgressValue() = 0;
    virtual void ProgressClose() = 0;

    // A modal message box; returns once the user has closed it.
    virtual void Message(const std::string& text) = 0;
    // The program's non-modal message window; returns at once.
    virtual void Notice(const std::string& text) = 0;
    // The two-line Yes/Cancel question; true on "Yes".
    virtual bool Question(const std::string& line1, const std::string& line2) = 0;

    // The main window's one-line status display (below the tabs).
    virtual void DisplayStatus(const std::string& /*text*/) {}

    // A revision label of the main window's firmware rows ("Loading", "04.52", "missing").
    virtual void FirmwareRevision(FirmwarePart, RevisionLabel, const std::string&) {}
};

// Installs the reporter (nullptr: none). The reporter is not owned.
void Install(Reporter* reporter);
Reporter* Installed();

// What the engines call, on the main thread; status lines, progress lines and the status display
// may also come from another thread, and are then shown by the main thread's event loop. Status
// and progress lines let pending events run once afterwards, with or without a reporter, so
// timers and window events keep their turn between two steps.
void Status(const std::string& text, bool verboseOnly = false);
void ProgressOpen(const std::string& title);
void ProgressLine(const std::string& text);
void ProgressMaximum(int maximum);
void ProgressValue(int value);
int ProgressValue();
void ProgressAdvance(int steps);
void ProgressClose();
void Message(const std::string& text);
void Notice(const std::string& text);
bool Question(const std::string& line1, const std::string& line2);
void DisplayStatus(const std::string& text);
void FirmwareRevision(FirmwarePart part, RevisionLabel which, const std::string& text);

}  // namespace Report
