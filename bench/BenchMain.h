#pragma once
// What every benchmark runs in: a temporary home, the main window with the application's
// reporter (so the progress window costs what it costs in the program), message boxes printed
// instead of shown, and a folder in memory for the files it writes, so a disk's flush time stays
// out of the figures.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <string>

#include "app/AppReporter.h"
#include "platform/Services.h"
#include "support/MainWindowSetup.h"
#include "support/TemporaryHome.h"

namespace bench {

// Runs `run` with the folder's path (ending in "/"); the process's exit code.
inline int Main(int argc, char** argv, const std::function<bool(const std::string& folder)>& run) {
    QTemporaryDir home;
    testsupport::UseTemporaryHome(home);
    QApplication app(argc, argv);
    platform::SetMsgBoxHook([](const std::string& text) { std::printf("message: %s\n", text.c_str()); });
    testsupport::EnsureMainWindow();
    AppReporter::Install();
    QTemporaryDir files(testsupport::MemoryFolder() + "/q7bench-XXXXXX");
    if (!files.isValid()) {
        std::printf("cannot make a folder for the benchmark's files\n");
        return 1;
    }
    return run(files.path().toStdString() + "/") ? 0 : 1;
}

}  // namespace bench
