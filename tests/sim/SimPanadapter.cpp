/*
 * Each byte the program writes goes through Byte, which sorts the stream into "#...;" queries, "="
 * and other commands and returns the text that answers or echoes it. The setters only change flags
 * and texts that Byte reads at the next byte, and one mutex guards them all.
 */
#include "SimPanadapter.h"

#include <cstdio>

namespace q7sim {

Panadapter::Panadapter(Simulator& sim) : sim_(sim) {
    sim_.SetLineTap([this](Simulator& s, uint8_t b) { return Byte(s, b); });
}

// The tap's lambda holds this object's pointer, so it has to be replaced before the object is
// gone.
Panadapter::~Panadapter() { sim_.SetLineTap({}); }

void Panadapter::SetOn(bool on) {
    std::lock_guard lock(m_);
    on_ = on;
    passThrough_ = false;
}

void Panadapter::SetRevision(int hundredths) {
    char buf[16];
    // The remainders keep both halves at two digits: 1234 gives "12.34", and 10036 wraps to
    // "00.36".
    std::snprintf(buf, sizeof buf, "#RVM%02d.%02d;", (hundredths / 100) % 100, hundredths % 100);
    SetRevisionReply(buf);
}

void Panadapter::SetRevisionReply(const std::string& reply) {
    std::lock_guard lock(m_);
    revisionReply_ = reply;
}

void Panadapter::SetEcho(bool on) {
    std::lock_guard lock(m_);
    echo_ = on;
}

void Panadapter::SetSplitHello(int delayMs) {
    std::lock_guard lock(m_);
    splitMs_ = delayMs;
}

std::vector<std::string> Panadapter::Heard() const {
    std::lock_guard lock(m_);
    return heard_;
}

bool Panadapter::PassThrough() const {
    std::lock_guard lock(m_);
    return passThrough_;
}

std::string Panadapter::Byte(Simulator& sim, uint8_t b) {
    std::lock_guard lock(m_);
    std::string out = echo_ ? std::string(1, char(b)) : std::string();
    const bool answering = on_ && !passThrough_;
    if (inFrame_) {
        frame_ += char(b);
        if (frameTaken_) sim.TakeOffLine();
        if (b != ';') return out;
        inFrame_ = false;
        heard_.push_back(frame_);
        const std::string query = Simulator::Upper(frame_);
        if (!answering) return out;
        if (query == "#RVM;") out += revisionReply_;
        // This query is itself still kept from the radio, since frameTaken_ was settled at its
        // '#'.
        if (query == "#PT;") passThrough_ = true;
        return out;
    }
    // A '#' or '=' is a query only where a command can start; in "KY a=b;" it is the radio's text.
    if (b == '#' && !midCommand_) {
        inFrame_ = true;
        // Settled once per query, so that SetOn in mid-query cannot leave the radio with half of
        // one.
        frameTaken_ = answering;
        if (frameTaken_) sim.TakeOffLine();
        frame_.assign(1, '#');
        return out;
    }
    if (b == '=' && !midCommand_) {
        heard_.push_back("=");
        if (!answering) return out;
        sim.TakeOffLine();
        if (splitMs_ <= 0) {
            out += "D8";
        } else {
            sim.Schedule(splitMs_, [](Simulator& s) { s.Send("8"); });
            out += 'D';
        }
        return out;
    }
    if (b == ';') {
        if (!midCommand_) heard_.push_back(";");
        midCommand_ = false;
        return out;
    }
    midCommand_ = true;
    return out;
}

}  // namespace q7sim
