// The transmit gain wizard's own decisions, on a wizard that is built but not opened (no radio):
// reading the SWR and the power, when the power readings have settled, the option letters, the
// log area a line goes to, the number formats of its lines, the debug switch, and the keys and
// contextual menu of its four text areas.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Services.h"

namespace {

class TxGainLogic : public ::testing::Test {
protected:
    std::unique_ptr<WizardWindow1> w = std::make_unique<WizardWindow1>();

    void TearDown() override { Globals::m_strOMCommandResponse.clear(); }

    int64_t Swr(const std::string& reply) {
        w->m_strCurrentResponse = reply;
        return w->ParseSwr();
    }
    // The SWR check on one reply: the state it goes on at, and what it wrote.
    struct Checked {
        Globals::State1 next;
        bool errorStop;
        std::string log, summary;
    };
    Checked CheckSwr(const std::string& reply, Globals::CalibrationType type = 0) {
        w->m_calibrationType = type;
        w->c_apszCalibrationFrequencies = {"FA00001900000;"};
        w->m_ixCalibrationFrequency = 0;
        w->m_strDummyLoadAntenna = "AN2;";
        w->m_fErrorStop = false;
        w->Calibrate5WattText()->SetText("");
        w->CalibrateSummaryText()->SetText("");
        w->m_stateCurrent = 218;
        w->m_strCurrentResponse = reply;
        w->ActionCheckSwr();
        return {w->m_stateCurrent, w->m_fErrorStop, w->Calibrate5WattText()->Text(),
                w->CalibrateSummaryText()->Text()};
    }
    // Power readings as they come, each taken into the ring; true once sampling is over.
    bool Sample(const std::vector<std::string>& readings) {
        w->m_fErrorStop = false;
        w->m_stateCurrent = 136;
        w->ActionStartTune();  // empties the ring
        bool complete = false;
        for (const std::string& r : readings) {
            w->m_stateCurrent = 214;
            w->m_strCurrentResponse = "DB" + r;
            w->ActionSamplePower();
            complete = w->IsSamplingComplete();
            if (complete) break;
            ++w->m_nPowerSample;
        }
        w->KillIntervalTimer();
        return complete;
    }
};

TEST_F(TxGainLogic, TheSwrIsReadFromTheMainDisplay) {
    struct {
        std::string reply;
        int64_t tenths;
    } const cases[] = {
        {std::string("DS@@@1\xB9>;"), 19},      // "1", then "9" with the decimal point
        {std::string("DS@@@1\xB0>;"), 10},      //
        {std::string("DS@@@2\xB0>;"), 20},      //
        {std::string("DS@@12\xB5@>;"), 125},    // 12.5:1
        {std::string("DS@@@1\xB5@@;"), 0},      // no ">": no reading
        {std::string("DX@@@1\xB5>;"), 0},       // not the main display
        {std::string("DSA@@1\xB5>;"), 0},       // a letter first
        {std::string("ds@@@1\xB2>\x80;"), 12},  // any case
        {"DS@@12>;", 12},                       // no decimal point: the digits read until ">"
        {"DS123456789>;", 0},                   // more digits than the display has places
    };
    for (const auto& c : cases) EXPECT_EQ(Swr(c.reply), c.tenths) << c.reply;
}

TEST_F(TxGainLogic, TheSwrCheckStopsAt2To1AndPassesAnUnreadableDisplay) {
    Checked c = CheckSwr(std::string("DS@@@1\xB9>;"));
    EXPECT_EQ(c.next, 219);
    EXPECT_FALSE(c.errorStop);
    EXPECT_EQ(c.log, "");

    c = CheckSwr(std::string("DS@@@2\xB0>;"));
    EXPECT_EQ(c.next, 219);
    EXPECT_TRUE(c.errorStop);
    EXPECT_EQ(c.log, "SWR 2.0:1 is too high for calibration\nVerify that a dummy load is attached to AN2;\n");
    EXPECT_EQ(c.summary, "SWR 2.0:1 is too high for calibration\n");
    EXPECT_EQ(CheckSwr(std::string("DS@@12\xB5@>;")).summary, "SWR 12.5:1 is too high for calibration\n");

    // A display without a reading passes, and the log says so once for the frequency.
    w->m_fSwrUnreadableLogged = false;
    c = CheckSwr("DS@@@@@@@@\x80\x80;");
    EXPECT_FALSE(c.errorStop);
    EXPECT_EQ(c.next, 219);
    EXPECT_EQ(c.log, "The SWR could not be read at 1.900 MHz\n");
    EXPECT_EQ(c.summary, "");
    EXPECT_EQ(CheckSwr("DS@@@@@@@@\x80\x80;").log, "");

    // At 1 mW the SWR is not checked: nothing is asked.
    w->m_calibrationType = 2;
    w->m_stateCurrent = 216;
    w->m_strPendingCommand.clear();
    w->ActionCheckSwr();
    EXPECT_EQ(w->m_stateCurrent, 219);
    EXPECT_EQ(w->m_strPendingCommand, "");
}

TEST_F(TxGainLogic, TheNominalPowerGiveOrTakeOneStepIsGood) {
    const struct {
        Globals::CalibrationType type;
        const char* sample;
        bool good;
    } cases[] = {
        {0, "  5.0 W ;", true},  {0, "  4.9 W;", true},  {0, "  5.1 w;", true},  {0, "  5.2 W ;", false},
        {0, " 5.0 W;", false},   {1, "  50 W  ;", true}, {1, "  49 W;", true},   {1, "  51 W;", true},
        {1, "  52 W;", false},   {2, " 1.00 MW;", true}, {2, " 0.99 mw;", true}, {2, " 1.01 MW;", true},
        {2, " 1.02 MW;", false}, {2, "  5.0 W;", false}, {3, "  5.0 W;", false}, {-1, "  5.0 W;", false},
    };
    for (const auto& c : cases) {
        w->m_calibrationType = c.type;
        EXPECT_EQ(w->IsGoodCalibrationPower(c.sample), c.good) << c.type << " '" << c.sample << "'";
    }
}

TEST_F(TxGainLogic, FourEqualReadingsSettleTheSampling) {
    w->m_calibrationType = 0;
    // Settled on the fourth reading, at a good power: no message.
    EXPECT_TRUE(Sample({"  5.0 W;", "  5.0 W;", "  5.0 W;", "  5.0 W;"}));
    EXPECT_FALSE(w->m_fErrorStop);
    EXPECT_EQ(w->Calibrate5WattText()->Text(), "");
    // The fifth reading replaces the first.
    EXPECT_TRUE(Sample({"  4.8 W;", "  5.0 W;", "  5.0 W;", "  5.0 W;", "  5.0 W;"}));
    EXPECT_EQ(w->m_ixPowerSample, 1);
    EXPECT_FALSE(w->m_fErrorStop);
    // Settled at the wrong power: the message names the reply and the command, and the reading.
    w->m_strPendingCommand = "DS;";
    EXPECT_TRUE(Sample({"  5.2 W;", "  5.2 W;", "  5.2 W;", "  5.2 W;"}));
    EXPECT_TRUE(w->m_fErrorStop);
    EXPECT_EQ(w->Calibrate5WattText()->Text(),
              "IsSamplingComplete: Unexpected response 'DB  5.2 W;' to 'DS;'.\n"
              "Calibration power settled at '  5.2 W;'\n");
    // Never settled: given up at the twenty-first reading, the four last readings shown.
    w->Calibrate5WattText()->SetText("");
    std::vector<std::string> wandering;
    for (int i = 0; i < 30; ++i) wandering.push_back(i % 2 ? "  5.1 W;" : "  5.0 W;");
    EXPECT_TRUE(Sample(wandering));
    EXPECT_EQ(w->m_nPowerSample, 20);
    EXPECT_TRUE(w->m_fErrorStop);
    EXPECT_EQ(w->Calibrate5WattText()->Text(),
              "Power did not settle\nSample values:\n  5.0 W;\n\n  5.1 W;\n\n  5.0 W;\n\n  5.1 W;\n\n");
    // Fewer than four readings never settle.
    EXPECT_FALSE(Sample({"  5.0 W;", "  5.0 W;", "  5.0 W;"}));
}

TEST_F(TxGainLogic, TheOptionLettersOfTheStoredReply) {
    const struct {
        const char* reply;
        bool tuner, amplifier, transverter;
    } cases[] = {
        {"", false, false, false},
        {"OM APX-;", false, false, false},  // eight characters or fewer: nothing fitted
        {"OM APX---;", true, true, true},
        {"OM A--S-----D--;", true, false, false},
        {"OM -P-S-----D--;", false, true, false},
        {"OM --X------D--;", false, false, true},
        {"OM 1 ?S-----D--;", true, true, true},  // anything but "-" is fitted
    };
    for (const auto& c : cases) {
        Globals::m_strOMCommandResponse = c.reply;
        EXPECT_EQ(w->IsZEB6Enabled(), c.tuner) << c.reply;
        EXPECT_EQ(w->IsLUM4Enabled(), c.amplifier) << c.reply;
        EXPECT_EQ(w->IsROD9Enabled(), c.transverter) << c.reply;
    }
    Globals::m_strOMCommandResponse = "OM A--S-----D--;";
    EXPECT_TRUE(w->IsHIB2Enabled());
    EXPECT_FALSE(w->IsFUNG5Enabled());
}

TEST_F(TxGainLogic, LinesGoToTheLogAreaOfTheRunsType) {
    w->AppendText("before any run");
    w->m_calibrationType = 1;
    w->AppendText("fifty");
    w->m_calibrationType = 2;
    w->AppendText("milli");
    w->m_calibrationType = 7;
    w->AppendText("nowhere");
    EXPECT_EQ(w->Calibrate5WattText()->Text(), "before any run\n");
    EXPECT_EQ(w->Calibrate50WattText()->Text(), "fifty\n");
    EXPECT_EQ(w->CalibrateMilliwattText()->Text(), "milli\n");
    // Trace lines only in debug mode.
    w->m_calibrationType = 0;
    w->AppendTrace("Send 'FA;'");
    EXPECT_EQ(w->m_totalmicroseconds, 0.0);
    w->m_debugmode = true;
    w->AppendTrace("Send 'FA;'");
    EXPECT_GT(w->m_totalmicroseconds, 0.0);
    EXPECT_EQ(w->Calibrate5WattText()->Text(), "before any run\nSend 'FA;'\n");
    // The step names a failed exchange.
    w->m_strCurrentResponse = "";
    w->m_strPendingCommand = "XT;";
    w->UnexpectedResponse("GetXit");
    EXPECT_EQ(w->CalibrateSummaryText()->Text(), "GetXit: Unexpected response '' to 'XT;'.\n");
}

// However long the log has grown, its newest line is in view after each line.
TEST_F(TxGainLogic, TheNewestLogLineIsInView) {
    w->m_calibrationType = 0;
    platform::TextArea* area = w->Calibrate5WattText();
    area->SetText("");
    auto* edit = qobject_cast<QTextEdit*>(area->widget());
    ASSERT_NE(edit, nullptr);
    // On screen, as the run page shows it: the view has its size.
    w->Show();
    edit->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 300; ++i) {
        w->AppendText("line " + std::to_string(i) + (i % 3 == 0 ? std::string(200, 'x') : std::string()));
        QScrollBar* bar = edit->verticalScrollBar();
        if (i % 50 == 49) {
            EXPECT_GT(bar->maximum(), 0) << i;
            EXPECT_EQ(bar->value(), bar->maximum()) << i;
        }
    }
}

TEST_F(TxGainLogic, NumberFormatsOfTheLines) {
    EXPECT_EQ(WizardWindow1::FormatTenths(512.26), "512.3");
    EXPECT_EQ(WizardWindow1::FormatTenths(75.04), "75.0");
    EXPECT_EQ(WizardWindow1::FormatTenths(0.5), ".5");
    EXPECT_EQ(WizardWindow1::FrequencyMHzText("FA00001900000;"), "1.900");
    EXPECT_EQ(WizardWindow1::FrequencyMHzText("FA00052000000;"), "52.000");
    EXPECT_EQ(WizardWindow1::FrequencyMHzText("FA00010125000;"), "10.125");
    EXPECT_EQ(WizardWindow1::GetCalibrationTypeText(0), "LP");
    EXPECT_EQ(WizardWindow1::GetCalibrationTypeText(1), "HP");
    EXPECT_EQ(WizardWindow1::GetCalibrationTypeText(2), "MW");
    EXPECT_EQ(WizardWindow1::GetCalibrationTypeText(9), "LP");
    EXPECT_EQ(WizardWindow1::SummaryFileName(1234), "Q7 Tx Gain SN 01234.txt");
    EXPECT_EQ(WizardWindow1::SummaryFileName(7), "Q7 Tx Gain SN 00007.txt");
    EXPECT_EQ(WizardWindow1::SummaryFileName(65535), "Q7 Tx Gain SN 65535.txt");
    EXPECT_EQ(WizardWindow1::SummaryFileName(0), "Q7 Tx Gain SN 00000.txt");
}

void Send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    QKeyEvent e(type, key, mods, text);
    QCoreApplication::sendEvent(target, &e);
}

// A Ctrl key typed into a control: Ctrl held around it.
void CtrlKey(QWidget* target, int key) {
    Send(target, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    const QString t(QChar(key - Qt::Key_A + 1));
    Send(target, QEvent::KeyPress, key, Qt::ControlModifier, t);
    Send(target, QEvent::KeyRelease, key, Qt::ControlModifier, t);
    Send(target, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

TEST_F(TxGainLogic, CtrlDSwitchesDebugModeAndItsLabel) {
    QWidget* target = w->Calibrate5WattText()->widget();
    CtrlKey(target, Qt::Key_D);
    EXPECT_TRUE(w->m_debugmode);
    EXPECT_TRUE(w->debugtext()->Visible());
    CtrlKey(target, Qt::Key_D);
    EXPECT_FALSE(w->m_debugmode);
    EXPECT_FALSE(w->debugtext()->Visible());
    Send(target, QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");  // no Ctrl: just a letter
    Send(target, QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, "d");
    EXPECT_FALSE(w->m_debugmode);
}

TEST_F(TxGainLogic, CtrlKeysOfTheLogAreas) {
    for (platform::TextArea* area : {w->Calibrate5WattText(), w->Calibrate50WattText(),
                                     w->CalibrateMilliwattText(), w->CalibrateSummaryText()}) {
        SCOPED_TRACE(area->Name());
        area->SetText("first line\nsecond line\n");
        platform::SetClipboardText("before");
        CtrlKey(area->widget(), Qt::Key_C);  // nothing selected: nothing copied
        EXPECT_EQ(platform::ClipboardText(), "before");
        CtrlKey(area->widget(), Qt::Key_A);
        EXPECT_EQ(area->SelLength(), int(area->Text().size()));
        CtrlKey(area->widget(), Qt::Key_C);
        EXPECT_EQ(platform::ClipboardText(), "first line\nsecond line\n");
        area->SetSelStart(0);
        area->SetSelLength(6);
        CtrlKey(area->widget(), Qt::Key_X);  // also in the read-only areas
        EXPECT_EQ(platform::ClipboardText(), "first ");
        EXPECT_EQ(area->Text(), "line\nsecond line\n");
    }
}

// Picks an item of the contextual menu once it is up; records whether its items were enabled.
class MenuPicker {
public:
    explicit MenuPicker(std::string pick) : pick_(std::move(pick)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            timer_.stop();
            for (QAction* a : menu->actions()) {
                items.push_back(a->text().toStdString());
                enabled.push_back(a->isEnabled());
            }
            for (QAction* a : menu->actions())
                if (a->text().toStdString() == pick_ && a->isEnabled()) {
                    menu->setActiveAction(a);
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(menu, &press);
                    return;
                }
            menu->close();
        });
        timer_.start(5);
    }
    std::vector<std::string> items;
    std::vector<bool> enabled;

private:
    std::string pick_;
    QTimer timer_;
};

TEST_F(TxGainLogic, TheContextualMenuOffersCopyCutAndDelete) {
    platform::TextArea* area = w->Calibrate50WattText();
    area->SetText("one two");
    {
        MenuPicker picker("Copy");
        EXPECT_TRUE(w->Calibrate50WattText_MouseDown(3, 3, true));
        EXPECT_EQ(picker.items, (std::vector<std::string>{"Copy", "Cut", "Delete"}));
        EXPECT_EQ(picker.enabled, (std::vector<bool>{false, false, false}));  // nothing selected
    }
    area->SetSelStart(0);
    area->SetSelLength(4);
    {
        MenuPicker picker("Cut");
        EXPECT_TRUE(w->Calibrate50WattText_MouseDown(3, 3, true));
        EXPECT_EQ(picker.enabled, (std::vector<bool>{true, true, true}));
    }
    EXPECT_EQ(area->Text(), "two");
    EXPECT_EQ(platform::ClipboardText(), "one ");
    EXPECT_FALSE(w->Calibrate50WattText_MouseDown(3, 3, false));  // a plain click is the area's
}

}  // namespace
