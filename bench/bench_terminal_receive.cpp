// A long reception on the Terminal tab, on an X server as users run it (the offscreen platform
// hides what the display costs): the simulated radio, paced at the line rate, decodes 100,000
// characters at 2,000 a second, once without a line break (a CW decoder never sends one) and
// once with a line break after about every 26 characters, at MCU firmware 4.52 (the terminal
// polls the radio's text buffer) and at 3.80 (the radio sends what it decodes by itself).
// For each run it prints the program's time per character over the first and over the last
// 1,000 characters and their ratio (aim: within 2: a character costs the same however long the
// line and the area have grown), its time per character over the whole run, its share of one
// core, the longest the event loop was kept from running (a menu opens within that), and the
// lines the receive area kept, whose text must be the end of the reception, whole and in order;
// then, for each firmware, the share without line breaks over the share with them (aim: within
// 2). Times are the main thread's CPU time, which does all of the program's work: the radio's
// own thread stays out of them.
// Arguments set another number of characters (at least 4,000) and another rate (10 to 3,000 a
// second).
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "BenchMain.h"
#include "SimTerminal.h"
#include "Simulator.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "support/XServer.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kChars = 100000;
constexpr int kStretch = 1000;
constexpr int kPerSecond = 2000;
constexpr size_t kLineLength = 26;
constexpr double kAimRatio = 2.0;

int gChars = kChars;
int gPerSecond = kPerSecond;

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// What a decoder hears: the words of a contact, numbered so that no stretch repeats, with or
// without a line break (CR LF) once a line has about kLineLength characters.
std::string Reception(bool lineBreaks) {
    static const char* words[] = {"CQ",  "DE",   "W1AW", "K",   "UR",  "RST",
                                  "599", "NAME", "IS",   "BOB", "QTH", "TNX"};
    std::string text;
    size_t line = 0;
    for (size_t n = 0; text.size() < size_t(gChars); ++n) {
        const std::string word =
            std::string(words[n % std::size(words)]) + (n % 7 == 0 ? std::to_string(n) : "") + ' ';
        if (lineBreaks && line + word.size() > kLineLength) {
            text += "\r\n";
            line = 0;
        }
        text += word;
        line += word.size();
    }
    text.resize(size_t(gChars));
    return text;
}

std::string WithoutLineBreaks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    return s;
}

struct Run {
    double firstUs = 0, lastUs = 0, meanUs = 0;  // per character
    double cpu = 0, wall = 0;                    // seconds
    double longestStallMs = 0;
    int lines = 0;
    bool arrived = false;  // the end of the reception reached the area
    bool whole = false;    // what the area kept is the end of the reception, whole and in order
    double Ratio() const { return firstUs > 0 ? lastUs / firstUs : 0; }
    double Percent() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

Run Receive(Window1* w, q7sim::SimTerminal& radio, const std::string& text) {
    Run run;
    w->OutputText->SetText("");
    w->TabPanel1->SetValue(Globals::kTabTerminal);
    platform::DoEvents(300);  // the tab's start settles first
    const std::string plain = WithoutLineBreaks(text);
    const auto shown = [&] { return WithoutLineBreaks(w->OutputText->Text()); };
    const auto endArrived = [&] {
        const std::string s = shown();
        return s.size() >= 200 && s.compare(s.size() - 200, 200, plain, plain.size() - 200, 200) == 0;
    };

    const double cpu0 = ThreadCpuUs();
    double lastStart = cpu0;
    size_t given = 0, givenBeforeLast = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    // Hands the radio what it has decoded by now, every 10 ms; the gaps between the ticks tell
    // how long the event loop was kept from running.
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        run.longestStallMs = std::max(run.longestStallMs, double(now - lastTick));
        lastTick = now;
        const size_t due = std::min(text.size(), size_t(now * gPerSecond / 1000));
        if (due <= given) return;
        const size_t before = given;
        // What the program did so far is its work on the characters given before this tick.
        if (before < kStretch && due >= kStretch)
            run.firstUs = (ThreadCpuUs() - cpu0) / double(std::max<size_t>(before, 1));
        if (before < text.size() - kStretch && due >= text.size() - kStretch) {
            lastStart = ThreadCpuUs();
            givenBeforeLast = before;
        }
        radio.Receive(text.substr(given, due - given));
        given = due;
        if (given == text.size()) feed.stop();
    });
    feed.start(10);
    while (feed.isActive()) platform::DoEvents(20);
    for (int i = 0; i < 1000 && !run.arrived; ++i) {
        run.arrived = endArrived();
        if (!run.arrived) platform::DoEvents(10);
    }
    const double end = ThreadCpuUs();
    run.lastUs = (end - lastStart) / double(text.size() - givenBeforeLast);
    run.meanUs = (end - cpu0) / double(text.size());
    run.cpu = (end - cpu0) / 1e6;
    run.wall = double(clock.elapsed()) / 1e3;
    const std::string kept = shown();
    run.whole = kept.size() > 1000 && plain.size() >= kept.size() &&
                plain.compare(plain.size() - kept.size(), kept.size(), kept) == 0;
    run.lines = w->OutputText->Document()->blockCount();
    w->TabPanel1->SetValue(Globals::kTabPort);
    platform::DoEvents(300);
    w->OutputText->SetText("");
    return run;
}

void Print(const char* what, const Run& r) {
    std::printf("%s:\n", what);
    std::printf(
        "  first %d characters %.1f us each, last %d %.1f us each: ratio %.2f (aim: within %.0f) %s\n",
        kStretch, r.firstUs, kStretch, r.lastUs, r.Ratio(), kAimRatio,
        r.Ratio() <= kAimRatio ? "ok" : "OVER");
    std::printf(
        "  %.1f us a character over the run; %.1f s of CPU in %.1f s, %.1f %% of one core; longest stall "
        "%.0f ms\n",
        r.meanUs, r.cpu, r.wall, r.Percent(), r.longestStallMs);
    std::printf("  the area kept %d lines, %s\n", r.lines,
                !r.arrived ? "BUT THE END OF THE RECEPTION NEVER ARRIVED"
                : r.whole  ? "the end of the reception, whole and in order"
                           : "BUT NOT THE END OF THE RECEPTION WHOLE AND IN ORDER");
}

bool Main(const std::string&) {
    q7sim::Simulator sim;
    q7sim::SimTerminal radio(sim);
    sim.SetPacing(true);
    Window1* w = Window1::Instance();
    platform::Serial& port = RadioLink::Port();
    port.SetBaud(38400);
    if (!port.Open(sim.SlavePath())) {
        std::printf("cannot open %s: %s\n", sim.SlavePath().c_str(), port.LastError().c_str());
        return false;
    }
    Globals::mstartup = false;
    w->Show();
    bool ok = true;
    std::printf("platform: %s; %d characters at %d a second\n", qPrintable(QGuiApplication::platformName()),
                gChars, gPerSecond);
    for (int revision : {452, 380}) {
        sim.SetRevision('M', revision);
        w->TestCommsButton_Action();
        if (!Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main) ||
            Globals::m_dwMcuRevision != revision) {
            std::printf("the radio was not found in its main firmware %d\n", revision);
            return false;
        }
        // Polls ten times as often as the program's 250 ms, so that the radio's 99 characters a
        // report keep up with the reception.
        w->TerminalTBtimer.SetPeriod(25);
        const Run without = Receive(w, radio, Reception(false));
        const Run with = Receive(w, radio, Reception(true));
        char name[80];
        std::snprintf(name, sizeof name, "MCU %.2f, no line break", revision / 100.0);
        Print(name, without);
        std::snprintf(name, sizeof name, "MCU %.2f, a line break about every %zu characters",
                      revision / 100.0, kLineLength);
        Print(name, with);
        const double share = with.Percent() > 0 ? without.Percent() / with.Percent() : 0;
        std::printf("MCU %.2f: share without line breaks over share with them %.2f (aim: within %.0f) %s\n",
                    revision / 100.0, share, kAimRatio, share <= kAimRatio ? "ok" : "OVER");
        ok = ok && without.arrived && without.whole && with.arrived && with.whole;
    }
    port.Close();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (argc > 1) gChars = std::max(std::atoi(argv[1]), 4 * kStretch);
    if (argc > 2) gPerSecond = std::clamp(std::atoi(argv[2]), 10, 3000);
    testsupport::XServer xserver;
    if (testsupport::WantsXServer() && !std::getenv("DISPLAY") && !xserver.Start()) {
        std::printf("%s\n", xserver.Error().c_str());
        return 1;
    }
    return bench::Main(1, argv, Main);
}
