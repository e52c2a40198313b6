/*
 * Gives the firmware status its stored word, compares m_FirmwareStatus with that word, and passes
 * status lines on to Report.
 */
#include "app/Globals.h"

#include "radio/RadioText.h"
#include "radio/Report.h"

namespace Globals {

const char* FirmwareStatusText(FirmwareStatus status) {
    switch (status) {
        case FirmwareStatus::Main:
            return "Main";
        case FirmwareStatus::BootLoader:
            return "BootLoader";
        case FirmwareStatus::Unknown:
            break;
    }
    return "Unknown";
}

// Before start-up m_FirmwareStatus is empty and matches no status, not even Unknown.
bool FirmwareStatusIs(FirmwareStatus status) {
    return RadioText::equalsNoCase(m_FirmwareStatus, FirmwareStatusText(status));
}

void SetStatusText(const std::string& text, bool verboseOnly) { Report::Status(text, verboseOnly); }

}  // namespace Globals
