// Firmware loads against the simulated radio paced at the line rate (38400 bit/s, 10 bits a
// byte, both directions): a full-size MCU image (128,384 data bytes in 2006 blocks), a DSP load
// from HEX files and one from binary files, and a front-panel load. Prints each load's time
// over the line-rate minimum for the bytes that crossed the line. The fixed pauses the protocols
// prescribe are reported apart and not counted in the ratio:
//  - MCU: 4 s after "LDM;" while the radio restarts into its boot loader, 5.5 s after the end
//    block while it restarts into its main firmware;
//  - DSP: 1 s after the load command, 1 s after the erase, 5.5 s after the closing block;
//  - FPF: 4 s after the erase command.
// The program waits for each acknowledgement on the port, so what is left over is the
// program's own time between blocks, the radio model's reaction and the revision read-back.
// Last, the cost of a progress-window line at the start of a log and after thousands of lines.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "SimLoaders.h"
#include "Simulator.h"
#include "app/AppReporter.h"
#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "firmware/loaders/MCULoader.h"
#include "firmware/HexFiles.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/Report.h"
#include "ui/dialogs/ProgressWin.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kSpeed = 38400;
constexpr double kByteSeconds = 10.0 / kSpeed;

using hexfiles::Bytes;
using Part = Report::FirmwarePart;

std::string gFolder;

double LineSeconds(const q7sim::Simulator& sim) {
    double seconds = 0;
    for (const auto& r : sim.RawLog()) seconds += double(r.bytes.size()) * kByteSeconds;
    return seconds;
}

void Print(const char* what, bool ok, double took, double line, double fixed) {
    std::printf("%-26s %s  %7.3f s  line minimum %7.3f s  prescribed pauses %5.1f s  ratio %.3f\n", what,
                ok ? "ok    " : "FAILED", took, line, fixed, (took - fixed) / line);
}

struct Radio {
    q7sim::Simulator sim;
    q7sim::SimLoaders loaders{sim};
    Radio() {
        sim.SetPacing(true, true);
        platform::Serial& port = RadioLink::Port();
        port.Close();
        port.SetBaud(kSpeed);
        if (!port.Open(sim.SlavePath())) std::printf("cannot open %s\n", sim.SlavePath().c_str());
        Globals::m_FirmwareStatus = "Main";
        Globals::m_dwBaudRate = kSpeed;
        Globals::m_dwMcuRevision = 452;
        Globals::m_strMcuRevision = "04.52";
    }
    ~Radio() { RadioLink::Port().Close(); }
};

template <typename Load>
void Run(const char* what, Radio& radio, double fixedSeconds, Load load) {
    Report::ProgressOpen("Loading Q7 Firmware");
    radio.sim.ClearLogs();
    const int64_t start = platform::Microseconds();
    const bool ok = load();
    const double took = double(platform::Microseconds() - start) / 1e6;
    Print(what, ok, took, LineSeconds(radio.sim), fixedSeconds);
    Report::ProgressClose();
}

bool Mcu() {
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
    bool ok = false;
    Run("MCU, 128,384 bytes", radio, 4.0 + 5.5, [&] { return ok = MCULoader::Load(); });
    return ok;
}

bool Dsp(bool hex) {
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
    bool ok = false;
    Run(hex ? "DSP1, HEX, 75,776 bytes" : "DSP1, binary, 75,776 bytes", radio, 1.0 + 1.0 + 5.5,
        [&] { return ok = DSPLoader::Load2(); });
    return ok;
}

bool Fpf() {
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
    bool ok = false;
    Run("FPF, 49,168 bytes", radio, 4.0, [&] { return ok = FPFLoader::Load(); });
    return ok;
}

// Milliseconds per progress-window line: 200 lines at the start of the log and after 5000.
void ProgressLines() {
    Report::ProgressOpen("Loading Q7 Firmware");
    auto timeLines = [](int count) {
        const int64_t start = platform::Microseconds();
        for (int i = 0; i < count; ++i)
            Report::ProgressLine("Send 68 bytes 0x0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF " + std::to_string(i));
        return double(platform::Microseconds() - start) / 1000.0 / count;
    };
    const double early = timeLines(200);
    timeLines(4800);
    const double late = timeLines(200);
    std::printf("progress line: %.3f ms at the start of the log, %.3f ms after 5000 lines (ratio %.2f)\n", early,
                late, late / early);
    Report::ProgressClose();
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv, [](const std::string& folder) {
        gFolder = folder;
        Globals::m_FolderPath = gFolder;
        bool ok = Mcu();
        ok = Dsp(true) && ok;
        ok = Dsp(false) && ok;
        ok = Fpf() && ok;
        ProgressLines();
        return ok;
    });
}
