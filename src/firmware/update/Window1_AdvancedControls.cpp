// Advanced mode on the Firmware tab: the per-part tick boxes and what the send button sends.
#include <initializer_list>

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

namespace {
bool statusKnown() { return !Globals::FirmwareStatusIs(Globals::FirmwareStatus::Unknown); }
}  // namespace

// Shows or hides the per-part rows, then settles the send button from the present ticks and radio
// status, so it has to run again after the radio status or the mode changes.
void Window1::SetAdvancedControls(bool on) {
    for (platform::Control* c : std::initializer_list<platform::Control*>{
             LoadMCUText, LoadFPFText, LoadDSP1Text, LoadDSP2Text, MCUcheck, DSP1check, DSP2check, FPFcheck})
        if (c) c->SetVisible(on);
    if (!SendQ7Button) return;
    const bool radioReady = statusKnown() && Globals::m_isQ7;
    if (on) {
        SendQ7Button->SetCaption("Send Checked Items To Q7");
        const bool anyTicked =
            MCUcheck->Value() || FPFcheck->Value() || DSP1check->Value() || DSP2check->Value();
        // A tick alone is not enough: the radio must also be a Q7 with a known status. Without
        // advanced mode the ticks do not count.
        SendQ7Button->SetEnabled(anyTicked && radioReady);
    } else {
        SendQ7Button->SetCaption("Send All Firmware To Q7");
        SendQ7Button->SetEnabled(radioReady);
    }
}
