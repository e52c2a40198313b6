// A firmware load that refuses its file, with the application's reporter on a real X server: the
// box naming the damaged file and its line comes on screen and waits for OK, and nothing more (the
// radio was never touched, so there is no advice to switch it off and on); the radio hears
// nothing at all.
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "LoaderTestSupport.h"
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
