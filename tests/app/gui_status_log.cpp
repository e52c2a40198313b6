// The activity log: time-stamped status lines, the verbose filter, the event turn of every
// status line, scrolling to the end and the log's contextual menu and Ctrl keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <iterator>

#include "app/Globals.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/mainwindow/Window1.h"

namespace {

class StatusLog : public ::testing::Test {
protected:
    void SetUp() override {
        log = testutil::MainWindow()->StatusField;
        log->SetText("");
        // Away from the Firmware tab the main window's own Ctrl keys leave the log alone.
        Globals::m_TabPanel = 0;
        Globals::m_Verbose = false;
        Globals::m_StatusMsg.clear();
        at(14, 5, 9);
    }
    void TearDown() override {
        platform::SetLocalNowForTesting(std::nullopt);
        Globals::m_Verbose = false;
    }
    static void at(int h, int m, int s) {
        platform::SetLocalNowForTesting(QDateTime(QDate(2024, 3, 7), QTime(h, m, s)));
    }
    platform::TextArea* log = nullptr;
};

TEST_F(StatusLog, LineCarriesTheTimeOfDayOnTheTwentyFourHourClock) {
    struct Case {
        int h, m, s;
        const char* line;
    } cases[] = {
        {14, 5, 9, "14:05:09 hello\n"},
        {0, 0, 9, "00:00:09 hello\n"},
        {23, 59, 59, "23:59:59 hello\n"},
    };
    for (const auto& c : cases) {
        log->SetText("");
        at(c.h, c.m, c.s);
        Globals::SetStatusText("hello", false);
        EXPECT_EQ(log->Text(), c.line);
        EXPECT_EQ(Globals::mTIMESTAMP, std::string(c.line).substr(0, 9));
    }
}

TEST_F(StatusLog, LinesAreAppendedAsPassed) {
    Globals::SetStatusText("first", false);
    at(14, 5, 10);
    Globals::SetStatusText("", false);
    Globals::SetStatusText("two\nlines", false);
    EXPECT_EQ(log->Text(), "14:05:09 first\n14:05:10 \n14:05:10 two\nlines\n");
    EXPECT_EQ(Globals::m_StatusMsg, "two\nlines");
}

TEST_F(StatusLog, VerboseOnlyLinesFollowTheVerboseSwitch) {
    Globals::SetStatusText("kept", false);
    at(15, 0, 0);
    Globals::SetStatusText("detail", true);
    EXPECT_EQ(log->Text(), "14:05:09 kept\n");
    EXPECT_EQ(Globals::m_StatusMsg, "kept");      // unchanged by a dropped line
    EXPECT_EQ(Globals::mTIMESTAMP, "15:00:00 ");  // yet the stamp was refreshed

    Globals::m_Verbose = true;
    Globals::SetStatusText("detail", true);
    EXPECT_EQ(log->Text(), "14:05:09 kept\n15:00:00 detail\n");
    EXPECT_EQ(Globals::m_StatusMsg, "detail");
}

TEST_F(StatusLog, EveryStatusLineLetsPendingEventsRunAlsoWhenDropped) {
    for (bool verboseOnly : {false, true}) {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        Globals::SetStatusText("x", verboseOnly);
        EXPECT_TRUE(ran) << "verboseOnly=" << verboseOnly;
    }
}

TEST_F(StatusLog, ScrollsSoTheNewestLinesStayInView) {
    for (int i = 0; i < 3; ++i) Globals::SetStatusText("line " + std::to_string(i), false);
    EXPECT_EQ(log->ScrollPosition(), 0);  // fewer than seven lines: the first line shows
    for (int i = 3; i < 40; ++i) Globals::SetStatusText("line " + std::to_string(i), false);
    // The empty line after the last status line is line 40; the view starts six above it, or
    // as near as the area can scroll when fewer lines fit.
    auto* bar = qobject_cast<QTextEdit*>(log->widget())->verticalScrollBar();
    EXPECT_TRUE(log->ScrollPosition() == 40 - 6 || bar->value() == bar->maximum()) << log->ScrollPosition();
    EXPECT_GE(log->ScrollPosition(), 30);
}

// Where the view stands is what the area's own line numbers give: the end line less six after
// a status line, the end line less a twentieth of the height (truncated) after a cut; also with
// lines that wrap, messages of several lines, a height that is a multiple of 20, a taller log and
// one so low that the view can move while the first line is still the one to show.
TEST_F(StatusLog, ViewStandsWhereTheAreasLineNumbersPutIt) {
    auto* bar = qobject_cast<QTextEdit*>(log->widget())->verticalScrollBar();
    // The bar's value that the area's SetScrollPosition gives for `line`, leaving the view as it was.
    auto viewAt = [&](int line) {
        const int was = bar->value();
        log->SetScrollPosition(line);
        const int value = bar->value();
        bar->setValue(was);
        return value;
    };
    auto endLine = [&] { return log->LineNumAtCharPos(log->Length()); };
    const std::string longMessage(240, 'w');
    const std::string messages[] = {"short", longMessage, "two\nlines", "", longMessage + " " + longMessage};
    struct Case {
        const char* name;
        bool wrap;
        int height;
    } cases[] = {
        {"design", false, 129}, {"wrapping", true, 129},         {"height of 140", false, 140},
        {"taller", false, 300}, {"three lines high", false, 60},
    };
    const int height = log->Height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->SetText("");
        log->SetScrollBars(false, !c.wrap);
        log->SetHeight(c.height);
        for (int i = 0; i < 60; ++i) {
            Globals::SetStatusText(messages[i % std::size(messages)] + std::to_string(i), false);
            ASSERT_EQ(bar->value(), viewAt(endLine() - 6))
                << "after line " << i << ", end line " << endLine();
        }
        if (c.wrap) {
            EXPECT_GT(log->LineCount(), log->Document()->blockCount());  // the long lines did wrap
        }
        // Cut the first time stamp, then the last line's number and line end, so that the end of
        // the text lies in the last status line (two long messages, wrapped over several lines).
        for (int cut : {0, 1}) {
            log->SetSelStart(cut == 0 ? 0 : log->Length() - 3);
            log->SetSelLength(cut == 0 ? 9 : 3);
            testutil::CtrlKey(log->widget(), Qt::Key_X);
            EXPECT_EQ(bar->value(), viewAt(static_cast<int>(std::trunc(endLine() - c.height / 20.0))))
                << "cut " << cut;
        }
        EXPECT_EQ(log->Text().substr(log->Text().size() - 3), "www");
    }
    log->SetScrollBars(false, true);
    log->SetHeight(height);
}

// A long log keeps every line in order, from the first, and shows its end.
TEST_F(StatusLog, ALongLogKeepsEveryLineAndShowsItsEnd) {
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) Globals::SetStatusText("line " + std::to_string(i), false);
    QTextDocument* doc = log->Document();
    ASSERT_EQ(doc->blockCount(), kLines + 1);  // and the empty line after the last
    EXPECT_EQ(doc->firstBlock().text(), "14:05:09 line 0");
    EXPECT_EQ(doc->lastBlock().previous().text(), QString("14:05:09 line %1").arg(kLines - 1));
    EXPECT_EQ(doc->findBlockByNumber(kLines / 2).text(), QString("14:05:09 line %1").arg(kLines / 2));
    // The view starts six lines above the empty line after the last, or as near as the area can scroll.
    auto* bar = qobject_cast<QTextEdit*>(log->widget())->verticalScrollBar();
    EXPECT_TRUE(log->ScrollPosition() == kLines - 6 || bar->value() == bar->maximum())
        << log->ScrollPosition();
    EXPECT_GE(log->ScrollPosition(), kLines - 10);
}

TEST_F(StatusLog, ContextMenuOffersCopyCutDeleteOnlyWithASelection) {
    Globals::SetStatusText("alpha", false);
    QApplication::clipboard()->setText("before");
    auto seen = testutil::ContextClick(log, -1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Copy", "Cut", "Delete"}));
    EXPECT_EQ(seen.enabled, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(log->Text(), "14:05:09 alpha\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(StatusLog, ContextMenuChoices) {
    struct Case {
        int choice;
        const char* text;
        const char* clipboard;
    } cases[] = {
        {0, "14:05:09 alpha\n", "alpha"},  // Copy
        {1, "14:05:09 \n", "alpha"},       // Cut
        {2, "14:05:09 \n", "before"},      // Delete leaves the clipboard alone
        {-1, "14:05:09 alpha\n", "before"},
    };
    for (const auto& c : cases) {
        log->SetText("");
        Globals::SetStatusText("alpha", false);
        QApplication::clipboard()->setText("before");
        log->SetSelStart(9);
        log->SetSelLength(5);
        auto seen = testutil::ContextClick(log, c.choice);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.enabled, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(log->Text(), c.text) << "choice " << c.choice;
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboard) << "choice " << c.choice;
    }
}

TEST_F(StatusLog, CtrlKeysActOnlyWithASelection) {
    Globals::SetStatusText("alpha", false);
    Globals::SetStatusText("beta", false);
    const std::string all = log->Text();
    QWidget* w = log->widget();
    QApplication::clipboard()->setText("before");

    // Nothing selected: Ctrl-A, Ctrl-C and Ctrl-X do nothing.
    log->SetSelStart(0);
    for (int key : {Qt::Key_A, Qt::Key_C, Qt::Key_X}) testutil::CtrlKey(w, key);
    EXPECT_EQ(log->SelLength(), 0);
    EXPECT_EQ(log->Text(), all);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // With a selection, Ctrl-A selects everything (Shift makes no difference).
    log->SetSelStart(9);
    log->SetSelLength(2);
    testutil::CtrlKey(w, Qt::Key_A, true);
    EXPECT_EQ(log->SelText(), all);

    log->SetSelStart(9);
    log->SetSelLength(5);
    testutil::CtrlKey(w, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    EXPECT_EQ(log->Text(), all);

    testutil::CtrlKey(w, Qt::Key_X);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    EXPECT_EQ(log->Text(), "14:05:09 \n14:05:09 beta\n");
}

TEST_F(StatusLog, TypingDoesNotChangeTheLog) {
    Globals::SetStatusText("alpha", false);
    log->SetSelStart(0);
    testutil::PlainKey(log->widget(), Qt::Key_Z, "z");
    testutil::CtrlKey(log->widget(), Qt::Key_V);
    EXPECT_EQ(log->Text(), "14:05:09 alpha\n");
}

TEST_F(StatusLog, CuttingMovesTheViewBackToTheEnd) {
    for (int i = 0; i < 40; ++i) Globals::SetStatusText("line " + std::to_string(i), false);
    log->SetScrollPosition(0);
    log->SetSelStart(0);
    log->SetSelLength(9);
    testutil::CtrlKey(log->widget(), Qt::Key_X);
    // End line 40, height 129 / 20 = 6.45: first visible line 33 (or the last the area can show).
    auto* bar = qobject_cast<QTextEdit*>(log->widget())->verticalScrollBar();
    EXPECT_TRUE(log->ScrollPosition() == 33 || bar->value() == bar->maximum()) << log->ScrollPosition();
    EXPECT_GE(log->ScrollPosition(), 30);
}

}  // namespace
