// The program idle on the Terminal tab with a radio connected, on an X server as users run it
// (the offscreen platform hides what the display costs): the simulated radio runs as its own
// process (q7sim), the radio is found with "Test Communications", the Terminal tab is shown and
// the program's event loop runs for 60 s with nothing typed. Prints the program's CPU time over
// that stretch as a percentage of one core; the aim is below 1 %. For comparison it first
// measures the bare event loop on the Port tab with three empty timers of the terminal's
// periods (25, 250 and 500 ms), which is what the machine charges for the wakeups alone.
// Without a DISPLAY it starts a private Xvfb; QT_QPA_PLATFORM may name another platform.
#include <sys/resource.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "BenchMain.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "support/XServer.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kIdleMs = 60000;
constexpr int kBareMs = 10000;
constexpr double kAimPercent = 1.0;

// CPU seconds of the program and wall seconds while the event loop runs idle for `ms`.
struct Stretch {
    double cpu = 0, wall = 0;
    double Percent() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Stretch Idle(int ms) {
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    const double cpu0 = CpuSeconds();
    const int64_t wall0 = platform::Microseconds();
    idle.exec();
    return {CpuSeconds() - cpu0, double(platform::Microseconds() - wall0) / 1e6};
}

bool Run(const std::string&) {
    QProcess radio;
    radio.start(Q7SIM_TOOL, {});
    if (!radio.waitForStarted(5000) || !radio.waitForReadyRead(5000)) {
        std::printf("the simulated radio (%s) did not start\n", Q7SIM_TOOL);
        return false;
    }
    const std::string device = radio.readLine().trimmed().toStdString();
    Window1* w = Window1::Instance();
    if (!RadioLink::Port().Open(device)) {
        std::printf("cannot open %s: %s\n", device.c_str(), RadioLink::Port().LastError().c_str());
        return false;
    }
    Globals::mstartup = false;
    w->Show();
    w->TestCommsButton_Action();
    if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main)) {
        std::printf("the radio was not found in its main firmware\n");
        return false;
    }
    Globals::hasFocus = true;  // as when the user has the window in front

    Stretch bare;
    {
        QTimer keys, poll, check;
        for (auto [t, ms] : {std::pair{&keys, 25}, std::pair{&poll, 250}, std::pair{&check, 500}}) {
            QObject::connect(t, &QTimer::timeout, [] {});
            t->start(ms);
        }
        bare = Idle(kBareMs);
    }
    w->TabPanel1->SetValue(Globals::kTabTerminal);
    if (!w->m_TerminalActive) {
        std::printf("the terminal did not start\n");
        return false;
    }
    platform::DoEvents(500);  // the tab's start settles first
    const Stretch terminal = Idle(kIdleMs);

    w->TabPanel1->SetValue(Globals::kTabPort);
    RadioLink::Port().Close();
    radio.terminate();
    radio.waitForFinished(5000);

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf(
        "bare event loop with three empty timers of 25, 250 and 500 ms for %.1f s: %.3f s of CPU, "
        "%.2f %% of one core\n",
        bare.wall, bare.cpu, bare.Percent());
    std::printf(
        "Terminal tab idle with a radio (MCU %.2f) for %.1f s: %.3f s of CPU, %.2f %% of one core "
        "(aim: below %.0f %%) %s\n",
        Globals::m_dwMcuRevision / 100.0, terminal.wall, terminal.cpu, terminal.Percent(), kAimPercent,
        terminal.Percent() < kAimPercent ? "ok" : "OVER");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    testsupport::XServer xserver;
    if (testsupport::WantsXServer() && !std::getenv("DISPLAY") && !xserver.Start()) {
        std::printf("%s\n", xserver.Error().c_str());
        return 1;
    }
    return bench::Main(argc, argv, Run);
}
