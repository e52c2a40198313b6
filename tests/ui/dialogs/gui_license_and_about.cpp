// The licence agreement, the RTF document viewer and the about box, with the help folder
// in a temporary place holding a good, a damaged or a non-RTF "License.rtf".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTextEdit>

#include "app/Globals.h"
#include "platform/Services.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/RTFDocumentWindow.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Drives the agreement, the viewer and the about box through their buttons and checks what they
// leave behind: m_Agree on the main window, Globals::fileToDisplay, and the texts of message
// boxes. The fixture points Globals::appHelpFolder at its own temporary folder and clears m_Agree
// before each test, while a hook collects message texts in messages. A test that wants a licence
// must call writeLicense before it opens a window that reads one. The windows are single instances
// reached through Instance(), so TearDown closes what a test left open and the next test starts
// without them.
class HelpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testutil::MainWindow()->m_Agree = false;
        // QTemporaryDir::path() has no slash at its end, so one is added here to make the value a
        // folder prefix.
        Globals::appHelpFolder = dir.path().toStdString() + "/";
        // The hook holds a pointer to this fixture, so TearDown must take it off before the
        // fixture is destroyed.
        platform::SetMsgBoxHook([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        platform::SetMsgBoxHook({});
        // Asked afresh after each close: a closed window is deleted at the next turn of the event
        // loop, so a list taken before would hand out deleted windows.
        platform::Window* main = testutil::MainWindow();
        // The bound of 50 rounds keeps a window that refuses to close from hanging the whole run.
        for (int guard = 0; guard < 50; ++guard) {
            platform::Window* open = nullptr;
            // Each round closes one window, the last in the list that is not the main window, and
            // then takes a new list.
            for (platform::Window* w : platform::Window::AllWindows())
                if (w != main) open = w;
            if (!open) break;
            open->Close();
        }
        // The closed windows are deleted here, before the next test can ask for an instance.
        testutil::DrainEvents();
    }
    // WriteOnly truncates, so a second call in the same test replaces the earlier licence. The
    // QFile closes when it goes out of scope, which puts all bytes on disk before a window reads
    // them. A failed ASSERT leaves this helper but not the test that called it.
    void writeLicense(const QByteArray& bytes) {
        QFile f(dir.path() + "/License.rtf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    std::vector<std::string> messages;
};

const QByteArray kGoodRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 {\\b Q7 Zadovuv License}\\par\n"
    "You may use this program.\\par\n}";

TEST_F(HelpFolder, AgreementShowsTheLicenceAndYesAccepts) {
    writeLicense(kGoodRtf);
    LicenseAgreement* w = LicenseAgreement::Instance();
    EXPECT_EQ(w->Title(), "Software License Agreement");
    EXPECT_TRUE(w->LicenseText->ReadOnly());
    const std::string text = w->LicenseText->Text();
    EXPECT_NE(text.find("Q7 Zadovuv License"), std::string::npos) << text;
    EXPECT_NE(text.find("You may use this program."), std::string::npos) << text;
    // The control word must not appear in the text, which tells a parsed document from raw RTF
    // shown as plain words.
    EXPECT_EQ(text.find("rtf1"), std::string::npos) << text;
    EXPECT_EQ(w->YesButton->Caption(), "Yes");
    EXPECT_EQ(w->NoButton->Caption(), "No");
    // The push has to be arranged before ShowModal, which does not return until the window is
    // closed.
    testutil::WhenModal([w] { w->YesButton->Push(); });
    w->ShowModal();
    EXPECT_TRUE(testutil::MainWindow()->m_Agree);
    EXPECT_TRUE(messages.empty());
}

// A licence longer than its area opens at its top, and so does its scroll bar: the handle is at
// the top and is what the eye takes for the handle (darker than the track below it).
TEST_F(HelpFolder, ALongLicenceOpensWithTextAndScrollBarHandleAtTheTop) {
    // One heading and 40 paragraphs give 41 lines, enough to make the scroll bar necessary.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 {\\b First line}\\par\n";
    for (int i = 1; i <= 40; ++i) rtf += "Paragraph " + QByteArray::number(i) + " of the licence.\\par\n";
    rtf += "}";
    writeLicense(rtf);
    LicenseAgreement* w = LicenseAgreement::Instance();
    w->Show();
    testutil::DrainEvents();
    auto* edit = qobject_cast<QTextEdit*>(w->LicenseText->widget());
    ASSERT_NE(edit, nullptr);
    QScrollBar* bar = edit->verticalScrollBar();
    // With a maximum of 0 the bar could stand nowhere but at its top, and the position checks
    // below would pass without proving anything.
    ASSERT_GT(bar->maximum(), 0) << "the licence must be longer than its area";
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(w->LicenseText->ScrollPosition(), 0);

    // QScrollBar's own initStyleOption is protected, so the option is filled by hand from the
    // bar's public values. The style needs range, page step and position to work out where the
    // handle lies.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    opt.singleStep = bar->singleStep();
    opt.state |= QStyle::State_Enabled;
    QStyle* style = bar->style();
    const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    // The "add page" part is the stretch of track below the handle. It has a height here because
    // the bar stands at its minimum.
    const QRect track = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddPage, bar);
    const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    EXPECT_EQ(handle.top(), groove.top());
    // The centre pixel is read below, so the track must be tall enough for that pixel to lie
    // inside it and not on an edge.
    ASSERT_GT(track.height(), 4);
    const QImage image = bar->grab().toImage();
    const int handleGray = qGray(image.pixel(handle.center()));
    const int trackGray = qGray(image.pixel(track.center()));
    // The handle must be darker by more than 20 grey levels: a handle of 150 passes against a
    // track of 171 but fails against 170.
    EXPECT_LT(handleGray + 20, trackGray) << "handle " << handleGray << " track " << trackGray;
}

TEST_F(HelpFolder, NoLeavesTheAgreementUnaccepted) {
    writeLicense(kGoodRtf);
    LicenseAgreement* w = LicenseAgreement::Instance();
    testutil::WhenModal([w] { w->NoButton->Push(); });
    w->ShowModal();
    EXPECT_FALSE(testutil::MainWindow()->m_Agree);
    // The agreement is gone for good after the event loop has run, and HasInstance() asks without
    // creating a new one.
    testutil::DrainEvents();
    EXPECT_FALSE(LicenseAgreement::HasInstance());
}

TEST_F(HelpFolder, DamagedOrPlainLicenceShowsWhatCanBeRead) {
    const QByteArray cases[] = {
        "{\\rtf1\\ansi {\\b Half a licence",  // unbalanced groups, cut short
        "{\\rtf1 text with a bad escape \\'zz and \\u99999999999 here}",
        "Just plain words, no RTF at all.",
        "",
        QByteArray("\x00\xff\xfe{{{{\\\\", 9),
    };
    // Every round opens a new agreement, since the document is read for each new window. The push
    // on No and the drain at the end of the round are what make the next Instance() build one.
    for (const QByteArray& bytes : cases) {
        writeLicense(bytes);
        LicenseAgreement* w = LicenseAgreement::Instance();
        // The window must stay open even for an empty file; an unreadable document is not treated
        // like a missing one.
        EXPECT_FALSE(w->IsClosed()) << bytes.toStdString();
        if (bytes.startsWith("{\\rtf1\\ansi {\\b Half")) {
            EXPECT_NE(w->LicenseText->Text().find("Half a licence"), std::string::npos);
        }
        if (bytes.startsWith("Just")) {
            EXPECT_NE(w->LicenseText->Text().find("Just plain words"), std::string::npos);
        }
        w->NoButton->Push();
        testutil::DrainEvents();
    }
    // Checked once after the loop, so it covers all five licences together.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(testutil::MainWindow()->m_Agree);
}

TEST_F(HelpFolder, ViewerShowsTheDocumentNamedByTheAboutBox) {
    writeLicense(kGoodRtf);
    AboutWindow* about = AboutWindow::Instance();
    about->Show();
    EXPECT_NE(about->RevisionText->Text().find("Revision "), std::string::npos);
    // The push stores the file name in Globals::fileToDisplay and opens the viewer on it.
    about->LicenseButton->Push();
    EXPECT_EQ(Globals::fileToDisplay, "License.rtf");
    // Asked before Instance(), which would create a viewer itself and hide that the button had
    // opened none.
    ASSERT_TRUE(RTFDocumentWindow::HasInstance());
    RTFDocumentWindow* viewer = RTFDocumentWindow::Instance();
    EXPECT_TRUE(viewer->Visible());
    EXPECT_TRUE(viewer->DocumentText->ReadOnly());
    EXPECT_NE(viewer->DocumentText->Text().find("You may use this program."), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(HelpFolder, ViewerReportsAMissingDocument) {
    // No licence was written, so the help folder is empty and the viewer has nothing to open.
    AboutWindow::Instance()->LicenseButton->Push();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ERROR: File not found! (License.rtf)");
    // The viewer must not linger after its report, neither shown nor hidden.
    EXPECT_FALSE(RTFDocumentWindow::HasInstance());
}

TEST_F(HelpFolder, AboutBoxIsOneWindowBroughtToTheFront) {
    AboutWindow* first = AboutWindow::Instance();
    first->Show();
    // The second request must reuse the open box, which the pointer comparison below proves.
    AboutWindow::Instance()->Show();
    EXPECT_EQ(AboutWindow::Instance(), first);
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(first->Canvas1->Width(), 48);
    first->OKButton->Push();
    // The instance is given up as soon as the button is pushed, before the event loop has run.
    EXPECT_FALSE(AboutWindow::HasInstance());
}

}  // namespace
