// On a real X server: the Terminal tab shown while another operation holds the radio puts the
// busy notice on screen; the terminal options window, the font panel and the memories editor
// come on screen when opened from the tab.
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include "app/AppReporter.h"
#include "editors/CommandMacroWin.h"
#include "terminal/FontPanel.h"
#include "terminal/TerminalTestSupport.h"
#include "terminal/termOptionsWin.h"
#include "ui/dialogs/MyMsgBoxWin.h"

namespace terminaltest {
namespace {

bool OnScreen(platform::Window* w) {
    QWindow* handle = w && w->widget() ? w->widget()->windowHandle() : nullptr;
    return handle && handle->isExposed();
}

class TerminalX11 : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        AppReporter::Install();  // notices go to the program's own message window
        ASSERT_TRUE(WaitFor([&] { return OnScreen(w); }, 10000));
    }
    void TearDown() override {
        for (platform::Window* win : platform::Window::AllWindows())
            if (win != w) win->Close();
        TerminalTest::TearDown();
    }
};

TEST_F(TerminalX11, TheBusyNoticeReachesTheScreen) {
    {
        RadioLink::Hold other;
        ASSERT_TRUE(other.Held());
        Enter();
    }
    EXPECT_FALSE(w->m_TerminalActive);
    ASSERT_TRUE(MyMsgBoxWin::HasInstance());
    MyMsgBoxWin* box = MyMsgBoxWin::Instance();
    EXPECT_TRUE(WaitFor([&] { return OnScreen(box); }, 10000));
    EXPECT_EQ(box->MyMsgBoxText->Text(), RadioLink::kBusyMessage);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(TerminalX11, TheTerminalsWindowsReachTheScreen) {
    Enter();
    ASSERT_TRUE(w->m_TerminalActive);
    w->OptionsButton->Push();
    termOptionsWin* options = termOptionsWin::Instance();
    EXPECT_TRUE(WaitFor([&] { return OnScreen(options); }, 10000));
    options->PushButton1->Push();
    EXPECT_TRUE(WaitFor([&] { return OnScreen(FontPanel::Instance()); }, 10000));
    w->EditMemoriesButton->Push();
    ASSERT_TRUE(CommandMacroWin::HasInstance());
    EXPECT_TRUE(WaitFor([&] { return OnScreen(CommandMacroWin::Instance()); }, 10000));
    EXPECT_EQ(CommandMacroWin::Instance()->Title(), "Edit RTTY Memories");
    // The main window and its terminal go on meanwhile.
    EXPECT_TRUE(w->m_TerminalActive);
    EXPECT_TRUE(WaitForCommand("TB;"));
}

// Each of the terminal's windows stays above the window that opened it, and comes on the screen
// whole, its menu bar included.
TEST_F(TerminalX11, TheOptionsWindowAndTheFontPanelStayAboveTheirOpeners) {
    Enter();
    w->OptionsButton->Push();
    termOptionsWin* options = termOptionsWin::Instance();
    ASSERT_TRUE(WaitFor([&] { return OnScreen(options); }, 10000));
    options->PushButton1->Push();
    FontPanel* panel = FontPanel::Instance();
    ASSERT_TRUE(WaitFor([&] { return OnScreen(panel); }, 10000));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        platform::Window* window;
        platform::Window* opener;
    } shown[] = {{options, w}, {panel, options}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.window->Title());
        QWindow* handle = s.window->widget()->windowHandle();
        EXPECT_EQ(handle->transientParent(), s.opener->widget()->windowHandle());
        EXPECT_TRUE(screen.contains(s.window->widget()->frameGeometry()))
            << s.window->widget()->frameGeometry().x() << "," << s.window->widget()->frameGeometry().y();
        QWidget* bar = s.window->widget()->menuWidget();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(screen.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
    }
}

// The system's middle-button paste of the selected text lands at the end, not among sent text.
TEST_F(TerminalX11, AMiddleButtonPasteIntoSentTextGoesToTheEnd) {
    Enter();
    ASSERT_TRUE(w->m_TerminalActive);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) GTEST_SKIP() << "no selection clipboard";
    w->InputText->SetText("sentopen");
    Terminal::m_cpInputUnsent = 4;
    clipboard->setText("clip", QClipboard::Selection);
    auto* edit = qobject_cast<QTextEdit*>(w->InputText->widget());
    ASSERT_NE(edit, nullptr);
    const QPoint inSent = edit->cursorRect(QTextCursor(edit->document())).center() + QPoint(2, 0);
    QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, inSent);
    platform::DoEvents(50);
    EXPECT_EQ(w->InputText->Text(), "sentopenclip");
    Terminal::m_cpInputUnsent = 0;
}

}  // namespace
}  // namespace terminaltest
