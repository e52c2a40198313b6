/*
 * Converts a filter's settings between Hz or dB and the radio's byte codes, and moves those codes
 * to and from EEPROM. Setters change only the object; the Write methods send the stored codes and
 * the Read methods fetch them. Both find their byte through the static address functions.
 */
#include "radio/XtalFilter.h"

#include "radio/PromIO.h"

namespace {
constexpr PromIO::EEPromBank kFilterBank = PromIO::BankFilterConfig;
}

// 13000 Hz would need code 260, which a byte cannot hold, so 255 stands for it instead of 12750.
int64_t XtalFilter::GetBandwidth() const { return m_bBandwidth == 255 ? 13000 : int64_t(m_bBandwidth) * 50; }

int64_t XtalFilter::GetFrequencyOffset() const { return int64_t(m_cFrequencyOffset) * 10; }

int64_t XtalFilter::GetLossCompensation() const { return m_cLossCompensation; }

bool XtalFilter::SetBandwidth(int64_t hz) {
    if (hz < GetBandwidthLowerLimit() || hz > GetBandwidthUpperLimit()) return false;
    // Rounds down to a 50 Hz step: 2749 becomes code 54 and reads back as 2700. From 12750 up the
    // code is 255, which reads back as 13000.
    const auto code = int64_t(double(hz) / 50.0);
    m_bBandwidth = uint8_t(code > 255 ? 255 : code);
    return true;
}

bool XtalFilter::SetFrequencyOffset(int64_t hz) {
    if (hz < GetFrequencyOffsetLowerLimit() || hz > GetFrequencyOffsetUpperLimit()) return false;
    // Drops the remainder towards zero, so -1275 is stored as -127. The limits give codes -128 to
    // 25, which fit the signed byte.
    m_cFrequencyOffset = int8_t(int64_t(double(hz) / 10.0));
    return true;
}

bool XtalFilter::SetLossCompensation(int64_t db) {
    if (db < GetLossCompensationLowerLimit() || db > GetLossCompensationUpperLimit()) return false;
    m_cLossCompensation = uint8_t(db);
    return true;
}

uint8_t XtalFilter::GetBandwidthOffset(int64_t receiver, int64_t position) {
    // Five bytes per receiver: receiver 1, position 2 is address 7. For receivers 0 and 1 the
    // tables adjoin: bandwidth 0-9, frequency offset 10-19, mode map 20-31, loss 32-41.
    return uint8_t(5 * receiver + position);
}

uint8_t XtalFilter::GetFrequencyOffsetOffset(int64_t receiver, int64_t position) {
    return uint8_t(5 * receiver + 10 + position);
}

uint8_t XtalFilter::GetLossCompensationOffset(int64_t receiver, int64_t position) {
    return uint8_t(5 * receiver + 32 + position);
}

uint8_t XtalFilter::GetModeMapOffset(int64_t receiver, int64_t mode) { return uint8_t(6 * receiver + 20 + mode); }

bool XtalFilter::Read(int64_t receiver, int64_t position) {
    bool ok = ReadBandwidth(receiver, position);
    if (ok) ok = ReadFrequencyOffset(receiver, position);
    if (ok) ok = ReadLossCompensation(receiver, position);
    // A failure midway leaves the fields already read replaced, so the flag marks the mix as not
    // valid. The single-field reads leave the flag alone.
    m_bValid = ok;
    return ok;
}

bool XtalFilter::ReadBandwidth(int64_t receiver, int64_t position) {
    return PromIO::ReadByte(kFilterBank, GetBandwidthOffset(receiver, position), m_bBandwidth);
}

bool XtalFilter::ReadFrequencyOffset(int64_t receiver, int64_t position) {
    return PromIO::ReadSByte(kFilterBank, GetFrequencyOffsetOffset(receiver, position), m_cFrequencyOffset);
}

bool XtalFilter::ReadLossCompensation(int64_t receiver, int64_t position) {
    return PromIO::ReadByte(kFilterBank, GetLossCompensationOffset(receiver, position), m_cLossCompensation);
}

// The plain byte write reads nothing back; a lost or refused write would otherwise pass as
// done, so the unsigned fields are verified like the signed one.
bool XtalFilter::WriteBandwidth(int64_t receiver, int64_t position) {
    const uint8_t address = GetBandwidthOffset(receiver, position);
    // The read-back is skipped when the write itself fails.
    return PromIO::Write(kFilterBank, address, m_bBandwidth) && PromIO::Verify(kFilterBank, address, m_bBandwidth);
}

bool XtalFilter::WriteFrequencyOffset(int64_t receiver, int64_t position) {
    return PromIO::WriteS(kFilterBank, GetFrequencyOffsetOffset(receiver, position), m_cFrequencyOffset);
}

bool XtalFilter::WriteLossCompensation(int64_t receiver, int64_t position) {
    const uint8_t address = GetLossCompensationOffset(receiver, position);
    return PromIO::Write(kFilterBank, address, m_cLossCompensation) &&
           PromIO::Verify(kFilterBank, address, m_cLossCompensation);
}
