// The platform's real message box and file dialogs on a real X server, called from inside the
// running event loop. The box comes on screen with its text and waits for OK, and nothing but
// the user's answer takes it away, not even the program's last window closing under it. The
// file dialogs come on screen with their title and give back what the user chose.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Services.h"
#include "platform/Window.h"
#include "support/ScreenBoxes.h"

namespace {

using namespace platform;

TEST(MessageBoxX11, WaitsOnScreenForOKThenTheCallerGoesOn) {
    bool returned = false;
    testsupport::BoxWatcher watcher([&] { return !returned; });
    QTimer::singleShot(0, [&] {
        MsgBox("The Q7 is not responding.");
        returned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(watcher.exposed);
    EXPECT_EQ(watcher.text, "The Q7 is not responding.");
    EXPECT_TRUE(returned);
}

// The windows of the program close while the box is up (the last one too, with the run set to
// end after its last window): the box stays until OK, and only then does the run end.
TEST(MessageBoxX11, TheLastWindowClosingUnderTheBoxLeavesItUntilOK) {
    Application app;
    app.SetAutoQuit(true);
    bool returned = false;
    testsupport::BoxWatcher watcher([&] { return !returned; });
    app.Open = [&] {
        auto* main = new Window();
        main->Show();
        auto* progress = new Window();
        progress->Show();
        QTimer::singleShot(50, [=] {
            progress->Close();
            main->Close();
        });
        MsgBox("The configuration was not completely restored.");
        returned = true;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_TRUE(Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers the file dialog that comes on screen with `choice` (empty: Cancel).
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString choice) : choice_(std::move(choice)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(w);
                if (!d || !d->isVisible()) continue;
                title = d->windowTitle().toStdString();
                action = d->labelText(QFileDialog::Accept).toStdString();
                timer_.stop();
                if (choice_.isEmpty()) {
                    d->reject();
                } else {
                    d->selectFile(choice_);
                    QMetaObject::invokeMethod(d, "accept");
                }
                return;
            }
        });
        timer_.start();
    }
    std::string title;
    std::string action;  // the caption of the button that takes the choice

private:
    QString choice_;
    QTimer timer_;
};

TEST(FileDialogX11, OpenAndSaveShowTheirDialogAndGiveBackTheChoice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = QDir(dir.path()).filePath("mine.Q7Config");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::string opened, saved, cancelled = "not asked";
    std::string openTitle, saveTitle;
    QTimer::singleShot(0, [&] {
        {
            FileDialogAnswer answer(existing);
            opened = GetOpenFile("Select Q7Config file", dir.path().toStdString());
            openTitle = answer.title;
        }
        {
            FileDialogAnswer answer(QDir(dir.path()).filePath("new.Q7Config"));
            saved = GetSaveFile("Save As", dir.path().toStdString(), "new.Q7Config");
            saveTitle = answer.title;
        }
        {
            FileDialogAnswer answer({});
            cancelled = GetOpenFile("Select Q7Config file", dir.path().toStdString());
        }
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_EQ(openTitle, "Select Q7Config file");
    EXPECT_EQ(opened, existing.toStdString());
    EXPECT_EQ(saveTitle, "Save As");
    EXPECT_EQ(saved, QDir(dir.path()).filePath("new.Q7Config").toStdString());
    EXPECT_EQ(cancelled, "");
}

// The folder chooser's action button bears the caption the caller gives, as the firmware
// folder's "Select" does, and the folder chosen comes back with its "/".
TEST(FileDialogX11, TheFolderChooserActsUnderItsCaption) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).filePath("Q7 Firmware");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string chosen, title, action;
    QTimer::singleShot(0, [&] {
        FileDialogAnswer answer(folder);
        chosen = SelectFolder("Select", dir.path().toStdString());
        title = answer.title;
        action = answer.action;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_EQ(action, "Select");
    EXPECT_EQ(title, "Select");
    EXPECT_EQ(chosen, folder.toStdString() + "/");
}

}  // namespace
