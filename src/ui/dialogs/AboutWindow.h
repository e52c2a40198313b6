#pragma once
// The about box: the icon, the program's name and revision, and the licence text on request.
// Shown without waiting; showing it again brings the open box to the front.
#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class AboutWindow : public platform::Window, public MenuBar1Items {
public:
    static AboutWindow* Instance() { return platform::SingleInstance<AboutWindow>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<AboutWindow>::Has(); }

    AboutWindow();

    platform::Canvas* Canvas1 = nullptr;
    platform::Label* NameText = nullptr;
    platform::Label* RevisionText = nullptr;
    platform::PushButton* LicenseButton = nullptr;
    platform::PushButton* OKButton = nullptr;

    void LicenseButton_Action();
    void OKButton_Action();

private:
    void Layout();
    void CreateControls();
};
