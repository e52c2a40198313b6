// The transmit gain wizard as built from its design, before its opening runs: the window, every
// control's kind, page, place, text and state in creation order, the accessors, the lines that
// are never shown, the default and cancel buttons, which text areas take typing, and the timers.
//
// Every page shows its controls within it, their texts whole, none over another. With
// Q7_SCREENSHOT_DIR set, each page is also saved there as a picture, to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "calibration/WizardWindow1.h"
#include "platform/Control.h"
#include "platform/Shapes.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace {

// Tests a newly built WizardWindow1 against its design, first by numbers and then by what is
// drawn. Design() returns the rows in creation order, and both the layout test and the accessor
// test match them to live controls by index. Further tests check fonts, colours and start values,
// and which controls appear as the page panel turns. The last test fills in run-time texts and
// measures each page with the widgets' real fonts, using TextFits for cut texts and Content, Place
// and Ink for controls that cover each other.
struct Row {
    const char* name;
    const char* kind;
    int page;  // -1: on the window, outside the pages
    // For a "Line" row these four are the end points x1, y1, x2, y2: Line1 with 0, 311, 519, 311
    // runs level across the page at 311.
    int left, top, width, height;
    // Not null in any row; an empty string means that the control shows no text, and this is
    // checked as well.
    const char* text;
};

// A std::string and not a literal, so that the + in the texts below can join it to literals.
const std::string kCR = "\r";

// The design in creation order (the two timers, made with the window, are not controls here).
const std::vector<Row>& Design() {
    // The long texts are static because the rows keep bare pointers from c_str(). They have to
    // live as long as the rows, and must not be changed after the rows are built, or those
    // pointers would go stale.
    static const std::string welcome =
        "This will guide you through the Transmitter Gain Calibration procedure described in the Q7 Owner's "
        "Manual. This involves:";
    static const std::string options =
        "If any of these options are incorrectly enabled or disabled, make corrections with the Q7 CONFIG "
        "menu, "
        "turn the Q7 off and back on again, restart the Q7 Zadovuv, and restart this procedure.";
    // The two carriage returns at the end are part of the design's text. TextFits trims them, so
    // they do not count as extra lines there.
    static const std::string xvtr =
        "1 milliwatt calibration is required if you plan to use the low level RF output with a transverter "
        "or "
        "other equipment. " +
        kCR + kCR;
    static const std::string summaryTitle = "Calibration Summary" + kCR;
    static const std::string wattmeter =
        "Wattmeter calibration is optional." + kCR + kCR +
        "If desired, power readings shown during TUNE can be adjusted to match an external wattmeter." + kCR +
        kCR +
        "If you choose to perform Wattmeter calibration, you should do it now, before proceeding with "
        "Transmitter "
        "Gain Calibration." +
        kCR + kCR +
        "Wattmeter Calibration is described in the Calibration Procedures section of the Q7 Owner's Manual.";
    static const std::string debug = "Debug Mode" + kCR;
    // Declared after the strings it points into, so they are ready when the rows are built. All of
    // this happens on the first call, in a running test, by which time kCR has been set up.
    static const std::vector<Row> rows = {
        {"Wizardpanel", "PagePanel", -1, 0, 0, 519, 312, ""},
        {"Rectangle1", "Rectangle", 0, 164, 0, 355, 312, ""},
        {"Bullet11", "Oval", 0, 176, 154, 6, 6, ""},
        {"StaticText4", "Label", 0, 190, 149, 325, 20, "Attach a Dummy Load to an Antenna Connector"},
        {"Bullet111", "Oval", 0, 176, 180, 6, 6, ""},
        {"StaticText5", "Label", 0, 190, 174, 266, 20, "Performing 5 watt Calibration"},
        {"Bullet50Watt", "Oval", 0, 176, 205, 6, 6, ""},
        {"sText50Watt", "Label", 0, 190, 201, 309, 20, "Performing 50 watt Calibration"},
        {"BulletXVTR", "Oval", 0, 176, 230, 6, 6, ""},
        {"sTextXVTR", "Label", 0, 190, 224, 309, 20, "Attach a Dummy Load to XVTR OUT"},
        {"BulletMilliwatt", "Oval", 0, 176, 255, 6, 6, ""},
        {"sTextMilliwatt", "Label", 0, 190, 249, 309, 20, "Performing 1 Milliwatt Calibration"},
        {"StaticText1", "Label", 0, 172, 14, 340, 61,
         "Welcome to the Transmitter Gain Calibration Procedure"},
        {"StaticText2", "Label", 0, 172, 84, 327, 54, welcome.c_str()},
        {"StaticText6", "Label", 0, 172, 283, 167, 20, "Click Next to continue"},
        {"Rectangle2", "Rectangle", 2, 0, 0, 519, 62, ""},
        {"StaticText7", "Label", 2, 20, 5, 128, 20, "Verify Q7 Options"},
        {"Canvas2", "Canvas", 2, 458, 5, 54, 53, ""},
        {"StaticText9", "Label", 2, 37, 88, 204, 20, "Please verify these Q7 Options:"},
        {"StaticText10", "Label", 2, 62, 110, 144, 20, "ZEB6 Antenna Tuner:"},
        {"ZEB6EnabledText", "Label", 2, 205, 110, 100, 20, ""},
        {"StaticText11", "Label", 2, 62, 134, 210, 20, "LUM4 100 Watt Power Amplifier:"},
        {"LUM4EnabledText", "Label", 2, 270, 134, 100, 20, ""},
        {"StaticText12", "Label", 2, 62, 158, 186, 20, "ROD9 Transverter Interface:"},
        {"ROD9EnabledText", "Label", 2, 240, 158, 87, 20, ""},
        {"StaticText41", "Label", 2, 37, 201, 425, 54, options.c_str()},
        {"Canvas1", "Canvas", 0, 0, 0, 165, 312, ""},
        {"StaticText42", "Label", 2, 37, 283, 162, 20, "To continue, click Next"},
        {"Line1", "Line", 0, 0, 311, 519, 311, ""},
        {"Rectangle11", "Rectangle", 3, 0, 0, 519, 62, ""},
        {"StaticText14", "Label", 3, 20, 5, 247, 20, "Connect dummy load"},
        {"Canvas12", "Canvas", 3, 458, 5, 54, 53, ""},
        {"GroupBox1", "GroupBox", 3, 87, 95, 314, 80, "Choose Antenna Connector"},
        {"ANTButton1", "RadioButton", 3, 111, 117, 100, 20, "ANT1"},
        {"Line3", "Line", 2, 0, 63, 519, 63, ""},
        {"ANTButton2", "RadioButton", 3, 111, 146, 100, 20, "ANT2"},
        {"ConnectText", "Label", 3, 87, 207, 369, 20, "Connect a 50-watt (or greater) dummy load to ANT1"},
        {"Line5", "Line", 3, 0, 311, 519, 311, ""},
        {"Line7", "Line", 3, 0, 311, 519, 311, ""},
        {"StaticText17", "Label", 3, 37, 283, 148, 20, "Click Next to continue"},
        {"Line6", "Line", 1, 0, 311, 519, 311, ""},
        {"Rectangle4", "Rectangle", 4, 0, 0, 519, 62, ""},
        {"StaticText23", "Label", 4, 20, 5, 356, 20, "5 Watt Transmitter Gain Calibration"},
        {"Canvas4", "Canvas", 4, 458, 5, 54, 53, ""},
        {"StaticText38", "Label", 4, 155, 92, 280, 20, "Click Calibrate to start 5 watt calibration"},
        {"Calibrate5WattButton", "PushButton", 4, 37, 92, 80, 20, "Calibrate"},
        {"Calibrate5WattText", "TextArea", 4, 37, 134, 439, 143, ""},
        {"StaticText40", "Label", 4, 37, 283, 156, 20, "Click Next to continue"},
        {"Rectangle10", "Rectangle", 5, 0, 0, 519, 62, ""},
        {"StaticText26", "Label", 5, 20, 5, 426, 20, "50 Watt Transmitter Gain Calibration"},
        {"Canvas11", "Canvas", 5, 458, 5, 54, 53, ""},
        {"Line8", "Line", 5, 0, 63, 519, 63, ""},
        {"StaticText37", "Label", 5, 155, 92, 329, 20, "Click Calibrate to start 50 watt calibration"},
        {"Calibrate50WattButton", "PushButton", 5, 37, 92, 80, 20, "Calibrate"},
        {"StaticText39", "Label", 5, 37, 283, 156, 20, "Click Next to continue"},
        {"Rectangle9", "Rectangle", 6, 0, 0, 519, 62, ""},
        {"Canvas10", "Canvas", 6, 458, 5, 54, 53, ""},
        {"StaticText35", "Label", 6, 37, 87, 445, 47, xvtr.c_str()},
        {"StaticText36", "Label", 6, 37, 283, 158, 20, "Click Next to continue"},
        {"Rectangle8", "Rectangle", 7, 0, 0, 519, 62, ""},
        {"StaticText31", "Label", 7, 20, 5, 415, 20, "1 Milliwatt Transmitter Gain Calibration"},
        {"Canvas9", "Canvas", 7, 458, 5, 54, 53, ""},
        {"CalibrateMilliwattButton", "PushButton", 7, 37, 94, 80, 20, "Calibrate"},
        {"StaticText33", "Label", 7, 37, 283, 156, 20, "Click Next to continue"},
        {"Rectangle7", "Rectangle", 8, 164, 0, 355, 312, ""},
        {"CalibrateSummaryText", "TextArea", 8, 177, 47, 327, 217, ""},
        {"StaticText29", "Label", 8, 177, 14, 340, 31, summaryTitle.c_str()},
        {"Canvas8", "Canvas", 8, 0, 0, 165, 312, ""},
        {"StaticText30", "Label", 8, 177, 270, 165, 20, "Click Finish to continue "},
        {"Line2", "Line", 1, 0, 63, 519, 63, ""},
        {"Line4", "Line", 2, 0, 311, 519, 311, ""},
        {"Rectangle3", "Rectangle", 1, 0, 0, 519, 62, ""},
        {"StaticText8", "Label", 1, 20, 5, 179, 20, "Calibrate Wattmeter first"},
        {"Canvas3", "Canvas", 1, 458, 5, 54, 53, ""},
        {"StaticText43", "Label", 1, 20, 74, 425, 175, wattmeter.c_str()},
        {"StaticText44", "Label", 1, 37, 283, 347, 20,
         "To continue Transmitter Gain Calibration, click Next"},
        {"Line9", "Line", 5, 0, 311, 519, 311, ""},
        {"Line10", "Line", 4, 0, 311, 519, 311, ""},
        {"Line11", "Line", 3, 0, 63, 519, 63, ""},
        {"Line12", "Line", 4, 0, 63, 519, 63, ""},
        {"Line13", "Line", 6, 0, 63, 519, 63, ""},
        {"Line14", "Line", 6, 0, 311, 519, 311, ""},
        {"Line15", "Line", 7, 0, 311, 519, 311, ""},
        {"Line16", "Line", 7, 0, 63, 519, 63, ""},
        {"Calibrate50WattText", "TextArea", 5, 37, 134, 439, 143, ""},
        {"CalibrateMilliwattText", "TextArea", 7, 37, 134, 439, 143, ""},
        {"StaticText34", "Label", 6, 20, 5, 426, 20, "Connect Dummy Load to XVTR OUT Connector"},
        {"StaticText32", "Label", 7, 155, 94, 352, 20, "Click Calibrate to start 1 milliwatt calibration"},
        {"Label1", "Label", 6, 37, 139, 445, 48,
         "Connect a 50-ohm resistor or dummy load to the Q7 rear panel XVTR OUT BNC connector before running "
         "1 "
         "milliwatt calibration."},
        {"BackButton", "PushButton", -1, 171, 324, 70, 20, "< Back"},
        {"NextButton", "PushButton", -1, 247, 324, 70, 20, "Next >"},
        {"CancelButton", "PushButton", -1, 339, 324, 70, 20, "Cancel"},
        {"HelpButton", "PushButton", -1, 429, 324, 70, 20, "Help"},
        {"debugtext", "Label", -1, 20, 324, 123, 24, debug.c_str()},
    };
    return rows;
}

// Tries the classes in turn and takes the first that fits; Line comes ahead of Rectangle, so a
// line is not reported as a rectangle should it be one. Returning std::string lets the tests
// compare by content.
std::string KindOf(platform::Control* c) {
    if (dynamic_cast<platform::TabPanel*>(c)) return "PagePanel";
    if (dynamic_cast<platform::Label*>(c)) return "Label";
    if (dynamic_cast<platform::Oval*>(c)) return "Oval";
    if (dynamic_cast<platform::Line*>(c)) return "Line";
    if (dynamic_cast<platform::Rectangle*>(c)) return "Rectangle";
    if (dynamic_cast<platform::Canvas*>(c)) return "Canvas";
    if (dynamic_cast<platform::GroupBox*>(c)) return "GroupBox";
    if (dynamic_cast<platform::RadioButton*>(c)) return "RadioButton";
    if (dynamic_cast<platform::PushButton*>(c)) return "PushButton";
    if (dynamic_cast<platform::TextArea*>(c)) return "TextArea";
    return "?";
}

// Packs the colour the widget really draws its text with into 0xRRGGBB, dropping any transparency.
// Green 0x88 with no red or blue becomes 0x88 << 8 = 0x008800, the value expected of debugtext.
uint32_t TextColor(platform::Label* l) {
    const QColor c = l->widget()->palette().color(QPalette::WindowText);
    return uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue());
}

// Where the rows hold no state, the loop works out the expected one from the control's kind or
// name, so a renamed or added control may need a change here too.
TEST(TxGainLayout, TheWindowIsBuiltFromItsDesign) {
    WizardWindow1 w;
    EXPECT_EQ(w.Title(), "Transmitter Gain Calibration");
    EXPECT_EQ(w.Width(), 519);
    EXPECT_EQ(w.Height(), 358);
    EXPECT_NE(w.MenuBar(), nullptr);
    EXPECT_FALSE(w.widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.widget()->windowFlags() & Qt::WindowMinimizeButtonHint);

    const auto& design = Design();
    // Stops the test on a mismatch, since the loop takes the controls by the table's index.
    ASSERT_EQ(w.Controls().size(), design.size());
    for (size_t i = 0; i < design.size(); ++i) {
        const Row& r = design[i];
        platform::Control* c = w.Controls()[i].get();
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c->Name(), r.name) << "creation order";
        EXPECT_EQ(KindOf(c), r.kind);
        // Lines are described by two end points and not by a place and a size, so they are
        // compared apart from the rest.
        if (auto* line = dynamic_cast<platform::Line*>(c)) {
            EXPECT_EQ(line->X1(), r.left);
            EXPECT_EQ(line->Y1(), r.top);
            EXPECT_EQ(line->X2(), r.width);
            EXPECT_EQ(line->Y2(), r.height);
            // The lines are part of the design and have their place and colour, yet are built
            // hidden.
            EXPECT_FALSE(line->Visible());
        } else {
            EXPECT_EQ(c->Left(), r.left);
            EXPECT_EQ(c->Top(), r.top);
            EXPECT_EQ(c->Width(), r.width);
            EXPECT_EQ(c->Height(), r.height);
        }
        EXPECT_EQ(testutil::ShownText(c), r.text);
        // A control of the button row has no panel at all, while one on a page names the wizard's
        // page panel and its page.
        if (r.page < 0) {
            EXPECT_EQ(c->Panel(), nullptr);
        } else {
            EXPECT_EQ(c->Panel(), w.Wizardpanel());
            EXPECT_EQ(c->PanelIndex(), r.page);
        }
        // Expects both sides: BackButton disabled, since there is no page before the first, and
        // the rest enabled.
        EXPECT_EQ(c->Enabled(), std::string(r.name) != "BackButton");
        // Visible is the control's own flag, so controls on pages that are not selected count as
        // visible here.
        const bool hidden = KindOf(c) == "Line" || std::string(r.name) == "debugtext";
        EXPECT_EQ(c->Visible(), !hidden);
        // Only the buttons keep to the right edge and Label1 to the top left; the window does not grow.
        const std::string name = r.name;
        const bool button =
            name == "BackButton" || name == "NextButton" || name == "CancelButton" || name == "HelpButton";
        // Compared with a yes or no for each control, so a control outside the button row that
        // locks to the right fails too.
        EXPECT_EQ(c->LockRight(), button);
        // Just the pair is tested: for the others it is enough that one of the two locks is off.
        EXPECT_EQ(c->LockLeft() && c->LockTop(), name == "Label1");
    }
}

TEST(TxGainLayout, FontsColoursAndStatesAreTheDesigns) {
    WizardWindow1 w;
    // The headings of pages 1 to 7. The first and last page have the larger titles checked next.
    for (platform::Label* title : {w.StaticText7(), w.StaticText14(), w.StaticText23(), w.StaticText26(),
                                   w.StaticText34(), w.StaticText31(), w.StaticText8()}) {
        EXPECT_EQ(title->TextSize(), 11) << title->Name();
        EXPECT_TRUE(title->widget()->font().bold()) << title->Name();
    }
    EXPECT_EQ(w.StaticText1()->TextSize(), 20);
    EXPECT_EQ(w.StaticText29()->TextSize(), 20);
    // The three option states on page 2 and the instruction on page 6.
    for (platform::Label* bold : {w.ZEB6EnabledText(), w.LUM4EnabledText(), w.ROD9EnabledText(), w.Label1()})
        EXPECT_TRUE(bold->widget()->font().bold()) << bold->Name();
    // The three later steps in the list on the welcome page are built grey, each with a bullet of
    // the same grey.
    for (platform::Label* grey : {w.sText50Watt(), w.sTextXVTR(), w.sTextMilliwatt()})
        EXPECT_EQ(TextColor(grey), 0xAAAAAAu) << grey->Name();
    for (platform::Oval* grey : {w.Bullet50Watt(), w.BulletXVTR(), w.BulletMilliwatt()})
        EXPECT_EQ(grey->FillColor(), 0xAAAAAAu) << grey->Name();
    // The first step's bullet is black, in contrast to the grey ones.
    EXPECT_EQ(w.Bullet11()->FillColor(), 0u);
    EXPECT_EQ(TextColor(w.debugtext()), 0x008800u);
    // The colours are set although the lines are hidden, and Line1 differs slightly from the other
    // two.
    EXPECT_EQ(w.Line1()->BorderColor(), 0x9A9A9Au);
    EXPECT_EQ(w.Line2()->BorderColor(), 0x909090u);
    EXPECT_EQ(w.Line3()->BorderColor(), 0x909090u);

    // Page 0 shown, Back disabled, Return presses Next and Escape presses Cancel.
    EXPECT_EQ(w.Wizardpanel()->Value(), 0);
    // The page numbers in the design run from 0 to 8.
    EXPECT_EQ(w.Wizardpanel()->PanelCount(), 9);
    EXPECT_TRUE(w.NextButton()->Default());
    EXPECT_TRUE(w.CancelButton()->Cancel());
    EXPECT_TRUE(w.ANTButton1()->Value());
    EXPECT_FALSE(w.ANTButton2()->Value());
    // ANTButton1 is on at the start, so choosing the other one has to clear it.
    w.ANTButton2()->SetValue(true);  // one group, though neither is in the group box
    EXPECT_FALSE(w.ANTButton1()->Value());

    // Only the 5 W log takes typing.
    EXPECT_FALSE(w.Calibrate5WattText()->ReadOnly());
    // The logs of the 50 watt and 1 milliwatt pages and the summary can be read but not typed
    // into.
    for (platform::TextArea* area :
         {w.Calibrate50WattText(), w.CalibrateMilliwattText(), w.CalibrateSummaryText()})
        EXPECT_TRUE(area->ReadOnly()) << area->Name();

    // Both timers are off, with a period of 1000 ms.
    EXPECT_EQ(w.IntervalTimer()->Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w.CloseTimer()->Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w.IntervalTimer()->Period(), 1000);
    EXPECT_EQ(w.CloseTimer()->Period(), 1000);

    // A new wizard starts from the class defaults.
    EXPECT_EQ(w.m_Wattage, 50);
    EXPECT_TRUE(w.c_apszCalibrationFrequencies.empty());
    EXPECT_TRUE(w.c_apszCalibrationPowers.empty());
    EXPECT_TRUE(w.m_astrPowerSample.empty());
    EXPECT_EQ(w.m_stateCurrent, 0);
    EXPECT_EQ(w.m_calibrationType, 0);
    // One check for four flags: a single one that is set makes the whole expression true and fails
    // it.
    EXPECT_FALSE(w.m_fRequestInProgress || w.m_fCancelRequested || w.m_fErrorStop || w.m_debugmode);
    // Compares the characters; with EXPECT_EQ two C strings would be compared by address.
    EXPECT_STREQ(WizardWindow1::c_pszAutoInfoCommand, "AI;");
}

// A control on a page shows only while that page is shown; the lines never.
TEST(TxGainLayout, EachPageShowsItsOwnControls) {
    WizardWindow1 w;
    // QWidget::isVisible is false as long as a parent is hidden, so the window has to be shown for
    // the checks to mean anything.
    w.Show();
    for (int page = 0; page < 9; ++page) {
        // Turns the page on the panel directly, without Next and Back, so all nine pages come up,
        // including those that Next passes over.
        w.Wizardpanel()->SetValue(page);
        for (const auto& c : w.Controls()) {
            // The panel is what turns the pages and is not a control on one of them.
            if (c.get() == w.Wizardpanel()) continue;
            // Controls without a panel, such as the button row, belong to every page.
            const bool onPage = c->Panel() == nullptr || c->PanelIndex() == page;
            // Being on the page is not enough: Line1 is on page 0 but its own flag is off, so it
            // has to stay hidden there.
            const bool shown = onPage && c->Visible();
            EXPECT_EQ(c->widget()->isVisible(), shown) << c->Name() << " on page " << page;
        }
    }
    w.Hide();
}

// Each accessor finds the control of its name and class, the same object every time.
TEST(TxGainLayout, EveryAccessorReturnsItsControl) {
    WizardWindow1 w;
// Makes a pair of the accessor's name as text and a call of that same accessor, so the two cannot
// drift apart through a typing error. The call's return type turns the accessors' different
// pointer types into one.
#define Q7_ROW(Name)                                                            \
    {                                                                           \
#Name, [](WizardWindow1 & x) -> platform::Control* { return x.Name(); } \
    }
    // In creation order, as in Design(), because the loop below takes the expected kind from the
    // row with the same index. A new control goes into both lists at the same place.
    const std::vector<std::pair<std::string, std::function<platform::Control*(WizardWindow1&)>>> accessors = {
        Q7_ROW(Wizardpanel),
        Q7_ROW(Rectangle1),
        Q7_ROW(Bullet11),
        Q7_ROW(StaticText4),
        Q7_ROW(Bullet111),
        Q7_ROW(StaticText5),
        Q7_ROW(Bullet50Watt),
        Q7_ROW(sText50Watt),
        Q7_ROW(BulletXVTR),
        Q7_ROW(sTextXVTR),
        Q7_ROW(BulletMilliwatt),
        Q7_ROW(sTextMilliwatt),
        Q7_ROW(StaticText1),
        Q7_ROW(StaticText2),
        Q7_ROW(StaticText6),
        Q7_ROW(Rectangle2),
        Q7_ROW(StaticText7),
        Q7_ROW(Canvas2),
        Q7_ROW(StaticText9),
        Q7_ROW(StaticText10),
        Q7_ROW(ZEB6EnabledText),
        Q7_ROW(StaticText11),
        Q7_ROW(LUM4EnabledText),
        Q7_ROW(StaticText12),
        Q7_ROW(ROD9EnabledText),
        Q7_ROW(StaticText41),
        Q7_ROW(Canvas1),
        Q7_ROW(StaticText42),
        Q7_ROW(Line1),
        Q7_ROW(Rectangle11),
        Q7_ROW(StaticText14),
        Q7_ROW(Canvas12),
        Q7_ROW(GroupBox1),
        Q7_ROW(ANTButton1),
        Q7_ROW(Line3),
        Q7_ROW(ANTButton2),
        Q7_ROW(ConnectText),
        Q7_ROW(Line5),
        Q7_ROW(Line7),
        Q7_ROW(StaticText17),
        Q7_ROW(Line6),
        Q7_ROW(Rectangle4),
        Q7_ROW(StaticText23),
        Q7_ROW(Canvas4),
        Q7_ROW(StaticText38),
        Q7_ROW(Calibrate5WattButton),
        Q7_ROW(Calibrate5WattText),
        Q7_ROW(StaticText40),
        Q7_ROW(Rectangle10),
        Q7_ROW(StaticText26),
        Q7_ROW(Canvas11),
        Q7_ROW(Line8),
        Q7_ROW(StaticText37),
        Q7_ROW(Calibrate50WattButton),
        Q7_ROW(StaticText39),
        Q7_ROW(Rectangle9),
        Q7_ROW(Canvas10),
        Q7_ROW(StaticText35),
        Q7_ROW(StaticText36),
        Q7_ROW(Rectangle8),
        Q7_ROW(StaticText31),
        Q7_ROW(Canvas9),
        Q7_ROW(CalibrateMilliwattButton),
        Q7_ROW(StaticText33),
        Q7_ROW(Rectangle7),
        Q7_ROW(CalibrateSummaryText),
        Q7_ROW(StaticText29),
        Q7_ROW(Canvas8),
        Q7_ROW(StaticText30),
        Q7_ROW(Line2),
        Q7_ROW(Line4),
        Q7_ROW(Rectangle3),
        Q7_ROW(StaticText8),
        Q7_ROW(Canvas3),
        Q7_ROW(StaticText43),
        Q7_ROW(StaticText44),
        Q7_ROW(Line9),
        Q7_ROW(Line10),
        Q7_ROW(Line11),
        Q7_ROW(Line12),
        Q7_ROW(Line13),
        Q7_ROW(Line14),
        Q7_ROW(Line15),
        Q7_ROW(Line16),
        Q7_ROW(Calibrate50WattText),
        Q7_ROW(CalibrateMilliwattText),
        Q7_ROW(StaticText34),
        Q7_ROW(StaticText32),
        Q7_ROW(Label1),
        Q7_ROW(BackButton),
        Q7_ROW(NextButton),
        Q7_ROW(CancelButton),
        Q7_ROW(HelpButton),
        Q7_ROW(debugtext),
    };
#undef Q7_ROW
    // Also catches a control added to the design but not to this list, or the other way round.
    ASSERT_EQ(accessors.size(), Design().size());
    for (size_t i = 0; i < accessors.size(); ++i) {
        platform::Control* c = accessors[i].second(w);
        // Ends the test before the pointer is used in the next line.
        ASSERT_NE(c, nullptr) << accessors[i].first;
        EXPECT_EQ(c->Name(), accessors[i].first);
        // A name alone would not show that the accessor's control is of the designed class.
        EXPECT_EQ(KindOf(c), Design()[i].kind) << accessors[i].first;
        // Asking a second time has to give the same object, so an accessor that made a new control
        // on each call would fail.
        EXPECT_EQ(accessors[i].second(w), c);
    }
    // The menu items are the shared menu bar's.
    ASSERT_NE(w.FileQuit(), nullptr);
    ASSERT_NE(w.ViewTrace(), nullptr);
    ASSERT_NE(w.HelpAboutQ7Zovu(), nullptr);
}

// How much room a control's text needs at its width, and whether it has it.
bool TextFits(platform::Control* c, std::string& why) {
    // Measures with the widget's own font, so the result depends on the fonts of the system the
    // test runs on.
    if (auto* l = dynamic_cast<platform::Label*>(c)) {
        const QFontMetrics fm(l->widget()->font());
        // Line breaks and spaces at the ends draw nothing, so they should not count against the
        // box.
        const QString text = QString::fromStdString(l->Text()).trimmed();
        if (text.isEmpty()) return true;
        // The cast is not checked: it relies on a Label's widget being a QLabel.
        const bool wraps = static_cast<QLabel*>(l->widget())->wordWrap();
        // Wraps at the control's real width in a box far taller than any text here, so the height
        // that comes back is the height needed. A word too long to wrap makes the result wider
        // than the control.
        const QRect need = fm.boundingRect(QRect(0, 0, c->Width(), 100000), Qt::TextWordWrap, text);
        // A label that does not wrap draws its text on one line, so its full length and one line's
        // height are what count.
        const int width = wraps ? need.width() : fm.horizontalAdvance(text);
        const int height = wraps ? need.height() : fm.height();
        // Set whether the text fits or not; the caller prints it when the check fails.
        why = "needs " + std::to_string(width) + " x " + std::to_string(height);
        return width <= c->Width() && height <= c->Height();
    }
    if (auto* b = dynamic_cast<platform::PushButton*>(c)) {
        // The caption and the style's margins (the style's own least width of a button aside).
        QWidget* widget = b->widget();
        // One margin on each side: a caption 60 pixels wide with a margin of 5 needs 60 + 2 * 5 =
        // 70, and fits a button of 80.
        const int need =
            QFontMetrics(widget->font()).horizontalAdvance(QString::fromStdString(b->Caption())) +
            2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        why = "needs " + std::to_string(need) + " wide";
        return need <= c->Width();
    }
    if (dynamic_cast<platform::RadioButton*>(c)) {
        // The size hint covers the round mark and the gap beside it as well as the caption, which
        // the caption's width alone would miss.
        const QSize need = c->widget()->sizeHint();
        why = "needs " + std::to_string(need.width()) + " wide";
        return need.width() <= c->Width();
    }
    if (auto* g = dynamic_cast<platform::GroupBox*>(c)) {
        // Just the title is measured; the radio buttons inside the frame are controls of their own
        // and are measured as such.
        const int need =
            QFontMetrics(g->widget()->font()).horizontalAdvance(QString::fromStdString(g->Caption()));
        why = "its title needs " + std::to_string(need) + " wide";
        return need <= c->Width();
    }
    // Text areas, canvases and shapes pass unmeasured, and the reason is left as it was.
    return true;
}

// Controls the user reads or uses; the rectangles and lines behind them are the page's own
// drawing, and a group box is a frame that others sit in.
bool Content(platform::Control* c) {
    // GroupBox1 shows why frames are left out: it covers 87 to 401 across and 95 to 175 down, and
    // ANTButton1 at 111, 117 lies inside it, which would count as one covering the other.
    const std::string kind = KindOf(c);
    return kind != "Rectangle" && kind != "Line" && kind != "GroupBox" && kind != "PagePanel";
}

// The place in the form QRect wants, position and size. It does not suit a line, whose numbers are
// end points.
QRect Place(platform::Control* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }

// Where a control draws: a label its text only (its box may reach under its neighbour's), any
// other control the whole of its place.
QRect Ink(platform::Control* c) {
    // Label boxes can overlap without their texts touching. On page 2 StaticText10 ends at 62 +
    // 144 = 206, while ZEB6EnabledText beside it starts at 205.
    auto* l = dynamic_cast<platform::Label*>(c);
    if (!l) return Place(c);
    auto* label = static_cast<QLabel*>(l->widget());
    const QString text = QString::fromStdString(l->Text()).trimmed();
    // An empty rectangle intersects nothing, so a label without text cannot cover a neighbour.
    if (text.isEmpty()) return QRect();
    // Uses the label's own alignment and wrapping, so the rectangle lies where the text is drawn
    // inside the box and not just at its top left.
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    return QFontMetrics(label->font()).boundingRect(Place(c), flags, text);
}

// Every page as the user sees it, with the texts the wizard puts in at run time: each control lies
// within its page (or, in the button row, within the window), shows its text whole, and draws over
// no other control the user reads or uses.
TEST(TxGainLayout, EveryPageShowsItsControlsWholeAndApart) {
    WizardWindow1 w;
    w.Show();
    // Text areas start empty, so without this the pictures would show blank boxes.
    w.Calibrate5WattText()->SetText(
        "Norvail Q7 Zadovuv for Linux Revision 1.0.0\nCalibrating at 1.900 MHz\n");
    w.CalibrateSummaryText()->SetText("5 watt calibration succeeded.\n");
    // The page of the options, with the longest texts the wizard writes there.
    for (platform::Label* l : {w.ZEB6EnabledText(), w.LUM4EnabledText(), w.ROD9EnabledText()}) {
        l->SetText("Disabled");
        l->SetTextColor(0x990000);
    }
    // Longer than the text of the design by its full stop, and it still has to fit into 369
    // pixels.
    w.ConnectText()->SetText("Connect a 50-watt (or greater) dummy load to ANT2.");
    // Hidden in the design; shown here so that it is measured, and compared with the buttons in
    // the same row.
    w.debugtext()->SetVisible(true);
    const char* folder = std::getenv("Q7_SCREENSHOT_DIR");  // pictures to look at, when asked for
    // Starts at 0, 0 because the controls' positions are compared as they stand, and the panel
    // itself is at the window's top left corner.
    const QRect pageArea(0, 0, w.Wizardpanel()->Width(), w.Wizardpanel()->Height());
    const QRect windowArea(0, 0, w.Width(), w.Height());
    // Next goes from the welcome page straight to page 3: pages 1 and 2 are never shown.
    for (int page : {0, 3, 4, 5, 6, 7, 8}) {
        w.Wizardpanel()->SetValue(page);
        // Lets the events raised by turning the page run before the widgets are asked whether they
        // show and before the picture is taken.
        QApplication::processEvents();
        // Goes by what is really on the screen, so the hidden lines drop out and the button row is
        // included on each page.
        std::vector<platform::Control*> shown;
        for (const auto& c : w.Controls())
            if (c.get() != w.Wizardpanel() && c->widget()->isVisible()) shown.push_back(c.get());
        for (platform::Control* c : shown) {
            SCOPED_TRACE("page " + std::to_string(page) + ": " + c->Name());
            // The button row starts at 324, below the page's 312, so it has to be held against the
            // whole window.
            const QRect area = c->Panel() ? pageArea : windowArea;
            EXPECT_TRUE(area.contains(Place(c))) << "outside its " << (c->Panel() ? "page" : "window");
            std::string why;
            // The message is put together after the call has returned, so it holds the measure
            // just taken.
            EXPECT_TRUE(TextFits(c, why)) << "its text is cut: " << why;
            // The shapes behind the page have been checked for their place by now and are left out
            // of the overlap check alone.
            if (!Content(c)) continue;
            for (platform::Control* other : shown)
                if (other != c && Content(other) && c->Name() < other->Name()) {
                    // The name order above lets each pair through once: BackButton is held against
                    // NextButton, but not the other way round. This works because the names in the
                    // design are all different.
                    EXPECT_FALSE(Ink(c).intersects(Ink(other))) << "it covers " << other->Name();
                }
        }
        // Saves the window as it stands, for example as txgain-page3.png. QPixmap::save does not
        // create a folder, so it has to exist, and a failed save does not fail the test.
        if (folder) w.widget()->grab().save(QDir(folder).filePath(QString("txgain-page%1.png").arg(page)));
    }
    w.Hide();
}

}  // namespace
