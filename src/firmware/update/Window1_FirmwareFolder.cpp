// The firmware folder scan: the newest file of each family, shown on the Firmware tab and kept
// for the loaders; the required-files rule of the send sequences; the program version check.
#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/update/FolderScan.h"
#include "firmware/update/VersionCheck.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "radio/RadioText.h"
#include "ui/mainwindow/Window1.h"

namespace {

const char* kDiskMessage =
    "Unable to create default folder.. Something appears to wrong with your hard drive!! You may be out of "
    "disk space.";

// Shows a family's newest revision, or "missing" with its box unticked and disabled; the loaders
// compare the radio's revision after a load with the same text.
void ShowFamily(FirmwareRevisions::Part part, platform::Label* label, platform::CheckBox* box,
                const std::string& revision) {
    const std::string shown = revision.empty() ? std::string("missing") : FolderScan::FormatRevision(revision);
    FirmwareRevisions::SetAvailable(part, shown);
    if (label) label->SetText(shown);
    // A family that was missing and turns up again gets its box enabled, but the tick taken away
    // earlier does not come back by itself.
    if (!revision.empty()) {
        if (box) box->SetEnabled(true);
    } else {
        if (box) {
            box->SetValue(false);
            box->SetEnabled(false);
        }
    }
}

// Only the text is lowered, so the letter must be given in lower case.
bool Contains(const std::string& text, char letter) {
    return RadioText::lower(text).find(letter) != std::string::npos;
}

}  // namespace

// Scans the folder anew and refreshes the revision fields, the labels, the loaders' file names and
// the missing-files flag together. A file name of "-" stands for "no file"; HasRequiredFiles tests
// for it, so a scan must come before that call.
void Window1::Checklocalfiles() {
    // File names are appended directly to this path later, as in VuridudVersionCheck, so it must
    // end with the separator.
    Globals::m_FolderPath = FolderScan::WithSeparator(Globals::m_FolderPath);
    if (Globals::m_FolderPath.empty() || !platform::FolderExists(Globals::m_FolderPath)) {
        platform::Beep();
        platform::MsgBox("The firmware folder path is invalid.  It will be set to the default.");
        const std::string folder = FolderScan::DefaultFolder(true);
        if (folder.empty() || !platform::FolderExists(folder)) {
            platform::Beep();
            platform::MsgBox(kDiskMessage);
            return;
        }
        Globals::m_FolderPath = folder;
    }
    if (FolderPath) FolderPath->SetText(Globals::m_FolderPath);
    const std::vector<std::string> names = FolderScan::ListFolder(Globals::m_FolderPath);
    bool missing = false;
    // Turns a scan's index into a file name; an index outside the list gives "-" instead of
    // reading past the end.
    auto nameAt = [&](int64_t i) { return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : std::string("-"); };

    // MCU: the plain or "a" file, and the "b" file of the same revision.
    int64_t mainIndex = 0, bIndex = 0;
    hMcuRevision = FolderScan::GetNewestMCURevision("a", names, mainIndex, &hMcuRevisionA, &hMcuRevisionO);
    hMcuRevisionB = FolderScan::GetNewestMCURevision("b", names, bIndex);
    // With only a "b" file in the folder, its revision and index stand in for the main file's, so
    // the row and the stored name speak of the same file.
    if (hMcuRevision.empty() && !hMcuRevisionB.empty()) {
        hMcuRevision = hMcuRevisionB;
        mainIndex = bIndex;
    }
    ShowFamily(FirmwareRevisions::Part::MCU, MCUavailableText, MCUcheck, hMcuRevision);
    if (!hMcuRevision.empty()) {
        RevisionedFilename::m_mstrPath = nameAt(mainIndex);
        // The "b" file is kept only when its revision equals the main one. An older "b" file
        // beside a newer "a" file gives "-", and HasRequiredFiles then refuses the pair.
        RevisionedFilename::m_mbstrpath =
            !hMcuRevisionB.empty() && hMcuRevisionB == hMcuRevision ? nameAt(bIndex) : std::string("-");
    } else {
        RevisionedFilename::m_mstrPath = "-";
        missing = true;
    }

    // The simple families.
    auto simple = [&](const char* prefix, std::string& revision, std::string& field) {
        int64_t index = -1;
        revision = FolderScan::GetNewestRevision(prefix, names, index);
        field = revision.empty() ? std::string("-") : nameAt(index);
        // The flag is shared by the families and only ever set, so one absent family is enough to
        // mark the folder incomplete.
        if (revision.empty()) missing = true;
    };
    using Part = FirmwareRevisions::Part;
    simple("tboot", tbootRevision, RevisionedFilename::m_tstrpath);
    simple("hdsp", hDspRevision, RevisionedFilename::m_dstrPath);
    ShowFamily(Part::DSP1, DSP1availableText, DSP1check, hDspRevision);
    simple("haux", hauxRevision, RevisionedFilename::m_astrPath);
    ShowFamily(Part::DSP2, DSP2availableText, DSP2check, hauxRevision);
    simple("dtbl", Dtbl1Revision, RevisionedFilename::m_dtstrpath);
    // Both data-table revisions follow the one "dtbl" file.
    Dtbl2Revision = Dtbl1Revision;
    simple("hfpf", hFpfRevision, RevisionedFilename::m_fstrpath);
    ShowFamily(Part::FPF, FPFavailableText, FPFcheck, hFpfRevision);

    zovuVersion = FolderScan::FindVersionFile(names);
    if (!zovuVersion.empty()) {
        // The version check builds its path from this name, so it is set before the call.
        RevisionedFilename::m_uvstrPath = FolderScan::kVersionFileName;
        VuridudVersionCheck();
    } else {
        RevisionedFilename::m_uvstrPath = "-";
        missing = true;
    }

    // Kept beyond this scan because the download code looks at it before it gives the send buttons
    // back. A complete folder enables nothing here: that is left to the checks that know the
    // radio's state.
    m_FirmwareFilesMissing = missing;
    if (missing) {
        if (SendQ7Button) SendQ7Button->SetEnabled(false);
        if (SendQ7AllButton) SendQ7AllButton->SetEnabled(false);
    }
}

// The MCU file's revision decides which other files are needed. MCU, "tboot" and "hdsp" are needed
// at any revision, the data tables from 137 and the FPF from 179; an MCU file of 150 thus needs
// the tables but no FPF file. A missing "haux" file does not matter here.
bool Window1::HasRequiredFiles() {
    bool ok = RevisionedFilename::m_mstrPath != "-" && RevisionedFilename::m_tstrpath != "-" &&
              RevisionedFilename::m_dstrPath != "-";
    // Set for the GetRevision call below, and not put back afterwards. DSPLoader::Load2 chooses
    // its part by the same field, so a sequence must set it again before loading a DSP.
    RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath;
    const double revision = RevisionedFilename::GetRevision();
    if (ok && revision >= 137) ok = RevisionedFilename::m_dtstrpath != "-";
    if (ok && revision >= 179) ok = RevisionedFilename::m_fstrpath != "-";
    // A main file with an "a" in its name is one half of a pair and needs its "b" half. When the
    // scan found no match the stored name is "-", which has no "b" and fails.
    if (ok && Contains(RevisionedFilename::m_mstrPath, 'a')) ok = Contains(RevisionedFilename::m_mbstrpath, 'b');
    return ok;
}

// Runs with each folder scan that finds the version file, so its messages can appear again. The
// two tests are independent: program 1.8 with 1.9 required and 1.10 available gets both messages,
// one after the other.
void Window1::VuridudVersionCheck() {
    VersionCheck::Keys keys;
    // An unreadable file ends the check silently. A key absent from a readable file stays empty,
    // which Compare counts as 0, so it raises no message.
    if (!VersionCheck::ReadFile(Globals::m_FolderPath + RevisionedFilename::m_uvstrPath, keys)) return;
    const std::string own = Window1::ProgramVersion();
    const std::string page = VersionCheck::DownloadPage();
    if (VersionCheck::Compare(own, keys.required) < 0) {
        platform::MsgBox(
            "A newer revision of the Q7 Zadovuv is required to install the latest firmware. Please reinstall the "
            "Q7 Zadovuv from Norvail's web site:\n\n" +
            page);
        Globals::SetStatusText("A newer revision of the Q7 Zadovuv is required to install the latest firmware.", false);
        Globals::SetStatusText("Please reinstall the Q7 Zadovuv from Norvail's web site", false);
        Globals::SetStatusText(page, false);
    }
    if (VersionCheck::Compare(own, keys.available) < 0) {
        platform::MsgBox("A newer Q7 Zadovuv revision is available.\n\n" + page);
        Globals::SetStatusText("A newer Q7 Zadovuv revision is available.", false);
        Globals::SetStatusText(page, false);
    }
}
