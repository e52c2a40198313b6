// The shared menu bar in the dialogs and viewers. The document windows (viewers) show it above
// their content, as the window's own copy; the boxes (message boxes, questions, the busy notice,
// the progress window) show no bar, as is usual on Linux. In both, the seventeen accessors find
// the shared items of their own names, the content keeps the design size and the controls their
// design places, and no dialog takes over an item from the main window.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/Globals.h"
#include "app/MenuBar1.h"
#include "app/MenuBar1Items.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/MessageChoice.h"
#include "ui/dialogs/MessageWindow.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/dialogs/RTFDocumentWindow.h"
#include "ui/dialogs/TextFileDisplayWindow.h"
#include "ui/dialogs/initWin.h"

namespace {

using K = platform::MenuItem::Kind;
using Accessor = platform::MenuItem* (MenuBar1Items::*)() const;

struct AccessorRow {
    Accessor get;
    const char* name;
    const char* menu;  // nullptr for the menus themselves
    const char* caption;
    K kind;
};

const AccessorRow kAccessors[] = {
    {&MenuBar1Items::HelpMenu, "HelpMenu", nullptr, "Help", K::Normal},
    {&MenuBar1Items::BrowserHelp, "BrowserHelp", "HelpMenu", "Open Help In Browser", K::Normal},
    {&MenuBar1Items::UntitledSeparator, "UntitledSeparator", "HelpMenu", "-", K::Separator},
    {&MenuBar1Items::HelpAboutQ7Zovu, "HelpAboutQ7Zovu", "HelpMenu", "About Q7 Zadovuv", K::About},
    {&MenuBar1Items::HelpReleaseNotes, "HelpReleaseNotes", "HelpMenu", "Q7 Firmware Release Notes",
     K::Normal},
    {&MenuBar1Items::HelpQ7ZovuHelp, "HelpQ7ZovuHelp", "HelpMenu", "Q7Vuridud Help", K::Normal},
    {&MenuBar1Items::WindowMenu, "WindowMenu", nullptr, "Window", K::Normal},
    {&MenuBar1Items::WindowSetToDefaultPosition, "WindowSetToDefaultPosition", "WindowMenu",
     "Set To Default Position", K::Normal},
    {&MenuBar1Items::UntitledItem1, "UntitledItem1", "WindowMenu", "-", K::Separator},
    {&MenuBar1Items::WindowZoom, "WindowZoom", "WindowMenu", "Zoom", K::Normal},
    {&MenuBar1Items::WindowMinimize, "WindowMinimize", "WindowMenu", "Minimize", K::Normal},
    {&MenuBar1Items::ViewMenu, "ViewMenu", nullptr, "View", K::Normal},
    {&MenuBar1Items::ViewVerboseLogging, "ViewVerboseLogging", "ViewMenu", "Verbose Logging", K::Normal},
    {&MenuBar1Items::ViewTrace, "ViewTrace", "ViewMenu", "Trace", K::Normal},
    {&MenuBar1Items::ViewAdvancedMode, "ViewAdvancedMode", "ViewMenu", "Advanced Mode", K::Normal},
    {&MenuBar1Items::FileMenu, "FileMenu", nullptr, "File", K::Normal},
    {&MenuBar1Items::FileQuit, "FileQuit", "FileMenu", "Quit", K::Quit},
};

// Each window as its callers get it (through its single instance), with its design size.
struct WindowRow {
    const char* name;
    std::function<platform::Window*()> open;
    int width, height;
    bool showsBar;
};

const WindowRow kWindows[] = {
    {"ProgressWin", [] { return ProgressWin::Instance(); }, 500, 317, false},
    {"MyYesWindow", [] { return MyYesWindow::Instance(); }, 509, 185, false},
    {"TextFileDisplayWindow", [] { return TextFileDisplayWindow::Instance(); }, 468, 458, true},
    {"initWin", [] { return initWin::Instance(); }, 249, 64, false},
    {"MyMsgBoxWin", [] { return MyMsgBoxWin::Instance(); }, 420, 132, false},
    {"MessageChoice", [] { return MessageChoice::Instance(); }, 296, 119, false},
    {"MessageWindow", [] { return MessageWindow::Instance(); }, 360, 110, false},
    {"AboutWindow", [] { return AboutWindow::Instance(); }, 360, 140, true},
    {"LicenseAgreement", [] { return LicenseAgreement::Instance(); }, 560, 440, true},
    {"RTFDocumentWindow",
     [] {
         Globals::fileToDisplay = "License.rtf";
         return RTFDocumentWindow::Instance();
     },
     560, 460, true},
};

// The menu actions the window's own bar shows, by object name (menus and items).
std::map<std::string, QAction*> actionsShownBy(QMenuBar* bar) {
    std::map<std::string, QAction*> shown;
    for (QAction* m : bar->actions()) {
        shown[m->objectName().toStdString()] = m;
        if (m->menu())
            for (QAction* a : m->menu()->actions()) shown[a->objectName().toStdString()] = a;
    }
    return shown;
}

std::set<std::string> handledItems() {
    std::set<std::string> handled;
    for (const auto& row : kAccessors)
        if (MenuBar1::Instance()->HasHandler(row.name)) handled.insert(row.name);
    return handled;
}

class DialogMenuBar : public ::testing::TestWithParam<WindowRow> {
protected:
    void SetUp() override {
        testutil::MainWindow();  // the question windows answer through it; it owns the menu handlers
        handledBefore = handledItems();
        w = GetParam().open();
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(w->IsClosed());
        w->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (w && !w->IsClosed()) w->Close();
        testutil::DrainEvents();
    }
    platform::Window* w = nullptr;
    std::set<std::string> handledBefore;
};

TEST_P(DialogMenuBar, ADocumentWindowShowsItsOwnCopyOfTheSharedBarABoxNone) {
    QMenuBar* bar = w->MenuBar();
    if (!GetParam().showsBar) {
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(w->widget()->menuWidget(), nullptr);
        // Switching the design's bar on (the progress window's opening does) shows nothing.
        w->SetMenuBarVisible(true);
        EXPECT_EQ(w->widget()->menuWidget(), nullptr);
        EXPECT_EQ(w->Height(), GetParam().height);
        return;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NE(bar, MenuBar1::Instance()->QtMenus());
    EXPECT_NE(bar, testutil::MainWindow()->MenuBar());
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 4);
    const char* titles[] = {"File", "View", "Window", "Help"};
    for (int m = 0; m < 4; ++m) EXPECT_EQ(menus[m]->text(), titles[m]);
    // The same actions as the main window's bar, so check marks show everywhere.
    EXPECT_EQ(actionsShownBy(bar), actionsShownBy(testutil::MainWindow()->MenuBar()));
}

TEST_P(DialogMenuBar, EachAccessorFindsTheItemOfItsNameInTheWindowsBar) {
    auto* items = dynamic_cast<MenuBar1Items*>(w);
    ASSERT_NE(items, nullptr);
    const bool ownBar = GetParam().showsBar;
    const auto shown = ownBar ? actionsShownBy(w->MenuBar()) : std::map<std::string, QAction*>{};
    for (const auto& row : kAccessors) {
        SCOPED_TRACE(row.name);
        platform::MenuItem* item = (items->*row.get)();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item, MenuBar1::Item(row.name));
        EXPECT_EQ(item->Name(), row.name);
        EXPECT_EQ(item->Text(), row.caption);
        EXPECT_EQ(item->ItemKind(), row.kind);
        if (row.menu) {
            ASSERT_NE(item->Parent(), nullptr);
            EXPECT_EQ(item->Parent()->Name(), row.menu);
            if (!ownBar) continue;
            auto it = shown.find(row.name);
            ASSERT_NE(it, shown.end()) << "not in the window's own bar";
            EXPECT_EQ(it->second, item->action());
        } else {
            EXPECT_EQ(item->Parent(), nullptr);
            if (ownBar) {
                EXPECT_NE(shown.find(row.name), shown.end()) << "not in the window's own bar";
            }
        }
    }
}

TEST_P(DialogMenuBar, ContentKeepsTheDesignSizeBelowTheBar) {
    const WindowRow& row = GetParam();
    QWidget* content = w->content();
    EXPECT_EQ(w->Width(), row.width);
    EXPECT_EQ(w->Height(), row.height);
    EXPECT_EQ(content->size(), QSize(row.width, row.height));
    if (row.showsBar) {
        const QRect bar = w->MenuBar()->geometry();
        EXPECT_GT(bar.height(), 0);
        EXPECT_EQ(content->geometry().top(), bar.bottom() + 1) << "the bar lies above the content, not over it";
        EXPECT_EQ(w->widget()->height(), row.height + bar.height());
    } else {
        EXPECT_EQ(content->geometry().top(), 0);
        EXPECT_EQ(w->widget()->height(), row.height);
    }
    // Every control sits where its design puts it, measured from the content's corner.
    for (const auto& c : w->Controls()) {
        SCOPED_TRACE(c->Name());
        const QPoint at = c->widget()->mapTo(content, QPoint(0, 0));
        EXPECT_EQ(at, QPoint(c->Left(), c->Top()));
        EXPECT_EQ(c->widget()->size(), QSize(c->Width(), c->Height()));
        EXPECT_LE(c->Left() + c->Width(), row.width);
        EXPECT_LE(c->Top() + c->Height(), row.height);
    }
}

TEST_P(DialogMenuBar, InstallsNoMenuHandler) { EXPECT_EQ(handledItems(), handledBefore); }

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogMenuBar, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowRow>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
