/*
 * Changes one byte of filter enable bits in memory and moves it between the radio's EEPROM and
 * m_bMap; Read has to come first, because Write refuses until a read has succeeded.
 */
#include "radio/XtalFilterMap.h"

#include "radio/PromIO.h"
#include "radio/XtalFilter.h"

namespace {
// Bit 3 gives 0x08; the cut to 8 bits keeps positions 0 to 7.
uint8_t Mask(int64_t bit) { return uint8_t((uint64_t(1) << (bit & 63)) & 0xFF); }
}  // namespace

void XtalFilterMap::Enable(int64_t bit, bool on) {
    const uint8_t mask = Mask(bit);
    m_bMap = on ? uint8_t(m_bMap | mask) : uint8_t(m_bMap & ~mask);
}

bool XtalFilterMap::IsEnabled(int64_t bit) const {
    const uint8_t mask = Mask(bit);
    return (m_bMap & mask) == mask;
}

bool XtalFilterMap::Read(int64_t receiver, int64_t mode) {
    m_bValid = PromIO::ReadByte(PromIO::BankFilterConfig, XtalFilter::GetModeMapOffset(receiver, mode), m_bMap);
    return m_bValid;
}

bool XtalFilterMap::Write(int64_t receiver, int64_t mode) {
    if (!m_bValid) return false;
    const uint8_t address = XtalFilter::GetModeMapOffset(receiver, mode);
    return PromIO::Write(PromIO::BankFilterConfig, address, m_bMap) &&
           PromIO::Verify(PromIO::BankFilterConfig, address, m_bMap);
}
