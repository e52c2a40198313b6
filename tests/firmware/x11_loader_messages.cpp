// A firmware load that refuses its file, with the application's reporter on a real X server: the
// box naming the damaged file and its line comes on screen and waits for OK, and nothing more (the
// radio was never touched, so there is no advice to switch it off and on); the radio hears
// nothing at all.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "LoaderTestSupport.h"
#include "SimPanadapter.h"
#include "app/AppReporter.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioTestSupport.h"
#include "support/ScreenBoxes.h"
#include "ui/mainwindow/Window1.h"

using namespace loadertest;

namespace {

class LoaderMessagesX11 : public LoaderSimTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        LoaderSimTest::SetUp();
        AppReporter::Install();
        Window1::Instance()->Show();
    }
};

TEST_F(LoaderMessagesX11, ADamagedFileIsToldOnScreenAndTheRadioIsUntouched) {
    auto lines = hexfiles::DataRecords(0x0800, McuImage(4, 7), 16);
    lines[3] = lines[3].substr(0, lines[3].size() - 2) + "00";  // a wrong record checksum
    lines.push_back(hexfiles::Eof());
    Write("hmcu0453.hex", hexfiles::Join(lines));
    RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
    FirmwareRevisions::hMcuRevision = "0453";

    bool returned = false, loaded = true;
    auto stillWaiting = [&] { return !returned; };
    // One watcher per box: the second box comes once the first is answered.
    std::vector<std::unique_ptr<testsupport::BoxWatcher>> watchers;
    watchers.push_back(std::make_unique<testsupport::BoxWatcher>(stillWaiting, 25));
    QTimer next;
    next.setInterval(20);
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (watchers.size() < 2 && watchers.back()->pressed)
            watchers.push_back(std::make_unique<testsupport::BoxWatcher>(stillWaiting, 25));
    });
    next.start();
    QTimer::singleShot(0, [&] {
        loaded = MCULoader::Load();
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();

    EXPECT_FALSE(loaded);
    ASSERT_GE(watchers.size(), 1u);
    EXPECT_TRUE(testsupport::StayedUntilPressed(*watchers[0]));
    EXPECT_TRUE(watchers[0]->exposed);
    EXPECT_EQ(watchers[0]->text.rfind("The firmware file \"hmcu0453.hex\" is damaged at line 4: ", 0), 0u)
        << watchers[0]->text;
    EXPECT_TRUE(watchers.size() == 1 || !watchers[1]->seen) << "a second box: " << watchers[1]->text;
    ExpectRadioUntouched();
    EXPECT_FALSE(RadioLink::Busy());
}

}  // namespace

namespace {

// The boxes of the firmware send with buttons of their own reach the screen with those buttons:
// the panadapter question (asked while the send holds the radio link) and the DSP2 warning.
TEST_F(LoaderMessagesX11, TheD8QuestionAndTheDsp2WarningShowTheirOwnButtons) {
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    Window1* w = Window1::Instance();

    // An old D8 switched on: "Cancel" stops the send.
    q7sim::Panadapter d8(sim);
    d8.SetOn(true);
    d8.SetRevision(36);
    bool returned = false, stop = false;
    testsupport::BoxWatcher d8Box([&] { return !returned && RadioLink::Busy(); }, 25, "Cancel");
    QTimer::singleShot(0, [&] {
        stop = w->detectD8();
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(testsupport::StayedUntilPressed(d8Box));
    EXPECT_TRUE(d8Box.exposed);
    EXPECT_EQ(d8Box.text, "D8 must be switched off to send Q7 firmware.");
    EXPECT_EQ(sorted(d8Box.buttons), (std::vector<std::string>{"Cancel", "Retry"}));
    EXPECT_EQ(d8Box.defaultButton, "Cancel");
    EXPECT_EQ(d8Box.escapeButton, "Retry");
    EXPECT_TRUE(stop);

    // Ticking DSP2 for a radio that showed no DSP2 revision: "OK" keeps the tick.
    Globals::m_FirmwareStatus = "Main";
    Globals::m_isQ7 = true;
    Globals::mstartup = false;
    w->DSP2check->SetEnabled(true);
    w->DSP2check->SetValue(false);
    w->DSP2installedText->SetText("N/A");
    returned = false;
    testsupport::BoxWatcher dsp2Box([&] { return !returned; }, 25, "OK");
    QTimer::singleShot(0, [&] {
        w->DSP2check->SetValue(true);
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(testsupport::StayedUntilPressed(dsp2Box));
    EXPECT_EQ(dsp2Box.text, "Check this box only if you have the HIB2 sub receiver option installed");
    EXPECT_EQ(
        dsp2Box.explanation,
        "If you continue to load DSP2 without the sub receiver installed, the load verification will fail.");
    EXPECT_EQ(sorted(dsp2Box.buttons), (std::vector<std::string>{"Cancel", "OK"}));
    EXPECT_EQ(dsp2Box.defaultButton, "OK");
    EXPECT_EQ(dsp2Box.escapeButton, "Cancel");
    EXPECT_TRUE(w->DSP2check->Value());
    w->DSP2check->SetValue(false);
}

}  // namespace
