#pragma once
// The font panel: font, style and size of the terminal's two text areas, tried on a sample
// and applied to both areas with OK.
#include <string>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class FontPanel : public platform::Window, public MenuBar1Items {
public:
    static FontPanel* Instance() { return platform::SingleInstance<FontPanel>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<FontPanel>::Has(); }

    FontPanel();

    platform::ListBox* FontList = nullptr;
    platform::GroupBox* GroupBox1 = nullptr;
    platform::Label* SampleField = nullptr;
    platform::ListBox* StyleList = nullptr;
    platform::Label* Label1 = nullptr;
    platform::Label* Label2 = nullptr;
    platform::ListBox* SizeList = nullptr;
    platform::Label* Label3 = nullptr;
    platform::PushButton* PushButton1 = nullptr;  // "OK"
    platform::PushButton* PushButton2 = nullptr;  // "Cancel"
    platform::PushButton* PushButton3 = nullptr;  // "Default"

    // Clicks on a list's cell; false lets the list select the clicked row.
    bool FontList_CellClick(int row, int column);
    bool StyleList_CellClick(int row, int column);
    bool SizeList_CellClick(int row, int column);
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    void Event_Open();

    // The sample's font, size (points, 0 for the default), bold and italic flags.
    const std::string& SampleFont() const { return sampleFont_; }
    float SampleSize() const { return sampleSize_; }
    bool SampleBold() const { return sampleBold_; }
    bool SampleItalic() const { return sampleItalic_; }

private:
    void Layout();
    void CreateControls();
    void showSample();
    std::string sampleStyle() const;

    std::string sampleFont_ = "System";
    float sampleSize_ = 0;
    bool sampleBold_ = false;
    bool sampleItalic_ = false;
};
