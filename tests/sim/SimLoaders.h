#pragma once
// The radio's firmware-load side, as the protocol descriptions give it:
//  - the MCU boot loader's download (after "LDM;", the probes, "I;" and "D"): 68-byte blocks,
//    64 data bytes, the address in bytes 64-66 and a checksum byte that makes all 68 add up to
//    0; "A" for a data block it wrote, "B" for the end block (byte 66 = 2) once all image words
//    add up to 0, after which it restarts into its main firmware with the new revision;
//  - the DSP load command ("LDD2;"/"LDA2;", or "LDD;"/"LDA;"): blocks of a header (command,
//    count and byte sum in hex, ";") and the raw data, "A" when the sum checks; the first
//    one-byte block of 7 or 8 erases program (and table) memory; an empty block closes the load
//    and restarts the MCU;
//  - the front panel's load ("LDF2;" erases its flash): "LDF2" blocks whose count carries the
//    flag 0x80 on the final block, "A" when the sum checks and, for the final block, when all
//    image words add up to 0.
// A refused block gets "N" (the sum did not check) or "E" (the image check failed). What the
// radio received is kept, so a test compares the image it holds with the file's data.
//
// Faults name a block by the number of block frames the radio has received in the running load,
// from 0: the first try of the block whose index is k is frame k as long as no frame before it
// was repeated. (In the boot loader a resynchronisation's filler bytes make frames of their own.)
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Simulator.h"

namespace q7sim {

class SimLoaders {
public:
    explicit SimLoaders(Simulator& sim);  // installs the load protocols
    SimLoaders(const SimLoaders&) = delete;
    SimLoaders& operator=(const SimLoaders&) = delete;

    // Revision the radio reports for a part ('M', 'D', 'A', 'F') after a completed load of it;
    // without one (or with a negative number) the revision stays as it was.
    void SetRevisionAfterLoad(char part, int number);

    // ----- what the radio holds -----
    // The MCU flash written by data blocks, 64 bytes per block address; the end block writes its
    // bytes over the block at its address.
    std::map<uint32_t, std::vector<uint8_t>> McuBlocks() const;
    // The bytes from `from` to `to` (exclusive) as written; 0xFF where nothing was.
    std::vector<uint8_t> McuImage(uint32_t from, uint32_t to) const;
    bool McuLoadEnded() const;  // the end block was taken
    // DSP ('D' DSP1, 'A' DSP2): the blocks before the erase (the boot file), the erase code (7
    // program and tables, 8 program only, 0 none) and the data after it.
    std::vector<uint8_t> DspBoot(char dsp) const;
    int DspErase(char dsp) const;
    std::vector<uint8_t> DspData(char dsp) const;
    bool DspLoadClosed(char dsp) const;
    std::vector<uint8_t> FpfImage() const;  // the data of every block since the erase
    bool FpfLoadEnded() const;                // the final block was taken
    int FramesReceived() const;             // block frames of the running (or last) load

    // ----- faults (each hits `times` frames from frame `frame` on) -----
    void LoseAck(int frame, int times = 1);                 // taken, its answer lost on the line
    void WrongAck(int frame, char answer = 'X', int times = 1);  // taken, answered with another character
    void GarbleBlock(int frame, int times = 1);             // a data byte changed on the line: refused
    void LoseByte(int frame, int times = 1);                // its last byte lost on the line
    void SilentAfterFrames(int frames);                     // then the radio answers nothing more
    void RefuseFinalChecksum(bool on = true);               // the end or final block is refused
    void ClearFaults();

    // ----- timing held by the test -----
    // While held, the answers to block frames wait until ReleaseAcks.
    void HoldAcks(bool on);
    void ReleaseAcks();
    int HeldAcks() const;

    struct State;

private:
    Simulator& sim_;
    std::shared_ptr<State> state_;
};

}  // namespace q7sim
