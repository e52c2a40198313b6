// Without "License.rtf" in the help folder the agreement reports it and the program quits.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/Globals.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "ui/dialogs/DialogTestUtil.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/mainwindow/Window1.h"

namespace {

// Opens the agreement on an empty help folder and checks that exactly one message names the
// missing file and the place of the folder, that the application is quitting, and that no
// agreement window is left.
TEST(LicenseMissing, ReportsTheFolderAndQuits) {
    testutil::MainWindow()->m_Agree = false;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Globals::appHelpFolder = dir.path().toStdString() + "/";
    std::vector<std::string> messages;
    platform::SetMsgBoxHook([&](const std::string& text) { messages.push_back(text); });
    platform::Application app;

    LicenseAgreement* w = LicenseAgreement::Instance();
    w->ShowModal();  // returns at once: the window has already gone

    ASSERT_EQ(messages.size(), 1u);
    const std::string& m = messages[0];
    // rfind with position 0 can match at the start only, so this is a test for the prefix.
    EXPECT_EQ(m.rfind("ERROR: File not found! (License.rtf)", 0), 0u) << m;
    const auto folder = m.find("The HELP folder must be in the same");
    ASSERT_NE(folder, std::string::npos) << m;
    // The search starts at the first half of the sentence, so the two halves must come in this
    // order.
    EXPECT_NE(m.find("location as the Q7 Zadovuv app.", folder), std::string::npos) << m;
    EXPECT_TRUE(app.Quitting());
    EXPECT_FALSE(LicenseAgreement::HasInstance());
    // The hook refers to the local messages, so it must go before the function returns.
    platform::SetMsgBoxHook({});
    testutil::DrainEvents();
}

}  // namespace
