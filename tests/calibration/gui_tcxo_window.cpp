// The reference oscillator window: its design, OK, Cancel and the close box closing it with
// nothing kept, Apply doing nothing, the keyboard order of its fields, and its opener on the
// Calibration tab, which stays hidden.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "calibration/TCXO.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Tests the TCXO window, which is reached through a single shared instance that Instance() builds
// when there is none. Because that instance outlives a test body, the fixture closes it after each
// test. The tests check the built design, follow the keyboard order through the fields, and open
// the window from the main window's action to end it in three ways. Closing is followed by
// draining the event queue before a test relies on the instance being gone.
class TcxoWindow : public ::testing::Test {
protected:
    // HasInstance is asked first because Instance() would build a new window just to close it.
    void TearDown() override {
        if (TCXO::HasInstance()) TCXO::Instance()->Close();
        // Lets events still queued by the close run now, so they do not spill into the next test.
        testutil::DrainEvents();
    }
};

TEST_F(TcxoWindow, Design) {
    TCXO* t = TCXO::Instance();
    EXPECT_EQ(t->Title(), "Enter TCXO Calibration Data");
    EXPECT_EQ(t->Width(), 436);
    EXPECT_EQ(t->Height(), 580);
    EXPECT_EQ(t->GroupBox1->Caption(), "Enter PPM Values");
    EXPECT_EQ(t->OscFreq->Text(), "49380000");
    EXPECT_FALSE(t->UseDataCheck->Value());
    EXPECT_EQ(t->UseDataCheck->Caption(), "Allow Q7 to Use Calibration Data");
    EXPECT_EQ(t->StaticText2->Text(), "* 25 C data may appear twice on printed sheet");
    // The loop below reads the indexes 0 to 18, so a shorter list has to end the test here.
    ASSERT_EQ(t->FreqDelta.size(), 19u);
    // The ten row positions, used by both columns. The steps between them are 36 or 37 pixels, so
    // they are listed and not computed.
    const int tops[] = {140, 176, 212, 248, 285, 321, 357, 393, 429, 465};
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        const auto* f = t->FreqDelta[size_t(i)];
        // All 19 fields share one name, so the index is what tells them apart.
        EXPECT_EQ(f->Index(), i);
        EXPECT_EQ(f->Name(), "FreqDelta");
        EXPECT_EQ(f->Text(), "");
        // Fields 0 to 9 fill the left column and 10 to 18 the right. Field 12 is at left 310 and,
        // with 12 % 10 = 2, at top 212.
        EXPECT_EQ(f->Left(), i < 10 ? 98 : 310);
        EXPECT_EQ(f->Top(), tops[i % 10]);
        EXPECT_EQ(f->Width(), 80);
        EXPECT_EQ(f->Height(), 22);
        // The labels of the fields are StaticText7 to StaticText25, in the same order as the
        // fields.
        const platform::Label* label = t->StaticText(i + 7);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Name(), "StaticText" + std::to_string(i + 7));
        // From -20 in steps of 5 up to 70 at field 18. Field 9 would give -20 + 45 = 25, and
        // carries the star that the footnote in StaticText2 refers to.
        EXPECT_EQ(label->Text(), i == 9 ? "* 25" : std::to_string(-20 + 5 * i));
        EXPECT_EQ(label->Left(), i < 10 ? 32 : 245);
        EXPECT_EQ(label->Top(), f->Top());
    }
    struct Button {
        platform::BevelButton* b;
        const char* caption;
        int left;
    } buttons[] = {{t->OKButton, "OK", 140},
                   {t->CancelButton, "Cancel", 212},
                   {t->ApplyButton, "Apply", 284},
                   {t->HelpButton, "Help", 356}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.b->Caption(), b.caption);
        EXPECT_EQ(b.b->Left(), b.left);
        EXPECT_EQ(b.b->Top(), 547);
        // The buttons take no focus, which keeps them out of the keyboard order tested below.
        EXPECT_EQ(b.b->widget()->focusPolicy(), Qt::NoFocus) << b.caption;
    }
}

TEST_F(TcxoWindow, TheKeyboardGoesFromTheFrequencyToTheCheckBoxAndDownBothColumns) {
    TCXO* t = TCXO::Instance();
    // The expected order: two single controls, then the 19 fields by index, which is down the left
    // column and then down the right.
    std::vector<QWidget*> order{t->OscFreq->widget(), t->UseDataCheck->widget()};
    for (auto* f : t->FreqDelta) order.push_back(f->widget());
    // Compares neighbours, 20 pairs for 21 widgets; where the last field leads is not checked.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        // Qt's focus chain also holds widgets that the Tab key does not stop at, such as labels,
        // so the walk goes on until one accepts it.
        QWidget* next = order[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(TcxoWindow, OkCancelAndTheCloseBoxKeepNothingApplyDoesNothing) {
    Window1* main = testutil::MainWindow();
    // Chosen beforehand so that the check after closing can tell that the tab has not changed.
    main->TabPanel1->SetValue(Globals::kTabCalibration);
    const std::function<void(TCXO*)> endings[] = {
        [](TCXO* t) { t->OKButton->Push(); },
        [](TCXO* t) { t->CancelButton->Push(); },
        [](TCXO* t) { t->Close(); },
    };
    for (const auto& end : endings) {
        // Filled in while the window is open and checked after the action has returned.
        bool tabsOff = false, openAfterApply = false;
        // Has to be set up before the action below: the action opens the window modally, and this
        // callback is what ends it.
        testutil::WhenModal([&] {
            TCXO* t = TCXO::Instance();
            tabsOff = !main->TabPanel1->Enabled();
            // The three values all differ from the design, so anything kept would show at the next
            // opening.
            t->OscFreq->SetText("49380123");
            t->FreqDelta[4]->SetText("-1.25");
            t->UseDataCheck->SetValue(true);
            t->ApplyButton->Push();
            openAfterApply = !t->IsClosed() && t->FreqDelta[4]->Text() == "-1.25";
            end(t);
        });
        main->EnterTCXOBUTTON_Action();
        testutil::DrainEvents();
        EXPECT_TRUE(tabsOff);
        EXPECT_TRUE(openAfterApply);
        EXPECT_TRUE(main->TabPanel1->Enabled());
        EXPECT_EQ(main->TabPanel1->Value(), Globals::kTabCalibration);
        // Checked after the drain and before Instance() is called again, since that call builds a
        // new window.
        EXPECT_FALSE(TCXO::HasInstance());
        // The next opening starts from the design again.
        TCXO* again = TCXO::Instance();
        EXPECT_EQ(again->OscFreq->Text(), "49380000");
        EXPECT_EQ(again->FreqDelta[4]->Text(), "");
        EXPECT_FALSE(again->UseDataCheck->Value());
        // Leaves no instance behind, so the next way of ending starts from a newly built window.
        again->Close();
        testutil::DrainEvents();
    }
}

// With the button hidden and disabled a user cannot press it, which is why the test above calls
// its action directly.
TEST_F(TcxoWindow, ItsOpenerStaysHiddenAndOff) {
    Window1* main = testutil::MainWindow();
    EXPECT_FALSE(main->EnterTCXOBUTTON->Visible());
    EXPECT_FALSE(main->EnterTCXOBUTTON->Enabled());
    EXPECT_EQ(main->EnterTCXOBUTTON->Caption(), "Enter TCXO Data...");
}

}  // namespace
