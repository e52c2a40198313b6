/*
 * Lets the user choose a font, style and size for the terminal's text areas, with a live sample.
 * The constructor builds the controls, and Event_Open fills the font list and takes the starting
 * choice from the receive area. Clicks in the lists change the sample fields, and showSample draws
 * the sample from them. The text areas themselves change only when OK is pressed; Default resets
 * the choice and leaves the window open.
 */
#include "terminal/FontPanel.h"

#include <QApplication>
#include <QFont>
#include <QListWidget>
#include <QString>
#include <cmath>

#include "platform/Services.h"
#include "terminal/Terminal.h"

namespace {

// The order matters: sampleStyle uses bold as 1 and italic as 2 to form the index, and
// StyleList_CellClick turns the row back into the two flags.
const char* const kStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
const char* const kSizes[] = {"8",  "9",  "10", "11", "12", "13", "14", "16", "18",
                              "20", "22", "24", "26", "28", "36", "48", "72"};

// Gives null when the control's widget is not a QListWidget, so callers test the result before
// using it.
QListWidget* listOf(platform::ListBox* list) { return qobject_cast<QListWidget*>(list->widget()); }

// Selects every row whose text is `wanted` (without regard to case), showing each from two rows
// above; the last match is the one left selected and in view.
void rowSearch(platform::ListBox* list, const std::string& wanted) {
    // With no matching row the selection stays as it was.
    QListWidget* widget = listOf(list);
    const QString text = QString::fromStdString(wanted);
    for (int row = 0; row < list->ListCount(); ++row) {
        if (QString::fromStdString(list->List(row)).compare(text, Qt::CaseInsensitive) != 0) continue;
        list->SetListIndex(row);
        if (widget)
            widget->scrollToItem(widget->item(std::max(row - 2, 0)), QAbstractItemView::PositionAtTop);
    }
}

// A size as the default number-to-text conversion writes it: 13 as "13", 12.5 as "12.5".
std::string sizeText(float size) {
    // Whole sizes must come out without a decimal part, because rowSearch compares this text with
    // the rows of kSizes.
    if (std::trunc(size) == size) return std::to_string(static_cast<long long>(size));
    return QString::number(static_cast<double>(size)).toStdString();
}

// The name the program stores for an area's font: "System" for the system's own face.
std::string fontNameOf(const QFont& f) {
    return f.family() == QApplication::font().family() ? "System" : f.family().toStdString();
}

// A list whose clicks reach `handler` with the clicked row; the list then selects it.
void onCellClick(platform::ListBox* list, std::function<bool(int row, int column)> handler) {
    // itemPressed comes from mouse presses, so a row selected by rowSearch does not run the
    // handler. The widget is also the connection's context object, which ends the connection when
    // the widget is destroyed.
    QListWidget* widget = listOf(list);
    if (!widget) return;
    QObject::connect(widget, &QListWidget::itemPressed, widget, [widget, handler](QListWidgetItem* item) {
        if (item) handler(widget->row(item), 0);
    });
}

// Add takes over the unique_ptr, so the pointer returned is for use and must not be deleted. All
// three lists share the top edge 40 and the height 100.
platform::ListBox* makeList(FontPanel& w, const std::string& name, int left, int width) {
    auto* list = w.Add(std::make_unique<platform::ListBox>(&w, name));
    list->SetBounds(left, 40, width, 100);
    if (QListWidget* widget = listOf(list)) {
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    return list;
}

// Placed at 21, just above the lists at 40; callers pass the left edge of the list it names.
platform::Label* makeLabel(FontPanel& w, const std::string& name, const std::string& text, int left) {
    auto* label = w.Add(std::make_unique<platform::Label>(&w, name, text));
    label->SetBounds(left, 21, 47, 20);
    return label;
}

platform::PushButton* makeButton(FontPanel& w, const std::string& name, const std::string& caption, int top) {
    auto* button = w.Add(std::make_unique<platform::PushButton>(&w, name, caption));
    button->SetBounds(388, top, 65, 20);
    return button;
}

}  // namespace

// The controls are created before the Open handler is set, because Event_Open uses the lists
// straight away.
FontPanel::FontPanel() {
    Layout();
    CreateControls();
    platform::Window::Open = [this] { Event_Open(); };
}

void FontPanel::Layout() {
    TakeMenuBar1(*this);
    SetTitle("Font");
    SetFrame(platform::FrameKind::Document);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(true);
    // Sets the size and keeps the window's present position.
    SetBounds(Left(), Top(), 465, 299);
    SetMinimumSize(64, 64);
    SetMaximumSize(32000, 32000);
}

void FontPanel::CreateControls() {
    // In the order of the keyboard focus: font, style and size lists, then the buttons.
    FontList = makeList(*this, "FontList", 20, 182);
    GroupBox1 = Add(std::make_unique<platform::GroupBox>(this, "GroupBox1", "Sample"));
    GroupBox1->SetBounds(62, 178, 350, 88);
    SampleField = Add(std::make_unique<platform::Label>(this, "SampleField", "AaBbYyZz"));
    // Lies within GroupBox1 below its title: both end at 266, from 197 + 69 and 178 + 88.
    SampleField->SetBounds(62, 197, 350, 69);
    SampleField->SetTextAlign(platform::Label::Align::Center);
    SampleField->SetTextColor(0x000000);
    StyleList = makeList(*this, "StyleList", 214, 100);
    for (const char* s : kStyles) StyleList->AddRow(s);
    Label1 = makeLabel(*this, "Label1", "Font:", 20);
    Label2 = makeLabel(*this, "Label2", "Style:", 214);
    SizeList = makeList(*this, "SizeList", 325, 47);
    for (const char* s : kSizes) SizeList->AddRow(s);
    Label3 = makeLabel(*this, "Label3", "Size:", 325);
    PushButton1 = makeButton(*this, "PushButton1", "OK", 40);
    PushButton2 = makeButton(*this, "PushButton2", "Cancel", 74);
    PushButton2->SetCancel(true);
    PushButton3 = makeButton(*this, "PushButton3", "Default", 108);
    PushButton3->SetCancel(true);

    onCellClick(FontList, [this](int row, int column) { return FontList_CellClick(row, column); });
    onCellClick(StyleList, [this](int row, int column) { return StyleList_CellClick(row, column); });
    onCellClick(SizeList, [this](int row, int column) { return SizeList_CellClick(row, column); });
    PushButton1->Action = [this] { PushButton1_Action(); };
    PushButton2->Action = [this] { PushButton2_Action(); };
    PushButton3->Action = [this] { PushButton3_Action(); };
}

void FontPanel::Event_Open() {
    // "System" is added by hand, as it is the name fontNameOf gives the application's own family.
    // The rows have to be there before rowSearch looks for the current font.
    FontList->AddRow("System");
    const int fonts = platform::FontCount();
    for (int i = 0; i < fonts; ++i) FontList->AddRow(platform::FontName(i));

    // The receive area's font is the terminal's.
    if (platform::TextArea* output = Terminal::TheScreen().OutputText) {
        // Without a widget, QFont() stands for the application's default font, which fontNameOf
        // then names "System".
        const QFont f = output->widget() ? output->widget()->font() : QFont();
        sampleBold_ = f.bold();
        sampleItalic_ = f.italic();
        sampleSize_ = static_cast<float>(output->TextSize());
        sampleFont_ = fontNameOf(f);
    }
    rowSearch(FontList, sampleFont_);
    // A size of 0 means none is known, so 13 is used, the same size that Default sets.
    if (sampleSize_ == 0) sampleSize_ = 13;
    rowSearch(SizeList, sizeText(sampleSize_));
    const std::string style = sampleStyle();
    for (int row = 0; row < StyleList->ListCount(); ++row)
        if (StyleList->List(row) == style) StyleList->SetListIndex(row);
    Terminal::m_termStyle = style;
    showSample();
}

bool FontPanel::FontList_CellClick(int row, int) {
    Terminal::m_termFont = FontList->List(row);
    sampleFont_ = Terminal::m_termFont;
    showSample();
    return false;
}

bool FontPanel::StyleList_CellClick(int row, int) {
    // Row 3 sets both flags and row 0 clears both.
    sampleBold_ = row == 1 || row == 3;
    sampleItalic_ = row == 2 || row == 3;
    showSample();
    return false;
}

bool FontPanel::SizeList_CellClick(int row, int) {
    sampleSize_ = QString::fromStdString(SizeList->List(row)).toFloat();
    showSample();
    return false;
}

void FontPanel::PushButton1_Action() {
    const Terminal::Screen& screen = Terminal::TheScreen();
    for (platform::TextArea* area : {screen.OutputText, screen.InputText}) {
        // Either text area may be absent, and the other one still gets the font.
        if (!area) continue;
        area->SetBold(sampleBold_);
        area->SetItalic(sampleItalic_);
        area->SetTextSize(static_cast<int>(sampleSize_));
        area->SetTextFont(sampleFont_);
    }
    Terminal::m_termStyle = sampleStyle();
    Close();
}

// Closes without giving the chosen font to the text areas.
void FontPanel::PushButton2_Action() { Close(); }

// Changes only the sample and the list selections; OK is still needed to apply them. The fields
// are set directly because selecting rows from code does not run the click handlers.
void FontPanel::PushButton3_Action() {
    sampleSize_ = 13;
    sampleFont_ = "System";
    sampleBold_ = false;
    sampleItalic_ = false;
    rowSearch(FontList, sampleFont_);
    rowSearch(SizeList, "13");
    rowSearch(StyleList, "Regular");
    showSample();
}

std::string FontPanel::sampleStyle() const {
    // Bold and italic together give 1 + 2 = 3, "Bold Italic"; neither gives 0, "Regular".
    return kStyles[(sampleBold_ ? 1 : 0) + (sampleItalic_ ? 2 : 0)];
}

// Must be called after each change to the sample fields, since nothing else updates the sample
// text.
void FontPanel::showSample() {
    SampleField->SetTextFont(sampleFont_);
    SampleField->SetTextSize(static_cast<int>(std::lround(sampleSize_)));
    SampleField->SetBold(sampleBold_);
    SampleField->SetItalic(sampleItalic_);
}
