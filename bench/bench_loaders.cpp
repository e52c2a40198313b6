// Firmware loads against the simulated radio paced at the line rate (38400 bit/s, 10 bits a
// byte, both directions): a full-size MCU image (128,384 data bytes in 2006 blocks), a DSP load
// from HEX files and one from binary files, and a front-panel load. Each load runs twice: on the
// machine as it is, and with every core kept busy by spinning processes the benchmark starts
// itself (one per core). For each it prints the time over the line-rate minimum for the bytes
// that crossed the line. The fixed pauses the protocols prescribe are reported apart and not
// counted in the ratio:
//  - MCU: 4 s after "LDM;" while the radio restarts into its boot loader, 5.5 s after the end
//    block while it restarts into its main firmware;
//  - DSP: 1 s after the load command, 1 s after the erase, 5.5 s after the closing block;
//  - FPF: 4 s after the erase command;
//  - every load: the revision read-back senses the radio's state first and waits 15 ticks (0.25 s)
//    for a "." echo that only the boot loader gives, so a radio back in its main firmware lets
//    that wait run out.
// Then, per block, where the time over the line went: the radio model taking the block off the
// line late, the radio model's answer, the program's wake-up on that answer, and the program's
// own work between blocks (writing, moving the bar, event turns, reading the file).
// Last, the cost of a progress-window line at the start of a log and after thousands of lines.
//
// It runs as the user runs the program: on an X server (a private Xvfb, with the xcb platform),
// unless QT_QPA_PLATFORM names another platform.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "SimLoaders.h"
#include "Simulator.h"
#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/HexFiles.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/Report.h"
#include "support/XServer.h"

namespace {

constexpr int kSpeed = 38400;
constexpr double kByteSeconds = 10.0 / kSpeed;
constexpr double kProbeWait = 15.0 / 60;  // the state sensing's wait for a boot loader's echo
constexpr double kAimQuiet = 1.10;
constexpr double kAimBusy = 1.15;

using hexfiles::Bytes;
using Part = Report::FirmwarePart;

std::string gFolder;
bool gBusyOnly = false;

// Processes that keep every core busy while they live; each is ended by its own id.
class Spinners {
public:
    explicit Spinners(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    size_t Count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// Per block, in microseconds, where the time over the line went.
struct Split {
    double takenLate = 0;  // the radio model took the block's last byte after the line had it across
    double noticed = 0;    // it saw the block's first byte late (the line starts when it sees it)
    double answered = 0;   // from there until the radio model wrote its answer (one byte time is the line's)
    double wokenLate = 0;  // from the answer's write until the program had read it
    double programWork = 0;                      // from reading the answer until the next block's write
    double write = 0, progress = 0, events = 0;  // parts of the program's work
    double eventTurns = 0;                       // per block
};

struct Result {
    bool ok = false;
    double took = 0, line = 0, fixed = 0;
    Split split;
    double Ratio() const { return line > 0 ? (took - fixed) / line : 0; }
};

// Pairs each write of the program during the load with the radio model's reception of it and its
// answer, from the model's line log and the times of the program's writes.
Split SplitBlocks(const std::vector<q7sim::RawRecord>& log,
                  const std::vector<std::pair<int64_t, size_t>>& writes, const LoaderLink::Profile& profile) {
    Split s;
    const double byteUs = kByteSeconds * 1e6;
    size_t r = 0;
    int64_t counted = 0;
    double answered = 0, takenLate = 0, noticed = 0, wokenAndWork = 0;
    for (size_t w = 0; w + 1 < writes.size(); ++w) {
        const auto [writeUs, size] = writes[w];
        // The block is the write's bytes; find the model's last read of them and its answer.
        size_t got = 0;
        int64_t firstInUs = 0, lastInUs = 0, firstBytes = 0;
        while (r < log.size() && got < size) {
            if (log[r].dir == q7sim::RawRecord::Dir::Received) {
                if (got == 0) {
                    firstInUs = log[r].timeUs;
                    firstBytes = int64_t(log[r].bytes.size());
                }
                got += log[r].bytes.size();
                lastInUs = log[r].timeUs;
            }
            ++r;
        }
        size_t a = r;
        while (a < log.size() && log[a].dir != q7sim::RawRecord::Dir::Sent) ++a;
        if (got != size || a >= log.size() || log[a].timeUs > writes[w + 1].first) continue;
        // Only blocks answered with one byte and followed by another block count; a prescribed
        // pause (after an erase, before a restart) is no block's work.
        const int64_t gapUs = writes[w + 1].first - log[a].timeUs;
        if (log[a].bytes.size() != 1 || size < 10 || writes[w + 1].second < 10 || gapUs > 500'000) continue;
        const double acrossUs = double(writeUs) + double(size) * byteUs;
        takenLate += std::max(0.0, double(lastInUs) - acrossUs);
        noticed += std::max(0.0, double(firstInUs) - double(writeUs) - double(firstBytes) * byteUs);
        answered += double(log[a].timeUs - lastInUs) - byteUs;
        wokenAndWork += double(gapUs);
        ++counted;
    }
    if (counted == 0 || profile.blocks == 0) return s;
    const double n = double(counted), blocks = double(profile.blocks);
    s.takenLate = takenLate / n;
    s.noticed = noticed / n;
    s.answered = answered / n;
    s.write = double(profile.writeUs) / blocks;
    s.progress = double(profile.progressUs) / blocks;
    s.events = double(profile.eventsUs) / blocks;
    s.eventTurns = double(profile.eventTurns) / blocks;
    // From the answer's write to the next block's write; Run takes the wake-up out of it.
    s.programWork = wokenAndWork / n;
    return s;
}

struct Radio {
    q7sim::Simulator sim;
    q7sim::SimLoaders loaders{sim};
    std::vector<std::pair<int64_t, size_t>> writes;
    Radio() {
        sim.SetPacing(true, true);
        platform::Serial& port = RadioLink::Port();
        port.Close();
        port.SetBaud(kSpeed);
        if (!port.Open(sim.SlavePath())) std::printf("cannot open %s\n", sim.SlavePath().c_str());
        writes.reserve(20000);
        port.Written = [this](const std::string& bytes) {
            writes.emplace_back(platform::Microseconds(), bytes.size());
        };
        Globals::m_FirmwareStatus = "Main";
        Globals::m_dwBaudRate = kSpeed;
        Globals::m_dwMcuRevision = 452;
        Globals::m_strMcuRevision = "04.52";
    }
    ~Radio() {
        RadioLink::Port().Written = nullptr;
        RadioLink::Port().Close();
    }
};

Result Run(Radio& radio, double fixedSeconds, const std::function<bool()>& load) {
    Report::ProgressOpen("Loading Q7 Firmware");
    radio.sim.ClearLogs();
    radio.writes.clear();
    LoaderLink::Timings().Reset();
    Result result;
    result.fixed = fixedSeconds;
    const int64_t start = platform::Microseconds();
    result.ok = load();
    result.took = double(platform::Microseconds() - start) / 1e6;
    const auto log = radio.sim.RawLog();
    for (const auto& r : log) result.line += double(r.bytes.size()) * kByteSeconds;
    result.split = SplitBlocks(log, radio.writes, LoaderLink::Timings());
    // The program's wait for an answer, less the line time of the block and its answer and the
    // model's part, is the time it took to wake up on the answer.
    const auto& p = LoaderLink::Timings();
    if (p.blocks > 0) {
        const double answerWait = double(p.answerUs) / double(p.blocks);
        const double blockLine = result.line * 1e6 / double(p.blocks);  // bytes both ways, per block
        Split& s = result.split;
        s.wokenLate = std::max(0.0, answerWait - blockLine - s.takenLate - s.answered);
        s.programWork = std::max(0.0, s.programWork - s.wokenLate);
    }
    Report::ProgressClose();
    return result;
}

Result Mcu() {
    Radio radio;
    radio.loaders.SetRevisionAfterLoad('M', 453);
    Bytes image = hexfiles::Pattern(MCULoader::kImageEnd - MCULoader::kImageStart, 1);
    image[0] = image[1] = 0;
    auto lines = hexfiles::DataRecords(MCULoader::kImageStart, image, 16);
    lines.push_back(hexfiles::Eof());
    hexfiles::WriteFile(gFolder + "hmcu0453.hex", hexfiles::Join(lines));
    RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
    RevisionedFilename::m_mbstrpath = "-";
    FirmwareRevisions::hMcuRevision = "0453";
    FirmwareRevisions::SetAvailable(Part::MCU, "04.53");
    Globals::m_FirmwareStatus = "Main";
    return Run(radio, 4.0 + 5.5 + kProbeWait, [] { return MCULoader::Load(); });
}

Result Dsp(bool hex) {
    Radio radio;
    radio.loaders.SetRevisionAfterLoad('D', 240);
    const Bytes boot = hexfiles::Pattern(2048, 2), firmware = hexfiles::Pattern(65536, 3),
                table = hexfiles::Pattern(8192, 4);
    const std::string ext = hex ? ".hex" : ".bin";
    auto put = [&](const std::string& name, const Bytes& data) {
        if (hex) {
            auto lines = hexfiles::DataRecords(0, data, 16);
            lines.push_back(hexfiles::Eof());
            hexfiles::WriteFile(gFolder + name, hexfiles::Join(lines));
        } else {
            hexfiles::WriteBytes(gFolder + name, data);
        }
    };
    put("tboot0101" + ext, boot);
    put("hdsp0240" + ext, firmware);
    put("dtbl0138" + ext, table);
    RevisionedFilename::m_tstrpath = "tboot0101" + ext;
    RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = "hdsp0240" + ext;
    RevisionedFilename::m_dtstrpath = "dtbl0138" + ext;
    Globals::m_LoadDataTable = true;
    FirmwareRevisions::SetAvailable(Part::DSP1, "02.40");
    return Run(radio, 1.0 + 1.0 + 5.5 + kProbeWait, [] { return DSPLoader::Load2(); });
}

Result Fpf() {
    Radio radio;
    radio.loaders.SetRevisionAfterLoad('F', 123);
    Bytes body = hexfiles::Pattern(49152, 5);
    auto lines = hexfiles::DataRecords(0x40, body, 16);
    Bytes check = hexfiles::Pattern(16, 6);
    check[14] = check[15] = 0;
    lines.push_back(hexfiles::Record(0, 0xFF00, check));
    lines.push_back(hexfiles::Eof());
    hexfiles::WriteFile(gFolder + "hfpf0123.hex", hexfiles::Join(lines));
    RevisionedFilename::m_fstrpath = RevisionedFilename::m_strpath = "hfpf0123.hex";
    FirmwareRevisions::SetAvailable(Part::FPF, "01.23");
    return Run(radio, 4.0 + kProbeWait, [] { return FPFLoader::Load(); });
}

struct Lines {
    double early = 0, late = 0;  // milliseconds per line
};

// Milliseconds per progress-window line: 200 lines at the start of the log and after 5000.
Lines ProgressLines() {
    Report::ProgressOpen("Loading Q7 Firmware");
    auto timeLines = [](int count) {
        const int64_t start = platform::Microseconds();
        for (int i = 0; i < count; ++i)
            Report::ProgressLine("Send 68 bytes 0x0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF " +
                                 std::to_string(i));
        return double(platform::Microseconds() - start) / 1000.0 / count;
    };
    Lines l;
    l.early = timeLines(200);
    timeLines(4800);
    l.late = timeLines(200);
    Report::ProgressClose();
    return l;
}

struct Pass {
    std::vector<Result> loads;
    Lines lines;
};

const char* const kNames[] = {"MCU, 128,384 bytes", "DSP1, HEX, 75,776 bytes", "DSP1, binary, 75,776 bytes",
                              "FPF, 49,168 bytes"};

double LoadAverage() {
    double avg[1] = {0};
    return ::getloadavg(avg, 1) == 1 ? avg[0] : -1;
}

Pass RunPass(const char* what) {
    std::printf("%s (load average %.2f):\n", what, LoadAverage());
    std::fflush(stdout);
    Pass pass;
    pass.loads.push_back(Mcu());
    pass.loads.push_back(Dsp(true));
    pass.loads.push_back(Dsp(false));
    pass.loads.push_back(Fpf());
    for (size_t i = 0; i < pass.loads.size(); ++i) {
        const Result& r = pass.loads[i];
        const Split& s = r.split;
        std::printf("  %-26s %s %7.3f s, line minimum %7.3f s, prescribed pauses %5.2f s: ratio %.3f\n",
                    kNames[i], r.ok ? "ok    " : "FAILED", r.took, r.line, r.fixed, r.Ratio());
        std::printf(
            "    per block (us): radio model took it late %6.0f (first byte seen late %5.0f), answered after "
            "%5.0f, "
            "program woke late %6.0f, program's work %6.0f (write %4.0f, bar %5.0f, events %5.0f in %.2f "
            "turns)\n",
            s.takenLate, s.noticed, s.answered, s.wokenLate, s.programWork, s.write, s.progress, s.events,
            s.eventTurns);
    }
    pass.lines = ProgressLines();
    std::printf("  progress line: %.3f ms at the start of the log, %.3f ms after 5000 lines\n",
                pass.lines.early, pass.lines.late);
    std::fflush(stdout);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    // --busy: only the pass with every core busy (while working on that figure).
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--busy") gBusyOnly = true;
    testsupport::XServer x;
    if (!std::getenv("QT_QPA_PLATFORM")) {
        if (!x.Start()) {
            std::printf("%s\n", x.Error().c_str());
            return 1;
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    return bench::Main(argc, argv, [](const std::string& folder) {
        gFolder = folder;
        Globals::m_FolderPath = gFolder;
        std::printf("platform %s, %u cores\n", std::getenv("QT_QPA_PLATFORM"),
                    std::thread::hardware_concurrency());
        const Pass quiet = gBusyOnly ? Pass{} : RunPass("Machine as it is");
        Pass busy;
        {
            Spinners spinners(std::max(1u, std::thread::hardware_concurrency()));
            busy = RunPass(
                ("Every core busy (" + std::to_string(spinners.Count()) + " spinning processes)").c_str());
        }
        bool ok = true, met = true;
        std::printf("\n%-26s  %7s  %7s   (aim <= %.2f / <= %.2f)\n", "load", "as is", "busy", kAimQuiet,
                    kAimBusy);
        for (size_t i = 0; i < busy.loads.size(); ++i) {
            const Result q = gBusyOnly ? Result{} : quiet.loads[i];
            const double b = busy.loads[i].Ratio();
            ok = ok && (gBusyOnly || q.ok) && busy.loads[i].ok;
            met = met && q.Ratio() <= kAimQuiet && b <= kAimBusy;
            std::printf("%-26s  %7.3f  %7.3f\n", kNames[i], q.Ratio(), b);
        }
        std::printf("%-26s  %7.3f  %7.3f   ms (at the start of the log)\n", "progress line",
                    quiet.lines.early, busy.lines.early);
        std::printf("%s\n", !ok   ? "A LOAD FAILED"
                            : met ? "every ratio within its aim"
                                  : "SOME RATIO MISSES ITS AIM");
        return ok;
    });
}
