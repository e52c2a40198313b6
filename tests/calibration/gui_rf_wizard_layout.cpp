// The RF gain wizard as built from its design, before it opens: the window, every control's kind,
// page, place, text and state, and the step logs' context menu and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "calibration/RFWizard.h"
#include "platform/Control.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace {

// Checks a newly built RFWizard against a table of its design. Each Row holds what one control
// should report, and kDesign lists them in creation order, so a test can walk the table and the
// wizard's control list side by side by index. KindOf and TextOf turn a live control into the
// strings the table holds. The RFWizardDesign fixture hands each test a wizard of its own, so what
// one test selects or types does not reach the next. The remaining tests cover the window itself,
// the source buttons and editing in a step log.
struct Row {
    const char* name;
    const char* kind;
    int page;  // -1: outside the page panel
    // The rows of kDesign are filled by position, so a member moved or inserted here shifts the
    // meaning of the values in the table.
    int left, top, width, height;
    const char* text;  // caption or text; nullptr: not checked
    // The control's own flag, not whether it can be seen now: the controls of page 5 are expected
    // to be visible while page 0 is selected and the window is not shown. The rows with false are
    // RFCurrentButton, ProgressWheel1 and advancedtext.
    bool visible;
    // The state as built. The four buttons of the bottom row start disabled, as do BulletsubRx and
    // the two high level Calibrate buttons.
    bool enabled;
};

// The first cast that succeeds names the kind, so a class that derives from another one in this
// list has to be tested before its base.
const char* KindOf(platform::Control* c) {
    if (dynamic_cast<platform::Oval*>(c)) return "Oval";
    if (dynamic_cast<platform::TabPanel*>(c)) return "PagePanel";
    if (dynamic_cast<platform::PushButton*>(c)) return "PushButton";
    if (dynamic_cast<platform::RadioButton*>(c)) return "RadioButton";
    if (dynamic_cast<platform::TextArea*>(c)) return "TextArea";
    if (dynamic_cast<platform::Label*>(c)) return "Label";
    if (dynamic_cast<platform::Canvas*>(c)) return "Canvas";
    if (dynamic_cast<platform::ProgressWheel*>(c)) return "ProgressWheel";
    // A line is a rectangle one pixel high here: Line1 at 519 x 1 is a "Line", Rectangle2 at 519 x
    // 62 a "Rectangle". A design rectangle shrunk to height 1 would therefore change its kind.
    if (auto* r = dynamic_cast<platform::Rectangle*>(c)) return r->Height() == 1 ? "Line" : "Rectangle";
    // An unknown class matches no kind in the table, so it fails the row's kind check and also
    // adds an entry of its own to the tally.
    return "?";
}

// Labels and text areas give their text, push and radio buttons their caption. The other kinds
// give an empty string; their rows hold nullptr, so it is not compared.
std::string TextOf(platform::Control* c) {
    if (auto* l = dynamic_cast<platform::Label*>(c)) return l->Text();
    if (auto* b = dynamic_cast<platform::PushButton*>(c)) return b->Caption();
    if (auto* r = dynamic_cast<platform::RadioButton*>(c)) return r->Caption();
    if (auto* t = dynamic_cast<platform::TextArea*>(c)) return t->Text();
    return {};
}

// The second line of the four Calibrate prompts. It is a std::string because two string literals
// cannot be joined with +, while a literal and a std::string can.
const std::string kDont = "Do not change Q7 controls during calibration!";

// The design: every control in creation order.
const Row kDesign[] = {
    {"Wizardpanel", "PagePanel", -1, 0, 0, 519, 312, nullptr, true, true},
    {"Rectangle1", "Rectangle", 0, 164, 0, 355, 312, nullptr, true, true},
    {"Bullet11", "Oval", 0, 176, 140, 6, 6, nullptr, true, true},
    {"Rectangle2", "Rectangle", 2, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText4", "Label", 0, 190, 135, 322, 20, "Connecting a signal generator to the ANT1 connector",
     true, true},
    {"StaticText7", "Label", 2, 20, 5, 208, 20, "Connect Signal Generator", true, true},
    {"Bullet111", "Oval", 0, 176, 166, 6, 6, nullptr, true, true},
    {"StaticText5", "Label", 0, 190, 160, 284, 20, "Performing main receiver RF Gain calibration", true,
     true},
    {"Canvas2", "Canvas", 2, 458, 5, 54, 53, nullptr, true, true},
    {"BulletsubRx", "Oval", 0, 176, 191, 6, 6, nullptr, true, false},
    {"sPerformSubCal", "Label", 0, 190, 187, 309, 20, "Performing sub receiver RF Gain calibration", true,
     true},
    {"StaticText9", "Label", 2, 37, 88, 469, 122,
     "Your Q7 has been placed into TX TEST to protect the signal generator from accidental "
     "transmission.\n\nConnect a "
     "calibrated source such as an Norvail YB1, YB2, YB3 or other signal generator set to -73 dBm (50 "
     "microvolts) to "
     "your Q7's ANT1 connector",
     true, true},
    {"ZEB6EnabledText", "Label", 2, 205, 110, 100, 20, "", true, true},
    {"LUM4EnabledText", "Label", 2, 270, 134, 100, 20, "", true, true},
    {"StaticText1", "Label", 0, 172, 14, 340, 29, "Welcome to RF Gain Calibration ", true, true},
    {"StaticText2", "Label", 0, 172, 70, 327, 42,
     "This procedure calibrates your RF Gain using a calibrated signal source. This involves:", true, true},
    {"ROD9EnabledText", "Label", 2, 240, 158, 87, 20, "", true, true},
    {"StaticText6", "Label", 0, 172, 283, 167, 20, "Click Next to continue", true, true},
    {"Canvas1", "Canvas", 0, 0, 0, 165, 312, nullptr, true, true},
    {"StaticText42", "Label", 2, 37, 283, 162, 20, "Click Next to continue", true, true},
    {"Line1", "Line", 0, 0, 311, 519, 1, nullptr, true, true},
    {"Rectangle11", "Rectangle", 3, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText14", "Label", 3, 20, 5, 247, 20, "Set Main Receiver Controls", true, true},
    {"Canvas12", "Canvas", 3, 458, 5, 54, 53, nullptr, true, true},
    {"Line3", "Line", 2, 0, 63, 519, 1, nullptr, true, true},
    {"ConnectText", "Label", 3, 20, 87, 479, 190,
     "Adjust the main receiver controls:\n- Set main receiver Mode to CW, AF GAIN to a low listening "
     "level\n- Set VFO "
     "A to the signal generator's frequency\n- Center the generator signal in the passband by adjusting VFO "
     "A\n\nTurn "
     "Text Decode off:\n- HOLD Text Dec (just above the VFO B knob)\n- Rotate VFO B knob counterclockwise "
     "until OFF is "
     "displayed\n- Tap CWT/Text Dec\n\nIf a D8 Panadaptor is present, switch it off",
     true, true},
    {"Line5", "Line", 3, 0, 311, 519, 1, nullptr, true, true},
    {"Line7", "Line", 3, 0, 311, 519, 1, nullptr, true, true},
    {"StaticText17", "Label", 3, 37, 283, 148, 20, "Click Next to continue", true, true},
    {"Line6", "Line", 1, 0, 311, 519, 1, nullptr, true, true},
    {"Rectangle4", "Rectangle", 4, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText23", "Label", 4, 20, 5, 356, 20, "Main Receiver Low Level RF Gain Calibration", true, true},
    {"Canvas4", "Canvas", 4, 458, 5, 54, 53, nullptr, true, true},
    {"MainCalText", "Label", 4, 137, 86, 354, 40, nullptr, true, true},
    {"CalibrateMainButton", "PushButton", 4, 36, 88, 80, 20, "Calibrate", true, true},
    {"RFCalibrateMainText", "TextArea", 4, 37, 132, 439, 145, "", true, true},
    {"ClickNextTextMain", "Label", 4, 37, 283, 156, 20, "To continue, click Next", true, true},
    {"Rectangle10", "Rectangle", 9, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText26", "Label", 9, 20, 5, 426, 20, "Set Sub Receiver Controls", true, true},
    {"Canvas11", "Canvas", 9, 458, 5, 54, 53, nullptr, true, true},
    {"Line8", "Line", 9, 0, 63, 519, 1, nullptr, true, true},
    {"StaticText37", "Label", 9, 20, 88, 479, 183,
     "Adjust the sub receiver controls:\n\n- Set sub AF GAIN to a low listening level\n- Tap A->B twice to "
     "copy "
     "frequency and other settings to the sub\n- Center the generator signal in the passband by adjusting "
     "VFO B",
     true, true},
    {"StaticText39", "Label", 9, 37, 283, 156, 20, "Click Next to continue", true, true},
    {"Rectangle7", "Rectangle", 13, 164, 0, 355, 312, nullptr, true, true},
    {"StaticText29", "Label", 13, 172, 14, 340, 31, "RF Gain Calibration is Complete\n", true, true},
    {"Canvas8", "Canvas", 13, 0, 0, 165, 312, nullptr, true, true},
    {"Line2", "Line", 1, 0, 63, 519, 1, nullptr, true, true},
    {"Line4", "Line", 2, 0, 311, 519, 1, nullptr, true, true},
    {"Rectangle3", "Rectangle", 1, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText8", "Label", 1, 20, 5, 297, 20, "Select Computed or Default Calibration", true, true},
    {"Canvas3", "Canvas", 1, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText43", "Label", 1, 37, 88, 470, 46,
     "If you do not have a signal generator available, you may prefer to use the factory default settings",
     true, true},
    {"StaticText44", "Label", 1, 37, 283, 347, 20, "Click Next to continue", true, true},
    {"Line9", "Line", 9, 0, 311, 519, 1, nullptr, true, true},
    {"Line10", "Line", 4, 0, 311, 519, 1, nullptr, true, true},
    {"Line11", "Line", 3, 0, 63, 519, 1, nullptr, true, true},
    {"Line12", "Line", 4, 0, 63, 519, 1, nullptr, true, true},
    {"RFComputeButton", "RadioButton", 1, 73, 146, 426, 20,
     "Compute RF Gain calibration data using a signal source", true, true},
    {"RFDefaultButton", "RadioButton", 1, 73, 178, 426, 20, "Use factory default RF Gain calibration data",
     true, true},
    {"Rectangle5", "Rectangle", 10, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText24", "Label", 10, 20, 5, 356, 20, "Sub Receiver Low Level RF Gain Calibration", true, true},
    {"Canvas5", "Canvas", 10, 458, 5, 54, 53, nullptr, true, true},
    {"SubCalText", "Label", 10, 137, 86, 354, 40, nullptr, true, true},
    {"CalibrateSubButton", "PushButton", 10, 36, 88, 80, 20, "Calibrate", true, true},
    {"RFCalibrateSubText", "TextArea", 10, 37, 132, 439, 145, "", true, true},
    {"ClickNextTextSub", "Label", 10, 37, 283, 280, 20, "To continue, click Next", true, true},
    {"StaticText46", "Label", 13, 172, 70, 316, 58,
     "Disconnect the signal source before restoring TX TEST to NORM.", true, true},
    {"Rectangle12", "Rectangle", 7, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText27", "Label", 7, 20, 5, 426, 20, "Main Receiver Calibration is Complete", true, true},
    {"Canvas13", "Canvas", 7, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText47", "Label", 7, 20, 88, 479, 81, "Main Receiver RF Gain Calibration is complete\n\n", true,
     true},
    {"StaticText48", "Label", 7, 37, 283, 468, 20,
     "Click Next to continue with sub receiver RF Gain Calibration", true, true},
    {"RFCurrentButton", "RadioButton", 1, 73, 210, 426, 20, "Use current RF Gain calibration data", false,
     true},
    {"Rectangle13", "Rectangle", 5, 0, 0, 519, 62, nullptr, true, true},
    {"Canvas14", "Canvas", 5, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText28", "Label", 5, 20, 5, 426, 20, "Set Signal Generator to S9+40 db", true, true},
    {"StaticText49", "Label", 5, 20, 88, 479, 173, nullptr, true, true},
    {"StaticText50", "Label", 5, 37, 283, 156, 20, "Click Next to continue", true, true},
    {"Rectangle14", "Rectangle", 6, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText51", "Label", 6, 20, 5, 356, 20, "Main Receiver High Level Calibration", true, true},
    {"Canvas15", "Canvas", 6, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText52", "Label", 6, 137, 86, 369, 40, nullptr, true, true},
    {"CalibrateHighMainButton", "PushButton", 6, 36, 88, 80, 20, "Calibrate", true, false},
    {"RFCalibrateHighMainText", "TextArea", 6, 37, 132, 439, 145, "", true, true},
    {"ClickNextTextMain1", "Label", 6, 37, 283, 346, 20, "To continue, click Next", true, true},
    {"Rectangle15", "Rectangle", 8, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText53", "Label", 8, 20, 5, 426, 20, "Set Signal Generator to S9", true, true},
    {"Canvas16", "Canvas", 8, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText54", "Label", 8, 20, 88, 479, 81,
     "Reduce the signal generator output to -73 dBm (50 uV) for sub receiver calibration\n\n", true, true},
    {"StaticText55", "Label", 8, 37, 283, 468, 20, "Click Next to continue", true, true},
    {"Rectangle16", "Rectangle", 11, 0, 0, 519, 62, nullptr, true, true},
    {"Canvas17", "Canvas", 11, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText56", "Label", 11, 20, 5, 426, 20, "Set Signal Generator to S9+40 db", true, true},
    {"StaticText57", "Label", 11, 20, 88, 479, 173, nullptr, true, true},
    {"StaticText58", "Label", 11, 37, 283, 156, 20, "Click Next to continue", true, true},
    {"Rectangle17", "Rectangle", 12, 0, 0, 519, 62, nullptr, true, true},
    {"StaticText59", "Label", 12, 20, 5, 356, 20, "Sub Receiver High Level Calibration", true, true},
    {"Canvas18", "Canvas", 12, 458, 5, 54, 53, nullptr, true, true},
    {"StaticText60", "Label", 12, 137, 86, 369, 40, nullptr, true, true},
    {"CalibrateHighSubButton", "PushButton", 12, 36, 88, 80, 20, "Calibrate", true, false},
    {"RFCalibrateHighSubText", "TextArea", 12, 37, 132, 439, 145, "", true, true},
    {"ClickNextTextMain11", "Label", 12, 37, 283, 380, 20, "To continue, click Next", true, true},
    {"StaticText30", "Label", 13, 177, 270, 165, 20, "Click Finish to continue", true, true},
    {"BackButton", "PushButton", -1, 171, 324, 70, 20, "< Back", true, false},
    {"NextButton", "PushButton", -1, 247, 324, 70, 20, "Next >", true, false},
    {"CancelButton", "PushButton", -1, 339, 324, 70, 20, "Cancel", true, false},
    {"HelpButton", "PushButton", -1, 429, 324, 70, 20, "Help", true, false},
    {"ProgressWheel1", "ProgressWheel", -1, 136, 328, 16, 16, nullptr, false, true},
    {"advancedtext", "Label", -1, 11, 326, 100, 20, "Advanced Mode", false, true},
};

// GoogleTest makes a new fixture object for each TEST_F, so the wizard is built before the test
// body and destroyed after it, also when an ASSERT leaves the body early.
class RFWizardDesign : public ::testing::Test {
protected:
    // Built, not opened: nothing talks to the radio.
    std::unique_ptr<RFWizard> w = std::make_unique<RFWizard>();
};

// Covers what belongs to the window and not to a row of the table: title, size, menu bar, frame
// flags, the button roles, the timer and the page panel's start.
TEST_F(RFWizardDesign, TheWindowIsAFixedDocumentWindowWithoutCloseBox) {
    EXPECT_EQ(w->Title(), "RF Gain Calibration");
    EXPECT_EQ(w->Width(), 519);
    // The page panel takes the upper 312 of these 358 pixels; the button row stands in the
    // remaining 46, from 324 to 344.
    EXPECT_EQ(w->Height(), 358);
    EXPECT_FALSE(w->Visible());
    EXPECT_TRUE(w->MenuBar() != nullptr);
    // windowFlags returns the flags as a set, so masking it with one hint leaves zero when that
    // hint is absent.
    EXPECT_FALSE(w->widget()->windowFlags() & Qt::WindowCloseButtonHint);
    // Default and Cancel are roles for the Return and Escape keys. They are set although both
    // buttons start disabled in the table.
    EXPECT_TRUE(w->NextButton->Default());
    EXPECT_TRUE(w->CancelButton->Cancel());
    // The period is set in advance but the timer is off, so building the wizard starts no
    // countdown.
    EXPECT_EQ(w->CloseTimer.Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w->CloseTimer.Period(), 1000);
    // The page numbers in kDesign run from 0 to 13, which makes 14 pages. A new page needs both
    // this count and its rows changed.
    EXPECT_EQ(w->Wizardpanel->PanelCount(), 14);
    EXPECT_EQ(w->Wizardpanel->Value(), 0);
}

// Walks the controls and the table together, then checks the texts and values that the table
// leaves out.
TEST_F(RFWizardDesign, EveryControlStandsWhereTheDesignPutsIt) {
    const auto& controls = w->Controls();
    // This has to stop the test on a mismatch: the loop below uses one index for both lists, and
    // with more controls than rows it would read past the end of kDesign.
    ASSERT_EQ(controls.size(), std::size(kDesign));
    // Counts the kinds from the live controls, as a second check on the table: the counts below
    // add up to 109 controls, and the timer, which is not in the control list, makes 110.
    std::map<std::string, int> kinds;
    for (size_t i = 0; i < controls.size(); ++i) {
        platform::Control* c = controls[i].get();
        const Row& r = kDesign[i];
        // Adds the control's name to the failure messages of this pass, since the checks below
        // would otherwise show only values.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c->Name(), r.name);
        // Both sides are C strings, so they are compared by content; EXPECT_EQ would compare the
        // two addresses.
        EXPECT_STREQ(KindOf(c), r.kind);
        ++kinds[KindOf(c)];
        // A control outside the page panel is expected to report -1, the same value the table uses
        // for it.
        EXPECT_EQ(c->PanelIndex(), r.page);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        // nullptr skips the check while an empty string is compared: ZEB6EnabledText has to start
        // empty, but MainCalText is left for the checks after the loop. Comparing a std::string
        // with a null pointer would also be undefined.
        if (r.text) {
            EXPECT_EQ(TextOf(c), r.text);
        }
        EXPECT_EQ(c->Visible(), r.visible);
        EXPECT_EQ(c->Enabled(), r.enabled);
        // Looking the name up has to lead back to this same object, which would fail for one of
        // two controls that shared a name.
        EXPECT_EQ(w->FindControl(r.name), c);
    }
    // With the timer, 110 in all.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Label", 49},
                                                 {"Rectangle", 14},
                                                 {"Canvas", 14},
                                                 {"Line", 12},
                                                 {"PushButton", 8},
                                                 {"TextArea", 4},
                                                 {"Oval", 3},
                                                 {"RadioButton", 3},
                                                 {"PagePanel", 1},
                                                 {"ProgressWheel", 1}}));
    // The prompt for pages 4 and 10, whose rows hold nullptr. The line break is part of the text
    // and sets the warning on a line of its own.
    const std::string computed = "Click \"Calibrate\" to begin RF Gain calibration\n" + kDont;
    EXPECT_EQ(w->MainCalText->Text(), computed);
    EXPECT_EQ(w->SubCalText->Text(), computed);
    // The prompt for the high level pages, 6 and 12. It differs from the one above in its first
    // line alone.
    const std::string high = "Click \"Calibrate\" to start optional high level calibration\n" + kDont;
    EXPECT_EQ(w->StaticText52->Text(), high);
    EXPECT_EQ(w->StaticText60->Text(), high);
    // Pages 5 and 11 give the same instruction for the main and the sub receiver, so the two
    // labels are compared with each other. A change to one of them has to be made in both.
    EXPECT_EQ(w->StaticText49->Text(), w->StaticText57->Text());
    // Computing from a signal source is the choice the wizard starts with; exactly one of the
    // three buttons is on.
    EXPECT_TRUE(w->RFComputeButton->Value());
    EXPECT_FALSE(w->RFDefaultButton->Value());
    EXPECT_FALSE(w->RFCurrentButton->Value());
    EXPECT_TRUE(w->RFCalibrateMainText->ReadOnly());
}

// The test sets values from code and not by clicks, so the exclusion has to work through SetValue
// as well.
TEST_F(RFWizardDesign, TheSourceButtonsExcludeEachOther) {
    // RFComputeButton is on at the start, so turning on another button has something to clear.
    w->RFDefaultButton->SetValue(true);
    EXPECT_FALSE(w->RFComputeButton->Value());
    w->RFComputeButton->SetValue(true);
    EXPECT_FALSE(w->RFDefaultButton->Value());
    // The third, hidden button belongs to the check too: switching between the other two must not
    // turn it on.
    EXPECT_FALSE(w->RFCurrentButton->Value());
}

// The steps build on each other: each starts from the text and clipboard the one before it left,
// so their order matters.
TEST_F(RFWizardDesign, AStepLogCopiesCutsAndDeletesItsSelection) {
    // This log is on page 10 while the wizard stays on page 0. The helpers are handed the log
    // itself, so no page has to be turned.
    platform::TextArea* log = w->RFCalibrateSubText;
    w->Show();
    // 27 characters: the first line has 20 and its line break, the second 5 and its line break.
    log->SetText("Reading signal level\nReady\n");
    // The context menu: its three items, disabled without a selection; the click is handled.
    log->SetSelStart(0);
    // Start and length together make the selection; a length of 0 leaves just the caret.
    log->SetSelLength(0);
    // The second argument is the place of the item to pick, counted from 0: 1 is "Cut" and 2 is
    // "Delete" below. With -1 the menu is looked at and nothing is picked.
    testutil::MenuSeen seen = testutil::ContextClick(log, -1);
    // Without a menu the two lists below would say nothing, so the test stops here.
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Copy", "Cut", "Delete"}));
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false}));
    // Ctrl-A selects all even with nothing selected; Ctrl-C copies it.
    testutil::CtrlKey(log->widget(), Qt::Key_A);
    // The selection has to cover the last line break as well, or the copy below would lack it.
    EXPECT_EQ(log->SelLength(), log->Length());
    testutil::CtrlKey(log->widget(), Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Reading signal level\nReady\n");
    // "Cut" takes the selection out; later lines follow what is left.
    log->SetSelStart(0);
    // 20 characters of the first line plus its line break, so the cut takes the whole line and
    // leaves "Ready" at the start.
    log->SetSelLength(21);
    seen = testutil::ContextClick(log, 1);
    // These are the states from when the menu opened, with the 21 characters still selected. The
    // same three items were disabled above, so they follow the selection.
    EXPECT_EQ(seen.enabled, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Reading signal level\n");
    EXPECT_EQ(log->Text(), "Ready\n");
    // "Delete" leaves the clipboard alone; Ctrl-X cuts.
    log->SetSelStart(0);
    // Just the five letters of "Ready"; the line break after them is not selected and is what
    // remains.
    log->SetSelLength(5);
    testutil::ContextClick(log, 2);
    EXPECT_EQ(log->Text(), "\n");
    // Still the line that "Cut" put there: a "Delete" that worked by cutting would have left
    // "Ready" here.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Reading signal level\n");
    // SetText replaces what was left, so the line break from the step before is gone and the cut
    // below yields this line alone.
    log->SetText("Delay 100 ms\n");
    testutil::CtrlKey(log->widget(), Qt::Key_A);
    testutil::CtrlKey(log->widget(), Qt::Key_X);
    // Ctrl-A took the final line break too, so nothing at all remains.
    EXPECT_EQ(log->Text(), "");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Delay 100 ms\n");
    w->Hide();
}

}  // namespace
