#pragma once
// Shows an RTF document of the help folder (Globals::fileToDisplay) as styled, read-only
// text. A missing document is reported and the viewer does not stay open.
#include <string>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"

class QTextDocument;

// Reads a document of the help folder into `doc`; false when the file cannot be read.
// What can be made of a damaged or non-RTF file is shown as it is.
bool LoadHelpDocument(const std::string& name, QTextDocument& doc);

class RTFDocumentWindow : public platform::Window, public MenuBar1Items {
public:
    static RTFDocumentWindow* Instance() { return platform::SingleInstance<RTFDocumentWindow>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<RTFDocumentWindow>::Has(); }

    RTFDocumentWindow();

    platform::TextArea* DocumentText = nullptr;
    platform::PushButton* CloseButton = nullptr;

    void CloseButton_Action();
    void Event_Open();

private:
    void Layout();
    void CreateControls();
};
