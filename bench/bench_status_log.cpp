// The activity log growing line by line: 100,000 status lines written through
// Globals::SetStatusText on the main window's Firmware tab (the window shown, on the offscreen
// platform unless QT_QPA_PLATFORM names another), as a long listing logged one name at a time
// writes them. Prints the time per line over the first and the last 1,000 lines and their
// ratio; the aim is a ratio within 2, a line costing the same however long the log already is.
// An argument sets another number of lines (at least 2,000).
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchMain.h"
#include "app/Globals.h"
#include "platform/Time.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kLines = 100000;
constexpr int kStretch = 1000;
constexpr double kAimRatio = 2.0;

int gLines = kLines;

// Microseconds per line over lines [from, from + kStretch).
double PerLine(int from) {
    const int64_t start = platform::Microseconds();
    for (int i = from; i < from + kStretch; ++i)
        Globals::SetStatusText("Skipped the listed name \"junk-" + std::to_string(i) + ".bin\"", false);
    return double(platform::Microseconds() - start) / kStretch;
}

bool Run(const std::string&) {
    Window1* w = Window1::Instance();
    Globals::mstartup = false;
    w->Show();
    w->TabPanel1->SetValue(Globals::kTabFirmware);
    w->StatusField->SetText("");
    platform::DoEvents(100);

    const int64_t start = platform::Microseconds();
    const double first = PerLine(0);
    for (int i = kStretch; i < gLines - kStretch; ++i)
        Globals::SetStatusText("Skipped the listed name \"junk-" + std::to_string(i) + ".bin\"", false);
    const double last = PerLine(gLines - kStretch);
    const double total = double(platform::Microseconds() - start) / 1e6;

    const int lines = w->StatusField->Document()->blockCount() - 1;  // the empty line after the last
    const double ratio = first > 0 ? last / first : 0;
    std::printf("%d status lines in %.1f s; the log holds %d lines\n", gLines, total, lines);
    std::printf("first %d lines: %.1f us a line; last %d lines: %.1f us a line\n", kStretch, first, kStretch,
                last);
    std::printf("ratio last / first %.2f (aim: within %.0f) %s\n", ratio, kAimRatio,
                ratio <= kAimRatio ? "ok" : "OVER");
    return lines == gLines;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1) gLines = std::max(std::atoi(argv[1]), 2 * kStretch);
    return bench::Main(1, argv, Run);
}
