// Text areas and fields: line numbers and scroll position in lines, edits from code on
// read-only areas, line endings, selection and the length limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextEdit>

#include "platform/Control.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace {

using namespace platform;

// Edits text areas and a field in a shown window through the platform calls and checks the text,
// selection, line numbers and scroll position read back. Each test gets a fresh window and area
// from SetUp, and TearDown closes the window and forces its deletion. The window takes ownership
// of added controls, so the raw pointers are good only until then. Positions and line numbers both
// count from 0.
class TextAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        win = new Window();
        win->SetBounds(10, 10, 400, 300);
        area = win->Add(std::make_unique<TextArea>(win, "Area"));
        area->SetBounds(10, 10, 300, 200);
        win->Show();
        DoEvents();
    }
    void TearDown() override {
        win->Close();
        // Close leaves the deletion pending, and no event loop is running at this level to carry
        // it out, so the posted deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static std::string numberedLines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
        return s;
    }
    Window* win = nullptr;
    TextArea* area = nullptr;
};

TEST_F(TextAreaTest, LineNumberOfACharacterPosition) {
    area->SetText("ab\ncd\n\nef");
    struct Case {
        int pos, line;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {7, 3}, {9, 3}, {100, 3}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(area->LineNumAtCharPos(c.pos), c.line) << c.pos;
    EXPECT_EQ(area->LineCount(), 4);
}

TEST_F(TextAreaTest, WrappedLinesCountAsLines) {
    area->SetScrollBars(true, false);
    const std::string longLine(400, 'x');
    area->SetText(longLine + "\nend");
    DoEvents();
    // Position 401 follows 400 x's and the newline, so its line number equals the rows the long
    // line fills.
    const int wrapped = area->LineNumAtCharPos(int(longLine.size()) + 1);  // "end"
    EXPECT_GT(wrapped, 1);
    EXPECT_EQ(area->LineNumAtCharPos(0), 0);
    EXPECT_EQ(area->LineNumAtCharPos(int(longLine.size()) - 1), wrapped - 1);
    EXPECT_EQ(area->LineCount(), wrapped + 1);
}

TEST_F(TextAreaTest, ScrollPositionIsTheFirstVisibleLine) {
    area->SetText(numberedLines(200));
    DoEvents();
    EXPECT_EQ(area->ScrollPosition(), 0);
    for (int line : {40, 1, 77, 0}) {
        area->SetScrollPosition(line);
        EXPECT_EQ(area->ScrollPosition(), line);
        // The line shown at the top is that line's text.
        auto* e = static_cast<QTextEdit*>(area->widget());
        // The point is in viewport coordinates, a few pixels down so that it falls within the top
        // line.
        const int pos = e->cursorForPosition(QPoint(5, 8)).position();
        EXPECT_EQ(area->LineNumAtCharPos(pos), line);
    }
    // Past the end: as far as it goes.
    area->SetScrollPosition(5000);
    // The exact stop depends on how many lines fit in the area, hence only a lower bound.
    EXPECT_GT(area->ScrollPosition(), 150);
}

TEST_F(TextAreaTest, ReadOnlyAreasTakeEditsFromCode) {
    area->SetText("hello world");
    area->SetReadOnly(true);
    area->SetSelStart(6);
    area->SetSelLength(5);
    EXPECT_EQ(area->SelText(), "world");
    area->SetSelText("there");
    EXPECT_EQ(area->Text(), "hello there");
    // The caret lands behind the inserted text: 6 + 5 = 11.
    EXPECT_EQ(area->SelStart(), 11);
    EXPECT_EQ(area->SelLength(), 0);

    area->SetSelStart(0);
    area->SetSelLength(6);
    area->Cut();
    EXPECT_EQ(area->Text(), "there");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hello ");

    area->SetSelStart(5);
    area->SetSelText("\r\nnext");  // the radio's line ending
    EXPECT_EQ(area->Text(), "there\nnext");
    area->AppendText("\rlast");
    EXPECT_EQ(area->Text(), "there\nnext\nlast");
}

TEST_F(TextAreaTest, SelectionIsClampedToTheText) {
    area->SetText("abc");
    area->SetSelStart(10);
    EXPECT_EQ(area->SelStart(), 3);
    area->SetSelStart(1);
    // Only two characters follow position 1, so the length of 99 is cut to 2.
    area->SetSelLength(99);
    EXPECT_EQ(area->SelText(), "bc");
}

TEST_F(TextAreaTest, LimitKeepsTheFirstCharacters) {
    int changes = 0;
    area->TextChange = [&] { ++changes; };
    area->SetLimitText(5);
    area->SetText("abcdefgh");
    EXPECT_EQ(area->Text(), "abcde");
    EXPECT_GE(changes, 1);
}

TEST_F(TextAreaTest, FieldEditsFromCodeOnReadOnlyFields) {
    auto* f = win->Add(std::make_unique<TextField>(win, "F"));
    f->SetText("12345");
    f->SetReadOnly(true);
    f->SetSelStart(1);
    f->SetSelLength(3);
    EXPECT_EQ(f->SelText(), "234");
    f->SetSelText("x");
    EXPECT_EQ(f->Text(), "1x5");
    EXPECT_EQ(f->SelStart(), 2);
    f->SetReadOnly(false);
    f->SetSelStart(0);
    f->SetSelLength(1);
    f->SetSelText("yy");
    EXPECT_EQ(f->Text(), "yyx5");
}

}  // namespace
