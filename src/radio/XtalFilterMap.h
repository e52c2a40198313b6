#pragma once
// The enable map of one receiver and one mode: bit n set means filter position n serves the
// mode. Its byte lives in EEPROM bank 3 at 20 + 6 * receiver + mode.
#include <cstdint>

class XtalFilterMap {
public:
    uint8_t m_bMap = 0;
    bool m_bValid = false;  // set by Read; Write sends nothing while it is false

    void Enable(int64_t bit, bool on);
    bool IsEnabled(int64_t bit) const;

    bool Read(int64_t receiver, int64_t mode);
    // Written only after a successful Read, and read back: true when the radio holds m_bMap.
    bool Write(int64_t receiver, int64_t mode);
};
