// The transmit gain wizard's window: a 519 x 358 window whose page panel fills the upper 312
// points (nine pages), with the button row below it. Controls are created in the design's order,
// each at its place in window coordinates; a later control lies above an earlier one.
#include <memory>

#include "app/Pictures.h"
#include "calibration/WizardWindow1.h"

namespace {

// Builds the wizard's window in its constructor: first the frame, then the page panel and its
// controls in four consecutive steps, then the handlers of the window and its timers. A small
// helper creates a control, hands it to the window and assigns it to a panel page, so the creation
// steps read like a table of names, pages and positions. The name given at creation ties a control
// to the rest of the class: the accessors at the end look it up by that name and cast it to its
// type. The four steps depend on their order, since later ones look up the panel and the Back
// button made earlier and draw over what is already there.
constexpr uint32_t kGrey = 0xAAAAAA;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kLineGrey = 0x9A9A9A;
constexpr uint32_t kTitleLineGrey = 0x909090;
constexpr uint32_t kDebugGreen = 0x008800;

}  // namespace

// Goes through the shared single-instance holder, so callers that ask while a wizard exists get
// that one and not a second window competing for the radio link.
WizardWindow1* WizardWindow1::Instance() { return platform::SingleInstance<WizardWindow1>::Get(); }

// Asks the same holder without creating a window, for callers that only need to know whether one
// exists.
bool WizardWindow1::HasInstance() { return platform::SingleInstance<WizardWindow1>::Has(); }

// The order matters: the controls are made before the window's handlers are set, so a handler such
// as Event_Open cannot run against a half-built window. The lambdas capture a bare this, which
// holds because the callbacks belong to the window itself and to its own timer members.
WizardWindow1::WizardWindow1() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    CancelClose = [this] { return Event_CancelClose(); };
    CloseEvent = [this] { Event_Close(); };
    KeyDown = [this](const std::string& key, int qtKey) { return Event_KeyDown(key, qtKey); };
    // Both timers start switched off, so the period set here has no effect until other code turns
    // a mode on. A tick before a run has begun would enter the step machine with no command
    // outstanding.
    intervalTimer_.SetMode(platform::Timer::ModeOff);
    intervalTimer_.SetPeriod(1000);
    intervalTimer_.Action = [this] { IntervalTimer_Action(); };
    closeTimer_.SetMode(platform::Timer::ModeOff);
    closeTimer_.SetPeriod(1000);
    closeTimer_.Action = [this] { CloseTimer_Action(); };
}

// Sets the frame's properties before any control exists. The size is fixed, and the control
// coordinates in this file are worked out against it: changing 519 or 358 means moving the panel,
// the full-width header bands and the button row as well.
void WizardWindow1::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Transmitter Gain Calibration");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    // Left() and Top() are read back and passed in again, so only the size changes and the window
    // keeps the position it already has.
    SetBounds(Left(), Top(), 519, 358);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

// The split into four follows the creation order, not the pages. Page 3's white band, for
// instance, is made at the end of the first step and its title at the start of the second, so
// swapping the two calls would lay the band over the title.
void WizardWindow1::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

namespace {

// The design's control kinds, placed on a page of the panel (page -1: on the window).
struct Maker {
    // Borrowed pointers: the window owns the controls, and a Maker lives only for the length of
    // one creation step. The panel must already have been added to the window when a Maker is set
    // up with it.
    WizardWindow1* w;
    platform::TabPanel* panel = nullptr;

    // Takes any kind of control and returns it with its concrete type, so a caller can chain a
    // setter of that kind, as in place(...)->SetValue(true), without a cast.
    template <class T>
    T* place(std::unique_ptr<T> c, int page, int left, int top, int width, int height) {
        // Ownership moves to the window here and c is empty afterwards, so the work continues on
        // the raw pointer that Add returns.
        T* raw = w->Add(std::move(c));
        raw->SetBounds(left, top, width, height);
        // The left and top locks are cleared for whatever is placed. A control that wants them,
        // such as Label1, must set them after this call or they are lost.
        raw->SetLockLeft(false);
        raw->SetLockTop(false);
        // A control given page -1 is left off the panel and so stays visible whichever page is
        // showing; the button row and the debug label depend on this.
        if (page >= 0) raw->SetPanel(panel, page);
        return raw;
    }
    platform::Label* label(const char* name, int page, int left, int top, int width, int height,
                           const std::string& text) {
        // Left, top, width and height are window coordinates, even for a label on a page. The
        // panel sits at 0, 0, so no offset has to be added for it.
        return place(std::make_unique<platform::Label>(w, name, text), page, left, top, width, height);
    }
    // A page title: 11 point bold.
    platform::Label* title(const char* name, int page, int left, int top, int width, int height,
                           const std::string& text) {
        platform::Label* l = label(name, page, left, top, width, height, text);
        l->SetTextSize(11);
        l->SetBold(true);
        return l;
    }
    platform::Label* multiline(const char* name, int page, int left, int top, int width, int height,
                               const std::string& text) {
        // For texts that need more than one line. The box does not grow here, so the height passed
        // in must have room for the wrapped text.
        platform::Label* l = label(name, page, left, top, width, height, text);
        l->SetMultiline(true);
        return l;
    }
    platform::Oval* oval(const char* name, int page, int left, int top, uint32_t fill) {
        // Bullets have a fixed size of 6 x 6. On the welcome page they stand at left 176 and so
        // end at 182, which leaves 8 points before the label at 190.
        auto* o = place(std::make_unique<platform::Oval>(w, name), page, left, top, 6, 6);
        o->SetFillColor(fill);
        return o;
    }
    platform::Rectangle* rectangle(const char* name, int page, int left, int top, int width, int height) {
        auto* r = place(std::make_unique<platform::Rectangle>(w, name), page, left, top, width, height);
        // Fill and border share one colour, so the rectangle reads as a plain white area without
        // an outline. It serves as a background and has to be created before the texts and
        // pictures that lie on it.
        r->SetFillColor(0xFFFFFF);
        r->SetBorderColor(0xFFFFFF);
        return r;
    }
    // The lines are part of the design but never shown.
    platform::Line* line(const char* name, int page, int x1, int y1, int x2, int y2, uint32_t color) {
        // Does not use place, because a line is set by its two end points and not by left, top,
        // width and height. It also calls SetPanel without testing the page, so unlike the other
        // helpers it must be given a real page number and not -1.
        auto* l = w->Add(std::make_unique<platform::Line>(w, name));
        l->SetPoints(x1, y1, x2, y2);
        l->SetLockLeft(false);
        l->SetLockTop(false);
        l->SetBorderColor(color);
        l->SetVisible(false);
        l->SetPanel(panel, page);
        return l;
    }
    platform::Canvas* canvas(const char* name, int page, int left, int top, int width, int height,
                             const QImage& picture) {
        auto c = std::make_unique<platform::Canvas>(w, name);
        // The picture is set while the canvas is still outside the window, so it already has its
        // content when it is added and positioned.
        c->SetBackdrop(picture);  // before anything else
        auto* raw = place(std::move(c), page, left, top, width, height);
        // Keeps the decorative picture out of keyboard focus, so Tab moves between the usable
        // controls. The widget pointer is tested first, since the canvas may not have one.
        if (raw->widget()) raw->widget()->setFocusPolicy(Qt::NoFocus);
        return raw;
    }
    platform::TextArea* log(const char* name, int page, int left, int top, int width, int height,
                            bool readOnly) {
        // The text areas share this set-up and differ only in place, size and whether the user may
        // type. Tabs are not accepted as text, so the Tab key does not put characters into a log.
        auto* t = place(std::make_unique<platform::TextArea>(w, name), page, left, top, width, height);
        t->SetBorder(true);
        t->SetScrollBars(true, false);
        t->SetStyled(false);
        t->SetAcceptTabs(false);
        t->SetReadOnly(readOnly);
        return t;
    }
    platform::PushButton* button(const char* name, int page, int left, int top, int width, int height,
                                 const std::string& caption) {
        return place(std::make_unique<platform::PushButton>(w, name, caption), page, left, top, width,
                     height);
    }
};

// A std::string and not a literal, because two literals cannot be joined with +; with kCR as one
// operand the whole chain becomes string concatenation.
const std::string kCR = "\r";

}  // namespace

void WizardWindow1::_CreateControls0() {
    // The length of the vector sets the page count: nine empty captions give the pages 0 to 8 used
    // below. A page added to the wizard needs another entry here.
    auto panelOwned = std::make_unique<platform::TabPanel>(this, "Wizardpanel",
                                                           std::vector<std::string>(9, std::string()), false);
    // The panel is added before any other control, so it lies beneath them and is there to be
    // named when they are assigned to its pages.
    platform::TabPanel* panel = Add(std::move(panelOwned));
    panel->SetBounds(0, 0, 519, 312);
    panel->SetLockLeft(false);
    panel->SetLockTop(false);
    Maker m{this, panel};

    // Page 0, welcome: a white panel beside the tall picture.
    m.rectangle("Rectangle1", 0, 164, 0, 355, 312);
    // The first two steps are black from the start, while the bullets and labels of the 50 watt,
    // XVTR and 1 milliwatt steps begin grey. A bullet and its label are separate controls, so
    // changing the look of a step means recolouring both.
    m.oval("Bullet11", 0, 176, 154, kBlack);
    m.label("StaticText4", 0, 190, 149, 325, 20, "Attach a Dummy Load to an Antenna Connector");
    m.oval("Bullet111", 0, 176, 180, kBlack);
    m.label("StaticText5", 0, 190, 174, 266, 20, "Performing 5 watt Calibration");
    m.oval("Bullet50Watt", 0, 176, 205, kGrey);
    m.label("sText50Watt", 0, 190, 201, 309, 20, "Performing 50 watt Calibration")->SetTextColor(kGrey);
    m.oval("BulletXVTR", 0, 176, 230, kGrey);
    m.label("sTextXVTR", 0, 190, 224, 309, 20, "Attach a Dummy Load to XVTR OUT")->SetTextColor(kGrey);
    m.oval("BulletMilliwatt", 0, 176, 255, kGrey);
    m.label("sTextMilliwatt", 0, 190, 249, 309, 20, "Performing 1 Milliwatt Calibration")
        ->SetTextColor(kGrey);
    m.multiline("StaticText1", 0, 172, 14, 340, 61, "Welcome to the Transmitter Gain Calibration Procedure")
        ->SetTextSize(20);
    m.multiline("StaticText2", 0, 172, 84, 327, 54,
                "This will guide you through the Transmitter Gain Calibration procedure described in the Q7 "
                "Owner's Manual. This involves:");
    m.label("StaticText6", 0, 172, 283, 167, 20, "Click Next to continue");

    // Page 2, option check.
    m.rectangle("Rectangle2", 2, 0, 0, 519, 62);
    m.title("StaticText7", 2, 20, 5, 128, 20, "Verify Q7 Options");
    m.canvas("Canvas2", 2, 458, 5, 54, 53, Wiz());
    m.label("StaticText9", 2, 37, 88, 204, 20, "Please verify these Q7 Options:");
    m.label("StaticText10", 2, 62, 110, 144, 20, "ZEB6 Antenna Tuner:");
    // The value labels are created empty, so until a text is set the row shows just the option's
    // name. They start slightly inside the box of the name label: that one runs from 62 to 206 and
    // this one begins at 205. Being created later, the value lies on top and is not cut off.
    m.label("ZEB6EnabledText", 2, 205, 110, 100, 20, "")->SetBold(true);
    m.label("StaticText11", 2, 62, 134, 210, 20, "LUM4 100 Watt Power Amplifier:");
    m.label("LUM4EnabledText", 2, 270, 134, 100, 20, "")->SetBold(true);
    m.label("StaticText12", 2, 62, 158, 186, 20, "ROD9 Transverter Interface:");
    m.label("ROD9EnabledText", 2, 240, 158, 87, 20, "")->SetBold(true);
    m.multiline("StaticText41", 2, 37, 201, 425, 54,
                "If any of these options are incorrectly enabled or disabled, make corrections with the Q7 "
                "CONFIG menu, turn the Q7 off and back on again, restart the Q7 Zadovuv, and restart this "
                "procedure.");
    // Made after the page's white panel on purpose: the picture covers 0 to 164 and the panel
    // starts at 164, so they share one column, and the later control wins it.
    m.canvas("Canvas1", 0, 0, 0, 165, 312, WizardPic1());
    m.label("StaticText42", 2, 37, 283, 162, 20, "To continue, click Next");
    m.line("Line1", 0, 0, 311, 519, 311, kLineGrey);

    // Page 3, antenna and dummy load.
    m.rectangle("Rectangle11", 3, 0, 0, 519, 62);
}

void WizardWindow1::_CreateControls1() {
    // The panel is a local of the first step, so it is fetched again by name. This works only once
    // that step has added it.
    Maker m{this, Wizardpanel()};
    m.title("StaticText14", 3, 20, 5, 247, 20, "Connect dummy load");
    m.canvas("Canvas12", 3, 458, 5, 54, 53, Wiz());
    // The box spans 87 to 401 across and 95 to 175 down. The two radio buttons are placed inside
    // that area by coordinates alone, so moving the box does not carry them along.
    m.place(std::make_unique<platform::GroupBox>(this, "GroupBox1", "Choose Antenna Connector"), 3, 87, 95,
            314, 80);
    // Not children of the group box, but one group: choosing one clears the other.
    m.place(std::make_unique<platform::RadioButton>(this, "ANTButton1", "ANT1", "antenna"), 3, 111, 117, 100,
            20)
        ->SetValue(true);
    m.line("Line3", 2, 0, 63, 519, 63, kTitleLineGrey);
    m.place(std::make_unique<platform::RadioButton>(this, "ANTButton2", "ANT2", "antenna"), 3, 111, 146, 100,
            20);
    m.label("ConnectText", 3, 87, 207, 369, 20, "Connect a 50-watt (or greater) dummy load to ANT1");
    m.line("Line5", 3, 0, 311, 519, 311, kLineGrey);
    m.line("Line7", 3, 0, 311, 519, 311, kLineGrey);
    m.label("StaticText17", 3, 37, 283, 148, 20, "Click Next to continue");
    m.line("Line6", 1, 0, 311, 519, 311, kLineGrey);

    // Page 4, 5 W calibration.
    m.rectangle("Rectangle4", 4, 0, 0, 519, 62);
    m.title("StaticText23", 4, 20, 5, 356, 20, "5 Watt Transmitter Gain Calibration");
    m.canvas("Canvas4", 4, 458, 5, 54, 53, Wiz());
    m.label("StaticText38", 4, 155, 92, 280, 20, "Click Calibrate to start 5 watt calibration");
    m.button("Calibrate5WattButton", 4, 37, 92, 80, 20, "Calibrate");
    // The box ends at 476 across and 277 down (134 + 143), just above the prompt at 283. The logs
    // of the other two power levels use the same rectangle, so they stay in place as the pages
    // change.
    m.log("Calibrate5WattText", 4, 37, 134, 439, 143, false);  // the 5 W log takes typing
    m.label("StaticText40", 4, 37, 283, 156, 20, "Click Next to continue");

    // Page 5, 50 W calibration.
    m.rectangle("Rectangle10", 5, 0, 0, 519, 62);
    m.title("StaticText26", 5, 20, 5, 426, 20, "50 Watt Transmitter Gain Calibration");
    m.canvas("Canvas11", 5, 458, 5, 54, 53, Wiz());
    m.line("Line8", 5, 0, 63, 519, 63, kLineGrey);
    m.label("StaticText37", 5, 155, 92, 329, 20, "Click Calibrate to start 50 watt calibration");
    m.button("Calibrate50WattButton", 5, 37, 92, 80, 20, "Calibrate");
    m.label("StaticText39", 5, 37, 283, 156, 20, "Click Next to continue");

    // Page 6, transverter output load.
    m.rectangle("Rectangle9", 6, 0, 0, 519, 62);
    m.canvas("Canvas10", 6, 458, 5, 54, 53, Wiz());
    // The text ends with two line breaks, but the box is only 47 high and ends at 134, before the
    // bold connection note that begins at 139.
    m.multiline("StaticText35", 6, 37, 87, 445, 47,
                "1 milliwatt calibration is required if you plan to use the low level RF output with a "
                "transverter or other equipment. " +
                    kCR + kCR);
    m.label("StaticText36", 6, 37, 283, 158, 20, "Click Next to continue");

    // Page 7, 1 mW calibration.
    m.rectangle("Rectangle8", 7, 0, 0, 519, 62);
}

void WizardWindow1::_CreateControls2() {
    Maker m{this, Wizardpanel()};
    m.title("StaticText31", 7, 20, 5, 415, 20, "1 Milliwatt Transmitter Gain Calibration");
    m.canvas("Canvas9", 7, 458, 5, 54, 53, Wiz());
    m.button("CalibrateMilliwattButton", 7, 37, 94, 80, 20, "Calibrate");
    m.label("StaticText33", 7, 37, 283, 156, 20, "Click Next to continue");

    // Page 8, summary.
    m.rectangle("Rectangle7", 8, 164, 0, 355, 312);
    // This log is narrower than the others because the page keeps the tall picture at the left. It
    // fills 177 to 504 across and 47 to 264 down, between the heading that ends at 45 and the
    // prompt at 270.
    m.log("CalibrateSummaryText", 8, 177, 47, 327, 217, true);
    m.multiline("StaticText29", 8, 177, 14, 340, 31, "Calibration Summary" + kCR)->SetTextSize(20);
    // Shares column 164 with the white panel as on the welcome page, and is again created after it
    // so that the picture stays whole.
    m.canvas("Canvas8", 8, 0, 0, 165, 312, WizardPic1());
    m.label("StaticText30", 8, 177, 270, 165, 20, "Click Finish to continue ");

    // Page 1, wattmeter note (never shown), and the lines of the other pages.
    m.line("Line2", 1, 0, 63, 519, 63, kTitleLineGrey);
    m.line("Line4", 2, 0, 311, 519, 311, kLineGrey);
    // The white band has to come before the title and picture of its page, which are drawn on it.
    // The picture ends at 58 (5 + 53) and so fits within the band's height of 62.
    m.rectangle("Rectangle3", 1, 0, 0, 519, 62);
    m.title("StaticText8", 1, 20, 5, 179, 20, "Calibrate Wattmeter first");
    m.canvas("Canvas3", 1, 458, 5, 54, 53, Wiz());
    // Pairs of kCR leave an empty line between paragraphs, giving four paragraphs in one label.
    // The chain works because each literal is added to a string that already contains kCR.
    m.multiline("StaticText43", 1, 20, 74, 425, 175,
                "Wattmeter calibration is optional." + kCR + kCR +
                    "If desired, power readings shown during TUNE can be adjusted to match an external "
                    "wattmeter." +
                    kCR + kCR +
                    "If you choose to perform Wattmeter calibration, you should do it now, before proceeding "
                    "with Transmitter Gain Calibration." +
                    kCR + kCR +
                    "Wattmeter Calibration is described in the Calibration Procedures section of the Q7 "
                    "Owner's Manual.");
    m.label("StaticText44", 1, 37, 283, 347, 20, "To continue Transmitter Gain Calibration, click Next");
    m.line("Line9", 5, 0, 311, 519, 311, kLineGrey);
    m.line("Line10", 4, 0, 311, 519, 311, kLineGrey);
    m.line("Line11", 3, 0, 63, 519, 63, kLineGrey);
    m.line("Line12", 4, 0, 63, 519, 63, kLineGrey);
    m.line("Line13", 6, 0, 63, 519, 63, kLineGrey);
    m.line("Line14", 6, 0, 311, 519, 311, kLineGrey);
    m.line("Line15", 7, 0, 311, 519, 311, kLineGrey);
    m.line("Line16", 7, 0, 63, 519, 63, kLineGrey);
    m.log("Calibrate50WattText", 5, 37, 134, 439, 143, true);
    m.log("CalibrateMilliwattText", 7, 37, 134, 439, 143, true);
    m.title("StaticText34", 6, 20, 5, 426, 20, "Connect Dummy Load to XVTR OUT Connector");
    m.label("StaticText32", 7, 155, 94, 352, 20, "Click Calibrate to start 1 milliwatt calibration");
    // The pointer is kept because three more settings follow, two of which put back the left and
    // top locks that place has just cleared.
    platform::Label* label1 = m.multiline(
        "Label1", 6, 37, 139, 445, 48,
        "Connect a 50-ohm resistor or dummy load to the Q7 rear panel XVTR OUT BNC connector before "
        "running 1 milliwatt calibration.");
    label1->SetBold(true);
    label1->SetLockLeft(true);
    label1->SetLockTop(true);

    // The button row, on every page.
    platform::PushButton* back = m.button("BackButton", -1, 171, 324, 70, 20, "< Back");
    back->SetEnabled(false);
}

void WizardWindow1::_CreateControls3() {
    // Last step: it finishes the button row and then binds the handlers, which needs every control
    // named below to exist already.
    Maker m{this, Wizardpanel()};
    platform::PushButton* next = m.button("NextButton", -1, 247, 324, 70, 20, "Next >");
    next->SetDefault(true);
    platform::PushButton* cancel = m.button("CancelButton", -1, 339, 324, 70, 20, "Cancel");
    cancel->SetCancel(true);
    platform::PushButton* help = m.button("HelpButton", -1, 429, 324, 70, 20, "Help");
    // Back was created in the previous step and its local pointer is gone, so it is found by name
    // while the other three are still at hand. If that button were renamed or created later, this
    // lookup would no longer find it.
    for (platform::PushButton* b : {BackButton(), next, cancel, help}) b->SetLockRight(true);
    // (The two timers, IntervalTimer and CloseTimer, are members made with the window.)
    platform::Label* debug = m.label("debugtext", -1, 20, 324, 123, 24, "Debug Mode" + kCR);
    // The debug label fills the free space left of the button row, from 20 to 143 with Back
    // beginning at 171. It is made here but hidden, so showing it later takes no more than a
    // change of visibility.
    debug->SetTextColor(kDebugGreen);
    debug->SetVisible(false);

    // Event bindings.
    ANTButton1()->Action = [this] { ANTButton1_Action(); };
    ANTButton2()->Action = [this] { ANTButton2_Action(); };
    Calibrate5WattButton()->Action = [this] { Calibrate5WattButton_Action(); };
    Calibrate50WattButton()->Action = [this] { Calibrate50WattButton_Action(); };
    CalibrateMilliwattButton()->Action = [this] { CalibrateMilliwattButton_Action(); };
    // The four text areas forward mouse and key events alike. The bool from the handler is passed
    // back to the control, so a wrapper must return it and not merely make the call.
    Calibrate5WattText()->MouseDown = [this](int x, int y, bool c) {
        return Calibrate5WattText_MouseDown(x, y, c);
    };
    Calibrate5WattText()->KeyDown = [this](const std::string& k, int q) {
        return Calibrate5WattText_KeyDown(k, q);
    };
    Calibrate50WattText()->MouseDown = [this](int x, int y, bool c) {
        return Calibrate50WattText_MouseDown(x, y, c);
    };
    Calibrate50WattText()->KeyDown = [this](const std::string& k, int q) {
        return Calibrate50WattText_KeyDown(k, q);
    };
    CalibrateMilliwattText()->MouseDown = [this](int x, int y, bool c) {
        return CalibrateMilliwattText_MouseDown(x, y, c);
    };
    CalibrateMilliwattText()->KeyDown = [this](const std::string& k, int q) {
        return CalibrateMilliwattText_KeyDown(k, q);
    };
    CalibrateSummaryText()->MouseDown = [this](int x, int y, bool c) {
        return CalibrateSummaryText_MouseDown(x, y, c);
    };
    CalibrateSummaryText()->KeyDown = [this](const std::string& k, int q) {
        return CalibrateSummaryText_KeyDown(k, q);
    };
    BackButton()->Action = [this] { BackButton_Action(); };
    NextButton()->Action = [this] { NextButton_Action(); };
    CancelButton()->Action = [this] { CancelButton_Action(); };
    HelpButton()->Action = [this] { HelpButton_Action(); };
}

// ---- Control accessors ----------------------------------------------------------------------

#define Q7_ACCESSOR(Type, Name) \
    platform::Type* WizardWindow1::Name() const { return Get<platform::Type>(#Name); }

// Each entry turns one identifier into both the method name and the lookup string: this one
// defines Wizardpanel() as Get<platform::TabPanel>("Wizardpanel"). The name must therefore match,
// letter for letter, the string given when the control was created. The compiler cannot check that
// link: a misspelt name or a wrong type still builds, and a type that does not fit makes the
// dynamic_cast in Get return nullptr. A new control needs a declaration in the header, a creation
// call and an entry here.
Q7_ACCESSOR(TabPanel, Wizardpanel)
Q7_ACCESSOR(Rectangle, Rectangle1)
Q7_ACCESSOR(Oval, Bullet11)
Q7_ACCESSOR(Label, StaticText4)
Q7_ACCESSOR(Oval, Bullet111)
Q7_ACCESSOR(Label, StaticText5)
Q7_ACCESSOR(Oval, Bullet50Watt)
Q7_ACCESSOR(Label, sText50Watt)
Q7_ACCESSOR(Oval, BulletXVTR)
Q7_ACCESSOR(Label, sTextXVTR)
Q7_ACCESSOR(Oval, BulletMilliwatt)
Q7_ACCESSOR(Label, sTextMilliwatt)
Q7_ACCESSOR(Label, StaticText1)
Q7_ACCESSOR(Label, StaticText2)
Q7_ACCESSOR(Label, StaticText6)
Q7_ACCESSOR(Rectangle, Rectangle2)
Q7_ACCESSOR(Label, StaticText7)
Q7_ACCESSOR(Canvas, Canvas2)
Q7_ACCESSOR(Label, StaticText9)
Q7_ACCESSOR(Label, StaticText10)
Q7_ACCESSOR(Label, ZEB6EnabledText)
Q7_ACCESSOR(Label, StaticText11)
Q7_ACCESSOR(Label, LUM4EnabledText)
Q7_ACCESSOR(Label, StaticText12)
Q7_ACCESSOR(Label, ROD9EnabledText)
Q7_ACCESSOR(Label, StaticText41)
Q7_ACCESSOR(Canvas, Canvas1)
Q7_ACCESSOR(Label, StaticText42)
Q7_ACCESSOR(Line, Line1)
Q7_ACCESSOR(Rectangle, Rectangle11)
Q7_ACCESSOR(Label, StaticText14)
Q7_ACCESSOR(Canvas, Canvas12)
Q7_ACCESSOR(GroupBox, GroupBox1)
Q7_ACCESSOR(RadioButton, ANTButton1)
Q7_ACCESSOR(Line, Line3)
Q7_ACCESSOR(RadioButton, ANTButton2)
Q7_ACCESSOR(Label, ConnectText)
Q7_ACCESSOR(Line, Line5)
Q7_ACCESSOR(Line, Line7)
Q7_ACCESSOR(Label, StaticText17)
Q7_ACCESSOR(Line, Line6)
Q7_ACCESSOR(Rectangle, Rectangle4)
Q7_ACCESSOR(Label, StaticText23)
Q7_ACCESSOR(Canvas, Canvas4)
Q7_ACCESSOR(Label, StaticText38)
Q7_ACCESSOR(PushButton, Calibrate5WattButton)
Q7_ACCESSOR(TextArea, Calibrate5WattText)
Q7_ACCESSOR(Label, StaticText40)
Q7_ACCESSOR(Rectangle, Rectangle10)
Q7_ACCESSOR(Label, StaticText26)
Q7_ACCESSOR(Canvas, Canvas11)
Q7_ACCESSOR(Line, Line8)
Q7_ACCESSOR(Label, StaticText37)
Q7_ACCESSOR(PushButton, Calibrate50WattButton)
Q7_ACCESSOR(Label, StaticText39)
Q7_ACCESSOR(Rectangle, Rectangle9)
Q7_ACCESSOR(Canvas, Canvas10)
Q7_ACCESSOR(Label, StaticText35)
Q7_ACCESSOR(Label, StaticText36)
Q7_ACCESSOR(Rectangle, Rectangle8)
Q7_ACCESSOR(Label, StaticText31)
Q7_ACCESSOR(Canvas, Canvas9)
Q7_ACCESSOR(PushButton, CalibrateMilliwattButton)
Q7_ACCESSOR(Label, StaticText33)
Q7_ACCESSOR(Rectangle, Rectangle7)
Q7_ACCESSOR(TextArea, CalibrateSummaryText)
Q7_ACCESSOR(Label, StaticText29)
Q7_ACCESSOR(Canvas, Canvas8)
Q7_ACCESSOR(Label, StaticText30)
Q7_ACCESSOR(Line, Line2)
Q7_ACCESSOR(Line, Line4)
Q7_ACCESSOR(Rectangle, Rectangle3)
Q7_ACCESSOR(Label, StaticText8)
Q7_ACCESSOR(Canvas, Canvas3)
Q7_ACCESSOR(Label, StaticText43)
Q7_ACCESSOR(Label, StaticText44)
Q7_ACCESSOR(Line, Line9)
Q7_ACCESSOR(Line, Line10)
Q7_ACCESSOR(Line, Line11)
Q7_ACCESSOR(Line, Line12)
Q7_ACCESSOR(Line, Line13)
Q7_ACCESSOR(Line, Line14)
Q7_ACCESSOR(Line, Line15)
Q7_ACCESSOR(Line, Line16)
Q7_ACCESSOR(TextArea, Calibrate50WattText)
Q7_ACCESSOR(TextArea, CalibrateMilliwattText)
Q7_ACCESSOR(Label, StaticText34)
Q7_ACCESSOR(Label, StaticText32)
Q7_ACCESSOR(Label, Label1)
Q7_ACCESSOR(PushButton, BackButton)
Q7_ACCESSOR(PushButton, NextButton)
Q7_ACCESSOR(PushButton, CancelButton)
Q7_ACCESSOR(PushButton, HelpButton)
Q7_ACCESSOR(Label, debugtext)

#undef Q7_ACCESSOR
