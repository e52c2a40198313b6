// The clock window open for a minute with a radio connected: the window's timer and its reading
// thread run the whole time. The radio is the command-line simulated radio (q7sim) in a process of
// its own, paced at the line rate, so the processor time measured is the program's alone: first
// for the same time with the main window idle on the Configuration tab, then with the clock window
// open. Prints both as a share of one core and the clock window's own share, the difference (aim:
// below 1 %), how many readings the window made, and whether a thread, the window's timer or its
// hold of the radio was left after the window closed.
//   bench_clock [seconds]   (default 60)
#include <time.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchMain.h"
#include "clock/SetTime.h"
#include "platform/Serial.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr double kAimPercent = 1.0;
int gSeconds = 60;

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Processor time of every thread of the process, ended ones included.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Share {
    double cpu = 0, wall = 0;
    double Percent() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

// The program idle for the time: only the event loop runs.
Share Idle() {
    const double cpu = CpuSeconds(), wall = Now();
    QEventLoop loop;
    QTimer::singleShot(gSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return {CpuSeconds() - cpu, Now() - wall};
}

bool Run(const std::string&) {
    QProcess radio;
    radio.start(Q7SIM_TOOL, {"--pacing"});
    if (!radio.waitForStarted(5000) || !radio.waitForReadyRead(5000)) {
        std::printf("the simulated radio (%s) did not start\n", Q7SIM_TOOL);
        return false;
    }
    const std::string path = radio.readLine().trimmed().toStdString();
    platform::Serial& port = RadioLink::Port();
    port.SetBaud(38400);
    if (!port.Open(path)) {
        std::printf("cannot open %s: %s\n", path.c_str(), port.LastError().c_str());
        return false;
    }
    Globals::m_FirmwareStatus = "Main";
    Globals::mstartup = false;
    Window1* main = Window1::Instance();
    main->TabPanel1->SetValue(Globals::kTabConfiguration);

    const Share idle = Idle();
    const int threadsBefore = ThreadCount();
    Share open;
    int readings = 0;
    bool timerLeft = true;
    // Once the window's own loop runs: the time starts, and at its end Cancel closes the window.
    double cpu = 0, wall = 0;
    QTimer::singleShot(0, [&] {
        cpu = CpuSeconds();
        wall = Now();
        QTimer::singleShot(gSeconds * 1000, [&] {
            open = {CpuSeconds() - cpu, Now() - wall};
            SetTime* w = SetTime::Instance();
            readings = w->GetQ7TimeThread.State().timesRead;
            w->CancelButton->Push();
            timerLeft = w->Timer1.Mode() != platform::Timer::ModeOff;
        });
    });
    main->SetTimeButton_Action();
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    const int threadsLeft = ThreadCount() - threadsBefore;

    const double own = open.Percent() - idle.Percent();
    std::printf(
        "%.0f s with the radio at 38400 bit/s: the program idle %.2f %% of one core, with the clock window "
        "open %.2f %% (%d readings): the window's own %.2f %% (aim: below %.0f %%) %s\n",
        open.wall, idle.Percent(), open.Percent(), readings, own, kAimPercent,
        own < kAimPercent ? "ok" : "OVER");
    std::printf("after closing: %d thread(s) left, window timer %s, window %s, radio link %s\n", threadsLeft,
                timerLeft ? "RUNNING" : "off", SetTime::HasInstance() ? "STILL THERE" : "gone",
                RadioLink::Busy() ? "STILL HELD" : "free");

    port.Close();
    radio.terminate();
    radio.waitForFinished(5000);
    return open.wall > 0 && readings > 0 && threadsLeft == 0 && !timerLeft && !SetTime::HasInstance() &&
           !RadioLink::Busy();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) gSeconds = std::max(1, std::atoi(argv[1]));
    return bench::Main(1, argv, Run);
}
