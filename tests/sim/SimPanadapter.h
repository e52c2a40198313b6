#pragma once
// The maker's panadapter, the D8, on the radio's serial line, in front of the radio. It hears
// everything the program writes. Switched on, it answers the identification query "=" with "D8"
// and its revision query "#RVM;" with ten characters, "#RVM" + the revision as NN.NN + ";", and
// keeps those queries from the radio. "#PT;" puts it in pass-through: from then on it answers
// nothing and the radio hears everything. Switched off (or absent) it is silent, and the radio
// hears its queries (and answers them as commands it does not know).
//
// The line can also echo every byte the program writes, as a loop-back cable does.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Simulator.h"

namespace q7sim {

class Panadapter {
public:
    explicit Panadapter(Simulator& sim);  // on the line from now on, switched off
    ~Panadapter();                        // off the line
    Panadapter(const Panadapter&) = delete;
    Panadapter& operator=(const Panadapter&) = delete;

    void SetOn(bool on);                              // also leaves pass-through
    void SetRevision(int hundredths);                 // 36: "#RVM00.36;"
    void SetRevisionReply(const std::string& reply);  // exact bytes for "#RVM;" ("" for none)
    void SetEcho(bool on);                            // the line echoes the program's bytes
    // "D8" comes as "D" and, this many real milliseconds later, "8" (0: at once).
    void SetSplitHello(int delayMs);

    // What it took, in order: "=", "#RVM;", "#PT;" and a lone ";".
    std::vector<std::string> Heard() const;
    bool PassThrough() const;

private:
    std::string Byte(Simulator& sim, uint8_t b);

    Simulator& sim_;
    mutable std::mutex m_;
    bool on_ = false;
    bool passThrough_ = false;
    bool echo_ = false;
    int splitMs_ = 0;
    std::string revisionReply_ = "#RVM00.37;";
    std::string frame_;  // a "#...;" query under way
    bool inFrame_ = false;
    bool frameTaken_ = false;  // the "#" query under way is kept from the radio
    bool midCommand_ = false;  // bytes of some other (radio) command since the last ";"
    std::vector<std::string> heard_;
};

}  // namespace q7sim
