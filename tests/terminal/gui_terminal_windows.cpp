// The Terminal tab's buttons and separator, the terminal memories editor, the terminal options
// window and the font panel, driven through their own handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "editors/CommandMacroWin.h"
#include "platform/Services.h"
#include "terminal/FontPanel.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTab.h"
#include "terminal/TerminalTestSupport.h"
#include "terminal/termOptionsWin.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace terminaltest {
namespace {

// Each test works on the main window from testutil::MainWindow(), presses its controls or calls
// its handlers, then checks what is left in the controls and in Terminal's static state. The
// fixture gives each mode sixteen memories named after mode and index, so an expected caption such
// as "rtty15" tells both the set and the slot. The editor, the options window and the font panel
// are reached through Instance(), and after a closing step the events are drained before
// HasInstance() is asked. FontPanelTest adds a known look for both text areas, and the last test
// stands outside the fixture because it closes the main window.
class TerminalWindows : public ::testing::Test {
protected:
    Window1* w = nullptr;

    void SetUp() override {
        w = testutil::MainWindow();
        w->TabPanel1->SetValue(Globals::kTabPort);
        w->Show();
        ResetTerminalState();
        TerminalTab::Attach(*w);
        Terminal::EnableControls(true);  // as a running terminal has them
        w->OutputText->SetText("");
        for (int i = 0; i < 16; ++i) {
            w->mCWmemoriesButtonText[i] = "cw" + std::to_string(i);
            w->mRTTYmemoriesButtonText[i] = "rtty" + std::to_string(i);
            w->mPSKmemoriesButtonText[i] = "psk" + std::to_string(i);
            w->mCWmemoriesCommandText[i] = "CW text " + std::to_string(i);
            w->mRTTYmemoriesCommandText[i] = "RTTY text " + std::to_string(i);
            w->mPSKmemoriesCommandText[i] = "PSK text " + std::to_string(i);
        }
        // Comes after the memories are filled, because choosing a mode is what puts its labels on
        // the memory buttons; chosen earlier, the buttons would show whatever the memories held
        // before.
        Choose(w->CWButton);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave an editor or panel open. It would be
        // brought back with its old contents in the next test, so all windows but the main one are
        // closed here.
        for (platform::Window* win : platform::Window::AllWindows())
            if (win != w) win->Close();
        testutil::DrainEvents();
        // The text and the unsent mark are reset together: a mark left at 4 over an empty text
        // would point past its end.
        w->InputText->SetText("");
        Terminal::m_cpInputUnsent = 0;
    }

    // Turns the button off first if it is already on, so the call always ends with a change from
    // off to on. SetUp relies on this when the test before it ended in CW.
    static void Choose(platform::RadioButton* b) {
        if (b->Value()) b->SetValue(false);
        b->SetValue(true);
    }
};

// m_DataMode counts CW, RTTY and PSK as 0, 1 and 2, while the editor's m_editmode counts the same
// modes as 1, 2 and 3, so the two must not be compared directly. Text waiting in the typing area
// survives every switch.
TEST_F(TerminalWindows, ModeButtonsShowTheirModesMemoriesAndTheCwLegend) {
    w->InputText->SetText("unsent");
    Choose(w->RTTYButton);
    EXPECT_EQ(w->m_DataMode, 1);
    EXPECT_FALSE(w->CWModeText->Visible());
    EXPECT_EQ(w->MemButton[15]->Caption(), "rtty15");
    Choose(w->PSKButton);
    EXPECT_EQ(w->m_DataMode, 2);
    EXPECT_EQ(w->MemButton[0]->Caption(), "psk0");
    Choose(w->CWButton);
    EXPECT_EQ(w->m_DataMode, 0);
    EXPECT_TRUE(w->CWModeText->Visible());
    EXPECT_EQ(w->MemButton[3]->Caption(), "cw3");
    EXPECT_EQ(w->InputText->Text(), "unsent");
}

TEST_F(TerminalWindows, MemoryButtonAppendsTheCurrentModesText) {
    Choose(w->RTTYButton);
    w->InputText->SetText("x");
    // The caret is put before the "x" to show that a memory goes to the end of the text and not to
    // the caret: inserting would give "RTTY text 15x". The mark stays at 0, so the "x" and the
    // memory both still count as unsent.
    w->InputText->SetSelStart(0);
    w->MemButton[15]->SetEnabled(true);
    w->MemButton[15]->Push();
    EXPECT_EQ(w->InputText->Text(), "xRTTY text 15");
    EXPECT_EQ(Terminal::m_cpInputUnsent, 0);
    EXPECT_EQ(w->DisplayStatus->Text(), "Press CTRL+T to toggle transmit");
}

TEST_F(TerminalWindows, ClearEmptiesBothAreasAndKeepsTransmit) {
    w->OutputText->SetText("RYRY");
    w->InputText->SetText("sent");
    Terminal::m_cpInputUnsent = 4;
    Terminal::m_fTransmitAllowed = true;
    // Stands for two characters whose echo has not come back yet. Clearing must keep them, since
    // Match() uses m_strInput to tell the echo from received text; without them the late echo
    // would be shown in the colour of received text.
    Terminal::m_strInput = "nt";
    w->InputText->SetEnabled(false);
    w->ClearButton->Push();
    EXPECT_EQ(w->OutputText->Text(), "");
    EXPECT_EQ(w->InputText->Text(), "");
    EXPECT_EQ(Terminal::m_cpInputUnsent, 0);
    EXPECT_TRUE(w->InputText->Enabled());
    EXPECT_TRUE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(Terminal::m_strInput, "nt");
    // TearDown does not touch this flag, so the test switches transmitting off again itself.
    Terminal::m_fTransmitAllowed = false;
}

TEST_F(TerminalWindows, TheSeparatorSharesTheHeightBetweenTheAreas) {
    const int out = w->OutputText->Height(), inTop = w->InputText->Top(), in = w->InputText->Height();
    const int sepTop = w->TermSeparator->Top(), boxTop = w->AutoscrollCB->Top();
    // The separator is grabbed at y = 12, and each drag moves it by the new y less 12. The y is
    // relative to the separator, which has moved along, so 42 gives +30, and later -18 gives -30
    // from the new place and restores the first layout.
    ASSERT_TRUE(w->TermSeparator_MouseDown(10, 12));
    w->TermSeparator_MouseDrag(10, 42);
    EXPECT_EQ(w->OutputText->Height(), out + 30);
    EXPECT_EQ(w->InputText->Top(), inTop + 30);
    EXPECT_EQ(w->InputText->Height(), in - 30);
    EXPECT_EQ(w->TermSeparator->Top(), sepTop + 30);
    EXPECT_EQ(w->AutoscrollCB->Top(), boxTop + 30);
    // A step that would leave an area 20 high or less is not taken.
    w->TermSeparator_MouseDrag(10, 12 + w->InputText->Height());
    EXPECT_EQ(w->InputText->Height(), in - 30);
    w->TermSeparator_MouseDrag(10, -18);
    EXPECT_EQ(w->OutputText->Height(), out);
    EXPECT_EQ(w->InputText->Height(), in);
}

TEST_F(TerminalWindows, DiagnosticDisplayShowsEachKyCommand) {
    Terminal::ToggleDiagnosticOutput();
    EXPECT_EQ(w->OutputText->Text(), "KY debug display ON\n");
    EXPECT_EQ(TerminalText::ColourAt(w->OutputText, 0), 0x00FF00u);
    Globals::m_Verbose = true;
    // Not written (the terminal does not hold the radio here), shown all the same.
    EXPECT_FALSE(Terminal::SendKyCommand("KY ab;"));
    EXPECT_EQ(w->DisplayStatus->Text(), "KY ab;");
    Globals::m_Verbose = false;
    Terminal::ToggleDiagnosticOutput();
    // A shown command brings no line break of its own, so the OFF notice follows "KY ab;" on the
    // same line. The second toggle also leaves the display off for the tests that come after.
    EXPECT_EQ(w->OutputText->Text(), "KY debug display ON\nKY ab;KY debug display OFF\n");
}

TEST_F(TerminalWindows, TheReceiveAreaFollowsItsEndOnlyWithAutoscroll) {
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "line\r";
    w->TabPanel1->SetValue(Globals::kTabTerminal);  // shown, so it has lines to scroll
    w->OutputText->SetText("");
    w->AutoscrollCB->SetValue(false);
    w->OutputText->SetScrollPosition(0);
    Terminal::AppendToOutput(lines, 0);
    EXPECT_EQ(w->OutputText->ScrollPosition(), 0);
    w->AutoscrollCB->SetValue(true);
    Terminal::AppendToOutput("end", 0);
    // The position counts lines from the top. With 60 ended lines and "end" after them, a value
    // above 30 can only come from a jump towards the end, and the loose bound leaves room for
    // different window heights. Switching autoscroll on is followed by an append because the check
    // is about where new text leaves the view.
    EXPECT_GT(w->OutputText->ScrollPosition(), 30);
}

// ---- The terminal memories editor ----------------------------------------------------------

TEST_F(TerminalWindows, EditMemoriesOpensTheEditorForTheChosenMode) {
    struct Case {
        platform::RadioButton* button;
        int64_t mode;
        const char* title;
        const char* label0;
    };
    for (const Case& c : {Case{w->CWButton, 1, "Edit CW Memories", "cw0"},
                          Case{w->PSKButton, 3, "Edit PSK31 Memories", "psk0"},
                          Case{w->RTTYButton, 2, "Edit RTTY Memories", "rtty0"}}) {
        SCOPED_TRACE(c.title);
        Choose(c.button);
        w->EditMemoriesButton_Action();
        ASSERT_TRUE(CommandMacroWin::HasInstance());
        CommandMacroWin* e = CommandMacroWin::Instance();
        EXPECT_EQ(w->m_editmode, c.mode);
        EXPECT_EQ(e->Title(), c.title);
        EXPECT_EQ(e->Label1->Text(), c.title);
        EXPECT_EQ(e->MacroField[0]->Text(), c.label0);
        // The first label opens with its whole text selected, so typing replaces it: 3 characters
        // for "cw0", 5 for "rtty0".
        EXPECT_EQ(e->MacroField[0]->SelLength(), static_cast<int>(std::string(c.label0).size()));
        EXPECT_EQ(e->Top(), w->Top() + 80);
        EXPECT_EQ(e->Left(), w->Left() + 3);
        // Cancels the editor. It has to be gone before the next round, because opening it again
        // while it is still there would bring back the old mode's rows instead of loading the new
        // ones.
        e->PushButton2_Action();
        testutil::DrainEvents();
        EXPECT_FALSE(CommandMacroWin::HasInstance());
    }
}

TEST_F(TerminalWindows, EditMemoriesWhileTheEditorIsOpenBringsItBackUnchanged) {
    Choose(w->CWButton);
    w->EditMemoriesButton_Action();
    CommandMacroWin* e = CommandMacroWin::Instance();
    e->MacroField[2]->SetText("typed");
    Choose(w->RTTYButton);
    w->EditMemoriesButton_Action();
    EXPECT_EQ(CommandMacroWin::Instance(), e);
    // The editor stays bound to the mode it was opened for: m_editmode is still 1 for CW although
    // the terminal now shows RTTY. Saving goes by this value and not by m_DataMode, or the CW rows
    // would overwrite the RTTY memories.
    EXPECT_EQ(w->m_editmode, 1);
    EXPECT_EQ(e->Title(), "Edit CW Memories");
    EXPECT_EQ(e->Label1->Text(), "Edit CW Memories");
    EXPECT_EQ(e->MacroField[2]->Text(), "typed");
    EXPECT_TRUE(e->Visible());

    // Saved while the terminal shows RTTY: the CW memories take the rows, the buttons keep
    // showing the RTTY labels.
    e->PushButton1_Action();
    EXPECT_EQ(w->mCWmemoriesButtonText[2], "typed");
    EXPECT_EQ(w->mRTTYmemoriesButtonText[2], "rtty2");
    EXPECT_EQ(w->MemButton[2]->Caption(), "rtty2");
}

TEST_F(TerminalWindows, SaveStoresEveryRowAndCancelNone) {
    Choose(w->PSKButton);
    w->EditMemoriesButton_Action();
    CommandMacroWin* e = CommandMacroWin::Instance();
    // Row 0 tests that an empty label and the blanks around a command are stored exactly as typed,
    // and row 15 that a long label is not cut, neither in the memory nor on the button.
    e->MacroField[0]->SetText("");
    e->MacroCommand[0]->SetText("  [TXON]cq  ");
    e->MacroField[15]->SetText("a label longer than its button");
    e->PushButton1_Action();
    testutil::DrainEvents();
    EXPECT_FALSE(CommandMacroWin::HasInstance());
    EXPECT_EQ(w->mPSKmemoriesButtonText[0], "");
    EXPECT_EQ(w->mPSKmemoriesCommandText[0], "  [TXON]cq  ");
    EXPECT_EQ(w->mPSKmemoriesButtonText[15], "a label longer than its button");
    EXPECT_EQ(w->MemButton[0]->Caption(), "");
    EXPECT_EQ(w->MemButton[15]->Caption(), "a label longer than its button");
    EXPECT_EQ(w->mPSKmemoriesCommandText[1], "PSK text 1");

    w->EditMemoriesButton_Action();
    // Saving closed the first editor, so its pointer must not be used any more; Instance() now
    // gives the newly opened one.
    e = CommandMacroWin::Instance();
    EXPECT_EQ(e->MacroCommand[0]->Text(), "  [TXON]cq  ");
    e->MacroField[1]->SetText("changed");
    e->PushButton2->Push();  // Cancel
    testutil::DrainEvents();
    EXPECT_EQ(w->mPSKmemoriesButtonText[1], "psk1");
    EXPECT_EQ(w->MemButton[1]->Caption(), "psk1");
}

TEST_F(TerminalWindows, EditorFieldsEditingKeysAndMenu) {
    w->EditMemoriesButton_Action();
    CommandMacroWin* e = CommandMacroWin::Instance();
    platform::TextField* label = e->MacroField[4];
    platform::TextField* text = e->MacroCommand[4];
    label->SetText("");
    text->SetText("");
    platform::SetClipboardText("");
    testutil::MenuSeen seen = testutil::ContextClick(label, -1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete", "", "Select All"}));
    // With no text, no selection and an empty clipboard, the label field has nothing to offer; the
    // one true entry is the separator. The command field differs: it offers Select All even when
    // empty.
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false, false, true, false}));
    seen = testutil::ContextClick(text, -1);
    EXPECT_EQ(seen.enabled.back(), true);

    text->SetText("hello");
    testutil::CtrlKey(text->widget(), Qt::Key_A);
    EXPECT_EQ(text->SelLength(), 5);
    testutil::CtrlKey(text->widget(), Qt::Key_X);
    EXPECT_EQ(text->Text(), "");
    EXPECT_EQ(platform::ClipboardText(), "hello");
    testutil::CtrlKey(text->widget(), Qt::Key_V);
    testutil::CtrlKey(text->widget(), Qt::Key_V);
    EXPECT_EQ(text->Text(), "hellohello");
    testutil::CtrlKey(text->widget(), Qt::Key_Z);  // nothing
    EXPECT_EQ(text->Text(), "hellohello");
    label->SetText("ab");
    label->SetSelStart(0);
    label->SetSelLength(1);
    // The choice counts menu entries from 0, so 3 is Delete. Unlike Cut it leaves the clipboard
    // alone, which still holds the "hello" cut from the other field.
    testutil::ContextClick(label, 3);  // Delete
    EXPECT_EQ(label->Text(), "b");
    EXPECT_EQ(platform::ClipboardText(), "hello");
}

// ---- The terminal options window -----------------------------------------------------------

TEST_F(TerminalWindows, OptionsWindowSetsTheIdleTimeout) {
    Terminal::m_dwIdleTimeout = 3000;
    w->OptionsButton_Action();
    termOptionsWin* o = termOptionsWin::Instance();
    EXPECT_EQ(o->Title(), "Terminal Options");
    EXPECT_EQ(o->timeoutText->Text(), "3000");
    EXPECT_EQ(o->timeoutText->SelLength(), 4);
    o->timeoutText->SetText("2500");
    // Here PushButton2 is Close, which also stores the number, whereas in the memories editor
    // PushButton2 cancels and PushButton1 saves.
    o->PushButton2->Push();
    testutil::DrainEvents();
    EXPECT_EQ(Terminal::m_dwIdleTimeout, 2500u);
    EXPECT_FALSE(termOptionsWin::HasInstance());

    w->OptionsButton_Action();
    o = termOptionsWin::Instance();
    EXPECT_EQ(o->timeoutText->Text(), "2500");
    o->timeoutText->SetText("typed");
    w->OptionsButton_Action();  // the same window, the typed text kept
    EXPECT_EQ(termOptionsWin::Instance(), o);
    EXPECT_EQ(o->timeoutText->Text(), "typed");
    // Escape presses Close: a text without a number stores 0.
    Key(o->timeoutText->widget(), Qt::Key_Escape, "\x1b");
    testutil::DrainEvents();
    EXPECT_EQ(Terminal::m_dwIdleTimeout, 0u);
    EXPECT_FALSE(termOptionsWin::HasInstance());
}

TEST_F(TerminalWindows, OptionsWindowRefusesATimeoutOutOfRange) {
    Terminal::m_dwIdleTimeout = 3000;
    w->OptionsButton_Action();
    termOptionsWin* o = termOptionsWin::Instance();
    // One value below zero and two too large: 4294967297 is 2^32 + 1 and would turn into 1 if cut
    // to 32 bits, and 2147483648 is one above the largest value accepted. Each must leave the
    // window open, the field marked and the old timeout of 3000 in force.
    for (const char* typed : {"-5", "4294967297", "2147483648"}) {
        SCOPED_TRACE(typed);
        o->timeoutText->SetText(typed);
        o->PushButton2->Push();
        testutil::DrainEvents();
        ASSERT_TRUE(termOptionsWin::HasInstance());
        EXPECT_FALSE(o->IsClosed());
        EXPECT_TRUE(o->Marked());
        EXPECT_EQ(Terminal::m_dwIdleTimeout, 3000u);
    }
    o->timeoutText->SetText("2147483647");
    // New text takes the mark away at once, before Close is pressed again.
    EXPECT_FALSE(o->Marked());
    o->PushButton2->Push();
    testutil::DrainEvents();
    EXPECT_FALSE(termOptionsWin::HasInstance());
    EXPECT_EQ(Terminal::m_dwIdleTimeout, 2147483647u);
}

TEST_F(TerminalWindows, FontButtonTwiceLeavesOnePanel) {
    w->OptionsButton_Action();
    termOptionsWin* o = termOptionsWin::Instance();
    o->PushButton1->Push();
    FontPanel* p = FontPanel::Instance();
    // Counted before the second push, so that filling the same panel's list again would show as
    // extra rows. The list is "System" followed by the platform's fonts, hence FontCount() + 1.
    const int rows = p->FontList->ListCount();
    o->PushButton1->Push();
    EXPECT_EQ(FontPanel::Instance(), p);
    EXPECT_EQ(p->FontList->ListCount(), rows);
    EXPECT_EQ(p->FontList->List(0), "System");
    EXPECT_EQ(rows, platform::FontCount() + 1);
}

// The options window is shown within the main window, and the font panel within the options
// window: each a window of its own that stays above its opener, and the panel goes with it.
TEST_F(TerminalWindows, TheOptionsWindowAndTheFontPanelAreShownWithinTheirOpeners) {
    w->OptionsButton_Action();
    termOptionsWin* o = termOptionsWin::Instance();
    ASSERT_NE(o->widget(), nullptr);
    EXPECT_EQ(o->widget()->parentWidget(), w->widget());
    // A Qt widget with a parent is normally drawn inside it. Being a window as well makes it a
    // separate one that still belongs to its opener, so both conditions are checked.
    EXPECT_TRUE(o->widget()->isWindow());
    EXPECT_TRUE(o->Visible());
    o->PushButton1->Push();
    FontPanel* p = FontPanel::Instance();
    ASSERT_NE(p->widget(), nullptr);
    EXPECT_EQ(p->widget()->parentWidget(), o->widget());
    EXPECT_TRUE(p->widget()->isWindow());
    EXPECT_TRUE(p->Visible());
    // Shown again, each stays where it is, within its opener.
    w->OptionsButton_Action();
    o->PushButton1->Push();
    EXPECT_EQ(termOptionsWin::Instance(), o);
    EXPECT_EQ(FontPanel::Instance(), p);
    EXPECT_EQ(p->widget()->parentWidget(), o->widget());

    o->PushButton2->Push();  // Close
    testutil::DrainEvents();
    EXPECT_FALSE(termOptionsWin::HasInstance());
    EXPECT_FALSE(FontPanel::HasInstance());
    EXPECT_TRUE(w->Visible());
}

// ---- The font panel ------------------------------------------------------------------------

class FontPanelTest : public TerminalWindows {
protected:
    void SetUp() override {
        // Must come first: w is null until the base SetUp has run.
        TerminalWindows::SetUp();
        for (platform::TextArea* a : {w->OutputText, w->InputText}) {
            a->SetTextFont("System");
            a->SetTextSize(13);
            a->SetBold(false);
            a->SetItalic(false);
        }
        Terminal::m_termStyle = "Regular";
    }
    void TearDown() override {
        // Runs the base SetUp again too, so it has to stand before the base TearDown, which then
        // closes any panel still open and empties the typing area.
        SetUp();  // back to the terminal's default look
        TerminalWindows::TearDown();
    }
    // Gives -1 when no row has the text. Such a result must not reach Click, because
    // QListWidget::item returns null for a row out of range.
    static int RowOf(platform::ListBox* list, const std::string& text) {
        for (int i = 0; i < list->ListCount(); ++i)
            if (list->List(i) == text) return i;
        return -1;
    }
    static void Click(platform::ListBox* list, int row) {
        auto* widget = qobject_cast<QListWidget*>(list->widget());
        ASSERT_NE(widget, nullptr);
        // Emits the list's signal directly instead of sending a mouse event, so the connected
        // handler runs but the emission itself does not move the list's current row. The ASSERT
        // above leaves only this helper, not the test that called it.
        emit widget->itemPressed(widget->item(row));
    }
};

TEST_F(FontPanelTest, OkWithoutAClickGivesTheTypingAreaTheReceiveAreasLook) {
    // A size of 0 in the receive area is taken as 13. The panel starts from the receive area's
    // look, not the typing area's 20, and OK writes the resulting 13 to both areas.
    w->OutputText->SetTextSize(0);
    w->OutputText->SetBold(true);
    w->InputText->SetTextSize(20);
    FontPanel* p = FontPanel::Instance();
    EXPECT_EQ(p->SampleSize(), 13.0f);
    EXPECT_EQ(p->SizeList->List(p->SizeList->ListIndex()), "13");
    EXPECT_EQ(p->StyleList->List(p->StyleList->ListIndex()), "Bold");
    EXPECT_EQ(p->FontList->List(p->FontList->ListIndex()), "System");
    p->PushButton1->Push();
    EXPECT_EQ(w->InputText->TextSize(), 13);
    EXPECT_EQ(w->OutputText->TextSize(), 13);
    EXPECT_TRUE(w->InputText->widget()->font().bold());
    EXPECT_EQ(Terminal::m_termStyle, "Bold");
}

TEST_F(FontPanelTest, ClicksChangeOnlyTheSample) {
    FontPanel* p = FontPanel::Instance();
    Click(p->StyleList, 1);  // Bold
    // The styles exclude each other: choosing Italic after Bold leaves the sample italic only.
    Click(p->StyleList, 2);  // Italic
    EXPECT_TRUE(p->SampleItalic());
    EXPECT_FALSE(p->SampleBold());
    Click(p->SizeList, RowOf(p->SizeList, "24"));
    EXPECT_EQ(p->SampleSize(), 24.0f);
    // Row 0 is "System", so a platform without fonts has no second row to click. A font click
    // reaches Terminal::m_termFont at once, before OK.
    if (p->FontList->ListCount() > 1) {
        Click(p->FontList, 1);
        EXPECT_EQ(Terminal::m_termFont, p->FontList->List(1));
    }
    p->PushButton2->Push();  // Cancel
    testutil::DrainEvents();
    EXPECT_EQ(w->OutputText->TextSize(), 13);
    EXPECT_FALSE(w->OutputText->widget()->font().italic());
    EXPECT_EQ(Terminal::m_termStyle, "Regular");
}

TEST_F(FontPanelTest, DefaultThenOkOrCancel) {
    w->OutputText->SetTextSize(20);
    w->OutputText->SetItalic(true);
    FontPanel* p = FontPanel::Instance();
    p->PushButton3->Push();  // Default
    EXPECT_EQ(p->SampleSize(), 13.0f);
    EXPECT_EQ(p->SampleFont(), "System");
    EXPECT_FALSE(p->SampleItalic());
    EXPECT_EQ(p->StyleList->List(p->StyleList->ListIndex()), "Regular");
    EXPECT_FALSE(p->IsClosed());
    // Default has changed the sample only, so Cancel leaves the area at 20 and italic. The second
    // round starts from that same look, and there OK applies the defaults to both areas.
    p->PushButton2->Push();
    testutil::DrainEvents();
    EXPECT_EQ(w->OutputText->TextSize(), 20);
    EXPECT_TRUE(w->OutputText->widget()->font().italic());

    p = FontPanel::Instance();
    p->PushButton3->Push();
    p->PushButton1->Push();
    EXPECT_EQ(w->OutputText->TextSize(), 13);
    EXPECT_EQ(w->InputText->TextSize(), 13);
    EXPECT_FALSE(w->InputText->widget()->font().italic());
    // "System" is not looked up as a family of that name; it stands for the application's own
    // font.
    EXPECT_EQ(w->InputText->widget()->font().family(), QApplication::font().family());
    EXPECT_EQ(Terminal::m_termStyle, "Regular");
}

TEST_F(FontPanelTest, ASizeNotInTheListIsKept) {
    w->OutputText->SetTextSize(15);
    FontPanel* p = FontPanel::Instance();
    // No row matches 15, so nothing is selected in the size list. OK must therefore take the size
    // from the sample and not from the list, or the 15 would be lost.
    EXPECT_EQ(p->SizeList->ListIndex(), -1);
    p->PushButton1->Push();
    EXPECT_EQ(w->InputText->TextSize(), 15);
}

}  // namespace
}  // namespace terminaltest

namespace terminaltest {
namespace {

// The terminal's windows work on the main window's areas and memories: when it goes, they go too,
// and none of them makes a new main window.
TEST(TerminalWindowsAfterTheMainWindow, CloseWithIt) {
    // Uses no fixture, because the fixture's TearDown would go on using the main window after this
    // test has closed it.
    Window1* w = testutil::MainWindow();
    TerminalTab::Attach(*w);
    w->OptionsButton_Action();
    termOptionsWin::Instance()->PushButton1->Push();
    w->EditMemoriesButton_Action();
    ASSERT_TRUE(FontPanel::HasInstance() && termOptionsWin::HasInstance() && CommandMacroWin::HasInstance());
    w->Close();
    testutil::DrainEvents();
    // A second drain, so that closings queued while the first one runs are finished as well before
    // the checks.
    testutil::DrainEvents();
    EXPECT_FALSE(Window1::HasInstance());
    EXPECT_FALSE(FontPanel::HasInstance());
    EXPECT_FALSE(termOptionsWin::HasInstance());
    EXPECT_FALSE(CommandMacroWin::HasInstance());
    // The terminal keeps pointers to the main window's controls. They have to be null once the
    // window is gone, or later terminal code would reach into a destroyed control.
    EXPECT_EQ(Terminal::TheScreen().InputText, nullptr);
}

}  // namespace
}  // namespace terminaltest
