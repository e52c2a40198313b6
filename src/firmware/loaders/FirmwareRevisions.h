#pragma once
// The firmware revisions the main window shows, as the loaders need them without the window:
// the texts of the available-revision labels (the revision of the chosen file of each part,
// "04.52", or "missing"), which a load compares with the revision the radio reports, and the
// revision digits of the chosen MCU file and of the newest B-board MCU file.
//
// The firmware folder check sets them (SetAvailable shows the text in the label as well); the
// loaders read them and set the installed-revision labels.
#include <string>

#include "radio/Report.h"

namespace FirmwareRevisions {

using Part = Report::FirmwarePart;

// The available-revision label's text of a part; "missing" before the first folder check.
std::string Available(Part part);
// Keeps the text and shows it in the part's available-revision label.
void SetAvailable(Part part, const std::string& text);
// Shows the text in the part's installed-revision label.
void SetInstalled(Part part, const std::string& text);

// Revision digits of the chosen MCU file ("0452") and of the newest B-board MCU file in the
// folder; empty when there is none.
inline std::string hMcuRevision;
inline std::string hMcuRevisionB;

}  // namespace FirmwareRevisions
