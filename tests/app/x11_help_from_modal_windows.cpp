// Help from the modal tool windows on a real X server, with the simulated radio: the Help button
// (or, in a window without one, its Help menu) opens the help viewer beside the window, clear of it and on
// the screen, and while the tool window stays open and modal the user clicks in the viewer's contents, goes
// back and home, scrolls its page and closes it with its close box. Help left open when the tool window
// closes goes with it.
//
// With Q7_SCREENSHOT_DIR set, the screen with each viewer beside its window is saved there.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "app/UniHelpGlobals.h"
#include "calibration/RFWizard.h"
#include "calibration/TCXO.h"
#include "calibration/TxGainTestSupport.h"
#include "clock/SetTime.h"
#include "editors/banner/BannerWindow.h"
#include "editors/cw-memories/CWMemoryEdit.h"
#include "filters/FilterConfig.h"
#include "platform/HelpViewer.h"
#include "support/WindowSystem.h"

namespace {

using testsupport::ClickIn;
using testsupport::WaitFor;

// Help asked for by its Help button, pressed with the mouse.
std::function<void(platform::Window&)> ByButton(std::function<platform::Control*()> button) {
    return [button](platform::Window&) { ClickIn(button()->widget()); };
}

// Help asked for by "Q7Vuridud Help" in the window's own Help menu, chosen with the mouse.
void ByMenu(platform::Window& w) {
    QMenuBar* bar = w.MenuBar();
    ASSERT_TRUE(bar && bar->isVisible());
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == "Help") title = a;
    ASSERT_TRUE(title && title->menu());
    ClickIn(bar, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    ASSERT_TRUE(WaitFor([menu] { return testsupport::Exposed(menu); }));
    for (QAction* a : menu->actions())
        if (a->text() == "Q7Vuridud Help") ClickIn(menu, menu->actionGeometry(a).center());
}

struct ToolWindow {
    const char* name;
    std::string page;                                // the page its Help shows
    std::function<void(Window1&)> open;              // the main window's button; blocks while it is up
    std::function<platform::Window*()> window;       // the window while it exists
    std::function<bool()> ready;                     // done with its opening, its Help can be asked for
    std::function<void(platform::Window&)> askHelp;  // as the user asks for it
    std::function<void()> cancel;                    // closes it as its Cancel does

    // The window once it is up, on screen and ready.
    platform::Window* Shown() const {
        platform::Window* w = window();
        return w && w->IsModal() && testsupport::Exposed(w->widget()) && ready() ? w : nullptr;
    }
};

template <class T>
std::function<platform::Window*()> Existing() {
    return [] { return T::HasInstance() ? T::Instance() : nullptr; };
}

std::vector<ToolWindow> ToolWindows() {
    return {
        {"clock", "Configuration-Time.htm", [](Window1& m) { m.SetTimeButton_Action(); }, Existing<SetTime>(),
         [] { return SetTime::Instance()->HelpButton->Enabled(); },
         ByButton([] { return SetTime::Instance()->HelpButton; }),
         [] { SetTime::Instance()->CancelButton->Push(); }},
        {"CW memories", "EditCWMemories.htm", [](Window1& m) { m.EditCWMemoriesButton_Action(); },
         Existing<CWMemoryEdit>(), [] { return CWMemoryEdit::Instance()->HelpButton->Enabled(); },
         ByButton([] { return CWMemoryEdit::Instance()->HelpButton; }),
         [] { CWMemoryEdit::Instance()->CancelButton->Push(); }},
        {"transmit gain", "TxGainCalibration.htm", [](Window1& m) { m.CalibrateButton_Action(); },
         Existing<WizardWindow1>(), [] { return WizardWindow1::Instance()->HelpButton()->Enabled(); },
         ByButton([] { return WizardWindow1::Instance()->HelpButton(); }),
         [] { WizardWindow1::Instance()->CancelButton()->Push(); }},
        {"RF gain", "RFGainCal.htm", [](Window1& m) { m.CalibrateRFButton_Action(); }, Existing<RFWizard>(),
         [] { return RFWizard::Instance()->HelpButton->Enabled(); },
         ByButton([] { return RFWizard::Instance()->HelpButton; }),
         [] { RFWizard::Instance()->CancelButton->Push(); }},
        {"reference oscillator", "Tcxo.htm", [](Window1& m) { m.EnterTCXOBUTTON_Action(); }, Existing<TCXO>(),
         [] { return true; }, ByButton([] { return TCXO::Instance()->HelpButton; }),
         [] { TCXO::Instance()->CancelButton->Push(); }},
        // No Help button of their own: the Help menu of their menu bar.
        {"crystal filters", "Q7Zovu.htm", [](Window1& m) { m.EditFiltersButton_Action(); },
         Existing<FilterConfig>(), [] { return !FilterConfig::Instance()->ExchangeRunning(); }, ByMenu,
         [] { FilterConfig::Instance()->PushButton1->Push(); }},
        {"banner", "Q7Zovu.htm", [](Window1& m) { m.EditBannerButton_Action(); }, Existing<BannerWindow>(),
         [] { return BannerWindow::Instance()->BannerRead(); }, ByMenu,
         [] { BannerWindow::Instance()->PushButton2->Push(); }},
    };
}

bool Shows(platform::HelpViewer* v, const std::string& page) {
    const std::string current = v ? v->CurrentPage() : std::string();
    return current.size() >= page.size() &&
           current.compare(current.size() - page.size(), page.size(), page) == 0;
}

QTreeWidgetItem* ContentsItem(QTreeWidget* tree, const std::string& title) {
    const auto found = tree->findItems(QString::fromStdString(title), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QToolButton* ToolbarButton(QWidget* viewer, const char* caption) {
    for (QToolButton* b : viewer->findChildren<QToolButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// The help viewer of the run, once the X server shows it.
platform::HelpViewer* ShownViewer() {
    platform::HelpViewer* v = UniHelpGlobals::UniHelp ? UniHelpGlobals::UniHelp->Viewer() : nullptr;
    return testsupport::Exposed(v) ? v : nullptr;
}

class HelpFromModalWindows : public txgaintest::TxGainTest {
protected:
    HelpFromModalWindows() : TxGainTest(true) {}

    void SetUp() override {
        TxGainTest::SetUp();
        Globals::appHelpFolder = testsupport::SourceHelpFolderPath();
        UniHelpGlobals::UniHelp.reset();
        Window1* main = Window1::Instance();
        main->CalibrateRFButton->SetEnabled(true);
        platform::SetTimeScale(0.01);  // the protocols' long fixed waits
        main->Show();
        ASSERT_TRUE(WaitFor([main] { return testsupport::Exposed(main->widget()); }));
    }
    void TearDown() override {
        UniHelpGlobals::UniHelp.reset();
        for (platform::Window* w : platform::Window::AllWindows())
            if (w != Window1::Instance()) w->Close();
        WaitFor([] { return platform::Window::AllWindows().size() <= 1; }, 10000);
        TxGainTest::TearDown();
    }

    // Opens the tool window from the main window and, once it is up, runs `use` on it inside its
    // modal loop, then closes it with its Cancel. False when the window never came.
    bool WithToolWindow(const ToolWindow& tool, const std::function<void(platform::Window&)>& use) {
        bool used = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            platform::Window* w = tool.Shown();
            if (!w || used) return;
            used = true;
            poll.stop();
            use(*w);
            if (!w->IsClosed()) tool.cancel();
        });
        poll.start();
        tool.open(*Window1::Instance());
        poll.stop();
        return used;
    }
};

TEST_F(HelpFromModalWindows, TheViewerCanBeUsedAndClosedWhileTheToolWindowStaysOpen) {
    const std::string home = "RZ8Vuridud.html";
    for (const ToolWindow& tool : ToolWindows()) {
        SCOPED_TRACE(tool.name);
        bool reachedTheEnd = false;
        const bool came = WithToolWindow(tool, [&](platform::Window& w) {
            tool.askHelp(w);
            ASSERT_TRUE(WaitFor([] { return ShownViewer() != nullptr; })) << "no viewer came on screen";
            platform::HelpViewer* v = ShownViewer();
            QPointer<platform::HelpViewer> alive(v);
            testsupport::SaveScreen(std::string("help-beside-") + tool.name);
            EXPECT_TRUE(Shows(v, tool.page)) << v->CurrentPage();

            // Beside the tool window, none of it over the window's buttons, and all of it on screen.
            const QRect frame = v->frameGeometry(), toolFrame = w.widget()->frameGeometry();
            EXPECT_FALSE(frame.intersects(toolFrame));
            EXPECT_TRUE(v->screen()->availableGeometry().contains(frame));
            EXPECT_EQ(v->windowHandle()->transientParent(), w.widget()->windowHandle());

            // The contents: a page of the top level, then one inside a book.
            auto* tree = v->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* top = ContentsItem(tree, "Q7 Zadovuv Help");
            ASSERT_NE(top, nullptr);
            ClickIn(tree->viewport(), tree->visualItemRect(top).center());
            EXPECT_TRUE(WaitFor([&] { return Shows(v, home); }, 10000)) << "the contents took no click";

            // Back, then Home.
            ClickIn(ToolbarButton(v, "Back"));
            EXPECT_TRUE(WaitFor([&] { return Shows(v, tool.page); }, 10000)) << "Back took no click";
            ClickIn(ToolbarButton(v, "Home"));
            EXPECT_TRUE(WaitFor([&] { return Shows(v, home); }, 10000)) << "Home took no click";

            // The longest page, opened from its book, scrolled down by a click below the slider.
            QTreeWidgetItem* book = ContentsItem(tree, "Getting Started");
            ASSERT_NE(book, nullptr);
            if (!book->isExpanded())  // the page shown first may be in it
                QTest::mouseDClick(v->windowHandle(), Qt::LeftButton, {},
                                   tree->viewport()->mapTo(v, tree->visualItemRect(book).center()));
            EXPECT_TRUE(WaitFor([&] { return book->isExpanded(); }, 10000)) << "the book did not open";
            ASSERT_GT(book->childCount(), 0);
            ClickIn(tree->viewport(), tree->visualItemRect(book->child(0)).center());
            EXPECT_TRUE(WaitFor([&] { return Shows(v, "Q7Zovu.htm"); }, 10000));
            QScrollBar* bar = v->Browser()->verticalScrollBar();
            ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->maximum() > 0; }, 10000));
            EXPECT_EQ(bar->value(), 0);
            ClickIn(bar, QPoint(bar->width() / 2, bar->height() * 3 / 4));
            EXPECT_TRUE(WaitFor([&] { return bar->value() > 0; }, 10000)) << "the page did not scroll";

            // The close box closes it; the tool window stays open, modal, on screen.
            testsupport::PressCloseBox(v->windowHandle());
            EXPECT_TRUE(WaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 10000))
                << "the close box did not close the viewer";
            EXPECT_FALSE(w.IsClosed());
            EXPECT_TRUE(w.IsModal());
            EXPECT_TRUE(testsupport::Exposed(w.widget()));
            reachedTheEnd = true;
        });
        EXPECT_TRUE(came) << "the window did not come up with its Help enabled";
        EXPECT_TRUE(reachedTheEnd);
        EXPECT_TRUE(WaitFor([] { return UniHelpGlobals::UniHelp->Viewer() == nullptr; }, 10000));
    }
}

TEST_F(HelpFromModalWindows, HelpLeftOpenGoesWithItsToolWindow) {
    for (const ToolWindow& tool : ToolWindows()) {
        SCOPED_TRACE(tool.name);
        QPointer<platform::HelpViewer> viewer;
        const bool came = WithToolWindow(tool, [&](platform::Window& w) {
            tool.askHelp(w);
            ASSERT_TRUE(WaitFor([] { return ShownViewer() != nullptr; })) << "no viewer came on screen";
            viewer = ShownViewer();
        });
        EXPECT_TRUE(came);
        // Closed with it, not a moment later: never left on screen without it.
        EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
        // Neither left blocked behind a modal window that has gone, nor left alone on screen.
        EXPECT_TRUE(WaitFor([&] { return viewer.isNull(); }, 10000)) << "the viewer outlived its window";
        EXPECT_EQ(UniHelpGlobals::UniHelp->Viewer(), nullptr);
    }
}

}  // namespace
