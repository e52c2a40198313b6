// Common main for every test executable: windows on the offscreen platform,
// HOME and XDG folders inside a temporary folder, so tests never touch the user's files.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/TemporaryHome.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    testsupport::UseTemporaryHome(home);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
