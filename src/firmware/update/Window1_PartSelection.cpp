// The advanced mode's part boxes: each tick settles "Send Checked Items To Q7", DSP2 asks first
// when the radio reported no DSP2 revision, and the ticks are kept in the preferences.
#include "app/Globals.h"
#include "app/PrefKeys.h"
#include "platform/Services.h"
#include "radio/RadioText.h"
#include "ui/mainwindow/Window1.h"

namespace {

bool StatusUnknown() { return Globals::FirmwareStatusIs(Globals::FirmwareStatus::Unknown); }

bool Ticked(platform::CheckBox* box) { return box && box->Value(); }

// The rule of the MCU, FPF and DSP1 boxes, and of DSP2 once its tick is confirmed.
void PartRule(Window1& w, platform::CheckBox* box) {
    if (!w.SendQ7Button || !box) return;
    if (!Globals::m_isQ7) {
        w.SendQ7Button->SetEnabled(false);
        return;
    }
    if (box->Value()) {
        if (!StatusUnknown()) w.SendQ7Button->SetEnabled(true);
        return;
    }
    if (!Ticked(w.MCUcheck) && !Ticked(w.FPFcheck) && !Ticked(w.DSP1check) && !Ticked(w.DSP2check))
        w.SendQ7Button->SetEnabled(false);
}

}  // namespace

void Window1::MCUcheck_Action() { PartRule(*this, MCUcheck); }
void Window1::FPFcheck_Action() { PartRule(*this, FPFcheck); }
void Window1::DSP1check_Action() { PartRule(*this, DSP1check); }

void Window1::DSP2check_Action() {
    if (Globals::m_isQ7 && DSP2check->Value() && !Globals::mstartup && DSP2installedText) {
        const std::string shown = DSP2installedText->Text();
        const bool noRevision = std::string("??.??N/A--").find(shown) != std::string::npos;
        if (noRevision) {
            platform::ButtonBox warning;
            warning.icon = platform::BoxIcon::Caution;
            warning.text = "Check this box only if you have the HIB2 sub receiver option installed";
            warning.explanation =
                "If you continue to load DSP2 without the sub receiver installed, the load verification will "
                "fail.";
            warning.buttons = {"OK", "Cancel"};
            warning.defaultButton = 0;
            warning.cancelButton = 1;
            if (platform::MsgBoxWithButtons(warning) != 0) {
                DSP2check->SetValue(false);  // its unticked rule runs from there
                return;
            }
        }
    }
    PartRule(*this, DSP2check);
}

void Window1::MCUcheck_Close() { PrefKeys::Set(PrefKeys::MCUChecked, MCUcheck->Value()); }
void Window1::FPFcheck_Close() { PrefKeys::Set(PrefKeys::FPFChecked, FPFcheck->Value()); }
void Window1::DSP1check_Close() { PrefKeys::Set(PrefKeys::DSP1Checked, DSP1check->Value()); }
void Window1::DSP2check_Close() { PrefKeys::Set(PrefKeys::DSP2Checked, DSP2check->Value()); }
