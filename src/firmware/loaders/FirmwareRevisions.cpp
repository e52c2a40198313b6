#include "firmware/loaders/FirmwareRevisions.h"

#include <array>

namespace FirmwareRevisions {

namespace {
// As the main window shows them before the first folder check.
std::array<std::string, 4> gAvailable{"missing", "missing", "missing", "missing"};
}

std::string Available(Part part) { return gAvailable[size_t(part)]; }

void SetAvailable(Part part, const std::string& text) {
    gAvailable[size_t(part)] = text;
    Report::FirmwareRevision(part, Report::RevisionLabel::Available, text);
}

void SetInstalled(Part part, const std::string& text) {
    Report::FirmwareRevision(part, Report::RevisionLabel::Installed, text);
}

}  // namespace FirmwareRevisions
