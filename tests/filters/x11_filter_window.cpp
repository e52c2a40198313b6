// The crystal filter window on a real X server with the application's reporter: the window
// itself (every text fits its control, for both receivers), and the boxes that tell a failed read
// (an unanswered block, a silent radio) and a failed write, which come on screen from inside the
// running exchange and wait for OK.
//
// With Q7_SCREENSHOT_DIR set, pictures of the window are written there to be looked at.
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "FilterTestSupport.h"
#include "SimConfigFeatures.h"
#include "app/AppReporter.h"
#include "support/ScreenBoxes.h"

using filtertest::FilterWindowTest;

namespace {

class FilterWindowX11 : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        AppReporter::Install();
        Window1::Instance()->Show();
    }

    static void Screenshot(FilterConfig& w, const std::string& name) {
        const QString folder = QProcessEnvironment::systemEnvironment().value("Q7_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        w.widget()->grab().save(folder + "/" + QString::fromStdString(name) + ".png");
    }

    // Waits (processing events) until the X server shows the window.
    static bool Exposed(FilterConfig& w) {
        for (int i = 0; i < 500; ++i) {
            QWindow* handle = w.widget()->windowHandle();
            if (handle && handle->isExposed()) return true;
            platform::DoEvents(10);
        }
        return false;
    }

    // Every caption and text of the window fits its control as drawn.
    static void ExpectNothingClipped(FilterConfig& w) {
        for (const auto& c : w.Controls()) {
            QWidget* widget = c->widget();
            if (!widget->isVisible()) continue;
            const QFontMetrics fm(widget->font());
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                EXPECT_LE(fm.horizontalAdvance(label->text()), widget->width()) << c->Name();
                EXPECT_LE(fm.height(), widget->height()) << c->Name();
            } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                EXPECT_LE(fm.horizontalAdvance(field->text()) + 6, widget->width())
                    << c->Name() << c->Index();
            } else if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && !radio->text().isEmpty()) {
                const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
                EXPECT_LE(fm.horizontalAdvance(radio->text()) + indicator + 4, widget->width()) << c->Name();
            }
        }
    }
};

TEST_F(FilterWindowX11, TheWindowShowsBothReceiversWithEveryTextInFull) {
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        ASSERT_TRUE(Exposed(w));
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "13.00");
        ExpectNothingClipped(w);
        Screenshot(w, "filters-main");
        w.FLBandwidth[3]->SetText("12.75");
        w.FLOffset[4]->SetText("-1.28");
        Screenshot(w, "filters-main-edited");
        w.FLBandwidth[3]->SetText("1.80");
        w.FLOffset[4]->SetText("-0.40");
        w.SubRX->SetValue(true);
        EXPECT_EQ(w.m_iReceiver, 1);
        platform::DoEvents(50);
        ExpectNothingClipped(w);
        Screenshot(w, "filters-sub");
    }));
}

TEST_F(FilterWindowX11, TheBusyNoticeIsOnScreenWhileTheWriteWaits) {
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        ASSERT_TRUE(Exposed(w));
        w.FLGain[2]->SetText("6");
        w.FLGain[2]->LostFocus();
        sim.AddFault(q7sim::Fault::Hold("EW0300", 1));
        bool noticeShown = false;
        std::string text;
        // The radio keeps its answer back until the notice has been on screen for a while (or
        // five seconds have gone without it).
        QTimer look;
        int turns = 0;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!sim.HoldsReplies()) return;
            ++turns;
            QWindow* handle =
                initWin::HasInstance() ? initWin::Instance()->widget()->windowHandle() : nullptr;
            if (!noticeShown && handle && handle->isExposed()) {
                noticeShown = true;
                text = BusyNotice();
            }
            if ((noticeShown && turns > 5) || turns > 500) sim.ReleaseHeld();
        });
        look.start(10);
        w.Apply->Push();
        look.stop();
        EXPECT_TRUE(noticeShown);
        EXPECT_EQ(text, "Writing Filter Data...");
        EXPECT_EQ(BusyNotice(), "");
    }));
    EXPECT_EQ(sim.Eeprom(3, 34), 6);
}

TEST_F(FilterWindowX11, AFailedReadIsToldOnScreenWhileTheOpeningWaits) {
    sim.AddFault(q7sim::Fault::NoReply("ER0300"));
    bool opened = false;
    testsupport::BoxWatcher watcher([&] { return !opened; }, 25);
    const bool shown = RunWindow([&](FilterConfig& w) {
        opened = true;
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "0.00");
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "Unable to read Q7 crystal filter configuration");
}

// A radio switched off hears the opening's "AI;" and answers nothing: the box comes on screen all
// the same, before the window shows its zeros.
TEST_F(FilterWindowX11, ASilentRadioIsToldOnScreenWhileTheOpeningWaits) {
    sim.SetPresent(false);
    bool opened = false;
    testsupport::BoxWatcher watcher([&] { return !opened; }, 25);
    const bool shown = RunWindow([&](FilterConfig& w) {
        opened = true;
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "0");
        EXPECT_FALSE(w.m_fInitialized);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "Unable to read Q7 crystal filter configuration");
}

TEST_F(FilterWindowX11, AFailedWriteIsToldOnScreenAndTheChangeStaysPending) {
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        ASSERT_TRUE(Exposed(w));
        w.FLGain[2]->SetText("6");
        w.FLGain[2]->LostFocus();
        q7sim::RefuseBlockWrite(sim, 3, 0);
        bool returned = false;
        testsupport::BoxWatcher watcher([&] { return !returned; }, 25);
        w.Apply->Push();
        returned = true;
        EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
        EXPECT_TRUE(watcher.exposed);
        EXPECT_EQ(watcher.text, "There was a problem updating filters");
        EXPECT_TRUE(w.Apply->Enabled());
        EXPECT_FALSE(w.IsClosed());
    }));
    EXPECT_EQ(sim.Eeprom(3, 34), 2) << "the radio still holds its own value";
}

}  // namespace
