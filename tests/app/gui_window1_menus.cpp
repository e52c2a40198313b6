// The main window's menu commands, chosen through the shared menu bar: the View modes and
// their globals, the Command Tester layout by mode, the Window commands, the about box, the
// help, and the documents handed to the desktop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/MenuBar1.h"
#include "app/UniHelpGlobals.h"
#include "platform/HelpEngine.h"
#include "platform/HelpViewer.h"
#include "platform/MenuBar.h"
#include "platform/Services.h"
#include "support/ChildTest.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/mainwindow/Window1.h"

// Records the URLs handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

void choose(const char* item) {
    platform::MenuItem* i = MenuBar1::Item(item);
    ASSERT_NE(i, nullptr) << item;
    i->action()->trigger();
}

class Window1Menus : public ::testing::Test {
protected:
    std::unique_ptr<Window1> w;
    UrlRecorder recorder;
    std::vector<std::string> messages;

    void SetUp() override {
        Globals::m_Verbose = Globals::m_TraceMode = Globals::m_AdvancedMode = false;
        Globals::m_FirmwareStatus = "Unknown";
        Globals::m_isQ7 = false;
        for (const char* n : {"ViewVerboseLogging", "ViewTrace", "ViewAdvancedMode"})
            MenuBar1::Item(n)->SetChecked(false);
        w = std::make_unique<Window1>();
        Globals::m_TabPanel = w->TabPanel1->Value();
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        platform::SetMsgBoxHook([this](const std::string& text) { messages.push_back(text); });
    }

    void TearDown() override {
        platform::SetMsgBoxHook({});
        QDesktopServices::unsetUrlHandler("file");
        w.reset();
        Globals::m_Verbose = Globals::m_TraceMode = Globals::m_AdvancedMode = false;
        Globals::m_FolderPath.clear();
    }
};

TEST_F(Window1Menus, VerboseAndTraceFlipFlagAndCheckMarkTogether) {
    struct Case {
        const char* item;
        bool* flag;
    };
    for (const Case& c :
         {Case{"ViewVerboseLogging", &Globals::m_Verbose}, Case{"ViewTrace", &Globals::m_TraceMode}}) {
        SCOPED_TRACE(c.item);
        choose(c.item);
        EXPECT_TRUE(*c.flag);
        EXPECT_TRUE(MenuBar1::Item(c.item)->Checked());
        EXPECT_TRUE(MenuBar1::Item(c.item)->action()->isChecked());
        choose(c.item);
        EXPECT_FALSE(*c.flag);
        EXPECT_FALSE(MenuBar1::Item(c.item)->Checked());
        EXPECT_FALSE(MenuBar1::Item(c.item)->action()->isChecked());
    }
    // The two modes are independent of each other and of advanced mode.
    choose("ViewTrace");
    EXPECT_TRUE(Globals::m_TraceMode);
    EXPECT_FALSE(Globals::m_Verbose);
    EXPECT_FALSE(Globals::m_AdvancedMode);
}

TEST_F(Window1Menus, AdvancedModeAwayFromTheTesterTabWaitsForItsSelection) {
    w->TabPanel1->SetValue(2);
    ASSERT_EQ(Globals::m_TabPanel, 2);
    choose("ViewAdvancedMode");
    EXPECT_TRUE(Globals::m_AdvancedMode);
    EXPECT_TRUE(w->ViewAdvancedMode()->Checked());
    // The Firmware tab changes at once.
    for (platform::Control* c :
         std::vector<platform::Control*>{w->LoadMCUText, w->LoadFPFText, w->LoadDSP1Text, w->LoadDSP2Text,
                                         w->MCUcheck, w->FPFcheck, w->DSP1check, w->DSP2check})
        EXPECT_TRUE(c->Visible()) << c->Name();
    EXPECT_EQ(w->SendQ7Button->Caption(), "Send Checked Items To Q7");
    // The tester tab is laid out when it is selected.
    w->TabPanel1->SetValue(4);
    ASSERT_EQ(Globals::m_TabPanel, 4);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(w->CommandMacroButton[i]->Visible()) << i;
    EXPECT_EQ(w->MacroButtonGroup->Height(), 270);
    EXPECT_EQ(w->TesterTermField->Top(), 383);
    EXPECT_EQ(w->TesterTermField->Top() + w->TesterTermField->Height(), 503);

    // Off again while the tester tab is shown: its layout changes at once.
    choose("ViewAdvancedMode");
    EXPECT_FALSE(Globals::m_AdvancedMode);
    EXPECT_FALSE(w->ViewAdvancedMode()->Checked());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(w->CommandMacroButton[i]->Visible(), i < 16) << i;
    EXPECT_EQ(w->MacroButtonGroup->Height(), 140);
    EXPECT_EQ(w->TesterTermField->Top(), 253);
    // The reply area keeps its bottom edge inside the tab panel.
    EXPECT_EQ(w->TesterTermField->Top() + w->TesterTermField->Height(), 503);
    EXPECT_EQ(w->SendQ7Button->Caption(), "Send All Firmware To Q7");
    EXPECT_FALSE(w->LoadMCUText->Visible());
    EXPECT_FALSE(w->MCUcheck->Visible());

    // On again on the tester tab.
    choose("ViewAdvancedMode");
    for (int i = 16; i < 32; ++i) EXPECT_TRUE(w->CommandMacroButton[i]->Visible()) << i;
    EXPECT_EQ(w->MacroButtonGroup->Height(), 270);
    EXPECT_EQ(w->TesterTermField->Top(), 383);
    EXPECT_EQ(w->TesterTermField->Height(), 120);
}

TEST_F(Window1Menus, TesterLayoutKeepsTheReplyAreaInsideALargerWindow) {
    w->SetHeight(640);
    w->TabPanel1->SetValue(4);
    // Off: the reply area takes the place of the hidden buttons, down to the panel's edge.
    EXPECT_EQ(w->TesterTermField->Top(), 253);
    EXPECT_EQ(w->TesterTermField->Top() + w->TesterTermField->Height(), 603);
    choose("ViewAdvancedMode");
    EXPECT_EQ(w->TesterTermField->Top(), 383);
    EXPECT_EQ(w->TesterTermField->Top() + w->TesterTermField->Height(), 603);
    // Back at the design size the area ends where the design has it.
    w->SetHeight(540);
    EXPECT_EQ(w->TesterTermField->Top() + w->TesterTermField->Height(), 503);
}

TEST_F(Window1Menus, SendButtonFollowsModeStatusAndTicks) {
    struct Case {
        bool advanced;
        const char* status;
        bool isQ7;
        bool ticked;
        bool enabled;
    };
    const Case cases[] = {
        {false, "Unknown", true, false, false},   {false, "Main", true, false, true},
        {false, "BootLoader", true, false, true}, {false, "Main", false, true, false},
        {true, "Main", true, false, false},       {true, "Main", true, true, true},
        {true, "unknown", true, true, false},     {true, "Main", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.advanced ? "advanced " : "normal ") + c.status +
                     (c.isQ7 ? " Q7" : " other") + (c.ticked ? " ticked" : ""));
        Globals::m_FirmwareStatus = c.status;
        Globals::m_isQ7 = c.isQ7;
        w->FPFcheck->SetValue(c.ticked);
        w->SetAdvancedControls(c.advanced);
        EXPECT_EQ(w->SendQ7Button->Enabled(), c.enabled);
        EXPECT_EQ(w->SendQ7Button->Caption(),
                  c.advanced ? "Send Checked Items To Q7" : "Send All Firmware To Q7");
        // Ticks survive the mode change.
        EXPECT_EQ(w->FPFcheck->Value(), c.ticked);
    }
}

TEST_F(Window1Menus, SetToDefaultPositionCentresAcrossTheMainScreenKeepingTheSize) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    w->SetBounds(3, 77, 640, 560);
    choose("WindowSetToDefaultPosition");
    EXPECT_EQ(w->Left(), static_cast<int>((screen->availableGeometry().width() - 640) / 2.0));
    EXPECT_EQ(w->Top(), static_cast<int>(screen->geometry().top() + 560 / 3.0));
    EXPECT_EQ(w->Width(), 640);
    EXPECT_EQ(w->Height(), 560);
}

TEST_F(Window1Menus, MinimizeAndZoom) {
    w->Show();
    choose("WindowMinimize");
    EXPECT_TRUE(w->widget()->isMinimized());
    w->Restore();
    choose("WindowZoom");
    EXPECT_TRUE(w->widget()->isMaximized());
    w->Restore();
    w->Hide();
}

TEST_F(Window1Menus, ReleaseNotesMissingIsReported) {
    QTemporaryDir dir;
    Globals::m_FolderPath = dir.path().toStdString() + "/";
    EXPECT_FALSE(w->_HelpReleaseNotes_Action());
    EXPECT_EQ(messages, std::vector<std::string>{"ERROR: File not found! (hfwnotes.rtf)"});
    EXPECT_TRUE(recorder.urls.empty());
}

TEST_F(Window1Menus, ReleaseNotesAreHandedOverAsAPathWhateverTheFolderName) {
    QTemporaryDir dir;
    // Characters a shell would act on stay part of the name.
    const QString folder = dir.path() + "/Q7 \"notes\" $(touch hacked); 'x'";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile notes(folder + "/hfwnotes.rtf");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("{\\rtf1 notes}");
    notes.close();
    Globals::m_FolderPath = folder.toStdString() + "/";

    EXPECT_TRUE(w->_HelpReleaseNotes_Action());
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), QFileInfo(notes).absoluteFilePath());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/hacked"));
    EXPECT_FALSE(QFile::exists("hacked"));

    // The menu item runs the same command.
    choose("HelpReleaseNotes");
    EXPECT_EQ(recorder.urls.size(), 2u);
}

TEST_F(Window1Menus, BrowserHelpOpensThePageOfTheProgramsHelpFolder) {
    choose("BrowserHelp");
    ASSERT_EQ(recorder.urls.size(), 1u);
    const QUrl& url = recorder.urls[0];
    EXPECT_TRUE(url.isLocalFile());
    // Handed over whether or not the page is there.
    EXPECT_TRUE(url.toLocalFile().endsWith("/Help/Q7Zovu.htm")) << url.toString().toStdString();
}

// The program's own folder named as users name theirs, with blanks and signs an address would
// take for its own ("Q7 Zadovuv", "#2", "100%"): the page handed over is the page in it, and
// nothing is said.
TEST_F(Window1Menus, BrowserHelpOpensThePageWhateverTheProgramsFolderIsCalled) {
    if (testsupport::ChildArgument()) {
        choose("BrowserHelp");
        ASSERT_EQ(recorder.urls.size(), 1u);
        EXPECT_TRUE(recorder.urls[0].isLocalFile());
        EXPECT_EQ(recorder.urls[0].toLocalFile(),
                  QCoreApplication::applicationDirPath() + "/Help/Q7Zovu.htm");
        EXPECT_TRUE(messages.empty()) << messages.front();
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/Q7 Zadovuv #2 100%";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    EXPECT_TRUE(testsupport::RunThisTestInChild("child", copy.toStdString()));
}

TEST_F(Window1Menus, AboutShowsTheOneAboutBox) {
    choose("HelpAboutQ7Zovu");
    ASSERT_TRUE(AboutWindow::HasInstance());
    AboutWindow* box = AboutWindow::Instance();
    EXPECT_TRUE(box->Visible());
    choose("HelpAboutQ7Zovu");
    EXPECT_EQ(AboutWindow::Instance(), box);
    box->Close();
}

TEST_F(Window1Menus, HelpShowsTheMainPageInTheHelpViewer) {
    QTemporaryDir dir;
    QFile page(dir.path() + "/Q7Zovu.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Q7 Zadovuv</title></head><body>Help</body></html>");
    page.close();
    UniHelpGlobals::UniHelp.reset();
    Globals::appHelpFolder = dir.path().toStdString() + "/";

    choose("HelpQ7ZovuHelp");
    ASSERT_TRUE(UniHelpGlobals::UniHelp);
    platform::HelpViewer* viewer = UniHelpGlobals::UniHelp->Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(QFileInfo(QString::fromStdString(viewer->CurrentPage())).fileName(), "Q7Zovu.htm");
    UniHelpGlobals::UniHelp->CloseViewer();
    UniHelpGlobals::UniHelp.reset();
    Globals::appHelpFolder.clear();
}

TEST_F(Window1Menus, HandlersAreTheWindowsAndGoWithIt) {
    MenuBar1* bar = MenuBar1::Instance();
    for (const char* n : {"HelpAboutQ7Zovu", "HelpReleaseNotes", "HelpQ7ZovuHelp", "ViewVerboseLogging",
                          "FileExit", "ViewAdvancedMode", "EditCommandMacros", "EditCWTerminalMemories",
                          "EditRTTYTerminalMemories", "EditPSKTerminalMemories", "ViewTrace", "BrowserHelp",
                          "WindowMinimize", "WindowZoom", "WindowSetToDefaultPosition"})
        EXPECT_TRUE(bar->HasHandler(n)) << n;
    // Quit is the platform's own command.
    EXPECT_FALSE(bar->HasHandler("FileQuit"));
    w.reset();
    EXPECT_FALSE(bar->HasHandler("ViewTrace"));
    // Choosing an item with no window to handle it does nothing.
    choose("ViewTrace");
    EXPECT_FALSE(Globals::m_TraceMode);
}

}  // namespace

#include "gui_window1_menus.moc"
