// Quitting while a firmware download waits for a server that only trickles. However the download
// was started ("Copy New Files from Norvail", the 6-hour timer, ticking "Check Revisions every 6
// hours") and however the program is ended (File > Quit, the main window's close box, a stop
// signal), the quit goes through at once: the transfer ends, its partial file is removed, nothing
// more is asked of the server or shown, and the event loop ends, so nothing of the program is left
// at work once its windows have gone. The server would take half an hour to send the file, and the
// time-out is a minute: only the quit can end the download within the test.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <functional>

#include "app/App.h"
#include "app/MenuBar1.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/update/FirmwareDownload.h"
#include "radio/RadioTestSupport.h"
#include "ui/mainwindow/Window1.h"

namespace {

using Names = std::vector<std::string>;

// Only a bound for a test that fails: with the quit working the download ends at once.
constexpr int kGiveUpMs = 20'000;

struct Start {
    const char* name;
    std::function<void(Window1&)> start;
};

struct Way {
    const char* name;
    std::function<void(App&, Window1&)> end;
};

// The partial files of downloads under way in `folder`.
Names PartFiles(const std::string& folder) {
    Names parts;
    for (const std::string& name : firmwaretest::FolderNames(folder))
        if (name.rfind(".download-", 0) == 0) parts.push_back(name);
    return parts;
}

TEST(QuitDuringDownload, EndsTheTransferRemovesItsFileAndLetsTheProgramEnd) {
    const Start starts[] = {
        {"Copy New Files from Norvail", [](Window1& w) { w.CopyNewFilesButton->Push(); }},
        {"the 6-hour timer", [](Window1& w) { w.Timer1_Action(); }},
        {"ticking Check Revisions every 6 hours", [](Window1& w) { w.AutoAlertCheck->SetValue(true); }},
    };
    const Way ways[] = {
        {"File > Quit", [](App&, Window1&) { MenuBar1::Item("FileQuit")->action()->trigger(); }},
        {"the main window's close box",
         [](App&, Window1& w) {
             // As the window manager asks: a close event to the window.
             QCloseEvent close;
             QCoreApplication::sendEvent(w.widget()->windowHandle(), &close);
         }},
        {"a stop signal", [](App& app, Window1&) { app.Event_StopSignal(SIGTERM); }},
    };
    for (const Start& start : starts) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(start.name) + ", then " + way.name);
            QTemporaryDir local;
            const std::string folder = local.path().toStdString() + "/";
            testsupport::FtpServer server;
            server.Put("hmcu0460.hex", testsupport::MakeHex(4000));
            server.Put("hdsp0301.hex", testsupport::MakeHex(100));
            ASSERT_TRUE(server.Start({"--trickle", "hmcu0460.hex:1:0.2"}));
            firmwaretest::UseServer(server, 60);

            App app;
            radiotest::EnsureMainWindow();
            app.SetAutoQuit(true);  // as the program's opening does
            Window1* w = Window1::Instance();
            w->Show();
            Globals::mstartup = false;
            Globals::m_FolderPath = folder;
            w->AutoAlertCheck->SetValue(false);
            radiotest::MsgBoxRecorder boxes;

            // The download runs inside the event loop, as a click runs it; the program is ended
            // once the first file trickles into its partial file. The event loop ends once the
            // download's handlers have returned.
            bool ended = false, tooLate = false;
            QTimer::singleShot(0, [&] { start.start(*w); });
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (ended || server.Retrieved().size() != 1 || PartFiles(folder).empty()) return;
                ended = true;
                way.end(app, *w);
                // The closed window goes now, before the download's handlers have returned, as
                // the next turn of their event processing would let it go.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            watch.start();
            // A download the quit did not end is ended here, so that the test can say so.
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, [&] {
                tooLate = true;
                FirmwareDownload::Abort();
                QCoreApplication::exit(1);
            });
            giveUp.start(kGiveUpMs);
            QCoreApplication::exec();
            watch.stop();
            giveUp.stop();

            ASSERT_TRUE(ended) << "the download never got under way";
            EXPECT_FALSE(tooLate) << "the quit left the download running";
            EXPECT_FALSE(FirmwareDownload::Running());
            EXPECT_FALSE(Window1::HasInstance()) << "the quit did not go through";
            EXPECT_EQ(firmwaretest::FolderNames(folder), Names{}) << "a partial or new file was left";
            EXPECT_EQ(server.Retrieved(), QStringList{"hmcu0460.hex"});
            EXPECT_EQ(boxes.Texts(), Names{});
            // What the quit left for the event loop's end runs, and nothing of the download wakes.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(server.Retrieved(), QStringList{"hmcu0460.hex"});
            EXPECT_EQ(firmwaretest::FolderNames(folder), Names{});
        }
    }
}

}  // namespace
