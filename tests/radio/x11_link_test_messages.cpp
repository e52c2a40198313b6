// What Test Communications tells the user, on a real X server: the program's message window
// comes on screen with the whole text readable, for a port that cannot be opened, for no port
// chosen, for an open port with no radio answering and for a stored port that is not connected.
// "Check Revisions Now" on the Firmware tab, which opens the chosen port as the test does, tells
// the same for each port that cannot be opened.
// With Q7_SCREENSHOTS set to a folder, each box is saved there as link_test_N.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "RadioTestSupport.h"
#include "app/AppReporter.h"
#include "support/Waits.h"
#include "ui/dialogs/MyMsgBoxWin.h"

namespace {

using testwait::RunUntil;

bool OnScreen(platform::Window* w) {
    QWindow* handle = w && w->widget() ? w->widget()->windowHandle() : nullptr;
    return w && w->Visible() && handle && handle->isExposed();
}

// The label's text fits in the label as the screen's font draws it, wrapped at its width.
bool Fits(platform::Label* label, std::string& why) {
    auto* widget = static_cast<QLabel*>(label->widget());
    const QFontMetrics fm(widget->font());
    const QRect need = fm.boundingRect(QRect(0, 0, label->Width(), 100000), Qt::TextWordWrap,
                                       QString::fromStdString(label->Text()));
    why = "needs " + std::to_string(need.width()) + " x " + std::to_string(need.height()) + " in " +
          std::to_string(label->Width()) + " x " + std::to_string(label->Height());
    return widget->wordWrap() && need.width() <= label->Width() && need.height() <= label->Height();
}

class LinkTestX11 : public radiotest::SimRadioTest {
protected:
    Window1* w = nullptr;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        AppReporter::Install();
        w = Window1::Instance();
        ASSERT_TRUE(adapter.Plug(sim));
        w->RefreshPortButton_Action();
        w->Show();
        w->TabPanel1->SetValue(Globals::kTabPort);
        ASSERT_TRUE(RunUntil([&] { return OnScreen(w); }, 60000));
    }
    void TearDown() override {
        if (MyMsgBoxWin::HasInstance()) MyMsgBoxWin::Instance()->Close();
        SimRadioTest::TearDown();
    }

    void Choose(int row) {
        w->SerialPortMenu->SetListIndex(-1);
        w->SerialPortMenu->SetListIndex(row);
    }

    radiotest::UnpluggableAdapter adapter;
};

TEST_F(LinkTestX11, EachAnswerComesOnScreenReadable) {
    struct Case {
        std::string what;
        std::function<void()> arrange;
        std::function<std::string()> text;
        bool byRevisionCheck = true;  // "Check Revisions Now" tells it too
    };
    const Case cases[] = {
        {"the chosen adapter, unplugged",
         [this] {
             Choose(adapter.adapterRow);
             Port().Close();
             ASSERT_TRUE(adapter.Unplug());
         },
         [this] { return "Unable to open serial port " + adapter.name + ": No such device"; }},
        {"no port chosen",
         [this] {
             Choose(adapter.simRow);
             Port().Close();
             w->RefreshPortButton_Action();
         },
         [] {
             return std::string(
                 "No serial port is chosen. Choose the port the Q7 is connected to in the menu on the Port "
                 "tab.");
         }},
        {"an open port and no radio",
         [this] {
             Choose(adapter.simRow);
             sim.SetPresent(false);
         },
         [] { return std::string("Q7 is not responding."); }, false},
        // Started with the adapter's name stored and the adapter not plugged in.
        {"the stored port, not connected",
         [this] {
             Port().Close();
             if (QFile::exists(QString::fromStdString(adapter.path))) {
                 ASSERT_TRUE(adapter.Unplug());
             }
             w->m_PortName = adapter.name;
             w->m_Port = -1;
             Globals::mstartup = true;
             w->OpenStoredPort();
             Globals::mstartup = false;
         },
         [this] {
             return "The serial port " + adapter.name +
                    " is not connected. Plug it in or choose another port in the menu.";
         }},
    };
    const char* folder = std::getenv("Q7_SCREENSHOTS");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        for (const bool revisionCheck : {false, true}) {
            if (revisionCheck && !c.byRevisionCheck) continue;
            SCOPED_TRACE(revisionCheck ? "Check Revisions Now" : "Test Communications");
            w->TabPanel1->SetValue(revisionCheck ? Globals::kTabFirmware : Globals::kTabPort);
            (revisionCheck ? w->GetRevButton : w->TestCommsButton)->Push();
            ASSERT_TRUE(MyMsgBoxWin::HasInstance());
            MyMsgBoxWin* box = MyMsgBoxWin::Instance();
            ASSERT_TRUE(RunUntil([&] { return OnScreen(box); }, 60000)) << "the box never came on screen";
            EXPECT_EQ(box->MyMsgBoxText->Text(), c.text());
            std::string why;
            EXPECT_TRUE(Fits(box->MyMsgBoxText, why)) << why;
            if (folder)
                box->widget()->grab().save(QDir(folder).filePath(QString("link_test_%1.png").arg(++n)));
            box->OKButton->Push();
            EXPECT_TRUE(MyMsgBoxWin::HasInstance() == false || MyMsgBoxWin::Instance()->IsClosed());
        }
    }
}

}  // namespace
