// What the engines report reaches the reporter on the main thread, also when a worker reports it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <functional>
#include <thread>

#include "platform/Time.h"
#include "radio/Report.h"
#include "support/RecordingReporter.h"

namespace {

class ThreadNotingReporter : public testsupport::RecordingReporter {
public:
    void Status(const std::string& text, bool verboseOnly) override {
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        RecordingReporter::Status(text, verboseOnly);
    }
    void ProgressLine(const std::string& text) override {
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        RecordingReporter::ProgressLine(text);
    }
    bool onMainThread = true;
};

TEST(Report, LinesFromAWorkerThreadAreShownByTheMainThread) {
    ThreadNotingReporter reporter;
    testsupport::ScopedReporter installed(&reporter);
    std::thread worker([] {
        Report::Status("checked on a worker");
        Report::ProgressLine("progress from a worker");
    });
    worker.join();
    // Nothing reaches the windows from the worker itself...
    EXPECT_EQ(reporter.log, "");
    // ...the main thread's event loop shows the lines, in order.
    for (int i = 0; i < 50 && reporter.progressLines.empty(); ++i) platform::DoEvents(5);
    EXPECT_EQ(reporter.log, "checked on a worker\n");
    EXPECT_EQ(reporter.progressLines, std::vector<std::string>{"progress from a worker"});
    EXPECT_TRUE(reporter.onMainThread);
}

// A status or progress line gives pending events their turn, with a reporter installed or none.
TEST(Report, EveryLineLetsPendingEventsRun) {
    const struct {
        const char* what;
        std::function<void()> line;
    } lines[] = {{"status line", [] { Report::Status("step"); }},
                 {"progress line", [] { Report::ProgressLine("step"); }}};
    testsupport::RecordingReporter reporter;
    Report::Reporter* const reporters[] = {&reporter, nullptr};
    for (Report::Reporter* installed : reporters) {
        testsupport::ScopedReporter scope(installed);
        for (const auto& l : lines) {
            SCOPED_TRACE(std::string(l.what) + (installed ? " with a reporter" : " without one"));
            bool ran = false;
            QTimer::singleShot(0, [&] { ran = true; });
            l.line();
            EXPECT_TRUE(ran);
            platform::DoEvents(0);  // nothing left for the next case
        }
    }
}

}  // namespace

namespace {

// The tests' recording reporters, installed for a scope or for their own life, put back the
// reporter that was there before them.
TEST(Report, ATestsReporterPutsBackTheOneBeforeIt) {
    testsupport::RecordingReporter outer;
    testsupport::ScopedReporter outerScope(&outer);
    {
        testsupport::RecordingReporter inner;
        testsupport::ScopedReporter innerScope(&inner);
        EXPECT_EQ(Report::Installed(), &inner);
    }
    EXPECT_EQ(Report::Installed(), &outer);
    {
        testsupport::InstalledRecordingReporter own;
        EXPECT_EQ(Report::Installed(), &own);
        Report::Message("kept");
        EXPECT_EQ(own.messages, std::vector<std::string>{"kept"});
    }
    EXPECT_EQ(Report::Installed(), &outer);
}

}  // namespace
