// q7lastwords DEVICE MODE PAUSE_US: the radio link's last words against a main thread that keeps
// writing, in a process of its own that the test ends with two stop signals at once, as a logout
// does. The program's own RadioLink, SignalQuit and port; the main thread never returns to the
// event loop, so the first signal's hand-over is never taken and the second signal's last steps
// end the process, while the main thread goes on.
//   keying  the last step is "RX;" (a keyed TUNE); the main thread writes "TX;" again and again,
//           PAUSE_US microseconds apart
//   eot     the last step is the terminal's end of transmission, after its "KY a;"; PAUSE_US
//           after the first signal has come, the main thread ends the transmission itself, as
//           the program's orderly quit does, about when the second signal's last steps go out
//   drain   the last step is "RX;"; after "TX;" the line never drains (it takes the bytes, but
//           no drain returns), and the main thread waits for a drain again and again
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/SignalQuit.h"
#include "platform/Serial.h"
#include "radio/RadioLink.h"
#include "support/NoDrain.h"

namespace {

using Clock = std::chrono::steady_clock;

// Spins rather than sleeps: a sleep would take far longer than the pauses asked for.
void Pause(int us) {
    const auto end = Clock::now() + std::chrono::microseconds(us);
    while (Clock::now() < end) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: q7lastwords DEVICE keying|eot|drain PAUSE_US\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string mode = argv[2];
    const int pauseUs = std::atoi(argv[3]);
    SignalQuit::Install([](int) {});
    platform::Serial& port = RadioLink::Port();
    if (!port.Open(argv[1])) {
        std::fprintf(stderr, "q7lastwords: %s\n", port.LastError().c_str());
        return 2;
    }
    const std::string eot = std::string("KY ") + char(4) + ";";
    if (mode == "keying") {
        RadioLink::SetLastStep("transmit gain", "RX;");
        for (;;) {
            port.Write("TX;");
            Pause(pauseUs);
        }
    }
    if (mode == "eot") {
        RadioLink::SetLastStep("terminal", eot, RadioLink::Repeat::Once);
        port.Write("KY a;");
        while (SignalQuit::Received() == 0) {
        }
        Pause(pauseUs);
        RadioLink::WriteStep("terminal", eot);
        for (;;) ::pause();
    }
    if (mode == "drain") {
        RadioLink::SetLastStep("transmit gain", "RX;");
        testsupport::NoDrain noDrain;
        port.Write("TX;");
        for (;;) (void)port.XmitWait();
    }
    std::fprintf(stderr, "q7lastwords: no mode %s\n", mode.c_str());
    return 2;
}
