// The main window's tool buttons, as a table of button and what it opens: each press opens its
// window modally (or, for save and restore, the file chooser) with the tab panel disabled while it
// is up; once it has closed the tab panel is enabled again, the same tab is shown, every tool
// button is still enabled and the radio link is free. The summary viewer's failure endings follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimCalibration.h"
#include "SimClock.h"
#include "SimEditors.h"
#include "SimFilters.h"
#include "SimTransmit.h"
#include "app/AppReporter.h"
#include "calibration/RFWizard.h"
#include "calibration/TCXO.h"
#include "calibration/WizardWindow1.h"
#include "clock/SetTime.h"
#include "editors/banner/BannerWindow.h"
#include "editors/cw-memories/CWMemoryEdit.h"
#include "filters/FilterConfig.h"
#include "radio/Morse.h"
#include "radio/RadioStateFilters.h"
#include "radio/RadioTestSupport.h"
#include "radio/RadioText.h"
#include "ui/dialogs/TextFileDisplayWindow.h"

namespace {

constexpr int kSerial = 1234;
const char* const kSummaryText = "Tx Gain summary of SN 01234\nline two\n";

class ToolButtonsTest;

// One tool button and what its press must bring up.
struct ToolRow {
    const char* button;
    int tab;                                      // the tab that holds it
    std::function<void(ToolButtonsTest&)> radio;  // what the radio must answer for its tool
    std::function<void(Window1&)> press;
    // A window row: the window's class and title, when it is ready to be closed, and how the user
    // closes it.
    std::function<bool(platform::Window*)> isItsWindow;
    const char* title;
    std::function<bool(platform::Window*)> ready;
    std::function<void(platform::Window*)> close;
    // A file chooser row (the window fields empty): the chooser's kind and title.
    platform::FileDialogKind chooserKind = platform::FileDialogKind::Open;
    const char* chooserTitle = nullptr;
};

void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.button; }

// The main window with the program's reporter, a simulated radio and a summary folder of the test's.
class ToolButtonsTest : public radiotest::SimRadioTest {
public:
    // Simulated radio parts installed for the row; they live as long as the test.
    std::vector<std::shared_ptr<void>> parts;
    QTemporaryDir dir;

    q7sim::Simulator& Radio() { return sim; }
    void MainFirmware() {
        AssumeMain(452);
        Globals::m_strMcuRevision = RadioText::revisionText(452);
        sim.SetRevision('M', 452);
    }

protected:
    Window1* main = nullptr;
    radiotest::MsgBoxRecorder boxes;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        main = Window1::Instance();
        ASSERT_TRUE(dir.isValid());
        Globals::m_TxGainFolderPath = dir.path().toStdString() + "/";
        Globals::m_SerialNumber = kSerial;
        // The radio's fixed waits (restarts, the DSP's computation) shortened, in the program and
        // the radio alike.
        platform::SetTimeScale(0.01);
        sim.SetPacing(true, true);
    }
    void TearDown() override {
        platform::SetFileDialogHook(nullptr);
        Drain();
        sim.ReleaseHeld();
        Globals::m_TxGainFolderPath.clear();
        for (auto& row : RadioState::m_aFilter) row.fill(nullptr);
        for (auto& row : RadioState::m_aFilterMap) row.fill(nullptr);
        SimRadioTest::TearDown();
    }

    // The nine buttons the user can reach, as a successful radio check leaves them.
    std::vector<platform::Control*> ReachableButtons() const {
        return {main->SaveConfigButton,     main->RestoreConfigButton, main->EditFiltersButton,
                main->EditCWMemoriesButton, main->EditBannerButton,    main->SetTimeButton,
                main->CalibrateRFButton,    main->CalibrateButton,     main->TxGainSummaryButton};
    }

    // The program's window that is the active modal one, if any.
    static platform::Window* ActiveModalWindow() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return nullptr;
        for (platform::Window* w : platform::Window::AllWindows())
            if (static_cast<QWidget*>(w->widget()) == modal) return w;
        return nullptr;
    }

    // Lets closed windows go.
    static void Drain() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

class ToolButtons : public ToolButtonsTest, public ::testing::WithParamInterface<ToolRow> {};

template <class W>
bool Is(platform::Window* w) {
    return dynamic_cast<W*>(w) != nullptr;
}

// ---- What each tool needs of the radio ---------------------------------------------------------

void NoRadioNeeded(ToolButtonsTest&) {}

void FilterRadio(ToolButtonsTest& t) {
    t.MainFirmware();
    q7sim::StoreFilterSet(t.Radio(), q7sim::RealisticFilterSet());
}

void EditorRadio(ToolButtonsTest& t) {
    t.MainFirmware();
    Morse::Init();
    q7sim::InstallEditorMemories(t.Radio());
}

void ClockRadio(ToolButtonsTest& t) {
    t.MainFirmware();
    t.parts.push_back(std::make_shared<q7sim::SimClock>(t.Radio()));
    t.Radio().SetQ7Mode(0);
}

void RFGainRadio(ToolButtonsTest& t) {
    t.MainFirmware();
    t.parts.push_back(std::make_shared<q7sim::SimCalibration>(t.Radio()));
}

void TransmitRadio(ToolButtonsTest& t) {
    t.MainFirmware();
    t.parts.push_back(std::make_shared<q7sim::SimTransmit>(t.Radio()));
    t.Radio().SetSerialNumber(kSerial);
    Globals::m_ANT = 1;
    Globals::m_strOMCommandResponse.clear();
}

void SummaryFile(ToolButtonsTest& t) {
    QFile f(QString::fromStdString(Globals::m_TxGainFolderPath + WizardWindow1::SummaryFileName(kSerial)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSummaryText);
    (void)t;
}

// ---- The table ---------------------------------------------------------------------------------

template <class W>
std::function<bool(platform::Window*)> Ready(std::function<bool(W&)> when) {
    return [when](platform::Window* w) { return when(*static_cast<W*>(w)); };
}
template <class W>
std::function<void(platform::Window*)> CloseWith(std::function<void(W&)> how) {
    return [how](platform::Window* w) { how(*static_cast<W*>(w)); };
}
bool Shown(platform::Window*) { return true; }

const ToolRow kRows[] = {
    {"SaveConfigButton", Globals::kTabConfiguration, NoRadioNeeded,
     [](Window1& m) { m.SaveConfigButton->Push(); }, nullptr, nullptr, nullptr, nullptr,
     platform::FileDialogKind::Save, "Save As"},
    {"RestoreConfigButton", Globals::kTabConfiguration, NoRadioNeeded,
     [](Window1& m) { m.RestoreConfigButton->Push(); }, nullptr, nullptr, nullptr, nullptr,
     platform::FileDialogKind::Open, "Select Q7Config file"},
    {"EditFiltersButton", Globals::kTabConfiguration, FilterRadio,
     [](Window1& m) { m.EditFiltersButton->Push(); }, Is<FilterConfig>,
     "Norvail Q7 Crystal Filter Configuration", Shown,
     CloseWith<FilterConfig>([](FilterConfig& w) { w.Close(); })},
    {"EditCWMemoriesButton", Globals::kTabConfiguration, EditorRadio,
     [](Window1& m) { m.EditCWMemoriesButton->Push(); }, Is<CWMemoryEdit>, "Edit CW Memories",
     Ready<CWMemoryEdit>(
         [](CWMemoryEdit& w) { return w.DisplayStatus->Text() == "Ready" && !w.TransferRunning(); }),
     CloseWith<CWMemoryEdit>([](CWMemoryEdit& w) { w.CancelButton->Push(); })},
    {"EditBannerButton", Globals::kTabConfiguration, EditorRadio,
     [](Window1& m) { m.EditBannerButton->Push(); }, Is<BannerWindow>, "Q7 Power On Banner",
     Ready<BannerWindow>([](BannerWindow& w) { return w.BannerRead() && !w.TransferRunning(); }),
     CloseWith<BannerWindow>([](BannerWindow& w) { w.PushButton2->Push(); })},
    {"SetTimeButton", Globals::kTabConfiguration, ClockRadio, [](Window1& m) { m.SetTimeButton->Push(); },
     Is<SetTime>, "Set Q7 Date and Time", Ready<SetTime>([](SetTime& w) { return w.OkButton->Enabled(); }),
     CloseWith<SetTime>([](SetTime& w) { w.CancelButton->Push(); })},
    {"CalibrateRFButton", Globals::kTabCalibration, RFGainRadio,
     [](Window1& m) { m.CalibrateRFButton->Push(); }, Is<RFWizard>, "RF Gain Calibration", Shown,
     CloseWith<RFWizard>([](RFWizard& w) { w.CancelButton->Push(); })},
    {"CalibrateButton", Globals::kTabCalibration, TransmitRadio,
     [](Window1& m) { m.CalibrateButton->Push(); }, Is<WizardWindow1>, "Transmitter Gain Calibration", Shown,
     CloseWith<WizardWindow1>([](WizardWindow1& w) { w.CancelButton()->Push(); })},
    {"TxGainSummaryButton", Globals::kTabCalibration, SummaryFile,
     [](Window1& m) { m.TxGainSummaryButton->Push(); }, Is<TextFileDisplayWindow>,
     "Tx Gain Calibration Summary", Ready<TextFileDisplayWindow>([](TextFileDisplayWindow& w) {
         return w.EditField1->Text() == kSummaryText;
     }),
     CloseWith<TextFileDisplayWindow>([](TextFileDisplayWindow& w) { w.PushButton1->Push(); })},
    // Hidden and disabled in the design: only its handler can open the window.
    {"EnterTCXOBUTTON", Globals::kTabCalibration, NoRadioNeeded,
     [](Window1& m) { m.EnterTCXOBUTTON_Action(); }, Is<TCXO>, "Enter TCXO Calibration Data", Shown,
     CloseWith<TCXO>([](TCXO& w) { w.CancelButton->Push(); })},
};

TEST_P(ToolButtons, OpensItsWindowWithTheTabsOffUntilItCloses) {
    const ToolRow& row = GetParam();
    row.radio(*this);
    if (HasFatalFailure()) return;
    for (platform::Control* b : ReachableButtons()) {
        ASSERT_NE(b, nullptr);
        b->SetEnabled(true);
    }
    main->TabPanel1->SetEnabled(true);
    main->TabPanel1->SetValue(row.tab);

    // A file chooser row: the chooser is asked for while the tabs are off, and cancelled.
    int choosers = 0;
    platform::SetFileDialogHook([&](platform::FileDialogKind kind, const std::string& title,
                                    const std::string&, const std::string&) -> std::string {
        ++choosers;
        EXPECT_EQ(kind, row.chooserKind);
        EXPECT_EQ(title, row.chooserTitle ? row.chooserTitle : "(no file chooser)");
        EXPECT_FALSE(main->TabPanel1->Enabled()) << "the tabs are on while the file chooser is up";
        return {};
    });

    // A window row: once the modal window is up and ready, it is checked and closed as its user
    // closes it. A window that never gets ready is closed anyway, and the test fails.
    bool seen = false, tabsOffWhileShown = false;
    std::string shownTitle;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        platform::Window* w = ActiveModalWindow();
        if (!w || w == main) return;
        const bool timedOut = std::chrono::steady_clock::now() > deadline;
        if (!seen) {
            seen = true;
            EXPECT_TRUE(row.isItsWindow && row.isItsWindow(w)) << "the wrong window came up: " << w->Title();
            tabsOffWhileShown = !main->TabPanel1->Enabled();
        }
        if (!row.isItsWindow || !row.isItsWindow(w)) {
            w->Close();
            return;
        }
        if (!timedOut && !row.ready(w)) return;
        driver.stop();
        EXPECT_FALSE(timedOut) << "the window did not get ready";
        shownTitle = w->Title();
        row.close(w);
    });
    driver.start();
    row.press(*main);
    driver.stop();
    Drain();

    if (row.isItsWindow) {
        EXPECT_TRUE(seen) << "no modal window came up";
        EXPECT_EQ(shownTitle, row.title);
        EXPECT_TRUE(tabsOffWhileShown) << "the tabs were on while the window was up";
        EXPECT_EQ(choosers, 0);
    } else {
        EXPECT_FALSE(seen) << "a window came up instead of the file chooser";
        EXPECT_EQ(choosers, 1);
    }
    EXPECT_EQ(ActiveModalWindow(), nullptr) << "still up after its handler returned";
    EXPECT_TRUE(main->TabPanel1->Enabled());
    EXPECT_EQ(main->TabPanel1->Value(), row.tab);
    for (platform::Control* b : ReachableButtons()) EXPECT_TRUE(b->Enabled()) << b->Name();
    EXPECT_FALSE(RadioLink::Busy()) << "the radio link is still held";
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// ---- The summary viewer without its file --------------------------------------------------------

// With no summary file to show, the summary button says so (or, with no folder to look in, says
// nothing), shows no viewer and gives the tabs back.
TEST_F(ToolButtonsTest, TheSummaryButtonWithoutItsFile) {
    const struct {
        const char* name;
        std::string folder;
        std::vector<std::string> told;
    } cases[] = {
        {"no file of this serial number",
         Globals::m_TxGainFolderPath,
         {"ERROR: File not found! (Q7 Tx Gain SN 01234.txt)"}},
        {"no summary folder", "", {}},
    };
    main->TxGainSummaryButton->SetEnabled(true);
    main->TabPanel1->SetValue(Globals::kTabCalibration);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Globals::m_TxGainFolderPath = c.folder;
        const size_t before = boxes.Texts().size();
        bool viewerShown = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (platform::Window* w = ActiveModalWindow(); w && w != main) {
                viewerShown = true;
                w->Close();
            }
        });
        watch.start();
        main->TxGainSummaryButton->Push();
        watch.stop();
        Drain();
        EXPECT_FALSE(viewerShown);
        EXPECT_EQ(
            std::vector<std::string>(boxes.Texts().begin() + std::ptrdiff_t(before), boxes.Texts().end()),
            c.told);
        EXPECT_TRUE(main->TabPanel1->Enabled());
        EXPECT_EQ(main->TabPanel1->Value(), Globals::kTabCalibration);
        EXPECT_TRUE(main->TxGainSummaryButton->Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ToolButtons, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ToolRow>& info) {
                             return std::string(info.param.button);
                         });

}  // namespace
