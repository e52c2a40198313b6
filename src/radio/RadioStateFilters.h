#pragma once
// The crystal filter cache of the radio state: five filters and six enable maps per
// receiver, the transmit filter byte per mode and the sub receiver (HIB2) option flag.
// The crystal filter editor reads and changes the cached objects directly. Every operation
// that talks to the radio uses the one-byte commands and brackets them with hidden command
// mode itself (firmware below 3.83; later firmware uses block commands in the editor), leaving
// it with the radio's own auto-information and extended mode, asked for first.
#include <array>
#include <cstdint>
#include <memory>

#include "radio/XtalFilter.h"
#include "radio/XtalFilterMap.h"

namespace RadioState {

// Elements appear when first read and are replaced by every later read; an editor that still
// holds an older one keeps a valid object.
inline std::array<std::array<std::shared_ptr<XtalFilter>, 5>, 2> m_aFilter;
inline std::array<std::array<std::shared_ptr<XtalFilterMap>, 6>, 2> m_aFilterMap;
inline std::array<uint8_t, 6> m_abTxFilter{};
inline bool m_fHib2OptionEnabled = false;

// The cached objects themselves (not copies); nullptr when never read or out of range.
std::shared_ptr<XtalFilter> GetFilter(int64_t receiver, int64_t position);
std::shared_ptr<XtalFilterMap> GetFilterMap(int64_t receiver, int64_t mode);
uint8_t GetTxFilter(int64_t mode);

bool ReadFilters(int64_t receiver);
bool ReadFilter(int64_t receiver, int64_t position);
bool ReadFilterMode(int64_t receiver, int64_t mode);
bool ReadTxFilters();
bool ReadTxFilter(int64_t mode, uint8_t& value);

// Writes of cached elements; an element never read sends nothing and gives false.
bool WriteFilterBandwidth(int64_t receiver, int64_t position);
bool WriteFilterFrequencyOffset(int64_t receiver, int64_t position);
bool WriteFilterLossCompensation(int64_t receiver, int64_t position);
bool WriteFilterMap(int64_t receiver, int64_t mode);
// Writes the value as the mode's transmit filter byte; the cache is left to the caller.
bool WriteTxFilter(int64_t mode, uint8_t value);

bool ReadHib2OptionEnable();
bool IsHib2OptionEnabled();

// Bank 0 address of a mode's transmit filter byte; -1 for FM, which has none.
int TxFilterAddress(int64_t mode);

}  // namespace RadioState
