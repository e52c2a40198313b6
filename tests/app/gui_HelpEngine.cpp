// The help viewer with the program's own pages: placement beside the main window, one viewer at
// a time, contents, index, search with highlights, history, and every page the program names.
// Help asked for while a modal window is up belongs to that window.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <cstring>

#include "StartupTestSupport.h"
#include "app/UniHelpGlobals.h"
#include "platform/HelpViewer.h"

using namespace startup_test;

namespace {

class HelpEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Globals::appHelpFolder = SourceHelpFolder();
        UniHelpGlobals::UniHelp.reset();
        UniHelpGlobals::UHelpLeft = UniHelpGlobals::UHelpTop = 100;
        UniHelpGlobals::UHelpWidth = 800;
        UniHelpGlobals::UHelpHeight = 400;
    }
    void TearDown() override {
        UniHelpGlobals::UniHelp.reset();
        Settle();
    }
    static platform::HelpEngine* Engine() { return UniHelpGlobals::Engine(); }
    static std::string Page(const std::string& name) { return Engine()->PageFile(name); }
};

TEST_F(HelpEngineTest, TheProgramsSettings) {
    platform::HelpEngine* e = Engine();
    EXPECT_FALSE(e->AutoSet);
    EXPECT_EQ(e->HelpTitle, "RZ8 Zadovuv Help");
    EXPECT_EQ(e->HomePage, "RZ8Vuridud.html");
    EXPECT_EQ(e->HelpFolder, Globals::appHelpFolder);
    EXPECT_EQ(e->FontName, "Arial");
    EXPECT_EQ(e->AltFont, "Helvetica");
    EXPECT_EQ(e->FontSize, 11);
    EXPECT_TRUE(e->UseFullTextSearch && e->ShowSearchHighlights);
    EXPECT_FALSE(e->ShowPrintButton || e->UseVirtualVolume);
}

TEST_F(HelpEngineTest, EveryPageTheProgramShowsIsThereWithATitle) {
    for (const char* name : {"Q7Zovu.htm", "CommandTester.htm", "EditCWMemories.htm", "TerminalOptions.htm",
                             "Configuration-Time.htm", "RFGainCal.htm", "TxGainCalibration.htm", "Tcxo.htm",
                             "RZ8Vuridud.html"}) {
        SCOPED_TRACE(name);
        Engine()->Run(Page(name));
        platform::HelpViewer* v = Engine()->Viewer();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->windowTitle().toStdString(), "RZ8 Zadovuv Help");
        const std::string text = v->Browser()->document()->toPlainText().toStdString();
        EXPECT_GT(text.size(), 200u);
        EXPECT_EQ(text.find("Page not found"), std::string::npos);
    }
}

TEST_F(HelpEngineTest, TheFirstViewerOpensBesideTheMainWindowAndLaterOnesWhereTheLastWasLeft) {
    WriteAcceptedPrefs("winLEFT\n200\nwinTOP\n150\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    UniHelpGlobals::UniHelp = UniHelpGlobals::MakeEngine();

    Engine()->Run(Page("Q7Zovu.htm"));
    platform::HelpViewer* v = Engine()->Viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(w->Left() + 80, w->Top() + 80, 800, 400));

    v->setGeometry(50, 60, 700, 500);
    v->close();
    Settle();
    EXPECT_EQ(Engine()->Viewer(), nullptr);
    Engine()->Run(Page("Tcxo.htm"));
    EXPECT_EQ(Engine()->Viewer()->geometry(), QRect(50, 60, 700, 500));

    // A second page replaces the open viewer.
    platform::HelpViewer* first = Engine()->Viewer();
    QPointer<platform::HelpViewer> guard(first);
    Engine()->Run(Page("RFGainCal.htm"));
    Settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_NE(Engine()->Viewer()->CurrentPage().find("RFGainCal.htm"), std::string::npos);
}

TEST_F(HelpEngineTest, HelpAskedForWhileStartUpHoldsTheMainWindowOffScreenOpensBesideItsRealPlace) {
    WriteAcceptedPrefs("winLEFT\n200\nwinTOP\n150\n");
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    // As the start-up leaves the window while the licence or the busy notice is shown.
    const int top = w->Top();
    w->m_savedTop = top;
    w->m_parkedOffScreen = true;
    w->SetTop(10000);
    UniHelpGlobals::UniHelp.reset();

    w->_HelpQ7ZovuHelp_Action();
    platform::HelpViewer* v = Engine()->Viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(w->Left() + 80, top + 80, 800, 400));

    w->SetTop(top);
    w->m_parkedOffScreen = false;
}

TEST_F(HelpEngineTest, TheApplicationsOpeningSetsTheHelpFolderAndMakesTheEngineAfterTheMainWindow) {
    WriteAcceptedPrefs("winLEFT\n210\nwinTOP\n120\n");
    ProgramRun run;
    run.Start();  // the application object of this run
    Window1::Instance()->Close();
    Settle();
    ResetProcessState();
    run.app()->Event_Open();
    Settle();
    ASSERT_TRUE(Window1::HasInstance());
    EXPECT_FALSE(Globals::mstartup);
    EXPECT_EQ(Globals::appHelpFolder, run.app()->ResourcesFolder() + "/Help/");
    ASSERT_NE(UniHelpGlobals::UniHelp, nullptr);
    EXPECT_EQ(UniHelpGlobals::UniHelp->HelpFolder, Globals::appHelpFolder);
    EXPECT_EQ(UniHelpGlobals::UHelpLeft, 210 + 80);
    EXPECT_EQ(UniHelpGlobals::UHelpTop, 120 + 80);
    EXPECT_EQ(UniHelpGlobals::UHelpWidth, 800);
    EXPECT_EQ(UniHelpGlobals::UHelpHeight, 400);
}

// A modal window blocks every window that is not its own: the viewer is one of its windows, beside
// it, and goes when it closes. The place and size kept for the next viewer stay as they were.
TEST_F(HelpEngineTest, HelpAskedForFromAModalWindowBelongsToItAndClosesWithIt) {
    auto* tool = new platform::Window();
    tool->SetFrame(platform::FrameKind::Document);
    tool->SetBounds(200, 150, 460, 300);
    QPointer<platform::HelpViewer> viewer;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        Engine()->Run(Page("Configuration-Time.htm"));
        viewer = Engine()->Viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Owner(), tool->widget());
        EXPECT_EQ(viewer->parentWidget(), tool->widget());
        EXPECT_TRUE(viewer->isWindow());
        EXPECT_FALSE(viewer->frameGeometry().intersects(tool->widget()->frameGeometry()));
        EXPECT_TRUE(tool->widget()->screen()->availableGeometry().contains(viewer->frameGeometry()));
        // Its own behaviour is the viewer's as ever.
        viewer->Home();
        EXPECT_NE(viewer->CurrentPage().find("RZ8Vuridud.html"), std::string::npos);
        viewer->setGeometry(30, 40, 500, 300);
        viewer->close();
        Settle();
        EXPECT_TRUE(viewer.isNull());
        EXPECT_TRUE(tool->IsModal());

        Engine()->Run(Page("Configuration-Time.htm"));
        viewer = Engine()->Viewer();
        tool->Close();
    });
    tool->ShowModal();
    Settle();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(Engine()->Viewer(), nullptr);
    EXPECT_EQ(QRect(UniHelpGlobals::UHelpLeft, UniHelpGlobals::UHelpTop, UniHelpGlobals::UHelpWidth,
                    UniHelpGlobals::UHelpHeight),
              QRect(100, 100, 800, 400));

    // With no modal window up the viewer is a window of its own, where the globals say.
    Engine()->Run(Page("Configuration-Time.htm"));
    ASSERT_NE(Engine()->Viewer(), nullptr);
    EXPECT_EQ(Engine()->Viewer()->Owner(), nullptr);
    EXPECT_EQ(Engine()->Viewer()->parentWidget(), nullptr);
    EXPECT_EQ(Engine()->Viewer()->geometry(), QRect(100, 100, 800, 400));
}

TEST_F(HelpEngineTest, ContentsIndexSearchAndHistory) {
    Engine()->Run(Page("RZ8Vuridud.html"));
    platform::HelpViewer* v = Engine()->Viewer();
    ASSERT_NE(v, nullptr);

    const auto contents = v->ContentsTitles();
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ(contents.front(), "Q7 Zadovuv Help");
    for (const char* t :
         {"Getting Started", "Using Q7 Zadovuv", "Calibration", "Transmitter Gain Calibration"})
        EXPECT_NE(std::find(contents.begin(), contents.end(), t), contents.end()) << t;

    const auto pages = v->IndexPages("dummy load");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("TxGainCalibration.htm"), std::string::npos);

    const auto found = v->Search("generator -73");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], "RF Gain Calibration");
    EXPECT_TRUE(v->Search("nosuchwordanywhere").empty());
    v->Search("dummy load");
    v->OpenSearchResult(0);
    EXPECT_NE(v->CurrentPage().find("TxGainCalibration.htm"), std::string::npos);
    EXPECT_GT(v->HighlightCount(), 1);

    EXPECT_TRUE(v->CanGoBack());
    v->Back();
    EXPECT_NE(v->CurrentPage().find("RZ8Vuridud.html"), std::string::npos);
    EXPECT_EQ(v->HighlightCount(), 0);
    EXPECT_TRUE(v->CanGoForward());
    v->Forward();
    EXPECT_NE(v->CurrentPage().find("TxGainCalibration.htm"), std::string::npos);
    v->Home();
    EXPECT_NE(v->CurrentPage().find("RZ8Vuridud.html"), std::string::npos);
}

TEST_F(HelpEngineTest, AMissingPageOrFolderIsSaidInTheViewer) {
    Engine()->Run(Page("NoSuchPage.htm"));
    ASSERT_NE(Engine()->Viewer(), nullptr);
    EXPECT_NE(Engine()->Viewer()->Browser()->document()->toPlainText().toStdString().find("NoSuchPage.htm"),
              std::string::npos);
    Engine()->HelpFolder = "/no/such/folder/";
    Engine()->Run(Engine()->PageFile("Q7Zovu.htm"));
    ASSERT_NE(Engine()->Viewer(), nullptr);
    EXPECT_TRUE(Engine()->Viewer()->ContentsTitles().empty());
}

// A help folder with pages that must not be read whole: a link to a device that never ends, a
// pipe nobody writes to and a file over the help's limit. Each shows, at once, a short page that
// names it and says why; the readable pages, their links, the history and their pictures still
// work.
TEST_F(HelpEngineTest, APageThatCannotBeReadShowsAShortPageThatSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("Start.htm",
          "<html><head><title>Start</title></head><body><p>Start page.</p>"
          "<a href=\"Other.htm\">other</a> <a href=\"Large.htm\">large</a> <a href=\"Zero.htm\">zero</a> "
          "<a href=\"Pipe.htm\">pipe</a></body></html>");
    write("Other.htm",
          "<html><head><title>Other</title></head><body><p>The other page, far away.</p></body></html>");
    write("Pictures.htm",
          "<html><head><title>Pictures</title></head><body><p>Pictures.</p><img src=\"dot.png\">"
          "<img src=\"zero.png\"><img src=\"pipe.png\"></body></html>");
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder.filePath("dot.png")));
    {
        // One byte over the help's limit, most of it a comment, so that a reader without a bound
        // shows it quickly instead of the short page.
        QByteArray large = "<html><body><p>A large page.</p><!--";
        const QByteArray end = "--></body></html>";
        large += QByteArray((qsizetype(4) << 20) + 1 - large.size() - end.size(), 'x') + end;
        write("Large.htm", large);
    }
    for (const char* name : {"Zero.htm", "zero.png"})
        ASSERT_EQ(::symlink("/dev/zero", folder.filePath(name).toLocal8Bit().constData()), 0);
    for (const char* name : {"Pipe.htm", "pipe.png"})
        ASSERT_EQ(::mkfifo(folder.filePath(name).toLocal8Bit().constData(), 0600), 0);
    Engine()->HelpFolder = dir.path().toStdString() + "/";

    Engine()->Run(Page("Start.htm"));
    platform::HelpViewer* v = Engine()->Viewer();
    ASSERT_NE(v, nullptr);
    QTextBrowser* browser = v->Browser();
    auto text = [&browser] { return browser->document()->toPlainText().toStdString(); };
    auto shows = [&v](const char* name) {
        const std::string page = v->CurrentPage();
        return page.size() > std::strlen(name) && page.substr(page.size() - std::strlen(name)) == name;
    };
    EXPECT_NE(text().find("Start page."), std::string::npos);
    emit browser->anchorClicked(QUrl("Other.htm"));
    EXPECT_TRUE(shows("Other.htm"));
    EXPECT_NE(text().find("The other page, far away."), std::string::npos);

    struct Case {
        const char* page;
        const char* why;
    } cases[] = {
        // First the one a reader without a bound would still get through, so that such a reader
        // stops the test before it meets the two it would never finish.
        {"Large.htm", "It is larger than 4 MiB."},
        {"Zero.htm", "It is not a regular file."},
        {"Pipe.htm", "It is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string said = std::string("The help page ") + c.page + " cannot be read. " + c.why;
        // Asked for by name, and by a link from a page.
        Engine()->Run(Page(c.page));
        v = Engine()->Viewer();
        ASSERT_NE(v, nullptr);
        browser = v->Browser();
        ASSERT_NE(text().find(said), std::string::npos) << text();
        v->ShowPage(Page("Start.htm"));
        emit browser->anchorClicked(QUrl(c.page));
        ASSERT_NE(text().find(said), std::string::npos) << text();
        EXPECT_TRUE(shows(c.page));
        // Back to the page it came from, and forward to the short page again.
        v->Back();
        EXPECT_NE(text().find("Start page."), std::string::npos);
        v->Forward();
        EXPECT_NE(text().find(said), std::string::npos) << text();
    }

    // The pictures of a page: the readable one is shown, the others are left out at once.
    v->ShowPage(Page("Pictures.htm"));
    EXPECT_NE(text().find("Pictures."), std::string::npos);
    browser->document()->documentLayout()->documentSize();  // lays out the page with its pictures
    const QVariant picture = browser->document()->resource(QTextDocument::ImageResource, QUrl("dot.png"));
    const QImage shown = picture.userType() == QMetaType::QPixmap ? picture.value<QPixmap>().toImage()
                                                                  : picture.value<QImage>();
    EXPECT_EQ(shown.size(), QSize(4, 4));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::red));
    for (const char* name : {"zero.png", "pipe.png"}) {
        const QVariant none = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_TRUE(none.value<QPixmap>().isNull() && none.value<QImage>().isNull()) << name;
    }

    // The contents, the index and the search pass over what cannot be read.
    EXPECT_FALSE(v->ContentsTitles().empty());
    EXPECT_EQ(v->Search("far away"), std::vector<std::string>{"Other"});
}

}  // namespace
