/*
 * Plays the radio's side of a firmware load for the MCU, the two DSPs and the front panel. The
 * constructor installs handlers on the simulator that gather bytes into blocks, check their sums,
 * store what is good and answer with one letter. All handlers share one State behind a mutex, and
 * its frame counter, restarted by each load, decides which frames the fault rules hit. Setting a
 * revision and restarting at the end of a load wait until that mutex is released. The remaining
 * methods set faults or read back what arrived.
 */
#include "SimLoaders.h"

#include <mutex>

#include "platform/Time.h"

namespace q7sim {

namespace {

// 64 data bytes, two low address bytes, a byte that is either the high address part or the end
// mark 2, and a checksum byte.
constexpr size_t kMcuFrame = 68;
constexpr int kFpfEraseMs = 1000;  // the front panel is busy erasing its flash (scaled)

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hex digits at s[at]; -1 when they are not.
int HexByte(const std::string& s, size_t at) {
    // Checked first so that a command cut short gives -1 instead of a read past its end. -1 cannot
    // be mistaken for a value, as "00" to "FF" give 0 to 255.
    if (at + 2 > s.size()) return -1;
    const int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Adds 16-bit words, high byte first, modulo 65536. An odd last byte counts as the high half of a
// word: 12 34 56 (hex) gives 0x1234 + 0x5600 = 0x6834. Sums of even-sized blocks can therefore be
// added up to the sum of the whole image.
uint16_t WordSum(const std::vector<uint8_t>& data) {
    uint16_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 2)
        sum = uint16_t(sum + data[i] * 256 + (i + 1 < data.size() ? data[i + 1] : 0));
    return sum;
}

}  // namespace

// The handlers hold this through a shared_ptr and never touch the SimLoaders object, so they stay
// valid after it is gone. Everything in it is read and written under m.
struct SimLoaders::State {
    mutable std::mutex m;
    // The revision to report once a part's load has finished, by capital letter: 'M', 'D', 'A' or
    // 'F'. A part not listed keeps the revision it has.
    std::map<char, int> revisionAfter;

    // Blocks by address, so a block sent twice replaces itself.
    std::map<uint32_t, std::vector<uint8_t>> mcu;
    std::vector<uint8_t> mcuFrame;
    bool mcuEnded = false;

    struct Dsp {
        bool session = false;
        // True for a load begun with the four-letter command ("LDD2"), false for the three-letter
        // one; it tells where the hex digits start in the block commands that follow.
        bool newForm = true;
        std::vector<uint8_t> boot, data;
        // 0 until the erase block (a single byte 7 or 8) arrives, then that byte. It also divides
        // the load: blocks before it go to boot, those after it to data.
        int erase = 0;
        bool closed = false;
    };
    std::map<char, Dsp> dsp;

    // The data block being received by the DSP or front-panel load.
    char rawPart = 0;  // 'D', 'A' or 'F'
    size_t rawCount = 0;
    int rawSum = 0;
    bool rawFinal = false;
    std::vector<uint8_t> rawData;

    bool fpfSession = false;
    std::vector<uint8_t> fpf;
    // The word sum of the blocks accepted so far; the final block must bring it to 0.
    uint16_t fpfWords = 0;
    bool fpfEnded = false;

    // Frames completed since the latest load began, refused ones included. While a frame is being
    // received this is its index.
    int frames = 0;
    int droppedIn = -1;  // the frame that already lost its byte

    enum class Kind { LoseAck, WrongAck, Garble, LoseByte };
    struct Rule {
        Kind kind;
        // A rule covers the frames from frame to frame + times - 1. A resent block counts as a new
        // frame, so frame 3 with times 2 hits block 3 and its first repeat.
        int frame;
        int times;
        char answer;
    };
    std::vector<Rule> rules;
    int silentAfter = -1;
    // Once set it stays set, across new loads too, until ClearFaults.
    bool silent = false;
    bool refuseFinal = false;
    bool holdAcks = false;
    std::string held;

    const Rule* Hit(Kind kind, int frame) const {
        for (const Rule& r : rules)
            if (r.kind == kind && frame >= r.frame && frame < r.frame + r.times) return &r;
        return nullptr;
    }

    // The answer to a frame as it reaches the program.
    std::string Answer(std::string answer, int frame, bool good) {
        // The lost answer is applied first, so where both rules hit the same frame the wrong
        // answer still goes out.
        if (Hit(Kind::LoseAck, frame)) answer.clear();
        if (const Rule* r = Hit(Kind::WrongAck, frame)) answer = std::string(1, r->answer);
        // Only answers to accepted frames are held back; a refusal goes out at once.
        if (good && holdAcks && !answer.empty()) {
            held += answer;
            answer.clear();
        }
        // The callers have already counted this frame. With silentAfter 3 the flag goes up while
        // the third frame, index 2, is being answered, and the handlers then ignore the bytes and
        // commands after it.
        if (silentAfter >= 0 && frames >= silentAfter) silent = true;
        return answer;
    }

    // True when the last byte of the frame being received is lost on the line.
    bool DropsByte(size_t have, size_t whole) {
        // Only the last byte can be lost, and only once per frame. The frame then stays one byte
        // short and the next byte to arrive completes it; without droppedIn that byte would be
        // dropped as well and the frame could not end.
        if (have + 1 != whole || droppedIn == frames || !Hit(Kind::LoseByte, frames)) return false;
        droppedIn = frames;
        return true;
    }
};

SimLoaders::SimLoaders(Simulator& sim) : sim_(sim), state_(std::make_shared<State>()) {
    std::shared_ptr<State> st = state_;

    // After a silence fault the radio answers nothing at all.
    auto goSilent = [](Simulator& s) {
        s.LeaveRawMode();
        s.SetPresent(false);
    };

    // ----- MCU boot loader: 68-byte frames after "D" -----
    // A download starts on an erased application flash.
    sim.SetBootLoaderDownloadStart([st](Simulator&) {
        std::lock_guard lock(st->m);
        st->mcu.clear();
        st->mcuFrame.clear();
        st->mcuEnded = false;
        // Fault rules count from the start of a load, so the counter begins again; the rules and
        // the silence flag are left alone.
        st->frames = 0;
        st->droppedIn = -1;
    });
    sim.SetBootLoaderDownloadHandler([st, goSilent](Simulator& s, uint8_t b) -> std::string {
        std::string answer;
        bool restart = false;
        bool silent = false;
        int revision = -1;
        {
            std::lock_guard lock(st->m);
            if (st->silent) return {};
            if (st->DropsByte(st->mcuFrame.size(), kMcuFrame)) return {};
            st->mcuFrame.push_back(b);
            if (st->mcuFrame.size() < kMcuFrame) return {};
            std::vector<uint8_t> f;
            // Empties the shared buffer before any check, so the next byte starts a new frame even
            // when this one is refused.
            f.swap(st->mcuFrame);
            const int index = st->frames++;
            // Done before the sum is taken. Flipping bits in a single byte always changes the sum
            // modulo 256, so a frame that was good is now refused with "N".
            if (st->Hit(State::Kind::Garble, index)) f[10] ^= 0x55;
            unsigned sum = 0;
            for (uint8_t v : f) sum += v;
            bool good = false;
            // All 68 bytes, checksum included, must add up to 0 modulo 256. If the first 67 end in
            // 0x34, the last has to be 0xCC.
            if (sum % 256 != 0) {
                answer = "N";
            } else if (f[66] <= 1) {
                // Low byte first: 0x40, 0x12, 0x01 gives 0x11240.
                const uint32_t address = f[64] | (f[65] << 8) | (uint32_t(f[66]) << 16);
                st->mcu[address] = std::vector<uint8_t>(f.begin(), f.begin() + 64);
                answer = "A";
                good = true;
            } else if (f[66] == 2) {
                // The end block: the first block again with its final checksum word; every word of
                // the image must then add up to 0.
                const uint32_t address = f[64] | (f[65] << 8);
                // Worked out on a copy, so a refused end block leaves the stored blocks as they
                // were and can be sent again.
                auto image = st->mcu;
                image[address] = std::vector<uint8_t>(f.begin(), f.begin() + 64);
                uint16_t words = 0;
                for (const auto& [a, bytes] : image) words = uint16_t(words + WordSum(bytes));
                if (words == 0 && !st->refuseFinal) {
                    st->mcu = std::move(image);
                    st->mcuEnded = true;
                    answer = "B";
                    good = true;
                    restart = true;
                    auto it = st->revisionAfter.find('M');
                    if (it != st->revisionAfter.end()) revision = it->second;
                } else {
                    // "E" means the frame arrived well but the image does not add up, or the
                    // refusal fault is on; "N" is for a bad frame.
                    answer = "E";
                }
            } else {
                answer = "N";
            }
            answer = st->Answer(answer, index, good);
            silent = st->silent;
        }
        // Runs with the lock released, and does not depend on the answer: the radio restarts even
        // when a fault has swallowed or held back the "B".
        if (restart) {
            if (revision >= 0) s.SetRevision('M', revision);
            s.Reset();  // main firmware after the restart
        }
        if (silent) goSilent(s);
        return answer;
    });

    // ----- DSP load command -----
    auto dataByte = [st, goSilent](Simulator& s, uint8_t b) -> std::string {
        std::string answer;
        bool silent = false;
        int revision = -1;
        {
            std::lock_guard lock(st->m);
            if (st->silent) return {};
            if (st->DropsByte(st->rawData.size(), st->rawCount)) return {};
            st->rawData.push_back(b);
            if (st->rawData.size() < st->rawCount) return {};
            // Left whether or not the block turns out good, so a refused block must be announced
            // by its command again before its bytes are resent.
            s.LeaveRawMode();
            const int index = st->frames++;
            std::vector<uint8_t>& d = st->rawData;
            // The block has at least one byte, since both load commands deal with a count of 0
            // without entering raw mode.
            if (st->Hit(State::Kind::Garble, index)) d[0] ^= 0x55;
            int sum = 0;
            for (uint8_t v : d) sum = (sum + v) & 0xFF;
            bool good = false;
            if (sum != st->rawSum) {
                answer = "N";
            } else if (st->rawPart == 'F') {
                // Kept in fpfWords only if the block is accepted, so a refused final block can be
                // repeated. With 0xFFF0 so far, the final block's words must add up to 0x0010.
                const uint16_t words = uint16_t(st->fpfWords + WordSum(d));
                if (!st->rawFinal || (words == 0 && !st->refuseFinal)) {
                    // These blocks carry no address; the image is simply their data in order of
                    // arrival.
                    st->fpf.insert(st->fpf.end(), d.begin(), d.end());
                    st->fpfWords = words;
                    answer = "A";
                    good = true;
                } else {
                    answer = "E";
                }
                if (good && st->rawFinal) {
                    st->fpfEnded = true;
                    st->fpfSession = false;
                    auto it = st->revisionAfter.find('F');
                    if (it != st->revisionAfter.end()) revision = it->second;
                }
            } else {
                State::Dsp& dsp = st->dsp[st->rawPart];
                // Only the first such block is the erase command. Once erase is set, a single byte
                // 7 is ordinary data.
                if (dsp.erase == 0 && d.size() == 1 && (d[0] == 7 || d[0] == 8)) {
                    dsp.erase = d[0];
                    dsp.data.clear();
                } else if (dsp.erase == 0) {
                    dsp.boot.insert(dsp.boot.end(), d.begin(), d.end());
                } else {
                    dsp.data.insert(dsp.data.end(), d.begin(), d.end());
                }
                answer = "A";
                good = true;
            }
            answer = st->Answer(answer, index, good);
            silent = st->silent;
        }
        if (revision >= 0) s.SetRevision('F', revision);
        if (silent) goSilent(s);
        return answer;
    };

    auto dspCommand = [st, dataByte, goSilent](Simulator& s, const std::string& cmd) -> std::string {
        const std::string body = Simulator::Body(cmd);
        const char part = body[2] == 'A' ? 'A' : 'D';
        // The bare "LDD", "LDD2", "LDA" or "LDA2" begins a load; anything longer announces a
        // block.
        const bool loadCommand = body.size() == 3 || (body.size() == 4 && body[3] == '2');
        std::string answer;
        bool restart = false;
        bool silent = false;
        int revision = -1;
        {
            std::lock_guard lock(st->m);
            if (st->silent) return {};
            State::Dsp& d = st->dsp[part];
            if (loadCommand) {
                d.session = true;
                d.newForm = body.size() == 4;
                // The data of an earlier load is not cleared here but when the erase block
                // arrives.
                d.boot.clear();
                d.erase = 0;
                d.closed = false;
                st->frames = 0;
                st->droppedIn = -1;
                return {};
            }
            // After "LDD2" the block command is "LDD2" plus count and sum, so "LDD2103F" announces
            // 16 bytes whose low sum byte is 0x3F. After "LDD" the same block is "LDD103F".
            const size_t stem = !d.session || d.newForm ? 4 : 3;
            const int count = HexByte(body, stem);
            const int sum = HexByte(body, stem + 2);
            if (!d.session || body.size() != stem + 4 || count < 0 || sum < 0) {
                // Outside a load an empty DSP1 block only restarts the MCU.
                if (body == "LDD20000") {
                    s.Reset();
                    return {};
                }
                return "?;";
            }
            if (count > 0) {
                st->rawPart = part;
                st->rawCount = size_t(count);
                st->rawSum = sum;
                st->rawFinal = false;
                st->rawData.clear();
                s.EnterRawMode(dataByte);
                return {};
            }
            // The closing block: the load ends and the MCU restarts.
            const int index = st->frames++;
            d.session = false;
            d.closed = true;
            // A load closed without an erase block restarts the MCU but leaves the revision alone.
            if (d.erase != 0) {
                auto it = st->revisionAfter.find(part);
                if (it != st->revisionAfter.end()) revision = it->second;
            }
            restart = true;
            answer = st->Answer("A", index, true);
            silent = st->silent;
        }
        if (revision >= 0) s.SetRevision(part, revision);
        if (restart) s.Reset();
        if (silent) goSilent(s);
        return answer;
    };
    // The same handler serves both forms; it tells them apart by the length of the command.
    for (const char* prefix : {"LDD", "LDD2", "LDA", "LDA2"}) sim.AddHandler(prefix, dspCommand);

    // ----- front panel -----
    sim.AddHandler("LDF2", [st, dataByte](Simulator& s, const std::string& cmd) -> std::string {
        const std::string body = Simulator::Body(cmd);
        std::lock_guard lock(st->m);
        if (st->silent) return {};
        if (body == "LDF2") {
            st->fpf.clear();
            st->fpfWords = 0;
            st->fpfSession = true;
            st->fpfEnded = false;
            st->frames = 0;
            st->droppedIn = -1;
            s.SetBusyFor(platform::ScaledMs(kFpfEraseMs));
            return {};
        }
        const int field = HexByte(body, 4);
        const int sum = HexByte(body, 6);
        if (!st->fpfSession || body.size() != 8 || field < 0 || sum < 0) return "?;";
        // The top bit marks the final block and the other seven are the count, at most 127: 0x85
        // is a final block of 5 bytes.
        const int count = field & 0x7F;
        // An empty block is counted and answered but neither stores anything nor ends the load.
        // Its sum must be 0 to get an "A".
        if (count == 0) {
            const int index = st->frames++;
            return st->Answer(sum == 0 ? "A" : "N", index, sum == 0);
        }
        st->rawPart = 'F';
        st->rawCount = size_t(count);
        st->rawSum = sum;
        st->rawFinal = (field & 0x80) != 0;
        st->rawData.clear();
        s.EnterRawMode(dataByte);
        return {};
    });
}

void SimLoaders::SetRevisionAfterLoad(char part, int number) {
    std::lock_guard lock(state_->m);
    // The handlers look up capital letters, so 'd' and 'D' are made the same. The cast matters
    // because toupper is undefined for negative values.
    state_->revisionAfter[char(std::toupper(static_cast<unsigned char>(part)))] = number;
}

std::map<uint32_t, std::vector<uint8_t>> SimLoaders::McuBlocks() const {
    std::lock_guard lock(state_->m);
    return state_->mcu;
}

std::vector<uint8_t> SimLoaders::McuImage(uint32_t from, uint32_t to) const {
    std::lock_guard lock(state_->m);
    // Covers from up to but not including to; bytes no block has filled read 0xFF, and a range
    // that is empty or reversed gives an empty result.
    std::vector<uint8_t> out(to > from ? to - from : 0, 0xFF);
    for (const auto& [address, bytes] : state_->mcu)
        for (size_t i = 0; i < bytes.size(); ++i)
            if (address + i >= from && address + i < to) out[address + i - from] = bytes[i];
    return out;
}

bool SimLoaders::McuLoadEnded() const {
    std::lock_guard lock(state_->m);
    return state_->mcuEnded;
}

namespace {
// A copy of what the radio holds for a DSP ('D' or 'A'); empty before its first load.
SimLoaders::State::Dsp DspOf(const SimLoaders::State& st, char dsp) {
    std::lock_guard lock(st.m);
    // Uses find so that asking about a DSP does not create a record for it.
    auto it = st.dsp.find(dsp);
    return it == st.dsp.end() ? SimLoaders::State::Dsp() : it->second;
}
}  // namespace

// These four take the letter as it is, capital 'D' or 'A'. Each call copies the state anew, so two
// calls during a load may show different moments.
std::vector<uint8_t> SimLoaders::DspBoot(char dsp) const { return DspOf(*state_, dsp).boot; }
int SimLoaders::DspErase(char dsp) const { return DspOf(*state_, dsp).erase; }
std::vector<uint8_t> SimLoaders::DspData(char dsp) const { return DspOf(*state_, dsp).data; }
bool SimLoaders::DspLoadClosed(char dsp) const { return DspOf(*state_, dsp).closed; }

// Holds the accepted blocks so far, also while the load is still running; FpfLoadEnded tells
// whether the final one was among them.
std::vector<uint8_t> SimLoaders::FpfImage() const {
    std::lock_guard lock(state_->m);
    return state_->fpf;
}

bool SimLoaders::FpfLoadEnded() const {
    std::lock_guard lock(state_->m);
    return state_->fpfEnded;
}

int SimLoaders::FramesReceived() const {
    std::lock_guard lock(state_->m);
    return state_->frames;
}

// The frame itself is still checked and stored; only its answer goes missing. Rules add up until
// ClearFaults.
void SimLoaders::LoseAck(int frame, int times) {
    std::lock_guard lock(state_->m);
    state_->rules.push_back({State::Kind::LoseAck, frame, times, 0});
}

// Replaces whatever the answer would have been, a refusal included.
void SimLoaders::WrongAck(int frame, char answer, int times) {
    std::lock_guard lock(state_->m);
    state_->rules.push_back({State::Kind::WrongAck, frame, times, answer});
}

void SimLoaders::GarbleBlock(int frame, int times) {
    std::lock_guard lock(state_->m);
    state_->rules.push_back({State::Kind::Garble, frame, times, 0});
}

void SimLoaders::LoseByte(int frame, int times) {
    std::lock_guard lock(state_->m);
    state_->rules.push_back({State::Kind::LoseByte, frame, times, 0});
}

void SimLoaders::SilentAfterFrames(int frames) {
    std::lock_guard lock(state_->m);
    state_->silentAfter = frames;
}

void SimLoaders::RefuseFinalChecksum(bool on) {
    std::lock_guard lock(state_->m);
    state_->refuseFinal = on;
}

// Leaves held answers and the HoldAcks setting as they are, and does not undo what going silent
// did to the simulator itself.
void SimLoaders::ClearFaults() {
    std::lock_guard lock(state_->m);
    state_->rules.clear();
    state_->silentAfter = -1;
    state_->silent = false;
    state_->refuseFinal = false;
}

// Switching this off sends nothing by itself; answers already held wait for ReleaseAcks.
void SimLoaders::HoldAcks(bool on) {
    std::lock_guard lock(state_->m);
    state_->holdAcks = on;
}

void SimLoaders::ReleaseAcks() {
    std::string held;
    {
        std::lock_guard lock(state_->m);
        // Taken out under the lock but sent after it is released, so Send does not run with the
        // state locked. Several held answers go out as one string, oldest first.
        held.swap(state_->held);
    }
    if (!held.empty()) sim_.Send(held);
}

int SimLoaders::HeldAcks() const {
    std::lock_guard lock(state_->m);
    // Each answer is a single letter, so the length is the number of answers.
    return int(state_->held.size());
}

}  // namespace q7sim
