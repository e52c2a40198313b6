#pragma once
// The licence agreement shown on the first run: the text of "License.rtf" from the help
// folder, "Yes" (accepted: Window1::m_Agree) and "No". Without the file the program cannot
// go on: it says so and quits.
#include <string>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class LicenseAgreement : public platform::Window, public MenuBar1Items {
public:
    static LicenseAgreement* Instance() { return platform::SingleInstance<LicenseAgreement>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<LicenseAgreement>::Has(); }

    LicenseAgreement();

    platform::TextArea* LicenseText = nullptr;
    platform::Label* QuestionText = nullptr;
    platform::PushButton* NoButton = nullptr;
    platform::PushButton* YesButton = nullptr;

    void YesButton_Action();
    void NoButton_Action();
    void Event_Open();

private:
    void Layout();
    void CreateControls();
    void MissingLicense();
};
