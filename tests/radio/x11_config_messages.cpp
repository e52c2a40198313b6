// The real message box of a configuration restore or save that a radio falling silent ends, on
// a real X server: called from inside the running exchange, it comes on screen and stays there,
// the operation waiting and the radio hearing nothing more, until the user presses OK; then the
// operation ends, says so in the activity log and gives the radio its settings back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include "ConfigTestFiles.h"
#include "RadioTestSupport.h"
#include "app/AppReporter.h"
#include "platform/LocalTime.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "radio/RadioLink.h"
#include "support/ChildTest.h"
#include "support/DialogPlacement.h"
#include "support/ScreenBoxes.h"

namespace cfg = SaveRestoreQ7Config;

namespace {

constexpr int kSerial = 1234;

// The program as it runs: its main window, its own reporter (activity log, progress window, the
// real message box) and the simulated radio on its port.
class ConfigMessageX11 : public radiotest::SimRadioTest {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        platform::SetTimeScale(0.02);  // the MCU restart wait
        AssumeMain(452);
        cfgtest::PrepareConfigRadio(sim, 452, kSerial);
        platform::SetLocalNowForTesting(QDateTime(QDate(2016, 11, 20), QTime(15, 30, 45)));
        ASSERT_TRUE(dir.isValid());
        Window1::Instance()->Show();
        if (Window1::Instance()->StatusField) Window1::Instance()->StatusField->SetText("");
    }
    void TearDown() override {
        platform::SetLocalNowForTesting(std::nullopt);
        SimRadioTest::TearDown();
    }
    std::string PathOf(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // The activity log as the main window shows it.
    std::string Log() { return Window1::Instance()->StatusField->Text(); }

    // The radio stops answering at the command that starts with `prefix`, and from then on. The
    // program's wait for the reply that never comes ends at once, without waiting it out.
    void SilentFrom(const std::string& prefix) {
        sim.AddHandler(prefix, [](q7sim::Simulator& s, const std::string&) {
            s.SetSilentAfter(0);
            platform::AdvanceClockForTesting(kBeyondReplyDeadlinesMs);
            return std::string();
        });
    }

    // Runs the operation from the event loop, as a button's handler does, holding the link,
    // while the watcher looks for the box; true when it returned true.
    bool RunWatched(const std::function<bool()>& operation) {
        bool finished = false, result = false;
        size_t heardAtBox = 0;
        bool boxUp = false;
        testsupport::BoxWatcher w([&] {
            if (!boxUp) {
                boxUp = true;
                heardAtBox = sim.Commands().size();
            }
            // Nothing goes on while the box is up: the operation waits, the radio hears nothing.
            return !finished && sim.Commands().size() == heardAtBox;
        });
        QEventLoop loop;
        QTimer::singleShot(0, [&] {
            {
                RadioLink::Hold hold;
                result = operation();
            }
            finished = true;
            pressedBeforeEnd = w.pressed;
            loop.quit();
        });
        loop.exec();
        seen = w.seen;
        exposed = w.exposed;
        vanished = w.vanished;
        waited = w.waited;
        text = w.text;
        return result;
    }

    // With Q7_SCREENSHOT_DIR set, a picture of the next box once it is on screen, saved there as
    // name.png.
    void GrabTheBoxWhenAsked(const QString& name) {
        const QString shots = QProcessEnvironment::systemEnvironment().value("Q7_SCREENSHOT_DIR");
        if (shots.isEmpty()) return;
        grab.setInterval(20);
        QObject::connect(&grab, &QTimer::timeout, [this, shots, name] {
            QMessageBox* box = testsupport::ShownMessageBox();
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
            box->grab().save(shots + "/" + name + ".png");
            grab.stop();
        });
        grab.start();
    }

    QTimer grab;
    QTemporaryDir dir;
    bool seen = false, exposed = false, vanished = false, waited = false, pressedBeforeEnd = false;
    std::string text;
};

TEST_F(ConfigMessageX11, RestoreEndedByASilentRadioWaitsForOK) {
    {
        radiotest::MsgBoxRecorder none;
        ASSERT_TRUE(cfg::Save([&](const std::string&) { return PathOf("mine.Q7Config"); }));
    }
    ASSERT_TRUE(sim.WaitForCommand("AI1;", 2000));  // the save has given the radio its setting back
    sim.SetAutoInfo(2);
    sim.ClearLogs();
    SilentFrom("EW018040");  // the block at 001.128
    EXPECT_FALSE(RunWatched([&] { return cfg::Restore([&] { return PathOf("mine.Q7Config"); }); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(exposed);
    EXPECT_FALSE(vanished);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(pressedBeforeEnd);
    EXPECT_EQ(text,
              "The Q7 is not responding. Could not write EEPROM address 001.128.\n\n"
              "The configuration was not completely restored.");
    EXPECT_NE(Log().find("Configuration was not restored"), std::string::npos) << Log();
    const std::string written = Written();
    EXPECT_EQ(written.find("LDD20000;"), std::string::npos);  // no restart of a half-written radio
    EXPECT_EQ(written.substr(written.size() - 8), "Q71;AI2;");
}

// A file damaged by a megabyte-long line of control bytes and bytes that are no text: the box
// comes at once with the line's number and a short printable piece of it, and the radio hears
// nothing.
TEST_F(ConfigMessageX11, ADamagedLineIsShownAsAShortPrintableExcerpt) {
    auto body = cfgtest::BodyLines(kSerial);
    std::string damage = "MEM 001.017 = ";
    for (int i = 0; i < 1000000; ++i) damage += char(i % 7 == 0 ? 0 : i % 7 == 1 ? 0xFF : 'A' + i % 26);
    body[6 + 252 + 17] = damage;
    auto lines = body;
    lines.push_back(cfgtest::CrcLineFor(body));
    {
        QFile f(QString::fromStdString(PathOf("damaged.Q7Config")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string text = cfgtest::Join(lines);
        f.write(text.data(), qint64(text.size()));
    }
    sim.ClearLogs();
    // A picture of the box when asked for one.
    GrabTheBoxWhenAsked("config_damaged_line");
    EXPECT_FALSE(RunWatched([&] { return cfg::Restore([&] { return PathOf("damaged.Q7Config"); }); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(exposed);
    EXPECT_FALSE(vanished);
    EXPECT_TRUE(pressedBeforeEnd);
    std::string excerpt = "MEM 001.017 = ";
    for (int i = 0; excerpt.size() < 72; ++i) {
        const std::string piece = i % 7 == 0   ? "\\x00"
                                  : i % 7 == 1 ? "\\xFF"
                                               : std::string(1, char('A' + i % 26));
        if (excerpt.size() + piece.size() > 72) break;
        excerpt += piece;
    }
    EXPECT_EQ(text, "Line 276 of the configuration file is not valid:\n" + excerpt +
                        "\xE2\x80\xA6\n\nCannot restore Q7 from a damaged configuration file.");
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_NE(Log().find("Configuration was not restored"), std::string::npos) << Log();
}

// A pipe chosen as the file (it would hold the restore until something wrote to it): the box says
// it is no regular file and stays until OK, and the radio hears nothing.
TEST_F(ConfigMessageX11, APipeChosenAsTheFileIsToldUntilOK) {
    const std::string pipe = PathOf("pipe.Q7Config");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    sim.ClearLogs();
    EXPECT_FALSE(RunWatched([&] { return cfg::Restore([&] { return pipe; }); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(exposed);
    EXPECT_FALSE(vanished);
    EXPECT_TRUE(pressedBeforeEnd);
    EXPECT_EQ(text, "The configuration file could not be opened.\nIt is not a regular file.");
    EXPECT_TRUE(sim.Commands().empty());
}

// A file its user has made read-only, chosen for the save: the box says it is write-protected and
// stays until OK; the radio's memory is not read and the file is left byte for byte.
TEST_F(ConfigMessageX11, AWriteProtectedFileChosenForTheSaveIsToldUntilOK) {
    const std::string path = PathOf("protected.Q7Config");
    const std::string earlier = "*Q7 Configuration saved on 2015/01/01 at 00:00:00\r\n";
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier.data(), qint64(earlier.size()));
    }
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    GrabTheBoxWhenAsked("config_write_protected");
    EXPECT_FALSE(RunWatched([&] { return cfg::Save([&](const std::string&) { return path; }); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(exposed);
    EXPECT_FALSE(vanished);
    EXPECT_TRUE(pressedBeforeEnd);
    EXPECT_EQ(text,
              "The configuration file could not be written.\nIt is write-protected.\n\nThe configuration was "
              "not saved.");
    EXPECT_NE(Log().find("Configuration was not saved - Cannot create the file: It is write-protected."),
              std::string::npos)
        << Log();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), earlier);
    for (const std::string& c : sim.Commands()) EXPECT_NE(c.rfind("ER0", 0), 0u) << c;  // no bank 0 to 3
}

TEST_F(ConfigMessageX11, SaveEndedByASilentRadioWaitsForOKAndWritesNoFile) {
    SilentFrom("ER00C03C");  // the block at 000.192
    EXPECT_FALSE(
        RunWatched([&] { return cfg::Save([&](const std::string&) { return PathOf("cut.Q7Config"); }); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(exposed);
    EXPECT_FALSE(vanished);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(pressedBeforeEnd);
    EXPECT_EQ(text, "*Unable to read EEPROM address 000.192");
    EXPECT_NE(Log().find("Configuration was not saved"), std::string::npos) << Log();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("cut.Q7Config"))));
    const std::string written = Written();
    EXPECT_EQ(written.substr(written.size() - 8), "Q71;AI1;");
}

// A full disk at the end of a save (a file size limit under the file's size, in a process of its
// own): the box comes over the main window, names the reason and stays until OK; the earlier
// file is there byte for byte.
TEST_F(ConfigMessageX11, ASaveThatCannotBeWrittenIsToldOverTheWindowUntilOK) {
    if (const auto folder = testsupport::ChildArgument()) {
        Window1* main = Window1::Instance();
        ASSERT_TRUE(testsupport::WaitFor([main] { return testsupport::Exposed(main->widget()); }));
        // Where the box stands, once the X server shows it.
        QRect frame;
        QWindow* owner = nullptr;
        QTimer where;
        where.setInterval(10);
        QObject::connect(&where, &QTimer::timeout, [&] {
            QMessageBox* box = testsupport::ShownMessageBox();
            if (!box || !testsupport::Exposed(box)) return;
            frame = box->frameGeometry();
            owner = box->windowHandle()->transientParent();
            where.stop();
        });
        where.start();
        testsupport::LimitFileSize(1000);  // the file is about 20 KB
        EXPECT_FALSE(RunWatched(
            [&] { return cfg::Save([&](const std::string&) { return *folder + "/keep.Q7Config"; }); }));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(exposed);
        EXPECT_FALSE(vanished);
        EXPECT_TRUE(pressedBeforeEnd);
        EXPECT_EQ(text,
                  "The configuration file could not be written.\nFile too large.\n\nThe configuration was "
                  "not saved.");
        EXPECT_EQ(owner, main->widget()->windowHandle());
        EXPECT_TRUE(
            testsupport::CentredOn(frame, main->widget()->frameGeometry(), testsupport::kQtFrameGuess));
        EXPECT_NE(Log().find("Configuration was not saved - The file could not be written: File too large."),
                  std::string::npos)
            << Log();
        // The radio had its settings back before the box came.
        const std::string written = Written();
        EXPECT_EQ(written.substr(written.size() - 8), "Q71;AI1;");
        return;
    }
    const std::string path = PathOf("keep.Q7Config");
    const std::string earlier = "*Q7 Configuration saved on 2015/01/01 at 00:00:00\r\nMEM 000.000 = 001\r\n";
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier.data(), qint64(earlier.size()));
    }
    EXPECT_TRUE(testsupport::RunThisTestInChild(dir.path().toStdString()));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.Q7Config"});
}

}  // namespace
