// Configuration save and restore against the simulated radio paced at the line rate
// (38400 bit/s, 10 bits a byte, both directions), on byte-command (3.82) and block-command
// (4.52) firmware. Prints each run's time over the line-rate minimum for the bytes that
// crossed the line; the restore's fixed wait after the MCU restart is reported apart and not
// counted in its ratio.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Simulator.h"
#include "app/Globals.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "ui/mainwindow/Window1.h"

namespace {

constexpr int kSpeed = 38400;
constexpr double kResetWaitSeconds = 5.5;

double Seconds() { return double(platform::Microseconds()) / 1e6; }

double LineMinimum(const q7sim::Simulator& sim) {
    const double bytes = double(sim.ReceivedBytes().size() + sim.SentBytes().size());
    return bytes * 10.0 / kSpeed;
}

void PrepareMainWindow() {
    const QString prefsDir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QDir().mkpath(prefsDir);
    QFile prefs(QDir(prefsDir).filePath("Q7ZovuPrefs"));
    if (prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) prefs.write("First\n1\n");
    prefs.close();
    Globals::appHelpFolder =
        (std::filesystem::path(__FILE__).parent_path() / ".." / "resources" / "help").lexically_normal().string() + "/";
    Window1::Instance();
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
    const std::string path = folder + "/bench.Q7Config";
    const char* kind = revision < 383 ? "byte commands (3.82)" : "block commands (4.52)";

    sim.ClearLogs();
    double start = Seconds();
    const bool saved = SaveRestoreQ7Config::Save([&](const std::string&) { return path; });
    double took = Seconds() - start;
    double minimum = LineMinimum(sim);
    std::printf("save    %-22s %s  %7.2f s  line minimum %7.2f s  ratio %.3f\n", kind, saved ? "ok    " : "FAILED",
                took, minimum, took / minimum);

    for (int bank = 0; bank < 4; ++bank) sim.SetEepromBytes(bank, 0, std::vector<uint8_t>(bank == 0 ? 252 : 254, 0x55));
    sim.ClearLogs();
    start = Seconds();
    const bool restored = SaveRestoreQ7Config::Restore([&] { return path; });
    took = Seconds() - start;
    minimum = LineMinimum(sim);
    const double exchanges = took - kResetWaitSeconds;
    std::printf("restore %-22s %s  %7.2f s  line minimum %7.2f s  ratio %.3f  (plus %.1f s fixed wait after the MCU "
                "restart)\n",
                kind, restored ? "ok    " : "FAILED", exchanges, minimum, exchanges / minimum, kResetWaitSeconds);
    port.Close();
    return saved && restored;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    if (home.isValid()) {
        const QByteArray root = home.path().toLocal8Bit();
        setenv("HOME", root.constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    }
    QApplication app(argc, argv);
    platform::SetMsgBoxHook([](const std::string& text) { std::printf("message: %s\n", text.c_str()); });
    PrepareMainWindow();
    QTemporaryDir files;
    bool ok = true;
    for (int revision : {382, 452}) ok = RunFirmware(revision, files.path().toStdString()) && ok;
    return ok ? 0 : 1;
}
