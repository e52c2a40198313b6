// The RF gain wizard on a real X server: every page's texts fit their places at the design size,
// the low-level warning comes on screen from inside the running step with its three answers and
// "Abort" as default, and the message that ends a cancelled wizard stays on screen until the user
// has read it.
//
// With Q7_SCREENSHOTS set to a folder, each page is saved there as rf_page_NN.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>

#include "WizardTestSupport.h"
#include "support/ScreenBoxes.h"

namespace {

class RFWizardScreen : public caltest::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The real boxes and dialog, on screen.
        platform::SetMsgBoxHook(nullptr);
        RFWizard::LevelQuestionHook = nullptr;
    }
};

// How much room a control's text takes at its width.
bool Fits(platform::Control* c, std::string& why) {
    if (auto* l = dynamic_cast<platform::Label*>(c)) {
        const QFontMetrics fm(l->widget()->font());
        const QString text = QString::fromStdString(l->Text()).trimmed();
        if (text.isEmpty()) return true;
        const QRect need = fm.boundingRect(QRect(0, 0, c->Width(), 100000), Qt::TextWordWrap, text);
        const bool wraps = static_cast<QLabel*>(l->widget())->wordWrap();
        const int width = wraps ? need.width() : fm.horizontalAdvance(text);
        const int height = wraps ? need.height() : fm.height();
        why = "needs " + std::to_string(width) + " x " + std::to_string(height);
        return width <= c->Width() && height <= c->Height();
    }
    if (dynamic_cast<platform::PushButton*>(c) || dynamic_cast<platform::RadioButton*>(c)) {
        const QSize need = c->widget()->sizeHint();
        why = "needs " + std::to_string(need.width()) + " wide";
        return need.width() <= c->Width();
    }
    return true;
}

TEST_F(RFWizardScreen, EveryPageShowsItsTextsWhole) {
    const char* folder = std::getenv("Q7_SCREENSHOTS");
    RunWizard([&](RFWizard& w) {
        // The logs as a low-level step fills them.
        w.RFCalibrateMainText->SetText(
            "Norvail Q7 Zadovuv for Linux Revision 1.0.0\nLinux Version 6.1.0\nQ7 MCU revision 04.52. RS-232 "
            "speed "
            "38400 bps.\nTurning sub receiver off\nUnlinking VFOs\nSelecting Antenna 1\nSetting mode to "
            "CW\nReady\n");
        for (int page = 0; page < 14; ++page) {
            w.Wizardpanel->SetValue(page);
            QApplication::processEvents();
            for (const auto& c : w.Controls()) {
                if (c->PanelIndex() != page || !c->Visible()) continue;
                std::string why;
                EXPECT_TRUE(Fits(c.get(), why)) << "page " << page << ": " << c->Name() << " " << why;
            }
            if (folder) {
                const QPixmap shot = w.widget()->grab();
                shot.save(QDir(folder).filePath(QString("rf_page_%1.png").arg(page, 2, 10, QChar('0'))));
            }
        }
        // The generator page as it reads when the radio did not confirm TX TEST.
        w.StaticText9->SetText(RFWizard::GeneratorPageText(false));
        std::string why;
        EXPECT_TRUE(Fits(w.StaticText9, why)) << why;
        w.Wizardpanel->SetValue(0);
        Cancel(w);
    });
}

TEST_F(RFWizardScreen, TheLowLevelWarningComesOnScreenFromInsideTheStep) {
    // Retry first (the level is read again), then the default, Abort.
    int asked = 0;
    std::vector<std::string> defaults;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QMessageBox* box = testsupport::ShownMessageBox();
        if (!box || !box->isVisible()) return;
        if (box->property("seen").toBool()) return;
        box->setProperty("seen", true);
        ++asked;
        EXPECT_EQ(box->text().toStdString(), "Input signal level is too low for RF Gain Calibration");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        std::vector<std::string> captions;
        for (QAbstractButton* b : box->buttons()) captions.push_back(b->text().toStdString());
        std::sort(captions.begin(), captions.end());
        EXPECT_EQ(captions, (std::vector<std::string>{"Abort", "Ignore", "Retry"}));
        defaults.push_back(box->defaultButton() ? box->defaultButton()->text().toStdString() : "");
        const std::string press = asked == 1 ? "Retry" : "Abort";
        QTimer::singleShot(200, box, [box, press] {
            for (QAbstractButton* b : box->buttons())
                if (b->text().toStdString() == press) b->click();
        });
    });
    look.start();
    std::string log;
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 4, false);
        cal.SetGeneratorLevel(-100);
        w.CalibrateMainButton->Push();
        log = w.RFCalibrateMainText->Text();
        // Aborted: the buttons work again, nothing was measured.
        EXPECT_TRUE(w.NextButton->Enabled());
        EXPECT_TRUE(w.CalibrateMainButton->Enabled());
        look.stop();
        platform::SetMsgBoxHook([](const std::string&) {});
        Cancel(w);
    });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(defaults, (std::vector<std::string>{"Abort", "Abort"}));
    size_t readings = 0;
    for (size_t at = log.find("Reading signal level"); at != std::string::npos;
         at = log.find("Reading signal level", at + 1))
        ++readings;
    EXPECT_EQ(readings, 2u);
    EXPECT_EQ(caltest::IndexOf(sim.Commands(), "!b800;"), -1);
}

TEST_F(RFWizardScreen, TheEndingMessageStaysUntilTheUserHasReadIt) {
    bool closedMeanwhile = false;
    testsupport::BoxWatcher watcher([&] {
        closedMeanwhile = closedMeanwhile || !RFWizard::HasInstance();
        return true;
    });
    RunWizard([&](RFWizard& w) {
        WalkTo(w, 3);
        Cancel(w);
    });
    EXPECT_TRUE(testsupport::StayedUntilPressed(watcher));
    EXPECT_EQ(watcher.text,
              "The Q7 is still in TX TEST. Switch it back to NORM once the signal source is disconnected.");
    // The wizard was still there while the message was up; the radio was already put back.
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(Comparable(cal.Settings()), Comparable(q7sim::CalibrationSettings{}));
}

}  // namespace
