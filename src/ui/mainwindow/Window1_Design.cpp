// The main window's design: the window itself, its menu bar, and its 134 members created in
// their fixed order, each placed, configured and bound to its handlers.
//
// Positions are window coordinates, also for controls inside a group box. A control's tab
// is the tab panel page it lies on (page 0 is "Port").
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include "app/MenuBar1.h"
#include "platform/MenuBar.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Bit flags, so a control's locks are combined with |. L | R = 5 holds both sides and lets the
// width follow the window, while None leaves all four edges unlocked. put() takes the mask apart
// again.
enum Lock { None = 0, L = 1, T = 2, R = 4, B = 8 };

// Tab panel pages.
enum Page {
    // Not a page index: put() skips SetPanel for it, so the control belongs to the window itself.
    // The tab panel and the status line use it.
    NoTab = -1,
    // These numbers are handed to SetPanel as page indexes, so they must follow the order of the
    // caption list given to TabPanel1 in _CreateControls0. Inserting a page there means
    // renumbering here, or controls end up on the wrong tab.
    PortTab = 0,
    FirmwareTab = 1,
    ConfigurationTab = 2,
    CalibrationTab = 3,
    TesterTab = 4,
    TerminalTab = 5
};

// Written as 0xRRGGBB: red 0, green 0x46 (70), blue 0xD7 (215).
constexpr uint32_t kHeadingBlue = 0x0046D7;

// Each pair gives the character and then the prosign it stands for. CWModeText shows this line
// from the start, matching CW as the mode that is selected first.
const char* const kProsignLegend =
    "CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE";

// Adds a control to the window, puts it on its tab page, places it and sets its locks.
template <class C>
C* put(Window1& w, std::unique_ptr<C> control, int page, int left, int top, int width, int height,
       int locks) {
    // Ownership moves into the window here; the raw pointer handed back is for configuring the
    // control and storing it in a member, and must not be deleted by the caller.
    C* c = w.Add(std::move(control));
    // The panel has to exist by now. With TabPanel1 still null the page is silently ignored and
    // the control stays directly on the window, which is why the tab panel is the first control
    // created.
    if (page != NoTab && w.TabPanel1) c->SetPanel(w.TabPanel1, page);
    c->SetBounds(left, top, width, height);
    // Each mask leaves either zero or the flag's own bit. For L | T = 3, left and top get nonzero
    // values and right and bottom get 0.
    c->SetLockLeft(locks & L);
    c->SetLockTop(locks & T);
    c->SetLockRight(locks & R);
    c->SetLockBottom(locks & B);
    return c;
}

// Creates a label through put(). A size of 0 means no text size is set and the control keeps its
// default, the same convention as in checkBox() and groupBox().
platform::Label* label(Window1& w, const std::string& name, const std::string& text, int page, int left,
                       int top, int width, int height, int locks, int size = 0) {
    auto* c =
        put(w, std::make_unique<platform::Label>(&w, name, text), page, left, top, width, height, locks);
    if (size) c->SetTextSize(size);
    return c;
}

// A blue section heading of the Firmware tab.
platform::Label* heading(Window1& w, const std::string& name, const std::string& text, int left, int top,
                         int width) {
    // No locks, a fixed height of 20 and text size 12 are the same for each heading, so callers
    // pass only the left, top and width.
    auto* c = label(w, name, text, FirmwareTab, left, top, width, 20, None, 12);
    c->SetTextColor(kHeadingBlue);
    c->SetMultiline(true);
    return c;
}

// Creates the button without an Action; the caller binds one afterwards through the returned
// pointer.
platform::PushButton* button(Window1& w, const std::string& name, const std::string& caption, int page,
                             int left, int top, int width, int height, int locks) {
    return put(w, std::make_unique<platform::PushButton>(&w, name, caption), page, left, top, width, height,
               locks);
}

platform::CheckBox* checkBox(Window1& w, const std::string& name, const std::string& caption, int page,
                             int left, int top, int width, int height, int locks, int size = 0) {
    auto* c = put(w, std::make_unique<platform::CheckBox>(&w, name, caption), page, left, top, width, height,
                  locks);
    if (size) c->SetTextSize(size);
    return c;
}

// The box takes no caption. On the Firmware tab a separate heading label supplies the title and
// lies across the box's top edge.
platform::GroupBox* groupBox(Window1& w, const std::string& name, int page, int left, int top, int width,
                             int height, int locks, int size = 0) {
    auto* c = put(w, std::make_unique<platform::GroupBox>(&w, name), page, left, top, width, height, locks);
    if (size) c->SetTextSize(size);
    return c;
}

// Command tester macro buttons: four a row, rows 32 apart; members 16-31 repeat the
// captions "Macro 1" to "Macro 16".
void commandMacroButton(Window1& w, int i) {
    // Column is i % 4 and row is i / 4. Button 21 is column 1, row 5: left 164, top 112 + 32 * 5 =
    // 272, with the caption "Macro 6" because 21 % 16 + 1 = 6.
    static const int lefts[4] = {22, 164, 305, 446};
    auto* b = put(w, std::make_unique<CommandMacroButton>(&w, i), TesterTab, lefts[i % 4], 112 + 32 * (i / 4),
                  130, 20, L | T);
    b->SetCaption("Macro " + std::to_string(i % 16 + 1));
    // i is captured by value because the parameter is gone when the click arrives; w is captured
    // by reference and owns the button. The handler gets the full index 0 to 31, so buttons with
    // equal captions can still be told apart.
    b->Action = [&w, i] { w.CommandMacroButton_Action(i); };
    // Buttons are created out of index order, so each goes into its own slot instead of being
    // appended. The vector must already hold 32 entries, which CreateControls sees to.
    w.CommandMacroButton[static_cast<size_t>(i)] = b;
}

// Terminal memory buttons: four a row from top 96, all disabled until the terminal runs.
void memButton(Window1& w, int i) {
    // Regular column positions; three buttons deviate by one pixel below. Button 9 is column 1,
    // row 2, so its top is 96 + 64 = 160 and its left becomes 162 instead of 163.
    static const int lefts[4] = {20, 163, 305, 448};
    int left = lefts[i % 4];
    if (i == 2) left = 304;
    if (i == 9 || i == 13) left = 162;
    auto* b =
        put(w, std::make_unique<MemButton>(&w, i), TerminalTab, left, 96 + 32 * (i / 4), 130, 20, L | T);
    b->SetCaption("Macro " + std::to_string(i + 1));
    b->SetEnabled(false);
    b->Action = [&w, i] { w.MemButton_Action(i); };
    // Stored by index, so MemButton must have been sized to 16 before the first call.
    w.MemButton[static_cast<size_t>(i)] = b;
}

// The designs were drawn for a narrower system font: where a caption would not fit its
// control at the design's size, the control's font is made a little smaller. Places and sizes
// stay as designed; the design's text size property is left as it is.
int pixelSize(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

// Lowers the widget's font one pixel at a time until the text, measured on a single line, fits
// into room pixels. The control's bounds are not touched, and a text that already fits keeps its
// font.
void shrinkToFit(QWidget* widget, const QString& text, int room) {
    // An empty caption has nothing to fit, and with no room at all the loop would only run down to
    // its limit, so both leave the font alone.
    if (!widget || text.isEmpty() || room <= 0) return;
    QFont f = widget->font();
    // A font set in points reports -1 as its pixel size; pixelSize() then takes the size of the
    // font really in use from QFontInfo, so the steps start from what is on screen.
    int px = pixelSize(f);
    // At most three steps down. A 13 pixel font may become 12, 11 or 10 and stops there, even if
    // the text is still too wide, so that captions stay readable.
    const int smallest = px - 3;
    while (px > smallest && QFontMetrics(f).horizontalAdvance(text) > room) f.setPixelSize(--px);
    // Set only after a real change, so a widget whose caption fits does not get a font of its own.
    if (f != widget->font()) widget->setFont(f);
}

// Chooses the caption text and the usable width by the control's type. The casts also match
// derived classes, and the first match wins. Controls of other types, such as text fields and
// group boxes, fall through unchanged.
void fitCaption(platform::Control* c) {
    QWidget* widget = c->widget();
    // Without a widget there is neither a font to change nor a style to ask for its measures.
    if (!widget) return;
    QStyle* style = widget->style();
    // Width taken by the box in front of the text: the style's indicator, its spacing and 2 pixels
    // to spare. With a 16 pixel box and a spacing of 6 this is 24, so the 100 wide Autoscroll box
    // has 76 left for its caption. Radio buttons use the same figure.
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2;
    if (auto* x = dynamic_cast<platform::Label*>(c)) {
        // Labels need only a 2 pixel margin. Multiline headings are measured as one line too, so
        // they shrink before they would wrap.
        shrinkToFit(widget, QString::fromStdString(x->Text()), c->Width() - 2);
    } else if (auto* x = dynamic_cast<platform::PushButton*>(c)) {
        // Keeps 8 pixels free for the button's frame: a button 90 wide offers 82 to its caption.
        shrinkToFit(widget, QString::fromStdString(x->Caption()), c->Width() - 8);
    } else if (auto* x = dynamic_cast<platform::BevelButton*>(c)) {
        shrinkToFit(widget, QString::fromStdString(x->Caption()), c->Width() - 8);
    } else if (auto* x = dynamic_cast<platform::CheckBox*>(c)) {
        shrinkToFit(widget, QString::fromStdString(x->Caption()), c->Width() - indicator);
    } else if (auto* x = dynamic_cast<platform::RadioButton*>(c)) {
        shrinkToFit(widget, QString::fromStdString(x->Caption()), c->Width() - indicator);
    } else if (auto* x = dynamic_cast<platform::TabPanel*>(c)) {
        // All six tab captions side by side within the panel's width.
        auto* tabs = qobject_cast<QTabWidget*>(widget);
        if (!tabs) return;
        // The font is changed on the tab bar alone, so the controls on the pages keep theirs.
        QTabBar* bar = tabs->tabBar();
        QFont f = bar->font();
        int px = pixelSize(f);
        const int smallest = px - 3;
        // The bar's size hint depends on the font it currently has, so the smaller font must be
        // applied inside the loop before the next measurement. At the design width of 583 the
        // limit is 579, again with at most three steps.
        while (px > smallest && bar->sizeHint().width() > x->Width() - 4) {
            f.setPixelSize(--px);
            bar->setFont(f);
        }
    }
}

}  // namespace

// Sets up the window's frame, size and limits; the controls are made separately by CreateControls.
void Window1::Layout() {
    TakeMenuBar1(*this);
    SetTitle("Norvail Q7 Zadovuv");
    SetFrame(platform::FrameKind::Document);
    SetResizable(true);
    // Only the size matters here. The current position is passed back unchanged, and
    // CenterOnParent at the end needs the final size to work out the middle.
    SetBounds(Left(), Top(), 600, 540);
    // The same as the design size, so locked controls can grow from their designed rectangles but
    // are not squeezed below them. The tab panel, reaching to 591 across and 520 down, fits
    // inside.
    SetMinimumSize(600, 540);
    SetMaximumSize(32000, 32000);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(true);
    // First run: centred on the main screen; the opening then restores the stored place.
    CenterOnParent(nullptr);
}

void Window1::CreateControls() {
    // Both vectors get their full length first because the buttons are stored by index. The first
    // one created is number 2, which would be written past the end of an empty vector.
    CommandMacroButton.assign(32, nullptr);
    MemButton.assign(16, nullptr);
    // Each stage creates the next members of the creation order.
    if (!_CreateControls0()) return;
    // The stages must run in this order: the first creates TabPanel1, and the later ones place
    // their controls on its pages. A stage returning false would end creation at once, before the
    // captions are fitted and the window events bound.
    if (!_CreateControls1()) return;
    if (!_CreateControls2()) return;
    if (!_CreateControls3()) return;
    if (!_CreateControls4()) return;

    // Runs after all stages, when captions, widths and text sizes are set. fitCaption is called
    // from nowhere else, so a caption or text size changed later is not fitted again.
    for (const auto& c : Controls()) fitCaption(c.get());

    // Window events. The check boxes and the port menu store their state as the window
    // closes, before the window's own closing writes the preferences.
    platform::Window::Open = [this] { Event_Open(); };
    CancelClose = [this] { return Event_CancelClose(); };
    CloseEvent = [this] {
        AutoAlertCheck_Close();
        DSP2check_Close();
        DSP1check_Close();
        FPFcheck_Close();
        MCUcheck_Close();
        SerialPortMenu_Close();
        Event_Close();
    };
    KeyDown = [this](const std::string& key, int qtKey) { return Event_KeyDown(key, qtKey); };
}

// Creates the tab panel, the Port tab's first controls and the Firmware tab down to part of the
// revision grid. The stages cut the creation order, not the tabs, so the grid's remaining cells
// follow in _CreateControls1.
bool Window1::_CreateControls0() {
    Window1& w = *this;

    // The tab panel grows with the window.
    TabPanel1 = put(w,
                    std::make_unique<platform::TabPanel>(
                        this, "TabPanel1",
                        std::vector<std::string>{"Port", "Firmware", "Configuration", "Calibration",
                                                 "Command Tester/Q7 Macros", "Terminal"}),
                    NoTab, 8, 4, 583, 516, L | T | R | B);
    TabPanel1->SetTextSize(12);
    // The page is chosen before Change is bound, so this first selection does not call
    // TabPanel1_Change.
    TabPanel1->SetValue(0);
    TabPanel1->Change = [this] { TabPanel1_Change(); };

    // Port tab.
    StaticText18 =
        label(w, "StaticText18", "Choose Serial Port connected to Q7:", PortTab, 89, 94, 311, 20, None);
    SerialPortMenu = put(w, std::make_unique<platform::PopupMenu>(this, "SerialPortMenu"), PortTab, 89, 126,
                         142, 20, None);
    SerialPortMenu->Open = [this] { SerialPortMenu_Open(); };
    SerialPortMenu->Change = [this] { SerialPortMenu_Change(); };
    // The manual port entry: never shown.
    PortCheck = checkBox(w, "PortCheck", "", PortTab, 88, 174, 19, 20, None);
    PortCheck->SetVisible(false);
    PortCheck->Action = [this] { PortCheck_Action(); };
    PortCheck->Open = [this] { PortCheck_Open(); };
    PortField =
        put(w, std::make_unique<platform::TextField>(this, "PortField"), PortTab, 112, 173, 117, 22, None);
    PortField->SetText("/dev/ttyUSB0");
    PortField->SetBorder(true);
    PortField->SetLimitText(0);
    PortField->SetVisible(false);
    PortField->Open = [this] { PortField_Open(); };
    // Bound after SetText, so that filling in the default path does not count as an edit.
    PortField->TextChange = [this] { PortField_TextChange(); };
    PortField->LostFocus = [this] { PortField_LostFocus(); };

    // Firmware tab: folder location.
    StaticText1 = heading(w, "StaticText1", "Folder Location", 37, 37, 149);
    // The heading above spans 37 to 57 and the box begins at 52, so the title lies over the box's
    // top edge. The other heading and box pairs on this tab are laid out the same way and need to
    // be moved together.
    GroupBox2 = groupBox(w, "GroupBox2", FirmwareTab, 27, 52, 546, 74, L | R, 12);
    DefaultButton = button(w, "DefaultButton", "Default", FirmwareTab, 380, 63, 80, 20, T | R);
    DefaultButton->Action = [this] { DefaultButton_Action(); };
    BrowseButton = button(w, "BrowseButton", "Browse", FirmwareTab, 479, 63, 80, 20, T | R);
    BrowseButton->Action = [this] { BrowseButton_Action(); };
    // The right edge, 37 + 522 = 559, is also that of the Browse button, 479 + 80. Both are locked
    // to the right, so they stay in line while the field stretches.
    FolderPath = put(w, std::make_unique<platform::TextField>(this, "FolderPath"), FirmwareTab, 37, 92, 522,
                     22, L | T | R);
    FolderPath->SetBorder(true);
    FolderPath->SetLimitText(0);
    FolderPath->KeyDown = [this](const std::string& key, int qtKey) {
        return FolderPath_KeyDown(key, qtKey);
    };
    StaticText21 =
        label(w, "StaticText21", "Local folder for firmware files:", FirmwareTab, 37, 69, 213, 20, None, 12);

    // Firmware tab: check for new files.
    StaticText22 = heading(w, "StaticText22", "Check for New Files", 37, 128, 149);
    CheckNewFilesGroup = groupBox(w, "CheckNewFilesGroup", FirmwareTab, 27, 143, 546, 62, L | R, 12);
    // The six hours in the caption are the period given to Timer1 in _CreateControls4; change the
    // two together.
    AutoAlertCheck = checkBox(w, "AutoAlertCheck", "Check Revisions every 6 hours", FirmwareTab, 353, 177,
                              210, 25, T | R, 12);
    AutoAlertCheck->Action = [this] { AutoAlertCheck_Action(); };
    GetRevButton = button(w, "GetRevButton", "Check Revisions Now", FirmwareTab, 37, 163, 192, 20, L | T);
    GetRevButton->SetHelpTag("Check Revisions now");
    GetRevButton->Action = [this] { GetRevButton_Action(); };
    CopyNewFilesButton =
        button(w, "CopyNewFilesButton", "Copy New Files from Norvail", FirmwareTab, 349, 154, 210, 20, T | R);
    CopyNewFilesButton->Action = [this] { CopyNewFilesButton_Action(); };

    // Firmware tab: revision grid and send buttons.
    FirmwareRevisionstext = heading(w, "FirmwareRevisionstext", "Firmware Revisions", 37, 208, 176);
    DownloadGroup = groupBox(w, "DownloadGroup", FirmwareTab, 27, 224, 546, 125, L | R, 12);
    // The member names do not show the difference between the two send buttons: this one is
    // captioned for all firmware, while SendQ7AllButton is captioned for all new firmware.
    SendQ7Button =
        button(w, "SendQ7Button", "Send All Firmware to Q7", FirmwareTab, 349, 268, 210, 20, T | R);
    SendQ7Button->SetEnabled(false);
    SendQ7Button->Action = [this] { SendQ7Button_Action(); };
    SendQ7AllButton =
        button(w, "SendQ7AllButton", "Send All New Firmware to Q7", FirmwareTab, 349, 308, 210, 20, T | R);
    SendQ7AllButton->SetEnabled(false);
    SendQ7AllButton->Action = [this] { SendQ7AllButton_Action(); };
    // The grid has rows 20 apart: MCU 247, FPF 267, DSP1 287, DSP2 307 and DVR 327. Its columns
    // are the name at 46, installed at 91, available at 202, the check box at 263 and its text at
    // 285. The DVR row has only a name and an installed revision.
    LoadMCUText = label(w, "LoadMCUText", "MCU", FirmwareTab, 285, 247, 36, 20, L | T, 12);
    LoadFPFText = label(w, "LoadFPFText", "FPF", FirmwareTab, 285, 267, 36, 20, L | T, 12);
    LoadDSP1Text = label(w, "LoadDSP1Text", "DSP1", FirmwareTab, 285, 287, 36, 20, L | T, 12);
    LoadDSP2Text = label(w, "LoadDSP2Text", "DSP2", FirmwareTab, 285, 307, 36, 20, L | T, 12);
    // The check boxes have empty captions, as the Load labels beside them carry the text. Like the
    // send buttons they start disabled, and nothing in the creation stages enables them.
    DSP2check = checkBox(w, "DSP2check", "", FirmwareTab, 263, 307, 20, 20, L | T, 12);
    DSP2check->SetEnabled(false);
    DSP2check->Action = [this] { DSP2check_Action(); };
    DSP1check = checkBox(w, "DSP1check", "", FirmwareTab, 263, 287, 20, 20, L | T, 12);
    DSP1check->SetEnabled(false);
    DSP1check->Action = [this] { DSP1check_Action(); };
    FPFcheck = checkBox(w, "FPFcheck", "", FirmwareTab, 263, 267, 20, 20, L | T, 12);
    FPFcheck->SetEnabled(false);
    FPFcheck->Action = [this] { FPFcheck_Action(); };
    MCUcheck = checkBox(w, "MCUcheck", "", FirmwareTab, 263, 247, 20, 20, L | T, 12);
    MCUcheck->SetEnabled(false);
    MCUcheck->Action = [this] { MCUcheck_Action(); };
    // "missing" is the starting text of the available column.
    DSP2availableText = label(w, "DSP2availableText", "missing", FirmwareTab, 202, 307, 55, 20, L | T, 12);
    DSP1availableText = label(w, "DSP1availableText", "missing", FirmwareTab, 202, 287, 55, 20, L | T, 12);
    return true;
}

// Completes the revision grid, then adds the activity log and the first 11 command macro buttons.
bool Window1::_CreateControls1() {
    Window1& w = *this;
    FPFavailableText = label(w, "FPFavailableText", "missing", FirmwareTab, 202, 267, 55, 20, L | T, 12);
    MCUavailableText = label(w, "MCUavailableText", "missing", FirmwareTab, 202, 247, 55, 20, L | T, 12);
    StaticText6 = label(w, "StaticText6", "Available", FirmwareTab, 197, 229, 70, 20, L | T, 12);
    // Makes one cell of the installed column; the rows differ only in name and top. The question
    // marks stand until a revision is filled in.
    const auto installed = [&](const std::string& name, int top) {
        auto* c = label(w, name, "??.??", FirmwareTab, 91, top, 66, 20, L | T, 12);
        c->SetTextAlign(platform::Label::Align::Center);
        return c;
    };
    DVRinstalledText = installed("DVRinstalledText", 327);
    DSP2installedText = installed("DSP2installedText", 307);
    DSP1installedText = installed("DSP1installedText", 287);
    FPFinstalledText = installed("FPFinstalledText", 267);
    MCUinstalledText = installed("MCUinstalledText", 247);
    StaticText5 = label(w, "StaticText5", "Installed in Q7", FirmwareTab, 84, 228, 101, 20, L | T, 12);
    StaticText17 = label(w, "StaticText17", "DVR", FirmwareTab, 46, 327, 50, 20, L | T, 12);
    StaticText4 = label(w, "StaticText4", "DSP2", FirmwareTab, 46, 307, 50, 20, L | T, 12);
    StaticText3 = label(w, "StaticText3", "DSP1", FirmwareTab, 46, 287, 50, 20, L | T, 12);
    StaticText2 = label(w, "StaticText2", "MCU", FirmwareTab, 46, 247, 50, 20, L | T, 12);
    StaticText20 = label(w, "StaticText20", "FPF", FirmwareTab, 46, 267, 50, 20, L | T, 12);
    // Hidden until revealed with Ctrl-=; ticked, so the DSP loads include the data tables.
    DataTableCheck = checkBox(w, "DataTableCheck", "Always load DSP data tables", FirmwareTab, 366, 242, 196,
                              20, L | T, 10);
    DataTableCheck->SetValue(true);
    DataTableCheck->SetVisible(false);
    // The handler sets the text size to 12, replacing the 10 passed at creation.
    DataTableCheck->Open = [this] { DataTableCheck_Open(); };

    // Firmware tab: the activity log.
    StaticText23 = heading(w, "StaticText23", "Activity Log", 37, 351, 82);
    GroupBox1 = groupBox(w, "GroupBox1", FirmwareTab, 27, 366, 546, 145, L | T | R | B, 12);
    // The guard covers creation only. If a StatusField is already there it is kept with its
    // bounds, but the settings and handlers below are applied to it all the same.
    if (!StatusField)
        StatusField = put(w, std::make_unique<platform::TextArea>(this, "StatusField"), FirmwareTab, 35, 374,
                          528, 129, L | T | R | B);
    StatusField->SetBorder(true);
    StatusField->SetStyled(true);
    StatusField->SetReadOnly(true);
    StatusField->SetLimitText(0);
    StatusField->SetScrollBars(true, true);
    StatusField->SetTextSize(12);
    StatusField->Open = [this] { StatusField_Open(); };
    StatusField->TextChange = [this] { StatusField_TextChange(); };
    StatusField->MouseDown = [this](int x, int y, bool contextual) {
        return StatusField_MouseDown(x, y, contextual);
    };
    StatusField->KeyDown = [this](const std::string& key, int qtKey) {
        return StatusField_KeyDown(key, qtKey);
    };

    // Command Tester tab: the macro buttons and their group.
    MacroButtonGroup = groupBox(w, "MacroButtonGroup", TesterTab, 15, 101, 568, 270, None);
    // The sequence fixes only when each button joins the window. Its place, caption and slot
    // follow from the index, so the list need not be ascending, but each index must occur once
    // across this list and the one in _CreateControls2.
    for (int i : {2, 1, 0, 4, 5, 6, 3, 7, 10, 9, 8}) commandMacroButton(w, i);
    return true;
}

bool Window1::_CreateControls2() {
    Window1& w = *this;
    // The remaining 21 indexes, 11 to 31, which with the 11 from the stage before fill all 32
    // slots.
    for (int i : {12, 13, 14, 11, 15, 16, 17, 26, 28, 29, 30, 18, 20, 21, 22, 24, 25, 23, 19, 31, 27})
        commandMacroButton(w, i);
    StaticText19 = label(w, "StaticText19", "Enter Q7 Command. RETURN key or semicolon sends:", TesterTab, 15,
                         37, 364, 20, None, 12);
    StaticText19->Open = [this] { StaticText19_Open(); };
    // Locked on all four sides, so this area takes up the extra height of a larger window while
    // the command field and the macro buttons above keep theirs.
    TesterTermField = put(w, std::make_unique<platform::TextArea>(this, "TesterTermField"), TesterTab, 15,
                          383, 568, 120, L | T | R | B);
    TesterTermField->SetStyled(true);
    TesterTermField->SetReadOnly(true);
    TesterTermField->SetScrollBars(true, false);
    TesterTermField->SetBorder(true);
    TesterTermField->SetAcceptTabs(false);
    TesterTermField->SetLimitText(0);
    TesterTermField->MouseDown = [this](int x, int y, bool contextual) {
        return TesterTermField_MouseDown(x, y, contextual);
    };
    TesterTermField->KeyDown = [this](const std::string& key, int qtKey) {
        return TesterTermField_KeyDown(key, qtKey);
    };
    TesterField =
        put(w, std::make_unique<platform::TextField>(this, "TesterField"), TesterTab, 15, 66, 568, 25, L | R);
    TesterField->SetBorder(true);
    TesterField->SetLimitText(0);
    TesterField->KeyDown = [this](const std::string& key, int qtKey) {
        return TesterField_KeyDown(key, qtKey);
    };
    TesterField->Open = [this] { TesterField_Open(); };

    // Terminal tab: the mode buttons and the two text areas.
    const auto radio = [&](const std::string& name, const std::string& caption, int left, int width) {
        // The common group name "TerminalMode" ties the three buttons together, so that choosing
        // one mode releases the others.
        return put(w, std::make_unique<platform::RadioButton>(this, name, caption, "TerminalMode"),
                   TerminalTab, left, 42, width, 20, None);
    };
    CWButton = radio("CWButton", "CW", 20, 54);
    RTTYButton = radio("RTTYButton", "RTTY", 90, 70);
    PSKButton = radio("PSKButton", "PSK 31", 160, 75);
    // Selected before the Actions are bound, so the preset does not run CWButton_Action.
    CWButton->SetValue(true);
    CWButton->Action = [this] { CWButton_Action(); };
    RTTYButton->Action = [this] { RTTYButton_Action(); };
    PSKButton->Action = [this] { PSKButton_Action(); };
    // With top and bottom locked, this area absorbs changes in height. In a window 100 taller it
    // grows from 160 to 260, while InputText, locked only at the bottom, keeps its 106 and moves
    // down from 402 to 502.
    OutputText = put(w, std::make_unique<platform::TextArea>(this, "OutputText"), TerminalTab, 15, 220, 568,
                     160, L | T | R | B);
    OutputText->SetStyled(true);
    OutputText->SetReadOnly(true);
    OutputText->SetScrollBars(true, false);
    OutputText->SetBorder(true);
    OutputText->SetAcceptTabs(false);
    OutputText->SetLimitText(0);
    OutputText->MouseDown = [this](int x, int y, bool contextual) {
        return OutputText_MouseDown(x, y, contextual);
    };
    OutputText->KeyDown = [this](const std::string& key, int qtKey) {
        return OutputText_KeyDown(key, qtKey);
    };
    InputText = put(w, std::make_unique<platform::TextArea>(this, "InputText"), TerminalTab, 15, 402, 568,
                    106, L | R | B);
    InputText->SetStyled(true);
    InputText->SetReadOnly(false);
    InputText->SetScrollBars(true, false);
    InputText->SetBorder(true);
    InputText->SetAcceptTabs(false);
    InputText->SetLimitText(0);
    // Editable but disabled at first, so nothing can be typed until it is enabled.
    InputText->SetEnabled(false);
    InputText->KeyDown = [this](const std::string& key, int qtKey) { return InputText_KeyDown(key, qtKey); };
    InputText->MouseDown = [this](int x, int y, bool contextual) {
        return InputText_MouseDown(x, y, contextual);
    };

    // Calibration tab: the reference oscillator button, never shown.
    EnterTCXOBUTTON =
        put(w, std::make_unique<platform::BevelButton>(this, "EnterTCXOBUTTON", "Enter TCXO Data..."),
            CalibrationTab, 63, 244, 230, 25, None);
    EnterTCXOBUTTON->SetTextSize(12);
    EnterTCXOBUTTON->SetValue(false);
    EnterTCXOBUTTON->SetVisible(false);
    EnterTCXOBUTTON->SetEnabled(false);
    // Keeps the keyboard focus from landing on this button. The widget may be null, hence the
    // test.
    if (QWidget* widget = EnterTCXOBUTTON->widget()) widget->setFocusPolicy(Qt::NoFocus);
    EnterTCXOBUTTON->Action = [this] { EnterTCXOBUTTON_Action(); };
    return true;
}

bool Window1::_CreateControls3() {
    Window1& w = *this;
    CWModeText = label(w, "CWModeText", kProsignLegend, TerminalTab, 40, 68, 425, 20, L | T);

    // Port tab buttons.
    RefreshPortButton = button(w, "RefreshPortButton", "Refresh Port List", PortTab, 296, 126, 160, 20, None);
    RefreshPortButton->Action = [this] { RefreshPortButton_Action(); };
    TestCommsButton = button(w, "TestCommsButton", "Test Communications", PortTab, 296, 174, 160, 20, L | T);
    TestCommsButton->Action = [this] { TestCommsButton_Action(); };

    // Configuration and Calibration tabs: tool buttons, disabled until a radio check.
    const auto tool = [&](const std::string& name, const std::string& caption, int page, int top) {
        // The tool buttons form one column per page, 40 apart, each starting at top 80. Only name,
        // caption, page and top vary, and the caller binds the Action to the returned button.
        auto* b = button(w, name, caption, page, 63, top, 230, 20, L | T);
        b->SetEnabled(false);
        return b;
    };
    SaveConfigButton = tool("SaveConfigButton", "Save Q7 Configuration...", ConfigurationTab, 80);
    SaveConfigButton->Action = [this] { SaveConfigButton_Action(); };
    RestoreConfigButton = tool("RestoreConfigButton", "Restore Q7 Configuration...", ConfigurationTab, 120);
    RestoreConfigButton->Action = [this] { RestoreConfigButton_Action(); };
    EditFiltersButton = tool("EditFiltersButton", "Configure Crystal Filters...", ConfigurationTab, 160);
    EditFiltersButton->Action = [this] { EditFiltersButton_Action(); };
    EditCWMemoriesButton = tool("EditCWMemoriesButton", "Edit CW Memories...", ConfigurationTab, 200);
    EditCWMemoriesButton->Action = [this] { EditCWMemoriesButton_Action(); };
    EditBannerButton = tool("EditBannerButton", "Edit Power On Banner...", ConfigurationTab, 240);
    EditBannerButton->Action = [this] { EditBannerButton_Action(); };
    SetTimeButton = tool("SetTimeButton", "Set Q7 Date and Time...", ConfigurationTab, 280);
    SetTimeButton->Action = [this] { SetTimeButton_Action(); };
    CalibrateRFButton = tool("CalibrateRFButton", "Calibrate RF Gain...", CalibrationTab, 80);
    CalibrateRFButton->Action = [this] { CalibrateRFButton_Action(); };
    CalibrateButton = tool("CalibrateButton", "Calibrate Transmitter Gain...", CalibrationTab, 120);
    CalibrateButton->Action = [this] { CalibrateButton_Action(); };
    TxGainSummaryButton = tool("TxGainSummaryButton", "Display Tx Gain Summary", CalibrationTab, 160);
    TxGainSummaryButton->Action = [this] { TxGainSummaryButton_Action(); };

    // Command Tester tab buttons.
    EditMacrosButton = button(w, "EditMacrosButton", "Edit Macros", TesterTab, 391, 40, 90, 20, L | T);
    EditMacrosButton->Action = [this] { EditMacrosButton_Action(); };
    // Ends at 493 + 90 = 583, in line with the right edge of the command field, 15 + 568.
    ClearTextButton = button(w, "ClearTextButton", "Clear", TesterTab, 493, 40, 90, 20, L | T);
    ClearTextButton->Action = [this] { ClearTextButton_Action(); };

    // Terminal tab buttons.
    TransmitButton = button(w, "TransmitButton", "Transmit", TerminalTab, 247, 39, 105, 20, L | T);
    TransmitButton->SetEnabled(false);
    TransmitButton->Action = [this] { TransmitButton_Action(); };
    EditMemoriesButton =
        button(w, "EditMemoriesButton", "Edit Memories", TerminalTab, 359, 39, 108, 20, L | T);
    EditMemoriesButton->Action = [this] { EditMemoriesButton_Action(); };
    // Clear and Options both end at 473 + 105 = 578, the right edge of the last memory button
    // column, 448 + 130.
    ClearButton = button(w, "ClearButton", "Clear", TerminalTab, 473, 39, 105, 20, L | T);
    ClearButton->Action = [this] { ClearButton_Action(); };
    OptionsButton = button(w, "OptionsButton", "Options", TerminalTab, 473, 67, 105, 20, L | T);
    OptionsButton->Action = [this] { OptionsButton_Action(); };
    // Twelve of the sixteen memory buttons; the last column, 3, 7, 11 and 15, follows in
    // _CreateControls4.
    for (int i : {14, 10, 6, 2, 13, 9, 5, 1, 4, 8, 12, 0}) memButton(w, i);
    return true;
}

// Finishes the Terminal tab, then adds the status line and sets up the members that are not
// controls: the shell and the timers.
bool Window1::_CreateControls4() {
    Window1& w = *this;
    for (int i : {15, 11, 7, 3}) memButton(w, i);
    AutoscrollCB = checkBox(w, "AutoscrollCB", "Autoscroll", TerminalTab, 16, 381, 100, 20, L | B);
    AutoscrollCB->SetValue(true);
    // The drag strip between the terminal's text areas; its left end lies over the
    // Autoscroll box's right end.
    TermSeparator =
        put(w, std::make_unique<DragStrip>(this, "TermSeparator"), TerminalTab, 104, 379, 479, 24, L | R | B);
    // The strip spans 379 to 403 and so laps one or so pixels over OutputText, which ends at 380,
    // and InputText, which starts at 402. Its bottom lock keeps it between them when the height
    // changes.
    TermSeparator->MouseEnter = [this] { TermSeparator_MouseEnter(); };
    TermSeparator->MouseExit = [this] { TermSeparator_MouseExit(); };
    // The third argument, the contextual flag that the text areas pass on, is dropped here, so the
    // handler cannot tell a contextual click from a plain one.
    TermSeparator->MouseDown = [this](int x, int y, bool) { return TermSeparator_MouseDown(x, y); };
    TermSeparator->MouseDrag = [this](int x, int y) { TermSeparator_MouseDrag(x, y); };

    // On no tab, below the tab panel: the terminal's status line.
    DisplayStatus = label(w, "DisplayStatus", "Ready", NoTab, 8, 519, 549, 18, B, 11);
    DisplayStatus->SetVisible(false);
    DisplayStatus->Open = [this] { DisplayStatus_Open(); };

    // Replaced by a fresh Shell first and bound afterwards; the other way round the assignment
    // would wipe out both handlers.
    MyShell = Shell{};
    MyShell.Completed = [this] { MyShell_Completed(); };
    MyShell.DataAvailable = [this] { MyShell_DataAvailable(); };

    // Timers, all off at creation; the terminal and the revision check start theirs.
    const auto timer = [](platform::Timer& t, int period, std::function<void()> action) {
        // Switched off before the period and action are set, so a timer cannot fire while it is
        // half configured.
        t.SetMode(platform::Timer::ModeOff);
        t.SetPeriod(period);
        t.Action = std::move(action);
    };
    timer(TerminalTBtimer, 250, [this] { TerminalTBtimer_Action(); });
    timer(killTimer, 250, [this] { killTimer_Action(); });
    timer(TerminalTimer, 500, [this] { TerminalTimer_Action(); });
    timer(TerminalKeyboardTimer, 25, [this] { TerminalKeyboardTimer_Action(); });
    // Periods are in milliseconds: 6 * 60 * 60 * 1000 = 21600000, the six hours named in
    // AutoAlertCheck's caption.
    timer(Timer1, 21600000, [this] { Timer1_Action(); });

    // The one connection to the radio (closed at creation, 38400 bit/s 8N1 once opened) raises
    // its data event through the radio link, which hands the bytes to whoever listens.
    return true;
}

namespace {
// The window whose handlers the shared menu bar holds at present, or null for none. It is only
// compared and assigned, not dereferenced, and does not own the window.
const Window1* gMenuHandlersOwner = nullptr;
// Must name the same items as AddMenuHandlers. A name left out here would keep its handler on the
// menu bar after removal, still capturing a window that may be gone.
const char* const kHandledItems[] = {"HelpAboutQ7Zovu",
                                     "HelpReleaseNotes",
                                     "HelpQ7ZovuHelp",
                                     "ViewVerboseLogging",
                                     "FileExit",
                                     "ViewAdvancedMode",
                                     "EditCommandMacros",
                                     "EditCWTerminalMemories",
                                     "EditRTTYTerminalMemories",
                                     "EditPSKTerminalMemories",
                                     "ViewTrace",
                                     "BrowserHelp",
                                     "WindowMinimize",
                                     "WindowZoom",
                                     "WindowSetToDefaultPosition"};
}  // namespace

// Takes the handlers off only if this window was the last to install them. If window A and then
// window B called AddMenuHandlers, a call on A returns at once and B's menu keeps working. A
// second call on the same window does nothing.
void Window1::removeMenuHandlers() {
    if (gMenuHandlersOwner != this) return;
    for (const char* name : kHandledItems) MenuBar1::Instance()->RemoveHandler(name);
    gMenuHandlersOwner = nullptr;
}

// Binds the menu items to this window and records it as the owner. The handlers capture this, so
// removeMenuHandlers has to run before the window is destroyed.
void Window1::AddMenuHandlers() {
    MenuBar1* bar = MenuBar1::Instance();
    gMenuHandlersOwner = this;
    bar->SetHandler("HelpAboutQ7Zovu", [this] { return _HelpAboutQ7Zovu_Action(); });
    bar->SetHandler("HelpReleaseNotes", [this] { return _HelpReleaseNotes_Action(); });
    bar->SetHandler("HelpQ7ZovuHelp", [this] { return _HelpQ7ZovuHelp_Action(); });
    bar->SetHandler("ViewVerboseLogging", [this] { return _ViewVerboseLogging_Action(); });
    bar->SetHandler("FileExit", [this] { return _FileExit_Action(); });
    bar->SetHandler("ViewAdvancedMode", [this] { return _ViewAdvancedMode_Action(); });
    bar->SetHandler("EditCommandMacros", [this] { return _EditCommandMacros_Action(); });
    bar->SetHandler("EditCWTerminalMemories", [this] { return _EditCWTerminalMemories_Action(); });
    bar->SetHandler("EditRTTYTerminalMemories", [this] { return _EditRTTYTerminalMemories_Action(); });
    bar->SetHandler("EditPSKTerminalMemories", [this] { return _EditPSKTerminalMemories_Action(); });
    bar->SetHandler("ViewTrace", [this] { return _ViewTrace_Action(); });
    bar->SetHandler("BrowserHelp", [this] { return _BrowserHelp_Action(); });
    bar->SetHandler("WindowMinimize", [this] { return _WindowMinimize_Action(); });
    bar->SetHandler("WindowZoom", [this] { return _WindowZoom_Action(); });
    bar->SetHandler("WindowSetToDefaultPosition", [this] { return _WindowSetToDefaultPosition_Action(); });
}


// Controls' own opening steps that the window's design fixes.
void Window1::DataTableCheck_Open() { DataTableCheck->SetTextSize(12); }
// The empty bodies here and below are still called by the Open handlers bound in the creation
// stages, so deleting one means deleting its binding as well.
void Window1::SerialPortMenu_Open() {}
void Window1::PortCheck_Open() {}
void Window1::PortField_Open() {}
void Window1::StaticText19_Open() {}
void Window1::TesterField_Open() {}
void Window1::DisplayStatus_Open() {}
