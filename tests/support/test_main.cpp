// Common main for every test executable: windows on the offscreen platform (or on a private X
// server for the x11 tests), HOME and XDG folders inside a temporary folder, so tests never
// touch the user's files or desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "support/TemporaryHome.h"
#include "support/XServer.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    testsupport::UseTemporaryHome(home);
    testsupport::XServer xserver;
    if (testsupport::WantsXServer() && !xserver.Start()) {
        std::fprintf(stderr, "%s\n", xserver.Error().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
