// "Copy New Files from Norvail" on a real X server with the application's reporter: the boxes that
// end a download come on screen and wait for OK.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/AppReporter.h"
#include "app/EasyPrefs.h"
#include "app/PrefKeys.h"
#include "firmware/FirmwareTestSupport.h"
#include "platform/Time.h"
#include "support/MainWindowSetup.h"
#include "support/ScreenBoxes.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Presses "Copy New Files from Norvail" and answers every box that comes, one after the other.
class BoxSequence {
public:
    void Press(Window1* w) {
        auto stillWaiting = [this] { return !returned_; };
        watchers.push_back(std::make_unique<testsupport::BoxWatcher>(stillWaiting, 25));
        QTimer next;
        next.setInterval(20);
        QObject::connect(&next, &QTimer::timeout, [&] {
            if (watchers.back()->pressed && watchers.size() < 8)
                watchers.push_back(std::make_unique<testsupport::BoxWatcher>(stillWaiting, 25));
        });
        next.start();
        QTimer::singleShot(0, [&] {
            w->CopyNewFilesButton_Action();
            returned_ = true;
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }

    // One per box, in the order the boxes came; the last one saw none.
    std::vector<std::unique_ptr<testsupport::BoxWatcher>> watchers;

private:
    bool returned_ = false;
};

class DownloadBoxesX11 : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureMainWindow();
        AppReporter::Install();
        w = Window1::Instance();
        w->Show();
        w->StatusField->SetText("");
        Globals::m_FolderPath = folder.path().toStdString() + "/";
        Globals::mstartup = false;
    }

    Window1* w = nullptr;
    QTemporaryDir folder;
};

// A server that stops dead during the download, and one that only trickles (a byte every 0.2 s,
// with a time-out of 2 s) on the logon's connection and on a new one: the box that ends the run
// comes on screen, names every file not copied and waits for OK; the button is enabled again
// afterwards.
TEST_F(DownloadBoxesX11, AServerThatStopsOrTricklesIsToldInABox) {
    struct Case {
        const char* what;
        QStringList options;
        int timeoutSeconds;
    } cases[] = {
        {"stops dead", {"--stop-at", "hmcu0460.hex"}, 60},
        {"trickles", {"--trickle", "RETR:1:0.2"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FtpServer server;
        server.Put("hmcu0460.hex", testsupport::MakeHex(100, 1));
        server.Put("hdsp0301.hex", testsupport::MakeHex(100, 2));
        ASSERT_TRUE(server.Start(c.options));
        firmwaretest::UseServer(server, c.timeoutSeconds);
        // Once the server has stopped, every wait for it passes at once.
        QTimer passer;
        passer.setInterval(100);
        QObject::connect(&passer, &QTimer::timeout, [&] {
            if (!server.Retrieved().isEmpty() && c.timeoutSeconds == 60)
                platform::AdvanceClockForTesting(61'000);
        });
        passer.start();

        BoxSequence boxes;
        boxes.Press(w);
        passer.stop();
        const auto& watchers = boxes.watchers;
        ASSERT_EQ(watchers.size(), 2u);
        EXPECT_TRUE(testsupport::StayedUntilPressed(*watchers[0]));
        EXPECT_TRUE(watchers[0]->exposed);
        EXPECT_EQ(watchers[0]->text,
                  "The Norvail FTP server stopped answering, so the download was ended. These files were not "
                  "copied: \"hmcu0460.hex\", \"hdsp0301.hex\".");
        EXPECT_FALSE(watchers[1]->seen) << "another box: " << watchers[1]->text;
        EXPECT_TRUE(w->CopyNewFilesButton->Enabled());
        if (c.timeoutSeconds == 60) {
            EXPECT_TRUE(server.Continue());
        }
    }
}

// A password in the preferences that holds a line end: the failed logon's box comes on screen and
// waits for OK, the activity log names the setting that was refused and never shows the password,
// and the FTP server sees no connection at all.
TEST(DownloadMessagesX11, APasswordThatWouldCarryACommandIsToldAndNothingIsSent) {
    testsupport::EnsureMainWindow();
    AppReporter::Install();
    Window1* w = Window1::Instance();
    w->Show();
    w->StatusField->SetText("");
    QTemporaryDir folder;
    Globals::m_FolderPath = folder.path().toStdString() + "/";
    Globals::mstartup = false;
    testsupport::FtpServer server;
    server.Put("hmcu0460.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(server.Start());
    firmwaretest::UseServer(server);
    EasyPrefs::SetPrefString("FTPPassword", "me@example.org\r\nMKD evil");

    bool returned = false;
    testsupport::BoxWatcher box([&] { return !returned; }, 25);
    QTimer::singleShot(0, [&] {
        w->CopyNewFilesButton_Action();
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EasyPrefs::SetPrefString("FTPPassword", PrefKeys::FTPPassword.fallback);

    EXPECT_TRUE(testsupport::StayedUntilPressed(box));
    EXPECT_TRUE(box.exposed);
    EXPECT_EQ(box.text, "Logon to Norvail FTP server failed");
    const std::string log = w->StatusField->Text();
    EXPECT_NE(log.find("The FTP password (FTPPassword) in the preferences holds a control character; nothing "
                       "was sent."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("evil"), std::string::npos) << log;
    EXPECT_EQ(log.find("me@example.org"), std::string::npos) << log;
    EXPECT_EQ(server.Received(), QStringList());
    EXPECT_TRUE(w->CopyNewFilesButton->Enabled());
}

}  // namespace
