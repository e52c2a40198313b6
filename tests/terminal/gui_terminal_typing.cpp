// The typing area's keys around the unsent mark, the Ctrl editing keys and the contextual menus
// of the terminal's two text areas. Text before the mark has been taken for sending: nothing
// may delete it or slip text in among it.
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTestSupport.h"
#include "terminal/TerminalText.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace terminaltest {
namespace {

class TypingArea : public ::testing::Test {
protected:
    Window1* w = nullptr;
    platform::TextArea* in = nullptr;

    void SetUp() override {
        w = testutil::MainWindow();
        w->TabPanel1->SetValue(Globals::kTabPort);
        ResetTerminalState();
        w->m_controlpressed = w->m_keypressed = false;
        in = w->InputText;
        in->SetEnabled(true);
        w->OutputText->SetText("");
        platform::SetClipboardText("clip");
    }
    void TearDown() override {
        in->SetText("");
        Terminal::m_cpInputUnsent = 0;
        w->m_controlpressed = false;
    }

    // "sent" taken for sending (the mark after it), "open" not yet; the caret at `caret`.
    void Given(const std::string& text, int64_t mark, int caret, int selection = 0) {
        in->SetText(text);
        Terminal::m_cpInputUnsent = mark;
        in->SetSelStart(caret);
        in->SetSelLength(selection);
    }
    void Press(int qtKey, const QString& text = {}) { Key(in->widget(), qtKey, text); }
    void Ctrl(int qtKey) { testutil::CtrlKey(in->widget(), qtKey); }
};

TEST_F(TypingArea, KeysThatWouldCrossTheMarkAreRefused) {
    struct Case {
        const char* name;
        int mark, caret, selection;
        int key;
        std::string text;  // after the key
        int caretAfter;
    };
    const Case cases[] = {
        {"Backspace at the mark", 4, 4, 0, Qt::Key_Backspace, "sentopen", 4},
        {"Backspace after the mark", 4, 5, 0, Qt::Key_Backspace, "sentpen", 4},
        {"Backspace with a selection deletes the character before it", 4, 6, 2, Qt::Key_Backspace, "sentoen",
         5},
        {"Delete at the mark", 4, 4, 0, Qt::Key_Delete, "sentpen", 4},
        {"Delete before the mark", 4, 2, 0, Qt::Key_Delete, "sentopen", 2},
        {"Up after the mark goes to it", 4, 7, 0, Qt::Key_Up, "sentopen", 4},
        {"Up at the mark", 4, 4, 0, Qt::Key_Up, "sentopen", 4},
        {"Left at the mark", 4, 4, 0, Qt::Key_Left, "sentopen", 4},
        {"Left after the mark", 4, 6, 0, Qt::Key_Left, "sentopen", 5},
        {"Right", 4, 4, 0, Qt::Key_Right, "sentopen", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Given("sentopen", c.mark, c.caret, c.selection);
        Press(c.key);
        EXPECT_EQ(in->Text(), c.text);
        EXPECT_EQ(in->SelStart(), c.caretAfter);
        EXPECT_EQ(Terminal::m_cpInputUnsent, c.mark);
    }
}

TEST_F(TypingArea, EscapeStopsTransmittingFirstThenDeletesTheUnsentText) {
    Given("sentopen", 4, 8);
    Terminal::m_fTransmitAllowed = true;
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Terminal::m_fTransmitAllowed);
    EXPECT_EQ(w->TransmitButton->Caption(), "Transmit");
    EXPECT_EQ(in->Text(), "sentopen");
    Press(Qt::Key_Escape);
    EXPECT_EQ(in->Text(), "sent");
    Press(Qt::Key_Escape);
    EXPECT_EQ(in->Text(), "sent");
}

TEST_F(TypingArea, ATypedCharacterIsBlackAndWakesTheTransmitPath) {
    Given("", 0, 0);
    Press(Qt::Key_E, "e");
    EXPECT_EQ(in->Text(), "e");
    EXPECT_EQ(TerminalText::ColourAt(in, 0), 0x000000u);
    EXPECT_EQ(w->DisplayStatus->Text(), "Press CTRL+T to toggle transmit");
    // A control character the table does not name is typed like any other (the keypad's Enter
    // of another system gives code 3).
    Press(Qt::Key_unknown, QString(QChar(3)));
    EXPECT_EQ(in->Text(), std::string("e") + char(3));
}

// Typing, Return and paste with the selection in the sent text land at the end instead, so they
// are sent; cut and delete of sent text are refused.
TEST_F(TypingArea, EditsStartingInTheSentTextAreKeptOutOfIt) {
    Given("sentopen", 4, 1, 2);
    Press(Qt::Key_X, "x");
    EXPECT_EQ(in->Text(), "sentopenx");
    EXPECT_EQ(in->SelStart(), 9);

    Given("sentopen", 4, 0);
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(in->Text(), "sentopen\n");

    Given("sentopen", 4, 2, 4);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(in->Text(), "sentopenclip");

    Given("sentopen", 4, 2, 4);
    Ctrl(Qt::Key_X);
    EXPECT_EQ(in->Text(), "sentopen");
    EXPECT_EQ(platform::ClipboardText(), "clip");

    // After the mark they act as usual.
    Given("sentopen", 4, 5, 2);
    Ctrl(Qt::Key_X);
    EXPECT_EQ(in->Text(), "senton");
    EXPECT_EQ(platform::ClipboardText(), "pe");
    Given("sentopen", 4, 4);
    Press(Qt::Key_Z, "z");
    EXPECT_EQ(in->Text(), "sentzopen");
    EXPECT_EQ(Terminal::m_cpInputUnsent, 4);
}

TEST_F(TypingArea, TheContextualMenuKeepsSentTextToo) {
    struct Case {
        const char* name;
        int caret, selection, choice;
        std::string text;
    };
    const Case cases[] = {
        {"Cut of sent text", 1, 4, 0, "sentopen"},         {"Delete of sent text", 0, 5, 3, "sentopen"},
        {"Paste into sent text", 2, 0, 2, "sentopenclip"}, {"Cut of unsent text", 4, 2, 0, "senten"},
        {"Delete of unsent text", 6, 2, 3, "sentop"},      {"Paste at the mark", 4, 0, 2, "sentclipopen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetClipboardText("clip");
        Given("sentopen", 4, c.caret, c.selection);
        const testutil::MenuSeen seen = testutil::ContextClick(in, c.choice);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(in->Text(), c.text);
    }
}

TEST_F(TypingArea, ContextualMenuEntries) {
    Given("sentopen", 4, 5);
    platform::SetClipboardText("clip");
    testutil::MenuSeen seen = testutil::ContextClick(in, -1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete", "", "Select All"}));
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, true, false, true, true}));
    platform::SetClipboardText("");
    seen = testutil::ContextClick(w->OutputText, 5);
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false, false, true, true}));
    Given("sentopen", 4, 5, 2);
    seen = testutil::ContextClick(in, 1);
    EXPECT_EQ(seen.enabled[0], true);
    EXPECT_EQ(platform::ClipboardText(), "pe");
    EXPECT_EQ(in->Text(), "sentopen");
}

TEST_F(TypingArea, CtrlEditingKeysComeBeforeTheControlKeyRule) {
    Given("sentopen", 4, 8);
    w->m_controlpressed = true;  // the keyboard timer has seen Control held
    Ctrl(Qt::Key_A);
    EXPECT_EQ(in->SelLength(), 8);
    Ctrl(Qt::Key_C);
    EXPECT_EQ(platform::ClipboardText(), "sentopen");
    Ctrl(Qt::Key_Z);  // no undo, nor anything else
    EXPECT_EQ(in->Text(), "sentopen");
    // A plain key while Control was seen held types nothing.
    Given("sentopen", 4, 8);
    Press(Qt::Key_Q, "q");
    EXPECT_EQ(in->Text(), "sentopen");
}

TEST_F(TypingArea, TheReceiveAreaTakesCtrlCutAndPaste) {
    w->OutputText->SetText("RYRY");
    w->OutputText->SetSelStart(0);
    w->OutputText->SetSelLength(2);
    testutil::CtrlKey(w->OutputText->widget(), Qt::Key_X);
    EXPECT_EQ(w->OutputText->Text(), "RY");
    EXPECT_EQ(platform::ClipboardText(), "RY");
    testutil::CtrlKey(w->OutputText->widget(), Qt::Key_V);
    EXPECT_EQ(w->OutputText->Text(), "RYRY");
    // Without Ctrl nothing is typed into it.
    Key(w->OutputText->widget(), Qt::Key_Q, "q");
    EXPECT_EQ(w->OutputText->Text(), "RYRY");
}

}  // namespace
}  // namespace terminaltest
