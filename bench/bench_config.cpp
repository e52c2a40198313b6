// Configuration save and restore against the simulated radio paced at the line rate
// (38400 bit/s, 10 bits a byte, both directions), on byte-command (3.82) and block-command
// (4.52) firmware. Prints each run's time over the line-rate minimum for the bytes that
// crossed the line. Waits the protocol prescribes are reported apart and not counted in the
// ratio:
//  - the restore's 5.5 s after the MCU restart;
//  - the block commands and the "AI;"/"Q7;" queries look for their reply right after the
//    write and then once every 10 ms, so such an exchange cannot end before the first look
//    after its bytes (and any written just before it) have crossed the line. The time from
//    there to that look follows from the byte counts alone.
// What is left over is the program's own time between exchanges plus the simulated radio's
// reaction; the second line of each run splits it. The configuration file goes to a memory
// file system when there is one, so a busy disk's flush time is not counted as the link's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Simulator.h"
#include "BenchMain.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kSpeed = 38400;
constexpr double kByteSeconds = 10.0 / kSpeed;
constexpr int kResetWaitMs = 5500;
constexpr double kLookSeconds = 0.010;

// Exchanges that wait for their reply in 10 ms looks.
bool LooksEvery10ms(const std::string& command) {
    const std::string c = q7sim::Simulator::Upper(command);
    return c == "AI;" || c == "Q7;" || c.rfind("ER", 0) == 0 || c.rfind("EW", 0) == 0;
}

struct LineUse {
    double lineSeconds = 0;  // every byte that crossed the line, at 10 bits a byte
    double lookWait = 0;     // from the end of a polled exchange's bytes to its first possible look
    double radioLag = 0;     // the simulated radio's replies beyond their line time
};

// What the line carried up to endUs, from the simulator's logs.
LineUse Analyse(const q7sim::Simulator& sim, int64_t endUs) {
    const auto commands = sim.CommandLog();
    const auto raw = sim.RawLog();
    LineUse use;
    for (const auto& r : raw)
        if (r.timeUs <= endUs) use.lineSeconds += double(r.bytes.size()) * kByteSeconds;
    size_t held = 0;  // bytes written just before without a reply hold up the next command
    for (size_t i = 0; i < commands.size() && commands[i].timeUs <= endUs; ++i) {
        const int64_t from = commands[i].timeUs;
        const int64_t to = i + 1 < commands.size() ? commands[i + 1].timeUs : endUs;
        size_t replied = 0;
        int64_t lastSent = -1;
        for (const auto& r : raw) {
            if (r.dir != q7sim::RawRecord::Dir::Sent || r.timeUs < from || r.timeUs >= to) continue;
            replied += r.bytes.size();
            lastSent = r.timeUs;
        }
        const size_t sent = commands[i].text.size();
        if (replied == 0) {
            held += sent;
            continue;
        }
        use.radioLag += std::max(0.0, double(lastSent - from) / 1e6 - double(replied) * kByteSeconds);
        if (LooksEvery10ms(commands[i].text)) {
            const double line = double(held + sent + replied) * kByteSeconds;
            use.lookWait += std::ceil(line / kLookSeconds - 1e-9) * kLookSeconds - line;
        }
        held = 0;
    }
    return use;
}

void Report(const char* what, const char* kind, bool ok, double took, const LineUse& use, double fixedWait) {
    const double waits = use.lookWait + fixedWait;
    std::printf("%-7s %-22s %s  %6.3f s  line minimum %6.3f s  prescribed waits %6.3f s  ratio %.3f\n", what,
                kind, ok ? "ok    " : "FAILED", took, use.lineSeconds, waits,
                (took - waits) / use.lineSeconds);
    std::printf("        prescribed: %.3f s until the 10 ms reply looks", use.lookWait);
    if (fixedWait > 0) std::printf(", %.1f s after the MCU restart", fixedWait);
    std::printf("; left over: %.3f s, of it the radio model's reply lag %.3f s\n",
                took - waits - use.lineSeconds, use.radioLag);
}

bool RunFirmware(int revision, const std::string& folder) {
    q7sim::Simulator sim;
    sim.SetRevision('M', revision);
    sim.SetSerialNumber(1234);
    for (int bank = 0; bank < 4; ++bank) {
        std::vector<uint8_t> bytes(256);
        for (int a = 0; a < 256; ++a) bytes[size_t(a)] = uint8_t(bank * 71 + a * 13 + 5);
        sim.SetEepromBytes(bank, 0, bytes);
    }
    sim.SetPacing(true, true);

    platform::Serial& port = Window1::Instance()->Serial1;
    port.Close();
    port.SetBaud(kSpeed);
    if (!port.Open(sim.SlavePath())) {
        std::printf("cannot open %s: %s\n", sim.SlavePath().c_str(), port.LastError().c_str());
        return false;
    }
    Globals::m_FirmwareStatus = "Main";
    Globals::m_dwBaudRate = kSpeed;
    Globals::m_dwMcuRevision = revision;
    Globals::m_strMcuRevision = revision < 383 ? "03.82" : "04.52";
    Globals::m_SerialNumber = 1234;
    const std::string path = folder + "bench.Q7Config";
    const char* kind = revision < 383 ? "byte commands (3.82)" : "block commands (4.52)";

    sim.ClearLogs();
    int64_t start = platform::Microseconds();
    const bool saved = SaveRestoreQ7Config::Save([&](const std::string&) { return path; });
    int64_t end = platform::Microseconds();
    Report("save", kind, saved, double(end - start) / 1e6, Analyse(sim, end), 0);

    // What the save wrote last is still crossing the line: let it through before the next count.
    platform::Sleep(50);
    sim.WaitUntilSent(2000);
    for (int bank = 0; bank < 4; ++bank)
        sim.SetEepromBytes(bank, 0, std::vector<uint8_t>(bank == 0 ? 252 : 254, 0x55));
    sim.ClearLogs();
    start = platform::Microseconds();
    const bool restored = SaveRestoreQ7Config::Restore([&] { return path; });
    end = platform::Microseconds();
    Report("restore", kind, restored, double(end - start) / 1e6, Analyse(sim, end),
           platform::ScaledMs(kResetWaitMs) / 1000.0);
    port.Close();
    return saved && restored;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv, [](const std::string& folder) {
        bool ok = true;
        for (int revision : {382, 452}) ok = RunFirmware(revision, folder) && ok;
        return ok;
    });
}
