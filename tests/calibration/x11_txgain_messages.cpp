// The transmit gain wizard's messages on a real X server: the box of a radio that does not answer
// the wizard's opening, the box of a summary file that cannot be written when it closes, the box
// at a run's end naming a setting not given back, and the main window's box when the summary to
// display is missing or is no file. Each comes on screen from inside the work that shows it and stays, that
// work waiting, until OK.
//
// Nothing here races the machine: the main window is on screen and drawn before a test starts, so
// the first drawing of it (slow on a busy X server) does not fall into the radio's reply time of
// the wizard's opening, and the wizard's coming on screen is caught as the X server's expose is
// delivered, not looked for later.
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QWindow>

#include "TxGainTestSupport.h"
#include "support/ScreenBoxes.h"

using namespace txgaintest;

namespace {

// The X server showed the wizard's window: noted as its expose is delivered.
class WizardExposure : public QObject {
public:
    WizardExposure() { qApp->installEventFilter(this); }
    ~WizardExposure() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Expose && WizardWindow1::HasInstance()) {
            QWindow* handle = WizardWindow1::Instance()->widget()->windowHandle();
            if (target == handle && handle->isExposed()) seen = true;
        }
        return false;
    }
};

class TxGainMessagesX11 : public TxGainTest {
protected:
    void SetUp() override {
        TxGainTest::SetUp();
        platform::SetMsgBoxHook({});  // the real box
        QMainWindow* main = Window1::Instance()->widget();
        Window1::Instance()->Show();
        // On screen and drawn: the expose is waited for (however long a busy X server takes), then
        // the drawing it asks for is done.
        while (!(main->windowHandle() && main->windowHandle()->isExposed()))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    }
};

TEST_F(TxGainMessagesX11, ASilentRadioAtOpeningIsShownUntilOK) {
    sim.SetSilentAfter(0);
    testsupport::BoxWatcher watcher([] {
        // While the box is up the opening waits: the wizard is there, not yet closed.
        return WizardWindow1::HasInstance() && !WizardWindow1::Instance()->IsClosed() && RadioLink::Busy();
    });
    WizardScript script;
    Play(script, 60);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "Q7 Not Responding! Fix problem and restart.");
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
}

TEST_F(TxGainMessagesX11, ASummaryThatCannotBeWrittenIsShownUntilOK) {
    const std::string blocked = dir.path().toStdString() + "/blocked";
    {
        QFile f(QString::fromStdString(blocked));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Globals::m_TxGainFolderPath = blocked + "/";
    bool wizardOnScreen = false;
    WizardExposure exposure;
    WizardScript script;
    script.Opened()
        .Then(
            "the wizard on screen", [&](WizardWindow1&) { return exposure.seen; },
            [&](WizardWindow1&) { wizardOnScreen = true; })
        .Calibrate(0)
        .HighSwrAt(tx, 3750000)
        .WaitForRunEnd()
        .Finish();
    // The box comes while the wizard closes, still holding the radio.
    testsupport::BoxWatcher watcher([] { return RadioLink::Busy() && !Globals::m_TxCalActive; });
    Play(script);
    EXPECT_TRUE(wizardOnScreen);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_TRUE(Contains(watcher.text, "The transmit gain summary could not be written to")) << watcher.text;
    EXPECT_TRUE(Contains(watcher.text, "01900 LP ")) << watcher.text;
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
}

// The radio's replies are lost after its tech mode was stepped, and it takes no more menu steps:
// the run's end names the setting in its box, shown from inside the run's last step, which waits
// (the wizard's buttons still off) until OK.
TEST_F(TxGainMessagesX11, ASettingNotGivenBackIsShownUntilOK) {
    WizardScript script;
    script.Opened()
        .Do("the replies are lost after the tech mode's step",
            [this](WizardWindow1&) {
                sim.ClearLogs();
                sim.SetSilentAfter(27);
                sim.SetWithheldReplyHook([this](bool held) {
                    if (!held) platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
                    tx.SetMenuStepIgnored(72, true);
                });
            })
        .Calibrate(0)
        .Then(
            "the replies stopped", [this](WizardWindow1&) { return sim.Commands().size() > 27; },
            [](WizardWindow1&) {
                // No reply can come any more: the run's waits need not be long.
                Globals::TimeIntervalNormal = Globals::TimeIntervalDSResponse = 20;
                Globals::TimeIntervalBandChange = Globals::TimeIntervalRetry = 10;
            })
        .WaitForRunEnd()
        .Finish();
    testsupport::BoxWatcher watcher([] {
        return WizardWindow1::HasInstance() && !WizardWindow1::Instance()->m_fRequestInProgress &&
               !WizardWindow1::Instance()->NextButton()->Enabled();
    });
    Play(script);
    sim.ClearFaults();
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_TRUE(Contains(watcher.text, "\nMenu 072 TECH MODE: set it back to OFF")) << watcher.text;
    EXPECT_EQ(tx.MenuValue(72), 1);  // the radio stayed as the box says it may be
    EXPECT_FALSE(WizardWindow1::HasInstance());
    EXPECT_FALSE(RadioLink::Busy());
}

// A missing summary, or a pipe under its name (never opened), is told on screen until OK.
TEST_F(TxGainMessagesX11, AMissingSummaryIsShownUntilOKWithTheTabsOff) {
    Globals::m_TxGainFolderPath = dir.path().toStdString() + "/";
    Globals::m_SerialNumber = 42;
    const std::string path = Globals::m_TxGainFolderPath + "Q7 Tx Gain SN 00042.txt";
    const struct {
        const char* name;
        bool pipe;
        const char* text;
    } cases[] = {
        {"missing", false, "ERROR: File not found! (Q7 Tx Gain SN 00042.txt)"},
        {"a pipe", true,
         "ERROR: The transmit gain summary (Q7 Tx Gain SN 00042.txt) cannot be shown. It is not a regular file."},
    };
    Window1* main = Window1::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(path));
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        testsupport::BoxWatcher watcher([main] { return !main->TabPanel1->Enabled(); });
        main->TxGainSummaryButton_Action();
        EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
        EXPECT_TRUE(watcher.exposed);
        EXPECT_EQ(watcher.text, c.text);
        EXPECT_TRUE(main->TabPanel1->Enabled());
    }
    QFile::remove(QString::fromStdString(path));
}

}  // namespace
