#pragma once
// The power-on banner editor, "Q7 Power On Banner": one field of up to 22 letters and digits,
// read from the radio when the window opens and written back on Save.
//
// Shown modally by the Configuration tab's "Edit Power On Banner..." button. It shows itself
// first and then reads (the progress wheel turns in the field's place meanwhile, and Cancel
// works). Each transfer holds the radio link from its first command to its last reply; the
// close box during a transfer acts as Cancel and the window closes when the transfer returns.
#include <string>

#include "app/MenuBar1Items.h"
#include "editors/ReadOnceShown.h"
#include "editors/banner/BannerStore.h"
#include "platform/Control.h"
#include "platform/Window.h"

class BannerWindow : public platform::Window, public MenuBar1Items {
public:
    static BannerWindow* Instance() { return platform::SingleInstance<BannerWindow>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<BannerWindow>::Has(); }

    BannerWindow();
    ~BannerWindow() override;

    // Properties: the last block command sent for the banner and the radio's reply to it.
    std::string strCommand;
    std::string strResponse;

    // Controls, in creation order.
    platform::Label* StaticText1 = nullptr;
    platform::TextField* EditField1 = nullptr;
    platform::GroupBox* GroupBox1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::ProgressWheel* ProgressWheel1 = nullptr;
    platform::PushButton* PushButton1 = nullptr;  // "Save"
    platform::PushButton* PushButton2 = nullptr;  // "Cancel"

    void EditField1_TextChange();
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Close();
    void Event_Open();

    // The banner store: the banner read into `text` (empty when it could not be read, which
    // BannerRead() then tells); the write, true once the radio has confirmed it.
    void ReadPowerOnBanner(std::string& text);
    bool WritePowerOnBanner(const std::string& text);
    bool writebanner(int64_t bank, int64_t address, int64_t value);

    // The banner was read from the radio: only then can Save write the field.
    bool BannerRead() const { return bannerRead_; }
    bool TransferRunning() const { return transferRunning_; }

private:
    void Layout();
    void CreateControls();
    void ReadWhenShown();
    bool CancelCloseRequest();

    ReadOnceShown opening_;  // starts the opening read once the window shows
    bool bannerRead_ = false;
    bool transferRunning_ = false;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    bool busy_ = false;  // the last write could not begin: another user held the link
    BannerStore::Ending lastWrite_ = BannerStore::Ending::Done;
};
