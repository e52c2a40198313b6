// The main window's Ctrl-key shortcuts, typed as key events into the window: select all,
// copy and cut in the activity log (Firmware tab) and in the tester's reply area (Command
// Tester tab), and Ctrl-= showing or hiding the data-table box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "platform/Services.h"
#include "ui/mainwindow/Window1.h"

namespace {

void send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    QKeyEvent e(type, key, mods, text);
    QCoreApplication::sendEvent(target, &e);
}

// Presses and releases a key, with Ctrl held around it when asked (and Shift when asked).
void type(QWidget* target, int key, const QString& text, bool ctrl, bool shift = false) {
    Qt::KeyboardModifiers mods;
    if (ctrl) {
        mods |= Qt::ControlModifier;
        send(target, QEvent::KeyPress, Qt::Key_Control, mods);
    }
    if (shift) {
        mods |= Qt::ShiftModifier;
        send(target, QEvent::KeyPress, Qt::Key_Shift, mods);
    }
    // With Ctrl held the key's text is a control character, as the system reports it.
    const QString t =
        ctrl && key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key - Qt::Key_A + 1)) : text;
    send(target, QEvent::KeyPress, key, mods, t);
    send(target, QEvent::KeyRelease, key, mods, t);
    if (shift) send(target, QEvent::KeyRelease, Qt::Key_Shift, mods & ~Qt::ShiftModifier);
    if (ctrl) send(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

class Window1Keys : public ::testing::Test {
protected:
    std::unique_ptr<Window1> w = std::make_unique<Window1>();
    const std::string log = "12:00:00 Q7 MCU revision 4.52\n12:00:01 Ready\n";

    void SetUp() override {
        Globals::m_TabPanel = w->TabPanel1->Value();
        w->StatusField->SetText(log);
        w->TesterTermField->SetText("FA;\nFA00014070000;\n");
        platform::SetClipboardText("before");
    }

    void select(int tab) {
        w->TabPanel1->SetValue(tab);
        ASSERT_EQ(Globals::m_TabPanel, tab);
    }

    // Selects `length` characters of an area from `start`.
    static void mark(platform::TextArea* area, int start, int length) {
        area->SetSelStart(start);
        area->SetSelLength(length);
    }
};

TEST_F(Window1Keys, ActivityLogEditingOnTheFirmwareTab) {
    select(1);
    QWidget* log = w->StatusField->widget();

    type(log, Qt::Key_A, "a", true);
    EXPECT_EQ(w->StatusField->SelLength(), static_cast<int>(this->log.size()));

    mark(w->StatusField, 0, 8);
    type(log, Qt::Key_C, "c", true);
    EXPECT_EQ(platform::ClipboardText(), "12:00:00");
    EXPECT_EQ(w->StatusField->Text(), this->log);

    // Cut takes the lines out although the log is read-only for typing.
    mark(w->StatusField, 0, 30);
    type(log, Qt::Key_X, "x", true);
    EXPECT_EQ(platform::ClipboardText(), "12:00:00 Q7 MCU revision 4.52\n");
    EXPECT_EQ(w->StatusField->Text(), "12:00:01 Ready\n");
}

TEST_F(Window1Keys, CutWithNothingSelectedChangesNothing) {
    select(1);
    mark(w->StatusField, 3, 0);
    type(w->StatusField->widget(), Qt::Key_X, "x", true);
    EXPECT_EQ(w->StatusField->Text(), log);
    EXPECT_EQ(platform::ClipboardText(), "before");
}

TEST_F(Window1Keys, ShiftMakesNoDifference) {
    select(1);
    type(w->StatusField->widget(), Qt::Key_A, "A", true, true);
    EXPECT_EQ(w->StatusField->SelLength(), static_cast<int>(log.size()));
}

TEST_F(Window1Keys, CtrlEqualsShowsAndHidesTheDataTableBoxKeepingItsTick) {
    select(1);
    ASSERT_FALSE(w->DataTableCheck->Visible());
    ASSERT_TRUE(w->DataTableCheck->Value());
    type(w->StatusField->widget(), Qt::Key_Equal, "=", true);
    EXPECT_TRUE(w->DataTableCheck->Visible());
    EXPECT_TRUE(w->DataTableCheck->Value());
    type(w->StatusField->widget(), Qt::Key_Equal, "=", true);
    EXPECT_FALSE(w->DataTableCheck->Visible());
    EXPECT_TRUE(w->DataTableCheck->Value());
}

TEST_F(Window1Keys, ReplyAreaEditingOnTheTesterTab) {
    select(4);
    QWidget* area = w->TesterTermField->widget();
    type(area, Qt::Key_A, "a", true);
    EXPECT_EQ(w->TesterTermField->SelLength(), 19);
    mark(w->TesterTermField, 0, 4);
    type(area, Qt::Key_C, "c", true);
    EXPECT_EQ(platform::ClipboardText(), "FA;\n");
    type(area, Qt::Key_X, "x", true);
    EXPECT_EQ(w->TesterTermField->Text(), "FA00014070000;\n");
    // Ctrl-= belongs to the Firmware tab only.
    type(area, Qt::Key_Equal, "=", true);
    EXPECT_FALSE(w->DataTableCheck->Visible());
}

TEST_F(Window1Keys, NothingHappensElsewhereOrWithoutCtrl) {
    // Other tabs: a key typed into one of their controls leaves both text areas alone.
    struct Case {
        int tab;
        platform::Control* target;
    };
    for (const Case& c :
         {Case{0, w->SerialPortMenu}, Case{2, w->TabPanel1}, Case{3, w->TabPanel1}, Case{5, w->CWButton}}) {
        SCOPED_TRACE(c.tab);
        select(c.tab);
        for (int key : {Qt::Key_A, Qt::Key_X, Qt::Key_Equal})
            type(c.target->widget(), key, key == Qt::Key_Equal ? "=" : "a", true);
        EXPECT_EQ(w->StatusField->SelLength(), 0);
        EXPECT_EQ(w->StatusField->Text(), log);
        EXPECT_EQ(w->TesterTermField->SelLength(), 0);
        EXPECT_FALSE(w->DataTableCheck->Visible());
    }
    // The same letters without Ctrl on the Firmware tab.
    select(1);
    mark(w->StatusField, 0, 8);
    type(w->StatusField->widget(), Qt::Key_X, "x", false);
    type(w->StatusField->widget(), Qt::Key_Equal, "=", false);
    type(w->StatusField->widget(), Qt::Key_A, "a", false);
    EXPECT_EQ(w->StatusField->Text(), log);
    EXPECT_EQ(w->StatusField->SelLength(), 8);
    EXPECT_FALSE(w->DataTableCheck->Visible());
    EXPECT_EQ(platform::ClipboardText(), "before");
}

TEST_F(Window1Keys, TheWindowNeverMarksAKeyHandled) {
    select(1);
    // Ctrl is held for the duration of the calls below.
    send(w->StatusField->widget(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(platform::ControlKeyDown());
    EXPECT_FALSE(w->Event_KeyDown("a", Qt::Key_A));
    EXPECT_FALSE(w->Event_KeyDown("=", Qt::Key_Equal));
    EXPECT_FALSE(w->Event_KeyDown("q", Qt::Key_Q));
    send(w->StatusField->widget(), QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(platform::ControlKeyDown());
}

}  // namespace
