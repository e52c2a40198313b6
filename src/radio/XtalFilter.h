#pragma once
// One crystal filter position of one receiver, holding the radio's own codes: bandwidth in
// 50 Hz steps (255 stands for 13000 Hz), frequency offset in 10 Hz steps (signed) and loss
// compensation in dB. Its bytes live in EEPROM bank 3; the reads and writes use the
// one-byte commands, so the caller must have the radio in hidden command mode.
#include <cstdint>

class XtalFilter {
public:
    uint8_t m_bBandwidth = 0;
    bool m_bValid = false;  // set by Read to its result
    int8_t m_cFrequencyOffset = 0;
    uint8_t m_cLossCompensation = 0;

    int64_t GetBandwidth() const;        // Hz
    int64_t GetFrequencyOffset() const;  // Hz
    int64_t GetLossCompensation() const; // dB

    // Setters refuse a value outside the limits (both included) and then change nothing.
    bool SetBandwidth(int64_t hz);
    bool SetFrequencyOffset(int64_t hz);
    bool SetLossCompensation(int64_t db);

    static int64_t GetBandwidthLowerLimit() { return 0; }
    static int64_t GetBandwidthUpperLimit() { return 13000; }
    static int64_t GetFrequencyOffsetLowerLimit() { return -1280; }
    static int64_t GetFrequencyOffsetUpperLimit() { return 250; }
    static int64_t GetLossCompensationLowerLimit() { return 0; }
    static int64_t GetLossCompensationUpperLimit() { return 8; }

    // EEPROM addresses in bank 3.
    static uint8_t GetBandwidthOffset(int64_t receiver, int64_t position);
    static uint8_t GetFrequencyOffsetOffset(int64_t receiver, int64_t position);
    static uint8_t GetLossCompensationOffset(int64_t receiver, int64_t position);
    static uint8_t GetModeMapOffset(int64_t receiver, int64_t mode);

    // Bandwidth, then offset, then loss, stopping at the first failed read.
    bool Read(int64_t receiver, int64_t position);
    bool ReadBandwidth(int64_t receiver, int64_t position);
    bool ReadFrequencyOffset(int64_t receiver, int64_t position);
    bool ReadLossCompensation(int64_t receiver, int64_t position);

    // Each write is read back: true only when the radio now holds the stored code.
    bool WriteBandwidth(int64_t receiver, int64_t position);
    bool WriteFrequencyOffset(int64_t receiver, int64_t position);
    bool WriteLossCompensation(int64_t receiver, int64_t position);
};
