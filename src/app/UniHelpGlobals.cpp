#include "app/UniHelpGlobals.h"

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"

namespace UniHelpGlobals {

std::unique_ptr<platform::HelpEngine> MakeEngine() {
    auto e = std::make_unique<platform::HelpEngine>();
    e->AutoSet = false;
    UHelpWidth = 800;
    UHelpHeight = 400;
    if (Window1::HasInstance()) {
        // Help asked for during start-up: the window is held off screen, its place is the saved top.
        const Window1* w = Window1::Instance();
        UHelpTop = (w->m_parkedOffScreen ? w->m_savedTop : w->Top()) + 80;
        UHelpLeft = w->Left() + 80;
    }
    // IconCategory, IconCategoryOpen and IconPage: the viewer's own book and page pictures.
    e->FontName = "Arial";
    e->AltFont = "Helvetica";
    e->FontSize = 11;
    e->UseFullTextSearch = true;
    e->ShowSearchHighlights = true;
    e->ShowPrintButton = false;
    e->UseVirtualVolume = false;
    e->HelpFolder = Globals::appHelpFolder;
    e->HomePage = "RZ8Vuridud.html";
    e->HelpTitle = "RZ8 Zadovuv Help";
    return e;
}

platform::HelpEngine* Engine() {
    if (!UniHelp) UniHelp = MakeEngine();
    return UniHelp.get();
}

}  // namespace UniHelpGlobals
