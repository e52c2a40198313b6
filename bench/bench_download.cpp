// The window during a firmware download: "Copy New Files from Norvail" fetches a 2 MB file from
// a local FTP server sending 100 kB/s, while a 10 ms timer of the main thread notes how late each
// of its turns comes. Prints the worst and the mean lateness while the download runs; the aim is
// a worst of 100 ms at most.
#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "app/Globals.h"
#include "firmware/FirmwareTestSupport.h"
#include "firmware/update/FirmwareDownload.h"
#include "platform/Time.h"
#include "platform/Timer.h"
#include "support/FtpServer.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int64_t kAimUs = 100'000;

bool Run(const std::string& folder) {
    testsupport::FtpServer server;
    const std::string big = testsupport::MakeHex(900'000);
    server.Put("hmcu0460.hex", big);
    if (!server.Start({"--throttle", "100000"})) {
        std::printf("the local FTP server did not start (is pyftpdlib installed?)\n");
        return false;
    }
    firmwaretest::UseServer(server, 60);
    Globals::m_FolderPath = folder;
    Globals::mstartup = false;

    int64_t last = 0, worst = 0, total = 0;
    int turns = 0;
    platform::Timer timer;
    timer.SetPeriod(10);
    timer.Action = [&] {
        const int64_t now = platform::Microseconds();
        if (last && FirmwareDownload::Running()) {
            const int64_t late = std::max<int64_t>(0, now - last - 10'000);
            worst = std::max(worst, late);
            total += late;
            ++turns;
        }
        last = now;
    };
    timer.SetMode(platform::Timer::ModeMultiple);
    const int64_t start = platform::Microseconds();
    Window1::Instance()->CopyNewFilesButton_Action();
    const int64_t took = platform::Microseconds() - start;
    timer.SetMode(platform::Timer::ModeOff);

    const bool arrived = firmwaretest::ReadFile(folder + "hmcu0460.hex") == big;
    std::printf("download of %zu bytes at 100 kB/s: %.1f s, file %s\n", big.size(), double(took) / 1e6,
                arrived ? "complete" : "MISSING OR DIFFERENT");
    std::printf("10 ms timer during the download: %d turns, worst %.1f ms late, mean %.2f ms late (aim: worst "
                "<= %.0f ms) %s\n",
                turns, double(worst) / 1000, turns ? double(total) / turns / 1000 : 0.0, double(kAimUs) / 1000,
                worst <= kAimUs ? "ok" : "OVER");
    return arrived && turns > 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv, Run); }
