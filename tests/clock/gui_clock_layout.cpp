// The clock window as built from its design, before its opening runs: its size and frame, every
// control's place, text and colour, the state of its buttons, timer and thread, and its keys.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QWidget>

#include "clock/SetTime.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace {

// Builds the clock window for each test and inspects its controls as objects, with no simulated
// radio behind it. The fixture holds the window in one pointer, which the helpers and tests share.
// One test shows the window to send it keys, and another closes it and puts a second one in its
// place, so teardown deals with whichever window the pointer then names.
class ClockLayout : public ::testing::Test {
protected:
    SetTime* w = nullptr;
    void SetUp() override { w = new SetTime(); }
    void TearDown() override {
        // The Escape test arrives here with its window already closed, so the check avoids a
        // second Close.
        if (!w->IsClosed()) w->Close();
        testutil::DrainEvents();
    }
    // Reads the colour from the widget's palette, under the WindowText role, so the colour tests
    // look at the Qt widget itself rather than at a value kept by the wrapper.
    static QColor TextColour(const platform::Label* l) {
        return l->widget()->palette().color(QPalette::WindowText);
    }
};

TEST_F(ClockLayout, Design) {
    EXPECT_EQ(w->Title(), "Set Q7 Date and Time");
    EXPECT_EQ(w->Width(), 457);
    EXPECT_EQ(w->Height(), 265);
    const Qt::WindowFlags flags = w->widget()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->widget()->minimumSize(), w->widget()->maximumSize());  // not resizable

    // Each row gives left, top, width and height. The label columns meet one unit apart:
    // StaticText1 ends at 36 + 72 = 108 and PCDate starts at 109. Rectangle1 ends at 15 + 427 =
    // 442, which leaves the same 15 on the right of the 457 width as on the left.
    struct Row {
        platform::Control* c;
        int left, top, width, height;
    } rows[] = {
        {w->Rectangle1, 15, 20, 427, 209},   {w->UTCButton, 36, 37, 61, 20},
        {w->LocalButton, 132, 37, 80, 20},   {w->StaticText1, 36, 91, 72, 20},
        {w->StaticText2, 221, 91, 72, 20},   {w->StaticText3, 36, 123, 72, 20},
        {w->StaticText4, 221, 123, 72, 20},  {w->PCDate, 109, 91, 100, 20},
        {w->Q7Date, 294, 91, 100, 20},       {w->PCTime, 109, 123, 100, 20},
        {w->Q7Time, 294, 123, 100, 20},      {w->Canvas1, 386, 27, 51, 52},
        {w->Label1, 36, 192, 326, 20},       {w->OkButton, 109, 235, 60, 20},
        {w->CancelButton, 181, 235, 60, 20}, {w->ApplyButton, 253, 235, 60, 20},
        {w->HelpButton, 325, 235, 60, 20},
    };
    for (const auto& r : rows) {
        // All rows share the checks below, so the trace puts the control's name into a failure
        // message.
        SCOPED_TRACE(r.c->Name());
        EXPECT_EQ(r.c->Left(), r.left);
        EXPECT_EQ(r.c->Top(), r.top);
        EXPECT_EQ(r.c->Width(), r.width);
        EXPECT_EQ(r.c->Height(), r.height);
        EXPECT_TRUE(r.c->Visible());
        EXPECT_EQ(r.c->HelpTag(), "");
    }
    EXPECT_EQ(w->StaticText1->Text(), "PC Date:");
    EXPECT_EQ(w->StaticText2->Text(), "Q7 Date:");
    EXPECT_EQ(w->StaticText3->Text(), "PC Time:");
    EXPECT_EQ(w->StaticText4->Text(), "Q7 Time:");
    EXPECT_EQ(w->Label1->Text(), "Click OK or Apply to Set Q7 Date and Time");
    EXPECT_EQ(w->UTCButton->Caption(), "UTC");
    EXPECT_EQ(w->LocalButton->Caption(), "Local");
    EXPECT_EQ(w->OkButton->Caption(), "Ok");
    EXPECT_EQ(w->CancelButton->Caption(), "Cancel");
    EXPECT_EQ(w->ApplyButton->Caption(), "Apply");
    EXPECT_EQ(w->HelpButton->Caption(), "Help");
    for (const platform::Label* l : {w->PCDate, w->PCTime}) EXPECT_EQ(TextColour(l), QColor(0, 128, 0));
    for (const platform::Label* l : {w->Q7Date, w->Q7Time}) EXPECT_EQ(TextColour(l), QColor(255, 0, 0));
    for (const platform::Label* l : {w->StaticText1, w->StaticText4, w->Label1})
        EXPECT_EQ(TextColour(l), QColor(0, 0, 0));
    EXPECT_EQ(w->Q7Time->TextSize(), 12);
    EXPECT_EQ(w->UTCButton->TextSize(), 12);
    EXPECT_EQ(w->OkButton->TextSize(), 0);
}

TEST_F(ClockLayout, BeforeTheOpening) {
    EXPECT_TRUE(w->UTCButton->Value());
    EXPECT_FALSE(w->LocalButton->Value());
    // The flag is still false although the UTC button is selected: at this stage it does not
    // mirror the button.
    EXPECT_FALSE(w->m_UTC);
    EXPECT_FALSE(w->m_RestoreMode);
    for (const platform::Label* l : {w->PCDate, w->PCTime, w->Q7Date, w->Q7Time}) EXPECT_EQ(l->Text(), "");
    // The period is already set while the timer is off, so building the window starts no ticking.
    EXPECT_EQ(w->Timer1.Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(w->Timer1.Period(), 50);
    EXPECT_FALSE(w->GetQ7TimeThread.IsRunning());
    // Nothing to set from before the radio's time has been read.
    EXPECT_FALSE(w->OkButton->Enabled());
    EXPECT_FALSE(w->ApplyButton->Enabled());
    EXPECT_TRUE(w->CancelButton->Enabled());
    EXPECT_TRUE(w->HelpButton->Enabled());
    EXPECT_TRUE(w->CancelButton->Cancel());
    // With no default button, Return has nothing to press; the key test below relies on this, and
    // its Escape half on Cancel's flag.
    for (const platform::PushButton* b : {w->OkButton, w->CancelButton, w->ApplyButton, w->HelpButton})
        EXPECT_FALSE(b->Default());
}

TEST_F(ClockLayout, ReturnPressesNothingEscapeIsCancel) {
    w->Show();
    // Return has to be tried first, because Escape closes the window.
    testutil::PlainKey(w->UTCButton->widget(), Qt::Key_Return, "\r");
    EXPECT_FALSE(w->IsClosed());
    testutil::PlainKey(w->UTCButton->widget(), Qt::Key_Escape, "\x1b");
    EXPECT_TRUE(w->IsClosed());
}

TEST_F(ClockLayout, ANewWindowShowsUTCAgain) {
    // Moves the choice away from its initial state; otherwise a selection carried over to the next
    // window would go unnoticed.
    w->LocalButton->SetValue(true);
    w->Close();
    testutil::DrainEvents();
    // The pointer now names the second window, so teardown closes that one and leaves the first
    // alone.
    w = new SetTime();
    EXPECT_TRUE(w->UTCButton->Value());
    EXPECT_FALSE(w->LocalButton->Value());
}

}  // namespace
