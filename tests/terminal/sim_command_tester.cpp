// The Command Tester tab against the simulated radio, through key events and button presses: what
// the radio receives for a typed command or a macro, the echo and the replies in the reply area,
// a send refused while another operation holds the radio, and the reply area's Ctrl keys,
// contextual menu and Clear.
#include <QColor>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Services.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/mainwindow/Window1.h"

namespace {

const QColor kTyped(0, 136, 0);
const QColor kMacro(0, 153, 0);
const QColor kReply(0, 0, 0);

class CommandTester : public radiotest::SimRadioTest {
protected:
    Window1* w = nullptr;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        radiotest::SimRadioTest::SetUp();
        sim.SetPacing(true, true);
        AssumeMain();
        Globals::mstartup = false;
        w = Window1::Instance();
        w->mEditingMacros = false;
        w->TabPanel1->SetValue(Globals::kTabPort);
        w->TabPanel1->SetValue(Globals::kTabCommandTester);
        ASSERT_TRUE(w->TesterField->Enabled());
        w->TesterTermField->SetText("");
        w->TesterField->SetText("");
        platform::SetClipboardText("before");
        sim.ClearLogs();
    }
    void TearDown() override {
        w->TabPanel1->SetValue(Globals::kTabPort);
        radiotest::SimRadioTest::TearDown();
    }

    // Presses a key in the entry field, as the keyboard sends it.
    void Press(int key, const QString& text) { testutil::PlainKey(w->TesterField->widget(), key, text); }

    // The colour of the reply area's character at `position`.
    QColor ColourAt(int position) const {
        QTextCursor c(w->TesterTermField->Document());
        c.setPosition(position + 1);  // the format of the character before the cursor
        return c.charFormat().foreground().color();
    }
    // Every character of [from, to) has this colour.
    bool Coloured(int from, int to, const QColor& colour) const {
        for (int i = from; i < to; ++i)
            if (ColourAt(i) != colour) return false;
        return true;
    }
    int Length() const { return w->TesterTermField->Length(); }
};

TEST_F(CommandTester, ATypedCommandGoesOutAsTypedWithItsSendKey) {
    struct Case {
        const char* what;
        const char* typed;
        int key;
        const char* keyText;
        const char* wire;
        const char* echo;  // as the reply area shows it
    } cases[] = {
        {"a semicolon sends", "FA", Qt::Key_Semicolon, ";", "FA;", "\nFA;"},
        {"the case is kept", "fa", Qt::Key_Semicolon, ";", "fa;", "\nfa;"},
        {"Return sends, nothing added", "FA", Qt::Key_Return, "\r", "FA", "\nFA\n"},
        {"blanks around are trimmed on the line only", " FA; ", Qt::Key_Return, "\r", "FA;", "\n FA; \n"},
        {"Enter is Return", "MD", Qt::Key_Enter, "\r", "MD", "\nMD\n"},
        {"an empty field and a semicolon", "", Qt::Key_Semicolon, ";", ";", "\n;"},
        {"an empty field and Return sends nothing", "", Qt::Key_Return, "\r", "", "\n\n"},
    };
    for (const auto& c : cases) {
        w->TesterTermField->SetText("");
        w->TesterField->SetText(c.typed);
        sim.ClearLogs();
        Press(c.key, c.keyText);
        EXPECT_EQ(Written(), c.wire) << c.what;
        EXPECT_EQ(w->TesterTermField->Text(), c.echo) << c.what;
        EXPECT_TRUE(Coloured(0, Length(), kTyped)) << c.what;
        EXPECT_EQ(w->TesterField->Text(), "") << c.what;  // the ";" never reaches the field
    }
}

TEST_F(CommandTester, OtherKeysAreTypedIntoTheField) {
    Press(Qt::Key_F, "F");
    Press(Qt::Key_A, "A");
    EXPECT_EQ(w->TesterField->Text(), "FA");
    EXPECT_TRUE(Written().empty());
}

TEST_F(CommandTester, AMacroGoesOutWholeAndIsEchoedWithoutALineEnd) {
    w->mCommandMacroCommandText[0] = "FA;MD;";
    w->mCommandMacroCommandText[20] = " ai1; ";
    w->mCommandMacroCommandText[3] = "";
    w->TesterTermField->SetText("before");
    w->TesterTermField->SetSelStart(6);
    w->TesterField->SetText("typed");
    w->CommandMacroButton[0]->Push();
    EXPECT_EQ(Written(), "FA;MD;");
    EXPECT_EQ(w->TesterTermField->Text(), "beforeFA;MD;");
    EXPECT_TRUE(Coloured(6, 12, kMacro));
    EXPECT_EQ(w->TesterField->Text(), "typed");

    // An additional macro, sent as stored (nothing trimmed); an empty one sends and shows nothing.
    sim.ClearLogs();
    w->ProcessCommandMacro(20);
    w->ProcessCommandMacro(3);
    EXPECT_EQ(Written(), " ai1; ");
    EXPECT_EQ(w->TesterTermField->Text(), "beforeFA;MD; ai1; ");
}

TEST_F(CommandTester, AnEchoReplacesTheSelection) {
    w->TesterTermField->SetText("one two three");
    w->TesterTermField->SetSelStart(4);
    w->TesterTermField->SetSelLength(3);
    w->TesterField->SetText("FA");
    Press(Qt::Key_Semicolon, ";");
    EXPECT_EQ(w->TesterTermField->Text(), "one \nFA; three");

    w->mCommandMacroCommandText[1] = "MD;";
    w->TesterTermField->SetSelStart(0);
    w->TesterTermField->SetSelLength(3);
    w->CommandMacroButton[1]->Push();
    EXPECT_EQ(w->TesterTermField->Text(), "MD; \nFA; three");
}

TEST_F(CommandTester, RepliesFollowTheirCommandInBlackWithControlBytesInHex) {
    w->TesterField->SetText("RVM");
    Press(Qt::Key_Semicolon, ";");
    ASSERT_TRUE(sim.WaitForCommand("RVM;", 5000));
    const std::string echo = "\nRVM;";
    const std::string expected = echo + "RVM04.52;";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (w->TesterTermField->Text() != expected && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(w->TesterTermField->Text(), expected);
    EXPECT_TRUE(Coloured(0, int(echo.size()), kTyped));
    EXPECT_TRUE(Coloured(int(echo.size()), Length(), kReply));

    // Bytes outside 32..126 come as "\x" and their hexadecimal value.
    w->TesterTermField->SetText("");
    sim.Send(std::string("A\x07") + char(0xC8) + "\r;");
    const std::string shown = "A\\x7\\xC8\\xD;";
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (w->TesterTermField->Text() != shown && std::chrono::steady_clock::now() < end2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(w->TesterTermField->Text(), shown);
}

TEST_F(CommandTester, NothingIsSentWhileAnotherOperationHoldsTheRadio) {
    w->mCommandMacroCommandText[0] = "FA;";
    w->TesterTermField->SetText("kept");
    w->TesterField->SetText("MD");
    {
        RadioLink::Hold other;
        ASSERT_TRUE(other.Held());
        Press(Qt::Key_Semicolon, ";");
        w->CommandMacroButton[0]->Push();
    }
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(w->TesterTermField->Text(), "kept");
    EXPECT_EQ(w->TesterField->Text(), "MD");  // the command stays for a later send
    ASSERT_EQ(report.notices.size(), 2u);
    EXPECT_EQ(report.notices[0], RadioLink::kBusyMessage);

    // Once the radio is free the same key sends it.
    Press(Qt::Key_Semicolon, ";");
    EXPECT_EQ(Written(), "MD;");
}

TEST_F(CommandTester, TheReplyAreasCtrlKeys) {
    QWidget* area = w->TesterTermField->widget();
    w->TesterTermField->SetText("hello world");
    w->TesterTermField->SetFocus();
    // Ctrl-X cuts once: the clipboard keeps the cut text after every handler has seen the key.
    w->TesterTermField->SetSelStart(6);
    w->TesterTermField->SetSelLength(5);
    testutil::CtrlKey(area, Qt::Key_X);
    EXPECT_EQ(w->TesterTermField->Text(), "hello ");
    EXPECT_EQ(platform::ClipboardText(), "world");
    // Without a selection Ctrl-X and Ctrl-C leave the clipboard alone.
    testutil::CtrlKey(area, Qt::Key_X);
    testutil::CtrlKey(area, Qt::Key_C);
    EXPECT_EQ(w->TesterTermField->Text(), "hello ");
    EXPECT_EQ(platform::ClipboardText(), "world");
    // Ctrl-A selects the reply area's whole text, and only that.
    w->TesterField->SetText("typed");
    testutil::CtrlKey(area, Qt::Key_A);
    EXPECT_EQ(w->TesterTermField->SelLength(), 6);
    EXPECT_EQ(w->TesterField->SelLength(), 0);
    testutil::CtrlKey(area, Qt::Key_C);
    EXPECT_EQ(platform::ClipboardText(), "hello ");
}

TEST_F(CommandTester, TheReplyAreasContextualMenu) {
    struct Case {
        const char* what;
        int selStart, selLength;
        int choose;
        const char* text;
        const char* clipboard;
        bool enabled;
    } cases[] = {
        {"Copy", 0, 5, 0, "hello world", "hello", true},
        {"Cut", 6, 5, 1, "hello ", "world", true},
        {"Delete", 0, 6, 2, "world", "before", true},
        {"nothing selected: all off", 3, 0, -1, "hello world", "before", false},
    };
    for (const auto& c : cases) {
        w->TesterTermField->SetText("hello world");
        w->TesterTermField->SetSelStart(c.selStart);
        w->TesterTermField->SetSelLength(c.selLength);
        platform::SetClipboardText("before");
        const auto seen = testutil::ContextClick(w->TesterTermField, c.choose);
        ASSERT_TRUE(seen.shown) << c.what;
        EXPECT_EQ(seen.items, (std::vector<std::string>{"Copy", "Cut", "Delete"})) << c.what;
        EXPECT_EQ(seen.enabled, (std::vector<bool>{c.enabled, c.enabled, c.enabled})) << c.what;
        EXPECT_EQ(w->TesterTermField->Text(), c.text) << c.what;
        EXPECT_EQ(platform::ClipboardText(), c.clipboard) << c.what;
    }
}

TEST_F(CommandTester, ClearEmptiesTheReplyAreaOnly) {
    w->TesterTermField->SetText("FA;FA00014074000;");
    w->TesterField->SetText("MD");
    w->ClearTextButton->Push();
    EXPECT_EQ(w->TesterTermField->Text(), "");
    EXPECT_EQ(w->TesterField->Text(), "MD");
    EXPECT_TRUE(Written().empty());
}

}  // namespace
