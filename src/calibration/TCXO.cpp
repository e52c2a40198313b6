/*
 * Builds a fixed-size form of nineteen temperatures, each with a label and a text field that share
 * a member number from 0 to 18. The constructor sets up the frame and then makes the controls, so
 * the form is complete once construction ends. The member number drives the rest: the temperature
 * text, the column and row, and the label's StaticText number, which StaticText() turns back into
 * a label. OK and Cancel both just close the window, while Help passes a page to the shared help
 * engine.
 */
#include "calibration/TCXO.h"

#include <QWidget>

#include "app/UniHelpGlobals.h"

namespace {

// The tops of the ten rows of the two temperature columns.
constexpr int kRowTops[] = {140, 176, 212, 248, 285, 321, 357, 393, 429, 465};
// Ten members fill the left column and nine the right, so the last row top, 465, serves member 9
// only.
constexpr int kMembers = 19;

// Member 0 gives -20 and member 18 gives 70. Member 9 gives 25, which gets the asterisk that
// points to the note about the 25 C data.
std::string TemperatureText(int member) {
    const int celsius = -20 + 5 * member;
    return celsius == 25 ? "* 25" : std::to_string(celsius);
}

}  // namespace

// The fields share one name, so only the index tells them apart.
FreqDelta::FreqDelta(platform::Window* window, int index) : platform::TextField(window, "FreqDelta") {
    SetIndex(index);
}

TCXO* TCXO::Instance() { return platform::SingleInstance<TCXO>::Get(); }

bool TCXO::HasInstance() { return platform::SingleInstance<TCXO>::Has(); }

TCXO::TCXO() {
    Layout();
    CreateControls();
}

void TCXO::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Enter TCXO Calibration Data");
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 436, 580);
}

void TCXO::CreateControls() {
    auto label = [this](const std::string& name, const std::string& text, int left, int top, int width,
                        int height, platform::Label::Align align) {
        auto* l = Add(std::make_unique<platform::Label>(this, name, text));
        l->SetBounds(left, top, width, height);
        l->SetTextAlign(align);
        return l;
    };
    auto field = [](platform::TextField* f, int left, int top) {
        f->SetBounds(left, top, 80, 22);
        f->SetBorder(true);
        f->SetLimitText(0);
    };
    // Callers step the left edge by 72, leaving 12 between buttons. The last one ends at 416,
    // level with the group box.
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = Add(std::make_unique<platform::BevelButton>(this, name, caption));
        b->SetBounds(left, 547, 60, 22);
        // The buttons never take the keyboard focus.
        if (QWidget* w = b->widget()) w->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    using Align = platform::Label::Align;

    GroupBox1 = Add(std::make_unique<platform::GroupBox>(this, "GroupBox1", "Enter PPM Values"));
    GroupBox1->SetBounds(20, 14, 396, 521);
    StaticText1 = label("StaticText1", "Oscillator Frequency (Hz):", 138, 43, 168, 20, Align::Left);
    OscFreq = Add(std::make_unique<platform::TextField>(this, "OscFreq"));
    field(OscFreq, 310, 42);
    OscFreq->SetText("49380000");
    StaticText2 =
        label("StaticText2", "* 25 C data may appear twice on printed sheet", 32, 68, 334, 20, Align::Left);
    StaticText3 = label("StaticText3", "Temp", 42, 100, 52, 20, Align::Left);
    StaticText4 = label("StaticText4", "Temp", 254, 100, 52, 20, Align::Left);
    StaticText5 = label("StaticText5", "Frequency\nDelta (ppm)", 88, 100, 100, 34, Align::Center);
    StaticText5->SetMultiline(true);
    StaticText6 = label("StaticText6", "Frequency\nDelta (ppm)", 300, 100, 100, 34, Align::Center);
    StaticText6->SetMultiline(true);
    // The left column's labels (members 0 to 9), the check box, then the right column's.
    for (int i = 0; i < 10; ++i)
        TemperatureLabels.push_back(label("StaticText" + std::to_string(i + 7), TemperatureText(i), 32,
                                          kRowTops[i], 34, 20, Align::Right));
    UseDataCheck =
        Add(std::make_unique<platform::CheckBox>(this, "UseDataCheck", "Allow Q7 to Use Calibration Data"));
    UseDataCheck->SetBounds(42, 503, 238, 20);
    UseDataCheck->SetValue(false);
    // Rows start again at the top, so 10 is subtracted, while the names run on from StaticText17
    // to StaticText25.
    for (int i = 10; i < kMembers; ++i)
        TemperatureLabels.push_back(label("StaticText" + std::to_string(i + 7), TemperatureText(i), 245,
                                          kRowTops[i - 10], 34, 20, Align::Right));
    for (int i = 0; i < kMembers; ++i) {
        // The leading colons are needed because the member array FreqDelta hides the class of the
        // same name.
        auto* f = Add(std::make_unique<::FreqDelta>(this, i));
        // Member 9 lands at 98, 465 and member 10 at 310, 140.
        field(f, i < 10 ? 98 : 310, kRowTops[i % 10]);
        f->SetTextAlign(Align::Right);
        FreqDelta.push_back(f);
    }

    HelpButton = button("HelpButton", "Help", 356);
    ApplyButton = button("ApplyButton", "Apply", 284);
    CancelButton = button("CancelButton", "Cancel", 212);
    OKButton = button("OKButton", "OK", 140);
    HelpButton->Action = [this] { HelpButton_Action(); };
    CancelButton->Action = [this] { CancelButton_Action(); };
    OKButton->Action = [this] { OKButton_Action(); };
}

platform::Label* TCXO::StaticText(int number) const {
    const int member = number - 7;
    // Valid numbers are 7 to 25. For example, 6 gives -1 and 26 gives 19, and both return null, so
    // callers must check.
    if (member < 0 || size_t(member) >= TemperatureLabels.size()) return nullptr;
    return TemperatureLabels[size_t(member)];
}

void TCXO::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("Tcxo.htm"));
}

void TCXO::CancelButton_Action() { Close(); }

void TCXO::OKButton_Action() { Close(); }
