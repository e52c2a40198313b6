#pragma once
// Driving the RF gain wizard as its user does: the main window's "Calibrate RF Gain..." button
// opens it, and a script presses its buttons once it is on the screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "CalibrationTestSupport.h"
#include "calibration/RFWizard.h"
#include "support/MainWindowSetup.h"
#include "ui/mainwindow/Window1.h"

namespace caltest {

class WizardTest : public CalibrationTest {
protected:
    radiotest::MsgBoxRecorder boxes;
    std::vector<std::string> levelTexts;

    void SetUp() override {
        // The main window first: its opening installs the program's reporter, which the test's
        // recording reporter then stands in for.
        testsupport::EnsureMainWindow();
        CalibrationTest::SetUp();
        Window1::Instance()->CalibrateRFButton->SetEnabled(true);
        RFWizard::LevelQuestionHook = [this](const std::string& text) {
            levelTexts.push_back(text);
            ++levelQuestions;
            if (levelAnswers.empty()) return 2;
            const int a = levelAnswers.front();
            levelAnswers.erase(levelAnswers.begin());
            return a;
        };
    }
    void TearDown() override {
        RFWizard::LevelQuestionHook = nullptr;
        Drain();
        CalibrationTest::TearDown();
    }

    static void Drain() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Presses "Calibrate RF Gain..." and, once the wizard is shown, runs the script; returns when
    // the wizard has closed and the radio has taken everything the program wrote (the settings put
    // back at the end get no reply to wait on). A script that leaves the wizard open fails the test.
    void RunWizard(const std::function<void(RFWizard&)>& script) {
        bool ran = false;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (ran || !RFWizard::HasInstance()) return;
            RFWizard* w = RFWizard::Instance();
            if (!w->IsModal() || !w->Visible()) return;
            ran = true;
            timer.stop();
            script(*w);
            if (!w->IsClosed()) {
                ADD_FAILURE() << "the wizard is still open at the end of the script";
                w->Dismiss();
            }
        });
        timer.start();
        Window1::Instance()->CalibrateRFButton_Action();
        timer.stop();
        EXPECT_TRUE(ran) << "the wizard was not shown";
        EXPECT_FALSE(RFWizard::HasInstance());
        EXPECT_FALSE(Globals::m_RFGainCalActive);
        EXPECT_FALSE(RadioLink::Busy());
        Drain();
        Settle();
    }

    static int Page(RFWizard& w) { return w.Wizardpanel->Value(); }
    static void Next(RFWizard& w) { w.NextButton->Push(); }
    static void Back(RFWizard& w) { w.BackButton->Push(); }
    static void Cancel(RFWizard& w) { w.CancelButton->Push(); }

    // The Calibrate button of the page shown.
    static platform::PushButton* CalibrateButton(RFWizard& w) {
        switch (Page(w)) {
            case 4:
                return w.CalibrateMainButton;
            case 6:
                return w.CalibrateHighMainButton;
            case 10:
                return w.CalibrateSubButton;
            case 12:
                return w.CalibrateHighSubButton;
            default:
                return nullptr;
        }
    }

    // Walks the computed path from the welcome page with Next, pressing Calibrate on every
    // calibration page on the way and setting the generator for the level each page asks, until
    // `page` is shown.
    void WalkTo(RFWizard& w, int page, bool calibrate = true) {
        for (int guard = 0; guard < 20 && Page(w) != page && !w.IsClosed(); ++guard) {
            if (calibrate) {
                if (platform::PushButton* b = CalibrateButton(w)) {
                    b->Push();
                    if (w.IsClosed()) return;
                }
            }
            const int from = Page(w);
            if (from == 5 || from == 11) cal.SetGeneratorLevel(-33);
            if (from == 7 || from == 1) cal.SetGeneratorLevel(-73);
            Next(w);
        }
        ASSERT_EQ(Page(w), page);
    }

    std::string LastBox() const { return boxes.Texts().empty() ? std::string() : boxes.Texts().back(); }
    std::string AllBoxes() const {
        std::string all;
        for (const auto& t : boxes.Texts()) all += t + "\n---\n";
        return all;
    }
};

}  // namespace caltest
