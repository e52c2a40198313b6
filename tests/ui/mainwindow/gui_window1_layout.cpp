// The main window as built from its design, before its opening runs: every control's kind,
// place, anchors, tab, caption and state, the creation order, the timers and the serial port,
// and how the controls follow the window's edges when it grows.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/MenuBar1.h"
#include "platform/Control.h"
#include "platform/MenuBar.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Checks a freshly built Window1 and the shared menu bar against tables written out by hand. For
// the controls, the single rows and the rows computed for the two button arrays go through one
// check, which finds the control by name and index and turns its class and anchors into strings
// that compare directly with the row. The single rows serve again after a resize, to prove that
// each of those controls returns to its place. The menus have their own table, walked with one
// running row number, first through the platform items and then through the Qt actions the window
// really shows. The menu bar is one shared object, so a test that changes an item must put it
// back.
struct Row {
    const char* name;
    int index;  // control-array member, -1 for a single control
    const char* kind;
    int tab;  // 1 Port .. 6 Terminal, 0 on no tab
    int left, top, width, height;
    const char* locks;  // subset of "LTRB"
    const char* caption;
    bool visible;
    bool enabled;
    int textSize;
};

// The caption of CWModeText. It is compared whole, so the runs of spaces between the signs count
// too.
const char* const kLegend = "CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE";

// The design, one row per control, in creation order (array members listed separately).
const Row kSingles[] = {
    {"TabPanel1", -1, "TabPanel", 0, 8, 4, 583, 516, "LTRB", "", true, true, 12},
    // Port tab.
    {"StaticText18", -1, "Label", 1, 89, 94, 311, 20, "", "Choose Serial Port connected to Q7:", true, true,
     0},
    {"SerialPortMenu", -1, "PopupMenu", 1, 89, 126, 142, 20, "", "", true, true, 0},
    {"PortCheck", -1, "CheckBox", 1, 88, 174, 19, 20, "", "", false, true, 0},
    {"PortField", -1, "TextField", 1, 112, 173, 117, 22, "", "/dev/ttyUSB0", false, true, 0},
    // Firmware tab.
    {"StaticText1", -1, "Label", 2, 37, 37, 149, 20, "", "Folder Location", true, true, 12},
    {"GroupBox2", -1, "GroupBox", 2, 27, 52, 546, 74, "LR", "", true, true, 12},
    {"DefaultButton", -1, "PushButton", 2, 380, 63, 80, 20, "TR", "Default", true, true, 0},
    {"BrowseButton", -1, "PushButton", 2, 479, 63, 80, 20, "TR", "Browse", true, true, 0},
    {"FolderPath", -1, "TextField", 2, 37, 92, 522, 22, "LTR", "", true, true, 0},
    {"StaticText21", -1, "Label", 2, 37, 69, 213, 20, "", "Local folder for firmware files:", true, true, 12},
    {"StaticText22", -1, "Label", 2, 37, 128, 149, 20, "", "Check for New Files", true, true, 12},
    {"CheckNewFilesGroup", -1, "GroupBox", 2, 27, 143, 546, 62, "LR", "", true, true, 12},
    {"AutoAlertCheck", -1, "CheckBox", 2, 353, 177, 210, 25, "TR", "Check Revisions every 6 hours", true,
     true, 12},
    {"GetRevButton", -1, "PushButton", 2, 37, 163, 192, 20, "LT", "Check Revisions Now", true, true, 0},
    {"CopyNewFilesButton", -1, "PushButton", 2, 349, 154, 210, 20, "TR", "Copy New Files from Norvail", true,
     true, 0},
    {"FirmwareRevisionstext", -1, "Label", 2, 37, 208, 176, 20, "", "Firmware Revisions", true, true, 12},
    {"DownloadGroup", -1, "GroupBox", 2, 27, 224, 546, 125, "LR", "", true, true, 12},
    {"SendQ7Button", -1, "PushButton", 2, 349, 268, 210, 20, "TR", "Send All Firmware to Q7", true, false, 0},
    {"SendQ7AllButton", -1, "PushButton", 2, 349, 308, 210, 20, "TR", "Send All New Firmware to Q7", true,
     false, 0},
    {"LoadMCUText", -1, "Label", 2, 285, 247, 36, 20, "LT", "MCU", true, true, 12},
    {"LoadFPFText", -1, "Label", 2, 285, 267, 36, 20, "LT", "FPF", true, true, 12},
    {"LoadDSP1Text", -1, "Label", 2, 285, 287, 36, 20, "LT", "DSP1", true, true, 12},
    {"LoadDSP2Text", -1, "Label", 2, 285, 307, 36, 20, "LT", "DSP2", true, true, 12},
    {"DSP2check", -1, "CheckBox", 2, 263, 307, 20, 20, "LT", "", true, false, 12},
    {"DSP1check", -1, "CheckBox", 2, 263, 287, 20, 20, "LT", "", true, false, 12},
    {"FPFcheck", -1, "CheckBox", 2, 263, 267, 20, 20, "LT", "", true, false, 12},
    {"MCUcheck", -1, "CheckBox", 2, 263, 247, 20, 20, "LT", "", true, false, 12},
    {"DSP2availableText", -1, "Label", 2, 202, 307, 55, 20, "LT", "missing", true, true, 12},
    {"DSP1availableText", -1, "Label", 2, 202, 287, 55, 20, "LT", "missing", true, true, 12},
    {"FPFavailableText", -1, "Label", 2, 202, 267, 55, 20, "LT", "missing", true, true, 12},
    {"MCUavailableText", -1, "Label", 2, 202, 247, 55, 20, "LT", "missing", true, true, 12},
    {"StaticText6", -1, "Label", 2, 197, 229, 70, 20, "LT", "Available", true, true, 12},
    {"DVRinstalledText", -1, "Label", 2, 91, 327, 66, 20, "LT", "??.??", true, true, 12},
    {"DSP2installedText", -1, "Label", 2, 91, 307, 66, 20, "LT", "??.??", true, true, 12},
    {"DSP1installedText", -1, "Label", 2, 91, 287, 66, 20, "LT", "??.??", true, true, 12},
    {"FPFinstalledText", -1, "Label", 2, 91, 267, 66, 20, "LT", "??.??", true, true, 12},
    {"MCUinstalledText", -1, "Label", 2, 91, 247, 66, 20, "LT", "??.??", true, true, 12},
    {"StaticText5", -1, "Label", 2, 84, 228, 101, 20, "LT", "Installed in Q7", true, true, 12},
    {"StaticText17", -1, "Label", 2, 46, 327, 50, 20, "LT", "DVR", true, true, 12},
    {"StaticText4", -1, "Label", 2, 46, 307, 50, 20, "LT", "DSP2", true, true, 12},
    {"StaticText3", -1, "Label", 2, 46, 287, 50, 20, "LT", "DSP1", true, true, 12},
    {"StaticText2", -1, "Label", 2, 46, 247, 50, 20, "LT", "MCU", true, true, 12},
    {"StaticText20", -1, "Label", 2, 46, 267, 50, 20, "LT", "FPF", true, true, 12},
    {"DataTableCheck", -1, "CheckBox", 2, 366, 242, 196, 20, "LT", "Always load DSP data tables", false, true,
     10},
    {"StaticText23", -1, "Label", 2, 37, 351, 82, 20, "", "Activity Log", true, true, 12},
    {"GroupBox1", -1, "GroupBox", 2, 27, 366, 546, 145, "LTRB", "", true, true, 12},
    {"StatusField", -1, "TextArea", 2, 35, 374, 528, 129, "LTRB", "", true, true, 12},
    // Command Tester tab.
    {"MacroButtonGroup", -1, "GroupBox", 5, 15, 101, 568, 270, "", "", true, true, 0},
    {"StaticText19", -1, "Label", 5, 15, 37, 364, 20, "",
     "Enter Q7 Command. RETURN key or semicolon sends:", true, true, 12},
    {"TesterTermField", -1, "TextArea", 5, 15, 383, 568, 120, "LTRB", "", true, true, 0},
    {"TesterField", -1, "TextField", 5, 15, 66, 568, 25, "LR", "", true, true, 0},
    // Terminal tab.
    {"CWButton", -1, "RadioButton", 6, 20, 42, 54, 20, "", "CW", true, true, 0},
    {"RTTYButton", -1, "RadioButton", 6, 90, 42, 70, 20, "", "RTTY", true, true, 0},
    {"PSKButton", -1, "RadioButton", 6, 160, 42, 75, 20, "", "PSK 31", true, true, 0},
    {"OutputText", -1, "TextArea", 6, 15, 220, 568, 160, "LTRB", "", true, true, 0},
    {"InputText", -1, "TextArea", 6, 15, 402, 568, 106, "LRB", "", true, false, 0},
    // Calibration tab.
    {"EnterTCXOBUTTON", -1, "BevelButton", 4, 63, 244, 230, 25, "", "Enter TCXO Data...", false, false, 12},
    {"CWModeText", -1, "Label", 6, 40, 68, 425, 20, "LT", kLegend, true, true, 0},
    // Port tab.
    {"RefreshPortButton", -1, "PushButton", 1, 296, 126, 160, 20, "", "Refresh Port List", true, true, 0},
    {"TestCommsButton", -1, "PushButton", 1, 296, 174, 160, 20, "LT", "Test Communications", true, true, 0},
    // Configuration tab.
    {"SaveConfigButton", -1, "PushButton", 3, 63, 80, 230, 20, "LT", "Save Q7 Configuration...", true, false,
     0},
    {"RestoreConfigButton", -1, "PushButton", 3, 63, 120, 230, 20, "LT", "Restore Q7 Configuration...", true,
     false, 0},
    {"EditFiltersButton", -1, "PushButton", 3, 63, 160, 230, 20, "LT", "Configure Crystal Filters...", true,
     false, 0},
    {"EditCWMemoriesButton", -1, "PushButton", 3, 63, 200, 230, 20, "LT", "Edit CW Memories...", true, false,
     0},
    {"EditBannerButton", -1, "PushButton", 3, 63, 240, 230, 20, "LT", "Edit Power On Banner...", true, false,
     0},
    {"SetTimeButton", -1, "PushButton", 3, 63, 280, 230, 20, "LT", "Set Q7 Date and Time...", true, false, 0},
    // Calibration tab.
    {"CalibrateRFButton", -1, "PushButton", 4, 63, 80, 230, 20, "LT", "Calibrate RF Gain...", true, false, 0},
    {"CalibrateButton", -1, "PushButton", 4, 63, 120, 230, 20, "LT", "Calibrate Transmitter Gain...", true,
     false, 0},
    {"TxGainSummaryButton", -1, "PushButton", 4, 63, 160, 230, 20, "LT", "Display Tx Gain Summary", true,
     false, 0},
    // Command Tester tab.
    {"EditMacrosButton", -1, "PushButton", 5, 391, 40, 90, 20, "LT", "Edit Macros", true, true, 0},
    {"ClearTextButton", -1, "PushButton", 5, 493, 40, 90, 20, "LT", "Clear", true, true, 0},
    // Terminal tab.
    {"TransmitButton", -1, "PushButton", 6, 247, 39, 105, 20, "LT", "Transmit", true, false, 0},
    {"EditMemoriesButton", -1, "PushButton", 6, 359, 39, 108, 20, "LT", "Edit Memories", true, true, 0},
    {"ClearButton", -1, "PushButton", 6, 473, 39, 105, 20, "LT", "Clear", true, true, 0},
    {"OptionsButton", -1, "PushButton", 6, 473, 67, 105, 20, "LT", "Options", true, true, 0},
    {"AutoscrollCB", -1, "CheckBox", 6, 16, 381, 100, 20, "LB", "Autoscroll", true, true, 0},
    {"TermSeparator", -1, "Canvas", 6, 104, 379, 479, 24, "LRB", "", true, true, 0},
    // On no tab.
    {"DisplayStatus", -1, "Label", 0, 8, 519, 549, 18, "B", "Ready", false, true, 11},
};

// The control arrays by their grid rules.
std::vector<Row> arrayRows() {
    // Each row keeps only a pointer to its caption, so the strings must outlive this function; a
    // local vector would leave the returned rows pointing at freed text.
    static std::vector<std::string> captions;  // keeps the caption texts alive
    std::vector<Row> rows;
    // One slot for each of the 32 command and 16 memory captions. Without the reserve the vector
    // would move its strings as it grows, and the pointers already stored in earlier rows would
    // dangle, as short strings keep their text inside the string object itself.
    captions.reserve(48);
    // The column lefts are listed because the steps are uneven: 142, then 141 and 141.
    const int macroLefts[4] = {22, 164, 305, 446};
    for (int i = 0; i < 32; ++i) {
        // The numbering starts again halfway: index 15 is "Macro 16", index 16 is "Macro 1" and
        // index 31 is "Macro 16" again. Name and index, not the caption, tell the buttons apart.
        captions.push_back("Macro " + std::to_string(i % 16 + 1));
        rows.push_back({"CommandMacroButton", i, "PushButton", 5, macroLefts[i % 4], 112 + 32 * (i / 4), 130,
                        20, "LT", captions.back().c_str(), true, true, 0});
    }
    const int memLefts[4] = {20, 163, 305, 448};
    for (int i = 0; i < 16; ++i) {
        // The column rule holds for all but three buttons, which are one pixel to the left of it:
        // index 2 is at 304 while 6, 10 and 14 are at 305, and indexes 9 and 13 are at 162 while 1
        // and 5 are at 163. Smoothing these out would make the rows fail.
        int left = memLefts[i % 4];
        if (i == 2) left = 304;
        if (i == 9 || i == 13) left = 162;
        captions.push_back("Macro " + std::to_string(i + 1));
        rows.push_back({"MemButton", i, "PushButton", 6, left, 96 + 32 * (i / 4), 130, 20, "LT",
                        captions.back().c_str(), true, false, 0});
    }
    return rows;
}

// Names a control's class in the words the rows use. The first cast that succeeds wins, so a
// control of a derived class answers with the kind of its base, and a more special kind would have
// to be tested before the kind it derives from.
std::string kindOf(platform::Control* c) {
    if (dynamic_cast<platform::TabPanel*>(c)) return "TabPanel";
    if (dynamic_cast<platform::Label*>(c)) return "Label";
    if (dynamic_cast<platform::PopupMenu*>(c)) return "PopupMenu";
    if (dynamic_cast<platform::CheckBox*>(c)) return "CheckBox";
    if (dynamic_cast<platform::TextField*>(c)) return "TextField";
    if (dynamic_cast<platform::TextArea*>(c)) return "TextArea";
    if (dynamic_cast<platform::GroupBox*>(c)) return "GroupBox";
    if (dynamic_cast<platform::PushButton*>(c)) return "PushButton";
    if (dynamic_cast<platform::RadioButton*>(c)) return "RadioButton";
    if (dynamic_cast<platform::BevelButton*>(c)) return "BevelButton";
    if (dynamic_cast<platform::Canvas*>(c)) return "Canvas";
    // No row holds this kind, so a control of an unlisted class fails its row instead of passing
    // unnoticed.
    return "?";
}

// The letters are added in the fixed order L, T, R, B and the result is compared as text, so a row
// must write them in that order: "LRB" can match, "BLR" cannot. No anchors give an empty string.
std::string locksOf(platform::Control* c) {
    std::string s;
    if (c->LockLeft()) s += 'L';
    if (c->LockTop()) s += 'T';
    if (c->LockRight()) s += 'R';
    if (c->LockBottom()) s += 'B';
    return s;
}

// Both parts must match: a single control is found only with index -1, an array member only with
// its own index. The pointer returned still belongs to the window, and null means that there is no
// such control.
platform::Control* find(Window1& w, const std::string& name, int index) {
    for (const auto& c : w.Controls())
        if (c->Name() == name && c->Index() == index) return c.get();
    return nullptr;
}

// The test framework makes a new fixture for each test, so every test starts from an untouched
// window, and a resize or a changed value in one test cannot reach the next.
class Window1Design : public ::testing::Test {
protected:
    // A window as its design builds it; its opening (start-up) does not run.
    std::unique_ptr<Window1> w = std::make_unique<Window1>();

    // Compares one control with its row. It is a function of its own so that the assertion for a
    // missing control leaves only this row: the failure is reported and the caller's loop goes on
    // with the next one.
    void checkRow(const Row& r) {
        // Adds the row's name to each failure below, with the index for array members, such as
        // "MemButton[3]"; otherwise a wrong number would not tell which control it came from.
        SCOPED_TRACE(std::string(r.name) + (r.index >= 0 ? "[" + std::to_string(r.index) + "]" : ""));
        platform::Control* c = find(*w, r.name, r.index);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(kindOf(c), r.kind);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        EXPECT_EQ(locksOf(c), r.locks);
        // Two rows have tab 0: the tab panel itself, which lies on no panel, and the status line.
        if (r.tab == 0) {
            EXPECT_EQ(c->Panel(), nullptr);
        } else {
            EXPECT_EQ(c->Panel(), w->TabPanel1);
            // The rows count tabs from 1 and the panel counts from 0, so Port, tab 1, is panel
            // index 0 and Terminal, tab 6, is index 5.
            EXPECT_EQ(c->PanelIndex(), r.tab - 1);
        }
        EXPECT_EQ(testutil::ShownText(c), r.caption);
        EXPECT_EQ(c->Visible(), r.visible);
        EXPECT_EQ(c->Enabled(), r.enabled);
        EXPECT_EQ(c->TextSize(), r.textSize);
        // The help tag has no column in the table, as one control alone has one. Its "now" is in
        // lower case, unlike the "Now" in that button's caption.
        EXPECT_EQ(c->HelpTag(), std::string(r.name) == "GetRevButton" ? "Check Revisions now" : "");
    }
};

// The rows prove that each listed control is there and right, but they cannot see a control that
// no row mentions. The totals at the end close that gap.
TEST_F(Window1Design, EveryControlAsDesigned) {
    for (const Row& r : kSingles) checkRow(r);
    for (const Row& r : arrayRows()) checkRow(r);
    // 127 controls: the tab panel, 125 on its tabs and the status line below it.
    EXPECT_EQ(w->Controls().size(), std::size(kSingles) + 48);
    // The 79 single rows and 48 array members make 127. The fixed number also catches a control
    // that was added to or dropped from the window and the table together.
    EXPECT_EQ(w->Controls().size(), 127u);
}

// Compares pointers, not properties: a member must be the very control that the window lists under
// that name, not a second one that looks the same.
TEST_F(Window1Design, MembersReachTheirControls) {
    // The members other code uses are the controls found by name.
    EXPECT_EQ(w->StatusField, find(*w, "StatusField", -1));
    EXPECT_EQ(w->TermSeparator, find(*w, "TermSeparator", -1));
    EXPECT_EQ(w->SendQ7Button, find(*w, "SendQ7Button", -1));
    // The sizes are asserted first because the loops below index both arrays up to these numbers.
    ASSERT_EQ(w->CommandMacroButton.size(), 32u);
    ASSERT_EQ(w->MemButton.size(), 16u);
    // Position in the array must equal the control's own index, although the buttons are not
    // created in index order.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(w->CommandMacroButton[i], find(*w, "CommandMacroButton", i)) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(w->MemButton[i], find(*w, "MemButton", i)) << i;
}

// Compares the window's whole control list with the expected names in one go, so a missing, extra
// or swapped control fails alike.
TEST_F(Window1Design, CreationOrder) {
    std::vector<std::string> expected = {"TabPanel1",
                                         "StaticText18",
                                         "SerialPortMenu",
                                         "PortCheck",
                                         "PortField",
                                         "StaticText1",
                                         "GroupBox2",
                                         "DefaultButton",
                                         "BrowseButton",
                                         "FolderPath",
                                         "StaticText21",
                                         "StaticText22",
                                         "CheckNewFilesGroup",
                                         "AutoAlertCheck",
                                         "GetRevButton",
                                         "CopyNewFilesButton",
                                         "FirmwareRevisionstext",
                                         "DownloadGroup",
                                         "SendQ7Button",
                                         "SendQ7AllButton",
                                         "LoadMCUText",
                                         "LoadFPFText",
                                         "LoadDSP1Text",
                                         "LoadDSP2Text",
                                         "DSP2check",
                                         "DSP1check",
                                         "FPFcheck",
                                         "MCUcheck",
                                         "DSP2availableText",
                                         "DSP1availableText",
                                         "FPFavailableText",
                                         "MCUavailableText",
                                         "StaticText6",
                                         "DVRinstalledText",
                                         "DSP2installedText",
                                         "DSP1installedText",
                                         "FPFinstalledText",
                                         "MCUinstalledText",
                                         "StaticText5",
                                         "StaticText17",
                                         "StaticText4",
                                         "StaticText3",
                                         "StaticText2",
                                         "StaticText20",
                                         "DataTableCheck",
                                         "StaticText23",
                                         "GroupBox1",
                                         "StatusField",
                                         "MacroButtonGroup"};
    // The array members are not created in index order: button 2 comes first and button 27 last.
    // Each index from 0 to 31 appears once, and sorting the list would break the comparison.
    for (int i : {2,  1,  0,  4,  5,  6,  3,  7,  10, 9,  8,  12, 13, 14, 11, 15,
                  16, 17, 26, 28, 29, 30, 18, 20, 21, 22, 24, 25, 23, 19, 31, 27})
        expected.push_back("CommandMacroButton" + std::to_string(i));
    for (const char* n :
         {"StaticText19",        "TesterTermField",     "TesterField",       "CWButton",
          "RTTYButton",          "PSKButton",           "OutputText",        "InputText",
          "EnterTCXOBUTTON",     "CWModeText",          "RefreshPortButton", "TestCommsButton",
          "SaveConfigButton",    "RestoreConfigButton", "EditFiltersButton", "EditCWMemoriesButton",
          "EditBannerButton",    "SetTimeButton",       "CalibrateRFButton", "CalibrateButton",
          "TxGainSummaryButton", "EditMacrosButton",    "ClearTextButton",   "TransmitButton",
          "EditMemoriesButton",  "ClearButton",         "OptionsButton"})
        expected.push_back(n);
    // Shuffled in the same way, with each index from 0 to 15 once, from 14 to 3.
    for (int i : {14, 10, 6, 2, 13, 9, 5, 1, 4, 8, 12, 0, 15, 11, 7, 3})
        expected.push_back("MemButton" + std::to_string(i));
    for (const char* n : {"AutoscrollCB", "TermSeparator", "DisplayStatus"}) expected.push_back(n);

    std::vector<std::string> actual;
    // Array members share one name, so the index is appended to tell them apart, giving
    // "MemButton14"; a single control, with index -1, keeps its plain name.
    for (const auto& c : w->Controls())
        actual.push_back(c->Name() + (c->Index() >= 0 ? std::to_string(c->Index()) : std::string()));
    EXPECT_EQ(actual, expected);
}

TEST_F(Window1Design, InitialValues) {
    // Window frame.
    EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv");
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 540);
    // Panel 0 is Port, so the window starts on the Port tab.
    EXPECT_EQ(w->TabPanel1->Value(), 0);
    EXPECT_EQ(w->TabPanel1->PanelCount(), 6);
    const char* tabs[] = {"Port",    "Firmware", "Configuration", "Calibration", "Command Tester/Q7 Macros",
                          "Terminal"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w->TabPanel1->Caption(i), tabs[i]);

    // Ticks and selections.
    EXPECT_TRUE(w->DataTableCheck->Value());
    EXPECT_TRUE(w->AutoscrollCB->Value());
    for (platform::CheckBox* b :
         {w->PortCheck, w->AutoAlertCheck, w->MCUcheck, w->FPFcheck, w->DSP1check, w->DSP2check})
        EXPECT_FALSE(b->Value()) << b->Name();
    EXPECT_TRUE(w->CWButton->Value());
    EXPECT_FALSE(w->RTTYButton->Value());
    EXPECT_FALSE(w->PSKButton->Value());
    EXPECT_EQ(w->SerialPortMenu->ListCount(), 0);
    EXPECT_FALSE(w->EnterTCXOBUTTON->Value());

    // Properties of the class.
    EXPECT_EQ(w->m_Port, 0);
    EXPECT_TRUE(w->m_PortName.empty());
    EXPECT_EQ(w->m_DataMode, 0);
    EXPECT_FALSE(w->m_TerminalActive);
    EXPECT_FALSE(w->mEditingMacros);
    EXPECT_FALSE(w->m_Agree);
    EXPECT_TRUE(w->mCommandMacroButtonText.empty());
    EXPECT_TRUE(w->mCWmemoriesButtonText.empty());
    EXPECT_TRUE(w->mPSKmemoriesCommandText.empty());
    EXPECT_TRUE(w->hMcuRevision.empty());
    EXPECT_FALSE(w->newMCUavailable);

    // Timers: all off; the terminal and the revision check start theirs.
    struct T {
        // A reference, so the checks read the window's own timers and not copies of them.
        platform::Timer& t;
        int period;
    };
    // Periods are in milliseconds: 21600000 is 6 * 60 * 60 * 1000, the six hours that the
    // AutoAlertCheck caption speaks of.
    for (const T& t : {T{w->TerminalTBtimer, 250}, T{w->killTimer, 250}, T{w->TerminalTimer, 500},
                       T{w->TerminalKeyboardTimer, 25}, T{w->Timer1, 21600000}}) {
        EXPECT_EQ(t.t.Mode(), platform::Timer::ModeOff);
        EXPECT_EQ(t.t.Period(), t.period);
        // The handlers must be bound although the timers are off, since a timer switched on later
        // would otherwise have nothing to run.
        EXPECT_TRUE(static_cast<bool>(t.t.Action));
    }

    // The serial port: closed, 38400 bit/s, its data event bound.
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(w->Serial1.Baud(), 38400);
    EXPECT_TRUE(static_cast<bool>(w->Serial1.DataAvailable));
    EXPECT_TRUE(static_cast<bool>(w->MyShell.Completed));
}

// The box is built with text size 10, as its row says, and its Open handler raises it to 12. The
// fixture does not run the opening, so the handler is called by hand, after checking that it is
// bound, because calling an empty std::function throws.
TEST_F(Window1Design, OpeningTheControlsSetsTheDataTableBoxSize) {
    ASSERT_TRUE(static_cast<bool>(w->DataTableCheck->Open));
    w->DataTableCheck->Open();
    EXPECT_EQ(w->DataTableCheck->TextSize(), 12);
}

// Grows the window by 100 each way and back. Locks on both opposite sides stretch a control, a
// lock on the far side alone moves it, and without a far lock it stays put. FolderPath, "LTR",
// widens from 522 to 622; DefaultButton, "TR", moves from 380 to 480; InputText, "LRB", widens and
// moves down from 402 to 502 at the same height; DisplayStatus, "B", only moves down.
TEST_F(Window1Design, ControlsFollowTheWindowEdges) {
    w->SetWidth(700);
    w->SetHeight(640);
    struct Rect {
        const char* name;
        int left, top, width, height;
    };
    // +100 each way: stretched, moved or kept as their anchors say.
    const Rect grown[] = {
        {"TabPanel1", 8, 4, 683, 616},          {"StaticText18", 89, 94, 311, 20},
        {"TestCommsButton", 296, 174, 160, 20}, {"GroupBox2", 27, 52, 646, 74},
        {"DefaultButton", 480, 63, 80, 20},     {"BrowseButton", 579, 63, 80, 20},
        {"FolderPath", 37, 92, 622, 22},        {"AutoAlertCheck", 453, 177, 210, 25},
        {"GetRevButton", 37, 163, 192, 20},     {"CopyNewFilesButton", 449, 154, 210, 20},
        {"SendQ7Button", 449, 268, 210, 20},    {"SendQ7AllButton", 449, 308, 210, 20},
        {"MCUinstalledText", 91, 247, 66, 20},  {"DataTableCheck", 366, 242, 196, 20},
        {"StaticText23", 37, 351, 82, 20},      {"GroupBox1", 27, 366, 646, 245},
        {"StatusField", 35, 374, 628, 229},     {"MacroButtonGroup", 15, 101, 568, 270},
        {"TesterTermField", 15, 383, 668, 220}, {"TesterField", 15, 66, 668, 25},
        {"EditMacrosButton", 391, 40, 90, 20},  {"OutputText", 15, 220, 668, 260},
        {"InputText", 15, 502, 668, 106},       {"AutoscrollCB", 16, 481, 100, 20},
        {"TermSeparator", 104, 479, 579, 24},   {"CWModeText", 40, 68, 425, 20},
        {"SaveConfigButton", 63, 80, 230, 20},  {"TxGainSummaryButton", 63, 160, 230, 20},
        {"DisplayStatus", 8, 619, 549, 18},
    };
    // The table names single controls only, hence the fixed index -1.
    for (const Rect& r : grown) {
        platform::Control* c = find(*w, r.name, -1);
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->Left(), r.left) << r.name;
        EXPECT_EQ(c->Top(), r.top) << r.name;
        EXPECT_EQ(c->Width(), r.width) << r.name;
        EXPECT_EQ(c->Height(), r.height) << r.name;
    }
    // The array buttons are locked left and top, so the last of each array keeps its design place:
    // left 446 for the command button, top 192 for the memory button.
    EXPECT_EQ(w->CommandMacroButton[31]->Left(), 446);
    EXPECT_EQ(w->MemButton[15]->Top(), 192);

    // Back to the design size: every control at its design place again.
    w->SetWidth(600);
    w->SetHeight(540);
    // Checks all the single controls, not just those in the grown table. An error that builds up
    // from one resize to the next, or a stretch that is not undone, shows here.
    for (const Row& r : kSingles) {
        platform::Control* c = find(*w, r.name, r.index);
        EXPECT_EQ(c->Left(), r.left) << r.name;
        EXPECT_EQ(c->Top(), r.top) << r.name;
        EXPECT_EQ(c->Width(), r.width) << r.name;
        EXPECT_EQ(c->Height(), r.height) << r.name;
    }
}

// The design size is also the smallest size: a request for 500 by 400 ends at 600 by 540. The
// controls therefore never have to be squeezed below the places in the table.
TEST_F(Window1Design, CannotShrinkBelowTheDesignSize) {
    w->SetWidth(500);
    w->SetHeight(400);
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 540);
}

// Measures each caption in its control's own font, so the result depends on the text size and on
// the fonts of the machine that runs the test. Array members are included, as the loop goes over
// the window's controls and not the rows.
TEST_F(Window1Design, EveryCaptionFitsItsControl) {
    // Room left for the text: labels take their width, buttons keep a margin, check boxes and
    // radio buttons their indicator.
    for (const auto& c : w->Controls()) {
        const std::string kind = kindOf(c.get());
        // Pixels of the width that the text may not use. EditMacrosButton is 90 wide, so its
        // caption may take up to 82. Kinds without a fixed caption, such as text fields and group
        // boxes, are skipped.
        int margin = 0;
        if (kind == "Label")
            margin = 2;
        else if (kind == "PushButton" || kind == "BevelButton")
            margin = 8;
        else if (kind == "CheckBox" || kind == "RadioButton")
            margin = 18;
        else
            continue;
        const QString text = QString::fromStdString(testutil::ShownText(c.get()));
        const int used = QFontMetrics(c->widget()->font()).horizontalAdvance(text);
        EXPECT_LE(used, c->Width() - margin)
            << c->Name() << " " << c->Index() << " \"" << text.toStdString() << "\"";
    }
    // The tab titles must fit side by side as well. A QTabBar wider than its space would need
    // scroll buttons or shortened titles, hiding part of the six tabs.
    auto* tabs = qobject_cast<QTabWidget*>(w->TabPanel1->widget());
    ASSERT_NE(tabs, nullptr);
    EXPECT_LE(tabs->tabBar()->sizeHint().width(), w->TabPanel1->Width());
}

// ---- The menu bar ------------------------------------------------------------------------

struct MenuRow {
    // Repeated on each item's row, so that the walk can tell when an item has slipped into a
    // neighbouring menu.
    const char* menu;
    const char* name;
    const char* caption;
    // The bare key, empty for none: "Q" stands for Ctrl+Q.
    const char* shortcut;  // with Ctrl
    platform::MenuItem::Kind kind;
    bool checkable;
};

using K = platform::MenuItem::Kind;
// The order matters: the rows follow the menus from left to right and the items from top to
// bottom, separators included, since the tests walk them with a single counter.
const MenuRow kMenus[] = {
    {"FileMenu", "FileQuit", "Quit", "Q", K::Quit, false},
    {"ViewMenu", "ViewAdvancedMode", "Advanced Mode", "", K::Normal, true},
    {"ViewMenu", "ViewTrace", "Trace", "", K::Normal, true},
    {"ViewMenu", "ViewVerboseLogging", "Verbose Logging", "", K::Normal, true},
    {"WindowMenu", "WindowMinimize", "Minimize", "M", K::Normal, false},
    {"WindowMenu", "WindowZoom", "Zoom", "", K::Normal, false},
    {"WindowMenu", "UntitledItem1", "-", "", K::Separator, false},
    {"WindowMenu", "WindowSetToDefaultPosition", "Set To Default Position", "", K::Normal, false},
    {"HelpMenu", "HelpQ7ZovuHelp", "Q7Vuridud Help", "?", K::Normal, false},
    {"HelpMenu", "HelpReleaseNotes", "Q7 Firmware Release Notes", "", K::Normal, false},
    {"HelpMenu", "HelpAboutQ7Zovu", "About Q7 Zadovuv", "", K::About, false},
    {"HelpMenu", "UntitledSeparator", "-", "", K::Separator, false},
    {"HelpMenu", "BrowserHelp", "Open Help In Browser", "", K::Normal, false},
};

// Walks the shared menu bar item by item beside the table, and checks both the platform item and
// the Qt action behind it, as the two could disagree.
TEST(MenuBar1Design, MenusAndItemsInOrder) {
    MenuBar1* bar = MenuBar1::Instance();
    ASSERT_EQ(bar->Count(), 4);
    const char* menus[][2] = {
        {"FileMenu", "File"}, {"ViewMenu", "View"}, {"WindowMenu", "Window"}, {"HelpMenu", "Help"}};
    // Runs on across the menus instead of starting again in each: File takes row 0, View rows 1 to
    // 3, Window rows 4 to 7 and Help the remaining five.
    size_t row = 0;
    for (int m = 0; m < 4; ++m) {
        platform::MenuItem* menu = bar->Menu(m);
        EXPECT_EQ(menu->Name(), menus[m][0]);
        EXPECT_EQ(menu->Text(), menus[m][1]);
        EXPECT_TRUE(menu->Shortcut().empty());
        for (int i = 0; i < menu->Count(); ++i, ++row) {
            // An extra item would read past the end of the table, so the test stops here first.
            // Too few items show in the count after the loops.
            ASSERT_LT(row, std::size(kMenus));
            const MenuRow& r = kMenus[row];
            platform::MenuItem* item = menu->Item(i);
            SCOPED_TRACE(r.name);
            EXPECT_EQ(menu->Name(), r.menu);
            EXPECT_EQ(item->Name(), r.name);
            EXPECT_EQ(item->Text(), r.caption);
            EXPECT_EQ(item->Shortcut(), r.shortcut);
            const QKeySequence expected =
                *r.shortcut ? QKeySequence(QString("Ctrl+") + r.shortcut) : QKeySequence();
            // An item without a shortcut must have an empty key sequence, not a bare "Ctrl+".
            EXPECT_EQ(item->action()->shortcut(), expected);
            EXPECT_EQ(item->ItemKind(), r.kind);
            EXPECT_EQ(item->action()->isSeparator(), r.kind == K::Separator);
            EXPECT_EQ(item->action()->isCheckable(), r.checkable);
            EXPECT_TRUE(item->Enabled());
            EXPECT_TRUE(item->Visible());
            EXPECT_TRUE(item->AutoEnable());
            // Holds only while no other test leaves a check mark on the shared items.
            EXPECT_FALSE(item->Checked());
            // Looking the item up by name must give the same object as reaching it by position.
            EXPECT_EQ(bar->FindItem(r.name), item);
        }
    }
    EXPECT_EQ(row, std::size(kMenus));
}

// Names that are not in the menus must give null, not some default item, so a caller has to be
// ready for null when a name may be absent.
TEST(MenuBar1Design, LookupOfUnknownNamesFindsNothing) {
    for (const char* name : {"FileExit", "EditCommandMacros", "EditCWTerminalMemories",
                             "EditRTTYTerminalMemories", "EditPSKTerminalMemories", "EditMenu", ""})
        EXPECT_EQ(MenuBar1::Item(name), nullptr) << name;
}

// Goes through the menu bar that Qt shows in the window, not through MenuBar1, to prove that the
// window is wired to the shared items.
TEST_F(Window1Design, WindowShowsTheSharedMenusAndReachesItemsByName) {
    QMenuBar* qbar = w->MenuBar();
    ASSERT_NE(qbar, nullptr);
    const QList<QAction*> menus = qbar->actions();
    ASSERT_EQ(menus.size(), 4);
    const char* titles[] = {"File", "View", "Window", "Help"};
    size_t row = 0;
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(menus[m]->text(), titles[m]);
        ASSERT_NE(menus[m]->menu(), nullptr);
        for (QAction* a : menus[m]->menu()->actions()) {
            ASSERT_LT(row, std::size(kMenus));
            // The action must be the same object, not an equal one. That is why a check mark or an
            // enabled state set on the shared item appears in the window without being copied.
            EXPECT_EQ(a, MenuBar1::Item(kMenus[row].name)->action()) << kMenus[row].name;
            ++row;
        }
    }
    EXPECT_EQ(row, std::size(kMenus));

    // The window's own accessors must reach the items of those names; the last ones cover a whole
    // menu, a separator and the item at the end of the table.
    EXPECT_EQ(w->ViewAdvancedMode()->Name(), "ViewAdvancedMode");
    EXPECT_EQ(w->ViewTrace()->Name(), "ViewTrace");
    EXPECT_EQ(w->ViewVerboseLogging()->Name(), "ViewVerboseLogging");
    EXPECT_EQ(w->FileQuit()->Name(), "FileQuit");
    EXPECT_EQ(w->HelpMenu()->Name(), "HelpMenu");
    EXPECT_EQ(w->UntitledItem1()->Name(), "UntitledItem1");
    EXPECT_EQ(w->BrowserHelp()->Name(), "BrowserHelp");
}

// Two plain windows get the shared menus, and one change to the item must show in both.
TEST(MenuBar1Design, CheckMarksShowInEveryWindow) {
    platform::Window a, b;
    MenuBar1::InstallOn(a);
    MenuBar1::InstallOn(b);
    platform::MenuItem* trace = MenuBar1::Item("ViewTrace");
    // The test works from whatever state it finds: it flips the mark, then flips it back, so both
    // directions are checked whether the mark was on or off.
    const bool before = trace->Checked();
    auto shown = [](platform::Window& win) {
        // Reads the mark from the window's own Qt menu: menu 1 is View and its action 1 is Trace,
        // both counted from 0. A new entry above Trace would shift these numbers.
        return win.MenuBar()->actions()[1]->menu()->actions()[1]->isChecked();
    };
    trace->SetChecked(!before);
    EXPECT_EQ(shown(a), !before);
    EXPECT_EQ(shown(b), !before);
    // Also restores the shared item, which outlives this test; a mark left on would fail the test
    // that expects every item to be unchecked.
    trace->SetChecked(before);
    EXPECT_EQ(shown(a), before);
    EXPECT_EQ(shown(b), before);
}

}  // namespace
