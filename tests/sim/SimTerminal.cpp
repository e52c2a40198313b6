/*
 * "KY" text enters one queue, and DrainLocked is its only way out, called either by Drain or by a
 * chain of timers that takes one character at a time. ScheduleDrain starts the chain, and
 * DrainTick carries it on until the queue is empty or the rate is 0. The state is shared, because
 * the handlers and a pending timer can outlive the terminal object. Its mutex is released before
 * text is sent or a timer is scheduled.
 */
#include "SimTerminal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <mutex>

namespace q7sim {

namespace {

constexpr int kTextBufferRevision = 389;
constexpr char kEot = 4;
constexpr char kDel = 127;

struct Prosign {
    char character;
    const char* name;
};
constexpr Prosign kProsigns[] = {{'_', "AA"}, {'+', "AR"}, {'%', "AS"}, {'=', "BT"},
                                 {'(', "KN"}, {'*', "SK"}, {'!', "VE"}};

}  // namespace

struct SimTerminal::State {
    std::mutex m;
    Mode mode = Mode::RTTY;
    int perSecond = 0;
    bool draining = false;  // a timed drain is scheduled
    std::deque<char> buffer;
    bool keyed = false;
    std::string decoded;  // waiting for "TB" reports
    std::vector<std::string> kyTexts;
    std::string onAir;

    size_t WaitingLocked() const {
        // EOT is a mark and not text, so a buffer that holds nothing else counts as 0 waiting.
        return static_cast<size_t>(
            std::count_if(buffer.begin(), buffer.end(), [](char c) { return c != kEot; }));
    }

    // The echo of one transmitted character as the radio shows it.
    std::string EchoLocked(char c) const {
        if (c == kDel) return {};
        if (mode == Mode::CW)
            for (const Prosign& p : kProsigns)
                if (p.character == c) return p.name;
        // PSK31 keeps the case; RTTY and the other CW characters go on to capitals, so 'a' comes
        // back as "a" or "A".
        if (mode == Mode::PSK31) return std::string(1, c);
        // toupper is undefined for negative values, so a byte above 127 must pass through unsigned
        // char.
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }

    // Sends up to `count` characters; returns the echo to put on the line.
    std::string DrainLocked(size_t count) {
        std::string echo;
        // An EOT uses up one of the count: with "AB", EOT, "C" and a count of 3, A and B go out,
        // the key drops and C stays queued.
        while (count-- > 0 && !buffer.empty()) {
            const char c = buffer.front();
            buffer.pop_front();
            if (c == kEot) {
                keyed = false;
                continue;
            }
            keyed = true;
            onAir += c;
            echo += EchoLocked(c);
        }
        // CW keys only while there is something to send.
        if (mode == Mode::CW && WaitingLocked() == 0) keyed = false;
        return echo;
    }
};

namespace {

// Puts text the radio sends by itself on the line, in text-to-terminal mode only.
void SendIfTextToTerminal(Simulator& sim, const std::string& text) {
    if (!text.empty() && sim.TextToTerminal() == 1) sim.Send(text);
}

void ScheduleDrain(Simulator& sim, const std::shared_ptr<SimTerminal::State>& state);

void DrainTick(Simulator& sim, const std::shared_ptr<SimTerminal::State>& state) {
    std::string echo;
    bool more = false;
    {
        std::lock_guard lock(state->m);
        state->draining = false;
        // The destructor sets the rate to 0 too, so a timer still pending then ends here without
        // sending.
        if (state->perSecond <= 0) return;
        echo = state->DrainLocked(1);
        more = !state->buffer.empty();
    }
    SendIfTextToTerminal(sim, echo);
    if (more) ScheduleDrain(sim, state);
}

void ScheduleDrain(Simulator& sim, const std::shared_ptr<SimTerminal::State>& state) {
    int delayMs = 0;
    {
        std::lock_guard lock(state->m);
        // At most one timer is pending, otherwise a second "KY" would double the sending rate. A
        // changed rate therefore counts from the next timer on.
        if (state->draining || state->perSecond <= 0 || state->buffer.empty()) return;
        state->draining = true;
        // Whole milliseconds: 45 a second gives 22 ms, and rates above 1000 stay at 1 ms.
        delayMs = std::max(1, 1000 / state->perSecond);
    }
    sim.Schedule(delayMs, [state](Simulator& s) { DrainTick(s, state); });
}

}  // namespace

SimTerminal::SimTerminal(Simulator& sim) : state_(std::make_shared<State>()), sim_(sim) {
    std::shared_ptr<State> state = state_;
    sim.AddHandler("KY", [state](Simulator& s, const std::string& cmd) -> std::string {
        // "KY " + text + ";"
        if (cmd.size() < 5 || cmd[2] != ' ') return "?;";
        // Drops "KY " and the closing ";": "KY CQ;" has 6 characters, so 2 are taken from position
        // 3.
        const std::string text = cmd.substr(3, cmd.size() - 4);
        {
            std::lock_guard lock(state->m);
            state->kyTexts.push_back(text);
            for (char c : text) state->buffer.push_back(c);
            // Keyed from the moment text is queued, before the first character drains; a text of
            // EOT alone does not key.
            if (std::any_of(text.begin(), text.end(), [](char c) { return c != kEot; })) state->keyed = true;
        }
        ScheduleDrain(s, state);
        return {};
    });
    sim.AddHandler("TB", [state](Simulator& s, const std::string& cmd) -> std::string {
        if (s.Revision('M') < kTextBufferRevision || Simulator::Upper(cmd) != "TB;") return "?;";
        std::lock_guard lock(state->m);
        // What exceeds the two-digit count stays in decoded for the next report.
        const size_t n = std::min<size_t>(state->decoded.size(), 99);
        const std::string text = state->decoded.substr(0, n);
        state->decoded.erase(0, n);
        char head[8];
        // With 12 characters waiting and "HELLO" decoded the answer is "TB905HELLO;".
        std::snprintf(head, sizeof head, "TB%zu%02zu", std::min<size_t>(state->WaitingLocked(), 9), n);
        return head + text + ";";
    });
}

SimTerminal::~SimTerminal() {
    // The handlers keep the state; the radio just stops sending on its own.
    std::lock_guard lock(state_->m);
    state_->perSecond = 0;
}

void SimTerminal::SetMode(Mode mode) {
    std::lock_guard lock(state_->m);
    state_->mode = mode;
}

void SimTerminal::SetCharsPerSecond(int perSecond) {
    {
        std::lock_guard lock(state_->m);
        state_->perSecond = std::max(0, perSecond);
    }
    // Text queued while the rate was 0 starts moving here. The lock must be free by now, because
    // ScheduleDrain takes it again and std::mutex is not recursive.
    ScheduleDrain(sim_, state_);
}

void SimTerminal::Drain(size_t count) {
    std::string echo;
    {
        std::lock_guard lock(state_->m);
        echo = state_->DrainLocked(count);
    }
    SendIfTextToTerminal(sim_, echo);
}

void SimTerminal::Receive(const std::string& text) {
    if (sim_.TextToTerminal() == 1) {
        sim_.Send(text);
        return;
    }
    if (sim_.Revision('M') < kTextBufferRevision) return;
    std::lock_guard lock(state_->m);
    state_->decoded += text;
}

size_t SimTerminal::Waiting() const {
    std::lock_guard lock(state_->m);
    return state_->WaitingLocked();
}

bool SimTerminal::Keyed() const {
    std::lock_guard lock(state_->m);
    return state_->keyed;
}

std::vector<std::string> SimTerminal::KyTexts() const {
    std::lock_guard lock(state_->m);
    return state_->kyTexts;
}

std::string SimTerminal::LastKyText() const {
    std::lock_guard lock(state_->m);
    return state_->kyTexts.empty() ? std::string() : state_->kyTexts.back();
}

std::string SimTerminal::OnAir() const {
    std::lock_guard lock(state_->m);
    return state_->onAir;
}

}  // namespace q7sim
