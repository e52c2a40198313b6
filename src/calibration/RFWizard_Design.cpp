// The RF gain wizard's window design: the frame, the fourteen pages of its page panel, the button
// row, the busy wheel and the status label, at their design places.
//
// Pages: 0 welcome, 1 calibration source, 2 signal generator, 3 main receiver controls, 4 main
// receiver low level, 5 generator to -33 dBm, 6 main receiver high level, 7 main receiver
// complete, 8 generator back to S9, 9 sub receiver controls, 10 sub receiver low level, 11
// generator to -33 dBm, 12 sub receiver high level, 13 calibration complete. Pages 0 and 13 have
// the tall picture at their left; the others a white band with their title and the small
// picture at its right end.
#include <QImage>
#include <memory>

#include "app/Pictures.h"
#include "calibration/RFWizard.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0xAAAAAA;
constexpr uint32_t kRuleGrey = 0x9A9A9A;
constexpr uint32_t kBandRuleGrey = 0x909090;
constexpr uint32_t kGreen = 0x008000;
// The frame, the page panel, the title bands and the rules all share this width. The cover pages
// depend on it too: their white panel starts at 164 and is 355 wide, which ends exactly at 519.
constexpr int kPageWidth = 519;

// The calibration pages' second instruction line.
constexpr const char* kDoNotChange = "Do not change Q7 controls during calibration!";

}  // namespace

namespace {

// Builders of the design's kinds of control; each places the control on its page.
struct Builder {
    // A plain reference, so a Builder must not outlive the wizard. Each creation step makes its
    // own for the length of that call.
    RFWizard& w;

    // Wizardpanel must exist before the first call, because it is passed on as the parent here.
    // Returning the same pointer type lets a builder method end with this call and still hand back
    // the concrete control.
    template <class T>
    T* onPage(T* c, int page) const {
        c->SetPanel(w.Wizardpanel, page);
        return c;
    }

    // The new label is moved into the window, which owns it from then on; the returned pointer
    // only refers to it. The numbers are left, top, width and height, and since the page panel
    // sits at 0,0 they are window positions as well.
    platform::Label* label(const char* name, int page, int l, int t, int width, int height,
                           const std::string& text, bool multiline = false) const {
        auto* c = w.Add(std::make_unique<platform::Label>(&w, name, text));
        c->SetBounds(l, t, width, height);
        c->SetMultiline(multiline);
        return onPage(c, page);
    }
    // Sits inside the 62 point band. The widest title in use is 426, so it ends at 446 and stays
    // clear of the step picture, which starts at 458.
    platform::Label* title(const char* name, int page, int width, const std::string& text) const {
        auto* c = label(name, page, 20, 5, width, 20, text);
        c->SetTextSize(11);
        c->SetBold(true);
        return c;
    }
    // Starts 8 points inside the white cover panel (164) and ends at 512, leaving 7 at the right
    // edge of the page. It is multiline, so the caller's height decides how many lines can show.
    platform::Label* coverTitle(const char* name, int page, int height, const std::string& text) const {
        auto* c = label(name, page, 172, 14, 340, height, text, true);
        c->SetTextSize(18);
        return c;
    }
    // Border and fill have the same colour, so no outline shows. Callers make this background
    // before the titles and pictures that lie over it; keep that order when adding controls to a
    // page.
    platform::Rectangle* panel(const char* name, int page, int l, int t, int width, int height) const {
        auto* c = w.Add(std::make_unique<platform::Rectangle>(&w, name));
        c->SetBounds(l, t, width, height);
        c->SetFillColor(kWhite);
        c->SetBorderColor(kWhite);
        return onPage(c, page);
    }
    // Covers rows 0 to 61. A rule placed at 63 therefore stays clear of the band with one free row
    // between them, whichever of the two is made first.
    platform::Rectangle* band(const char* name, int page) const {
        return panel(name, page, 0, 0, kPageWidth, 62);
    }
    platform::Rectangle* coverPanel(const char* name, int page) const {
        return panel(name, page, 164, 0, 355, 312);
    }
    // A thin rule across the page, one point high.
    platform::Rectangle* rule(const char* name, int page, int y, uint32_t grey) const {
        // Fill and border get the same grey because at a height of one point the border could
        // otherwise hide the fill. Callers use y 63 for the line under the band and 311 for the
        // last row of the 312 point page.
        auto* c = w.Add(std::make_unique<platform::Rectangle>(&w, name));
        c->SetBounds(0, y, kPageWidth, 1);
        c->SetFillColor(grey);
        c->SetBorderColor(grey);
        return onPage(c, page);
    }
    platform::Canvas* picture(const char* name, int page, int l, int t, int width, int height,
                              const QImage& img) const {
        auto* c = w.Add(std::make_unique<platform::Canvas>(&w, name));
        c->SetBackdrop(img);  // attached before the other design values
        c->SetBounds(l, t, width, height);
        // Pictures are decoration only, so neither a click nor the Tab key may give them the
        // keyboard focus.
        c->widget()->setFocusPolicy(Qt::NoFocus);
        return onPage(c, page);
    }
    // Ends at 512 across and 58 down, so it stays within the band and keeps 7 points free at the
    // right.
    platform::Canvas* stepPicture(const char* name, int page) const {
        return picture(name, page, 458, 5, 54, 53, Wiz());
    }
    // One point wider than the start of the cover panel at 164, so the two overlap by one column
    // and no gap can appear between them. Callers make the panel first.
    platform::Canvas* coverPicture(const char* name, int page) const {
        return picture(name, page, 0, 0, 165, 312, WizardPic1());
    }
    // Always on page 0, where the list of steps is. The dot ends at 182, 8 points before its text
    // at 190; callers give it a top 4 to 6 points below the top of the text line, which is 20
    // high.
    platform::Oval* dot(const char* name, int top, uint32_t color) const {
        auto* c = w.Add(std::make_unique<platform::Oval>(&w, name));
        c->SetBounds(176, top, 6, 6);
        c->SetFillColor(color);
        return onPage(c, 0);
    }
    // The counterpart of the dot, also fixed to page 0. With a left of 190, the largest width in
    // use, 322, ends at 512.
    platform::Label* bulletText(const char* name, int top, int width, const std::string& text) const {
        auto* c = label(name, 0, 190, top, width, 20, text);
        c->SetTextSize(12);
        return c;
    }
    // The same place on each calibration page, ending at 116 so that the instructions can start at
    // 137. The caller must still assign the Action, and it chooses the starting state: low level
    // buttons start enabled, high level ones disabled.
    platform::PushButton* calibrate(const char* name, int page, bool enabled) const {
        auto* c = w.Add(std::make_unique<platform::PushButton>(&w, name, "Calibrate"));
        c->SetBounds(36, 88, 80, 20);
        c->SetEnabled(enabled);
        return onPage(c, page);
    }
    // Read-only for the user, so text arrives only from the program. The area ends at 277, which
    // leaves 6 points before the hint line at 283.
    platform::TextArea* stepLog(const char* name, int page) const {
        auto* c = w.Add(std::make_unique<platform::TextArea>(&w, name));
        c->SetBounds(37, 132, 439, 145);
        c->SetReadOnly(true);
        c->SetBorder(true);
        c->SetScrollBars(true, true);
        c->SetStyled(false);
        // The window, not this builder, which is gone once the controls are made.
        RFWizard* wizard = &w;
        // The log is captured as well, so the wizard's single pair of handlers can serve all four
        // logs and still know which one got the event. The pointer stays valid because the closure
        // is stored in that very control.
        c->KeyDown = [wizard, c](const std::string& key, int qtKey) {
            return wizard->StepLog_KeyDown(*c, key, qtKey);
        };
        c->MouseDown = [wizard, c](int x, int y, bool contextual) {
            return wizard->StepLog_MouseDown(*c, x, y, contextual);
        };
        return onPage(c, page);
    }
    // Shares its left edge with the step logs, and its top of 283 lies below the texts and logs of
    // the pages that use it.
    platform::Label* hint(const char* name, int page, int width, const std::string& text) const {
        return label(name, page, 37, 283, width, 20, text);
    }
};

}  // namespace

void RFWizard::Layout() {
    TakeMenuBar1(*this, WindowRole::Document);
    SetFrame(platform::FrameKind::Document);
    SetTitle("RF Gain Calibration");
    // With no close, minimize or zoom box in the frame, the user works the wizard through its own
    // button row.
    SetCloseBox(false);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    // The position is kept and only the size is set. The page panel takes the upper 312 of the 358
    // points, and the remaining 46 hold the button row.
    SetBounds(Left(), Top(), 519, 358);
    // These wide limits do not restrict the design size, since 519 by 358 lies well between them.
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

// The first step has to run first because it creates Wizardpanel, which the other three use as
// parent. The split does not follow the pages: page 1, for example, gets controls from the first
// three steps, so search by page number to find all that a page holds.
void RFWizard::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

void RFWizard::_CreateControls0() {
    const Builder b{*this};
    // The length of the vector, 14, gives the pages 0 to 13. A new page needs a larger count here
    // as well as controls placed on the new number.
    Wizardpanel =
        Add(std::make_unique<platform::TabPanel>(this, "Wizardpanel", std::vector<std::string>(14), false));
    Wizardpanel->SetBounds(0, 0, kPageWidth, 312);
    Wizardpanel->SetValue(0);

    // Made before the other controls of page 0, because the bullets, the texts and one column of
    // the picture lie over it.
    Rectangle1 = b.coverPanel("Rectangle1", 0);
    Bullet11 = b.dot("Bullet11", 140, kBlack);
    Rectangle2 = b.band("Rectangle2", 2);
    StaticText4 =
        b.bulletText("StaticText4", 135, 322, "Connecting a signal generator to the ANT1 connector");
    StaticText7 = b.title("StaticText7", 2, 208, "Connect Signal Generator");
    Bullet111 = b.dot("Bullet111", 166, kBlack);
    StaticText5 = b.bulletText("StaticText5", 160, 284, "Performing main receiver RF Gain calibration");
    Canvas2 = b.stepPicture("Canvas2", 2);
    // Grey until the welcome capture finds the sub receiver option.
    BulletsubRx = b.dot("BulletsubRx", 191, kGrey);
    BulletsubRx->SetEnabled(false);
    // This line is greyed by its text colour, while its dot is both grey and disabled. Code that
    // brings the line to life has to treat the two controls together.
    sPerformSubCal = b.bulletText("sPerformSubCal", 187, 309, "Performing sub receiver RF Gain calibration");
    sPerformSubCal->SetTextColor(kGrey);
    StaticText9 = b.label("StaticText9", 2, 37, 88, 469, 122, GeneratorPageText(true), true);
    // This label and the two like it below start empty and lie over StaticText9, which spans 37 to
    // 506 across and 88 to 210 down. Their tops are 24 apart (110, 134, 158), so a change to that
    // text or its font means checking their places again.
    ZEB6EnabledText = b.label("ZEB6EnabledText", 2, 205, 110, 100, 20, "");
    ZEB6EnabledText->SetBold(true);
    LUM4EnabledText = b.label("LUM4EnabledText", 2, 270, 134, 100, 20, "");
    LUM4EnabledText->SetBold(true);
    StaticText1 = b.coverTitle("StaticText1", 0, 29, "Welcome to RF Gain Calibration ");
    StaticText2 = b.label(
        "StaticText2", 0, 172, 70, 327, 42,
        "This procedure calibrates your RF Gain using a calibrated signal source. This involves:", true);
    ROD9EnabledText = b.label("ROD9EnabledText", 2, 240, 158, 87, 20, "");
    ROD9EnabledText->SetBold(true);
    StaticText6 = b.label("StaticText6", 0, 172, 283, 167, 20, "Click Next to continue");
    Canvas1 = b.coverPicture("Canvas1", 0);
    StaticText42 = b.hint("StaticText42", 2, 162, "Click Next to continue");
    Line1 = b.rule("Line1", 0, 311, kRuleGrey);
    Rectangle11 = b.band("Rectangle11", 3);
    StaticText14 = b.title("StaticText14", 3, 247, "Set Main Receiver Controls");
    Canvas12 = b.stepPicture("Canvas12", 3);
    Line3 = b.rule("Line3", 2, 63, kBandRuleGrey);
    // Eleven lines, two of them blank, share 190 points, about 17 for each. The label ends at 277,
    // just above the hint at 283, so there is little room for another line.
    ConnectText = b.label("ConnectText", 3, 20, 87, 479, 190,
                          "Adjust the main receiver controls:\n"
                          "- Set main receiver Mode to CW, AF GAIN to a low listening level\n"
                          "- Set VFO A to the signal generator's frequency\n"
                          "- Center the generator signal in the passband by adjusting VFO A\n"
                          "\n"
                          "Turn Text Decode off:\n"
                          "- HOLD Text Dec (just above the VFO B knob)\n"
                          "- Rotate VFO B knob counterclockwise until OFF is displayed\n"
                          "- Tap CWT/Text Dec\n"
                          "\n"
                          "If a D8 Panadaptor is present, switch it off",
                          true);
    Line5 = b.rule("Line5", 3, 311, kRuleGrey);
    Line7 = b.rule("Line7", 3, 311, kRuleGrey);
    StaticText17 = b.hint("StaticText17", 3, 148, "Click Next to continue");
    Line6 = b.rule("Line6", 1, 311, kRuleGrey);
}

void RFWizard::_CreateControls1() {
    const Builder b{*this};
    Rectangle4 = b.band("Rectangle4", 4);
    StaticText23 = b.title("StaticText23", 4, 356, "Main Receiver Low Level RF Gain Calibration");
    Canvas4 = b.stepPicture("Canvas4", 4);
    // The first part is wrapped in std::string because two plain character pointers cannot be
    // joined with a plus sign.
    MainCalText =
        b.label("MainCalText", 4, 137, 86, 354, 40,
                std::string("Click \"Calibrate\" to begin RF Gain calibration\n") + kDoNotChange, true);
    CalibrateMainButton = b.calibrate("CalibrateMainButton", 4, true);
    // The closure keeps only the wizard's pointer, and the window owns the button, so the two go
    // away together.
    CalibrateMainButton->Action = [this] { CalibrateMainButton_Action(); };
    RFCalibrateMainText = b.stepLog("RFCalibrateMainText", 4);
    ClickNextTextMain = b.hint("ClickNextTextMain", 4, 156, "To continue, click Next");
    Rectangle10 = b.band("Rectangle10", 9);
    StaticText26 = b.title("StaticText26", 9, 426, "Set Sub Receiver Controls");
    Canvas11 = b.stepPicture("Canvas11", 9);
    Line8 = b.rule("Line8", 9, 63, kRuleGrey);
    StaticText37 = b.label("StaticText37", 9, 20, 88, 479, 183,
                           "Adjust the sub receiver controls:\n"
                           "\n"
                           "- Set sub AF GAIN to a low listening level\n"
                           "- Tap A->B twice to copy frequency and other settings to the sub\n"
                           "- Center the generator signal in the passband by adjusting VFO B",
                           true);
    StaticText39 = b.hint("StaticText39", 9, 156, "Click Next to continue");
    // Page 13 repeats the cover design of page 0: the white panel first, then the title and the
    // tall picture over it.
    Rectangle7 = b.coverPanel("Rectangle7", 13);
    StaticText29 = b.coverTitle("StaticText29", 13, 31, "RF Gain Calibration is Complete\n");
    Canvas8 = b.coverPicture("Canvas8", 13);
    Line2 = b.rule("Line2", 1, 63, kBandRuleGrey);
    Line4 = b.rule("Line4", 2, 311, kRuleGrey);
    Rectangle3 = b.band("Rectangle3", 1);
    StaticText8 = b.title("StaticText8", 1, 297, "Select Computed or Default Calibration");
    Canvas3 = b.stepPicture("Canvas3", 1);
    StaticText43 = b.label(
        "StaticText43", 1, 37, 88, 470, 46,
        "If you do not have a signal generator available, you may prefer to use the factory default settings",
        true);
    StaticText44 = b.hint("StaticText44", 1, 347, "Click Next to continue");
    Line9 = b.rule("Line9", 9, 311, kRuleGrey);
    Line10 = b.rule("Line10", 4, 311, kRuleGrey);
    Line11 = b.rule("Line11", 3, 63, kRuleGrey);
    Line12 = b.rule("Line12", 4, 63, kRuleGrey);
    // The radio buttons on this page are made with the same group name, "source", so they count as
    // one choice. The Builder has no method for this kind of control, hence the direct Add and the
    // separate onPage call.
    RFComputeButton = Add(std::make_unique<platform::RadioButton>(
        this, "RFComputeButton", "Compute RF Gain calibration data using a signal source", "source"));
    RFComputeButton->SetBounds(73, 146, 426, 20);
    // The computed calibration is the starting choice, so a user who just clicks Next takes that
    // path.
    RFComputeButton->SetValue(true);
    b.onPage(RFComputeButton, 1);
    RFDefaultButton = Add(std::make_unique<platform::RadioButton>(
        this, "RFDefaultButton", "Use factory default RF Gain calibration data", "source"));
    RFDefaultButton->SetBounds(73, 178, 426, 20);
    b.onPage(RFDefaultButton, 1);
    // The background of page 10 is made here and the rest of that page in the next step, which
    // keeps it ahead of the title and picture.
    Rectangle5 = b.band("Rectangle5", 10);
}

void RFWizard::_CreateControls2() {
    const Builder b{*this};
    StaticText24 = b.title("StaticText24", 10, 356, "Sub Receiver Low Level RF Gain Calibration");
    Canvas5 = b.stepPicture("Canvas5", 10);
    SubCalText =
        b.label("SubCalText", 10, 137, 86, 354, 40,
                std::string("Click \"Calibrate\" to begin RF Gain calibration\n") + kDoNotChange, true);
    CalibrateSubButton = b.calibrate("CalibrateSubButton", 10, true);
    CalibrateSubButton->Action = [this] { CalibrateSubButton_Action(); };
    RFCalibrateSubText = b.stepLog("RFCalibrateSubText", 10);
    ClickNextTextSub = b.hint("ClickNextTextSub", 10, 280, "To continue, click Next");
    StaticText46 = b.label("StaticText46", 13, 172, 70, 316, 58,
                           "Disconnect the signal source before restoring TX TEST to NORM.", true);
    Rectangle12 = b.band("Rectangle12", 7);
    StaticText27 = b.title("StaticText27", 7, 426, "Main Receiver Calibration is Complete");
    Canvas13 = b.stepPicture("Canvas13", 7);
    StaticText47 = b.label("StaticText47", 7, 20, 88, 479, 81,
                           "Main Receiver RF Gain Calibration is complete\n\n", true);
    StaticText48 =
        b.hint("StaticText48", 7, 468, "Click Next to continue with sub receiver RF Gain Calibration");
    // Hidden, and never read: the owner chooses between the first two sources only.
    RFCurrentButton = Add(std::make_unique<platform::RadioButton>(
        this, "RFCurrentButton", "Use current RF Gain calibration data", "source"));
    // Follows the 32 point spacing of the two buttons above (146, 178, 210).
    RFCurrentButton->SetBounds(73, 210, 426, 20);
    RFCurrentButton->SetVisible(false);
    b.onPage(RFCurrentButton, 1);
    Rectangle13 = b.band("Rectangle13", 5);
    Canvas14 = b.stepPicture("Canvas14", 5);
    StaticText28 = b.title("StaticText28", 5, 426, "Set Signal Generator to S9+40 db");
    // Page 11 spells out the same wording for the sub receiver, so a change here must be repeated
    // there. The figures agree for a 50 ohm load: 40 dB above S9 (-73 dBm, 50 uV) is 100 times the
    // voltage, which gives -33 dBm and 5000 uV.
    const std::string highLevelText =
        "High level RF Gain Calibration is optional\n"
        "\n"
        "Low level RF Gain calibration must be performed before high level calibration\n"
        "\n"
        "If you choose to perform high level calibration, increase the signal generator output to -33 dBm "
        "(5000 uV)";
    StaticText49 = b.label("StaticText49", 5, 20, 88, 479, 173, highLevelText, true);
    StaticText50 = b.hint("StaticText50", 5, 156, "Click Next to continue");
    Rectangle14 = b.band("Rectangle14", 6);
    StaticText51 = b.title("StaticText51", 6, 356, "Main Receiver High Level Calibration");
    Canvas15 = b.stepPicture("Canvas15", 6);
    // As wide as its twin on page 12: the first line needs it in the program's font.
    StaticText52 = b.label(
        "StaticText52", 6, 137, 86, 369, 40,
        std::string("Click \"Calibrate\" to start optional high level calibration\n") + kDoNotChange, true);
    // Starts disabled because high level calibration requires a finished low level one, as page 5
    // tells the user. Other code has to enable it.
    CalibrateHighMainButton = b.calibrate("CalibrateHighMainButton", 6, false);
    CalibrateHighMainButton->Action = [this] { CalibrateHighMainButton_Action(); };
    RFCalibrateHighMainText = b.stepLog("RFCalibrateHighMainText", 6);
    ClickNextTextMain1 = b.hint("ClickNextTextMain1", 6, 346, "To continue, click Next");
    Rectangle15 = b.band("Rectangle15", 8);
    StaticText53 = b.title("StaticText53", 8, 426, "Set Signal Generator to S9");
    Canvas16 = b.stepPicture("Canvas16", 8);
    // Takes the generator back down by 40 dB after the high level step, since the sub receiver's
    // low level calibration starts from S9 again.
    StaticText54 = b.label(
        "StaticText54", 8, 20, 88, 479, 81,
        "Reduce the signal generator output to -73 dBm (50 uV) for sub receiver calibration\n\n", true);
    StaticText55 = b.hint("StaticText55", 8, 468, "Click Next to continue");
}

void RFWizard::_CreateControls3() {
    const Builder b{*this};
    Rectangle16 = b.band("Rectangle16", 11);
    Canvas17 = b.stepPicture("Canvas17", 11);
    StaticText56 = b.title("StaticText56", 11, 426, "Set Signal Generator to S9+40 db");
    StaticText57 =
        b.label("StaticText57", 11, 20, 88, 479, 173,
                "High level RF Gain Calibration is optional\n"
                "\n"
                "Low level RF Gain calibration must be performed before high level calibration\n"
                "\n"
                "If you choose to perform high level calibration, increase the signal generator output to "
                "-33 dBm (5000 uV)",
                true);
    StaticText58 = b.hint("StaticText58", 11, 156, "Click Next to continue");
    // Page 12 mirrors page 6 for the sub receiver, with the same places for the button, text and
    // log, so move both pages together.
    Rectangle17 = b.band("Rectangle17", 12);
    StaticText59 = b.title("StaticText59", 12, 356, "Sub Receiver High Level Calibration");
    Canvas18 = b.stepPicture("Canvas18", 12);
    StaticText60 = b.label(
        "StaticText60", 12, 137, 86, 369, 40,
        std::string("Click \"Calibrate\" to start optional high level calibration\n") + kDoNotChange, true);
    CalibrateHighSubButton = b.calibrate("CalibrateHighSubButton", 12, false);
    CalibrateHighSubButton->Action = [this] { CalibrateHighSubButton_Action(); };
    RFCalibrateHighSubText = b.stepLog("RFCalibrateHighSubText", 12);
    ClickNextTextMain11 = b.hint("ClickNextTextMain11", 12, 380, "To continue, click Next");
    StaticText30 = b.label("StaticText30", 13, 177, 270, 165, 20, "Click Finish to continue");

    // The button row is never given a panel, so it belongs to the window and stays in view
    // whatever page is shown. All four buttons start disabled and have to be enabled by other code
    // once the wizard is ready for input.
    BackButton = Add(std::make_unique<platform::PushButton>(this, "BackButton", "< Back"));
    BackButton->SetBounds(171, 324, 70, 20);
    BackButton->SetEnabled(false);
    BackButton->Action = [this] { BackButton_Action(); };
    NextButton = Add(std::make_unique<platform::PushButton>(this, "NextButton", "Next >"));
    NextButton->SetBounds(247, 324, 70, 20);
    NextButton->SetDefault(true);
    NextButton->SetEnabled(false);
    NextButton->Action = [this] { NextButton_Action(); };
    CancelButton = Add(std::make_unique<platform::PushButton>(this, "CancelButton", "Cancel"));
    CancelButton->SetBounds(339, 324, 70, 20);
    CancelButton->SetCancel(true);
    CancelButton->SetEnabled(false);
    CancelButton->Action = [this] { CancelButton_Action(); };
    HelpButton = Add(std::make_unique<platform::PushButton>(this, "HelpButton", "Help"));
    HelpButton->SetBounds(429, 324, 70, 20);
    HelpButton->SetEnabled(false);
    HelpButton->Action = [this] { HelpButton_Action(); };

    // Period and handler are set while the timer is off, so nothing fires until other code chooses
    // a running mode.
    CloseTimer.SetMode(platform::Timer::ModeOff);
    CloseTimer.SetPeriod(1000);
    CloseTimer.Action = [this] { CloseTimer_Action(); };

    // Hidden until needed. It fills the space from 136 to 152, between the mode label, which ends
    // at 111, and the Back button at 171, so showing it moves nothing.
    ProgressWheel1 = Add(std::make_unique<platform::ProgressWheel>(this, "ProgressWheel1"));
    ProgressWheel1->SetBounds(136, 328, 16, 16);
    ProgressWheel1->SetVisible(false);
    advancedtext = Add(std::make_unique<platform::Label>(this, "advancedtext", "Advanced Mode"));
    advancedtext->SetBounds(11, 326, 100, 20);
    advancedtext->SetTextColor(kGreen);
    advancedtext->SetVisible(false);
}
