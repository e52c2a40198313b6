// "Copy New Files from Norvail" with a password in the preferences that holds a line end, on a
// real X server with the application's reporter: the failed logon's box comes on screen and
// waits for OK, the activity log names the setting that was refused and never shows the
// password, and the FTP server sees no connection at all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppReporter.h"
#include "app/EasyPrefs.h"
#include "app/PrefKeys.h"
#include "firmware/FirmwareTestSupport.h"
#include "support/MainWindowSetup.h"
#include "support/ScreenBoxes.h"
#include "ui/mainwindow/Window1.h"

namespace {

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
