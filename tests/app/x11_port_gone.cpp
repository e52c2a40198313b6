// An adapter pulled out, told on a real X server: the program's real message box comes on screen
// with the port's name and what to do, and stays until OK; the port has been let go of. Once while
// the program is idle (nothing reads the port: the hang-up is heard by itself), once while a
// configuration save reads the radio (the cause comes before the save's own box).
// With Q7_SCREENSHOT_DIR set to a folder, the boxes are saved there as port_gone_N.png.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppReporter.h"
#include "radio/RadioTestSupport.h"
#include "support/ScreenBoxes.h"
#include "support/Waits.h"

namespace {

using testwait::RunUntil;

class PortGoneX11 : public radiotest::SimRadioTest {
protected:
    Window1* w = nullptr;
    QTemporaryDir dir;
    std::string link;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        ASSERT_TRUE(dir.isValid());
        link = dir.filePath("ttyQ7usb").toStdString();
        ChooseStableLink(*w, link);
        if (HasFatalFailure()) return;
        AssumeMain(452);
        w->Show();
        w->StatusField->SetText("");
        ASSERT_TRUE(RunUntil(
            [this] { return w->widget()->windowHandle() && w->widget()->windowHandle()->isExposed(); },
            60000));
    }
    void TearDown() override {
        unsetenv("Q7_SERIAL_PORTS");
        SimRadioTest::TearDown();
    }

    std::string GoneBox() {
        return Window1::PortGoneMessage(w->PortNameOf(link)) + "\n\n" + Window1::PortGoneAdvice();
    }

    // Saves a picture of each box once it is on screen, when asked for pictures.
    void GrabBoxes() {
        const QString shots = QProcessEnvironment::systemEnvironment().value("Q7_SCREENSHOT_DIR");
        if (shots.isEmpty()) return;
        QObject::connect(&grab_, &QTimer::timeout, [this, shots] {
            QMessageBox* box = testsupport::ShownMessageBox();
            if (!box || box == grabbed_ || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
            grabbed_ = box;
            box->grab().save(QDir(shots).filePath(QString("port_gone_%1.png").arg(++shot_)));
        });
        grab_.start(20);
    }

private:
    QTimer grab_;
    QMessageBox* grabbed_ = nullptr;
    int shot_ = 0;
};

TEST_F(PortGoneX11, AnAdapterPulledWhileTheProgramIsIdleIsToldInABoxUntilOK) {
    GrabBoxes();
    testsupport::BoxWatcher box([] { return true; });
    sim.Unplug();
    ASSERT_TRUE(RunUntil([&] { return box.pressed; }, 60000)) << "no box came";
    EXPECT_TRUE(box.exposed);
    EXPECT_FALSE(box.vanished);
    EXPECT_EQ(box.text, GoneBox());
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_NE(w->StatusField->Text().find(Window1::PortGoneMessage(w->PortNameOf(link))), std::string::npos);
}

TEST_F(PortGoneX11, AnAdapterPulledDuringASaveIsToldBeforeTheSavesOwnBox) {
    GrabBoxes();
    const std::string file = dir.filePath("mine.Q7Config").toStdString();
    platform::SetFileDialogHook([&](platform::FileDialogKind, const std::string&, const std::string&,
                                    const std::string&) { return file; });
    sim.UnplugAtCommand("ER01", 0);
    // Each box in turn, as the user reads and closes it.
    std::vector<std::string> told;
    std::vector<bool> exposed;
    QTimer watch;
    std::unique_ptr<testsupport::BoxWatcher> box;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (box && box->pressed) {
            told.push_back(box->text);
            exposed.push_back(box->exposed && !box->vanished);
            box.reset();
        }
        if (!box) box = std::make_unique<testsupport::BoxWatcher>([] { return true; }, 10);
    });
    watch.start(10);
    w->SaveConfigButton_Action();
    RunUntil([&] { return told.size() >= 2; }, 60000);
    watch.stop();
    platform::SetFileDialogHook({});
    EXPECT_EQ(told, (std::vector<std::string>{GoneBox(), "*Unable to read EEPROM address 001.000"}));
    EXPECT_EQ(exposed, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Port().IsOpen());
}

}  // namespace
