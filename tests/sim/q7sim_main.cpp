// q7sim: a simulated Q7 radio on a pseudo-terminal, for trying the program without a radio.
// Prints the device path to open and runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "SimAllTopics.h"
#include "Simulator.h"

namespace {

void Usage() { std::cerr << "usage: q7sim [--pacing] [--speed 4800|9600|19200|38400] [--bootloader]\n"; }

}  // namespace

int main(int argc, char** argv) {
    bool pacing = false;
    bool bootLoader = false;
    int speed = q7sim::Simulator::kDefaultSpeed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pacing") {
            pacing = true;
        } else if (arg == "--bootloader") {
            bootLoader = true;
        } else if (arg == "--speed" && i + 1 < argc) {
            speed = std::atoi(argv[++i]);
            if (speed != 4800 && speed != 9600 && speed != 19200 && speed != 38400) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    // Block the stop signals before the simulator's thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    q7sim::Simulator sim;
    const auto topics = q7sim::InstallAllTopics(sim);  // every part of the radio the simulator models
    sim.SetSpeed(speed);
    sim.SetPacing(pacing, pacing);
    if (bootLoader) sim.SetMode(q7sim::FirmwareMode::BootLoader);

    std::cout << sim.SlavePath() << std::endl;

    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.Stop();
    return 0;
}
