// The configuration's own dialogs on a real X server: the warning of a restore file made for
// another radio comes on screen with No as its default and gives back the user's answer, and
// nothing but that answer takes it away, not even the program's last window closing under it.
// The Save As dialog, its question about a file that exists and the warning stand over the
// program's window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/Window.h"
#include "radio/ConfigDialogs.h"
#include "support/DialogPlacement.h"
#include "support/ScreenBoxes.h"

namespace cfg = SaveRestoreQ7Config;

namespace {

TEST(SerialNumberWarningX11, ComesOnScreenWithNoAsDefaultAndGivesBackTheAnswer) {
    const struct {
        const char* press;
        bool restore;
    } cases[] = {{"No", false}, {"Yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        bool returned = false, answer = !c.restore;
        testsupport::BoxWatcher watcher([&] { return !returned; }, 10, c.press);
        QTimer::singleShot(0, [&] {
            answer = cfg::AskRestoreDespiteSerialNumber();
            returned = true;
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
        EXPECT_TRUE(watcher.exposed);
        EXPECT_NE(watcher.text.find("does not match the Serial Number of your Q7"), std::string::npos);
        EXPECT_EQ(watcher.defaultButton, "No");
        EXPECT_EQ(answer, c.restore);
    }
}

// With the run set to end after its last window, the windows close while the warning is up:
// the warning stays until it is answered, and only then does the run end.
TEST(SerialNumberWarningX11, TheLastWindowClosingUnderItLeavesItUntilAnswered) {
    platform::Application app;
    app.SetAutoQuit(true);
    bool returned = false, answer = true;
    testsupport::BoxWatcher watcher([&] { return !returned; }, 50, "No");
    app.Open = [&] {
        auto* main = new platform::Window();
        main->Show();
        QTimer::singleShot(50, [=] { main->Close(); });
        answer = cfg::AskRestoreDespiteSerialNumber();
        returned = true;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(platform::Window::AllWindows().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ConfigDialogsX11, EachStandsOverTheProgramsWindow) {
    using testsupport::CatchDialog;
    using testsupport::CentredOn;
    using testsupport::kQtFrameGuess;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("Old.Q7Config");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Globals::m_ConfigFolderPath = dir.path().toStdString() + "/";
    auto* main = new platform::Window();
    main->SetBounds(560, 420, 420, 300);
    main->Show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return testsupport::Exposed(main->widget()); }));
    const QRect over = main->widget()->frameGeometry();
    auto expectOver = [&](const testsupport::Caught& c) {
        ASSERT_TRUE(c.seen);
        EXPECT_EQ(c.owner, main->widget()->windowHandle());
        EXPECT_TRUE(CentredOn(c.frame, over, kQtFrameGuess));
    };

    {
        SCOPED_TRACE("Save As");
        expectOver(CatchDialog([] { EXPECT_EQ(cfg::ChooseConfigSavePath("New"), ""); }));
    }
    {
        SCOPED_TRACE("the file exists");
        // The dialog is answered with the file that exists; the question that follows is caught
        // and cancelled, and so is the dialog that comes again after it. Every answer is given
        // from a timer of the innermost loop, so each box's own loop can end.
        testsupport::Caught question;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!testsupport::Exposed(w)) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w); box && !question.seen) {
                    question = {true, box->frameGeometry(), box->windowHandle()->transientParent()};
                    box->reject();
                    return;
                }
                if (auto* again = qobject_cast<QFileDialog*>(w); again && question.seen) {
                    poll.stop();
                    again->reject();
                    return;
                }
            }
        });
        const testsupport::Caught dialog = CatchDialog(
            [&] {
                poll.start();
                EXPECT_EQ(cfg::ChooseConfigSavePath("New"), "");  // the question cancelled, then the dialog
            },
            [&](QDialog& d) {
                // Typed as a user types it: the name field has the focus, so selectFile would not
                // change it. The extension is the program's to add.
                auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText("Old");
                d.accept();  // QFileDialog's own accept takes the name typed
            });
        expectOver(dialog);
        expectOver(question);
    }
    {
        SCOPED_TRACE("another radio's file");
        expectOver(CatchDialog([] { EXPECT_FALSE(cfg::AskRestoreDespiteSerialNumber()); }));
    }
    main->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
