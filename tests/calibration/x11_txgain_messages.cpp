// The transmit gain wizard's messages on a real X server: the box of a radio that does not answer
// the wizard's opening, the box of a summary file that cannot be written when it closes, and the
// main window's box when the summary to display is missing. Each comes on screen from inside the
// work that shows it and stays, that work waiting, until OK.
#include <QFile>
#include <QMainWindow>
#include <QWindow>

#include "TxGainTestSupport.h"
#include "support/ScreenBoxes.h"

using namespace txgaintest;

namespace {

class TxGainMessagesX11 : public TxGainTest {
protected:
    void SetUp() override {
        TxGainTest::SetUp();
        platform::SetMsgBoxHook({});  // the real box
        Window1::Instance()->Show();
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
    WizardScript script;
    script.Opened()
        .Then(
            "the wizard on screen",
            [](WizardWindow1& w) {
                return w.widget()->windowHandle() && w.widget()->windowHandle()->isExposed();
            },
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

TEST_F(TxGainMessagesX11, AMissingSummaryIsShownUntilOKWithTheTabsOff) {
    Globals::m_TxGainFolderPath = dir.path().toStdString() + "/";
    Globals::m_SerialNumber = 42;
    Window1* main = Window1::Instance();
    testsupport::BoxWatcher watcher([main] { return !main->TabPanel1->Enabled(); });
    main->TxGainSummaryButton_Action();
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "ERROR: File not found! (Q7 Tx Gain SN 00042.txt)");
    EXPECT_TRUE(main->TabPanel1->Enabled());
}

}  // namespace
