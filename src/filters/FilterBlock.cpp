/*
 * Moves the crystal filter settings between the RadioState caches and the radio's configuration
 * memory. A read fetches bytes through SaveRestoreQ7Config and turns them into fresh cache
 * objects; a write encodes the same caches and sends the result. As the block carries both
 * receivers, a write needs the caches of both to be filled. TakeCopy and PutBack bracket a change,
 * so a caller can undo cache edits the radio did not take.
 */
#include "filters/FilterBlock.h"

#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioStateFilters.h"
#include "radio/SaveRestoreQ7Config.h"

namespace FilterBlock {

namespace {

constexpr int64_t kModeCW = 0, kModeLSB = 1, kModeAM = 4, kModeFM = 5;

// For receiver 1 and position 2 the bandwidth lies at 5 * 1 + 2 = 7, the offset at 17 and the loss
// at 39. The last map, receiver 1 and mode 5, lies at 31, just before the first loss byte.
size_t BandwidthAt(size_t r, size_t f) { return 5 * r + f; }
size_t OffsetAt(size_t r, size_t f) { return 10 + 5 * r + f; }
size_t MapAt(size_t r, size_t m) { return 20 + 6 * r + m; }
size_t LossAt(size_t r, size_t f) { return 32 + 5 * r + f; }

}  // namespace

uint8_t TxAddress(TxByte which) {
    switch (which) {
        case TxSSB:
            return kTxSSBAddress;
        case TxCW:
            return kTxCWAddress;
        // AM leaves the switch for the shared return below, which also covers a value outside the
        // enum.
        case TxAM:
            break;
    }
    return kTxAMAddress;
}

int64_t TxMode(TxByte which) {
    switch (which) {
        case TxSSB:
            return kModeLSB;
        case TxCW:
            return kModeCW;
        case TxAM:
            break;
    }
    return kModeAM;
}

std::vector<uint8_t> Encode() {
    std::vector<uint8_t> block(kFilterCount);
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f) {
            const auto& filter = RadioState::m_aFilter[r][f];
            // One gap gives up the whole block, so that zeros standing in for an unread filter
            // can't be sent to the radio.
            if (!filter) return {};
            block[BandwidthAt(r, f)] = filter->m_bBandwidth;
            // The cast keeps the bit pattern: an offset of -3 goes out as 253, and the int8_t cast
            // in Decode makes it -3 again.
            block[OffsetAt(r, f)] = uint8_t(filter->m_cFrequencyOffset);
            block[LossAt(r, f)] = filter->m_cLossCompensation;
        }
        for (size_t m = 0; m < 6; ++m) {
            const auto& map = RadioState::m_aFilterMap[r][m];
            if (!map) return {};
            block[MapAt(r, m)] = map->m_bMap;
        }
    }
    return block;
}

void Decode(const std::vector<uint8_t>& block) {
    if (block.size() < kFilterCount) return;
    for (size_t f = 0; f < 5; ++f) {
        for (size_t r = 0; r < 2; ++r) {
            // A new object takes the cache slot, so whoever still holds the former pointer goes on
            // seeing the old values.
            auto filter = std::make_shared<XtalFilter>();
            filter->m_bBandwidth = block[BandwidthAt(r, f)];
            filter->m_cFrequencyOffset = int8_t(block[OffsetAt(r, f)]);
            filter->m_cLossCompensation = block[LossAt(r, f)];
            RadioState::m_aFilter[r][f] = filter;
        }
    }
    for (size_t m = 0; m < 6; ++m) {
        for (size_t r = 0; r < 2; ++r) {
            auto map = std::make_shared<XtalFilterMap>();
            map->m_bMap = block[MapAt(r, m)];
            RadioState::m_aFilterMap[r][m] = map;
        }
    }
}

bool ReadFiltersER() {
    std::vector<uint8_t> block;
    if (!SaveRestoreQ7Config::ReadEEPromBlock(kFilterBank, kFilterAddress, kFilterCount, block)) return false;
    Decode(block);
    return true;
}

std::array<bool, 3> ReadTXFiltersER() {
    std::array<bool, 3> read{};
    for (TxByte which : {TxSSB, TxCW, TxAM}) {
        std::vector<uint8_t> data;
        if (!SaveRestoreQ7Config::ReadEEPromBlock(kTxBank, TxAddress(which), 1, data)) continue;
        read[size_t(which)] = true;
        switch (which) {
            case TxSSB:
                // LSB, USB and DATA share the SSB byte.
                for (int64_t m = kModeLSB; m <= 3; ++m) RadioState::m_abTxFilter[size_t(m)] = data[0];
                break;
            case TxCW:
                RadioState::m_abTxFilter[size_t(kModeCW)] = data[0];
                break;
            case TxAM:
                RadioState::m_abTxFilter[size_t(kModeAM)] = data[0];
                // Transmit FM always uses the first position.
                RadioState::m_abTxFilter[size_t(kModeFM)] = 0;
                break;
        }
    }
    return read;
}

bool WriteFiltersEW() {
    const std::vector<uint8_t> block = Encode();
    // Encode answers an unfilled cache with an empty vector; nothing is sent then.
    if (block.empty()) return false;
    return SaveRestoreQ7Config::WriteEEPromBlock(kFilterBank, kFilterAddress, block);
}

bool WriteTxFilterEW(TxByte which, uint8_t position) {
    return SaveRestoreQ7Config::WriteEEPromBlock(kTxBank, TxAddress(which), {position});
}

void ResetRadio() {
    platform::Serial& port = RadioLink::Port();
    port.Write(kResetCommand);
    // The restart wait starts only after XmitWait has returned.
    port.XmitWait();
    platform::Sleep(platform::ScaledMs(kResetWaitMs));
}

CacheCopy TakeCopy() {
    CacheCopy copy;
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f) {
            // An entry that was never filled keeps present at false, and PutBack then skips it.
            if (const auto& filter = RadioState::m_aFilter[r][f]) {
                copy.filters[r][f] = {true, filter->m_bBandwidth, filter->m_cLossCompensation,
                                      filter->m_cFrequencyOffset, filter->m_bValid};
            }
        }
        for (size_t m = 0; m < 6; ++m) {
            if (const auto& map = RadioState::m_aFilterMap[r][m])
                copy.maps[r][m] = {true, map->m_bMap, map->m_bValid};
        }
    }
    copy.tx = RadioState::m_abTxFilter;
    return copy;
}

void PutBack(const CacheCopy& copy) {
    for (size_t r = 0; r < 2; ++r) {
        for (size_t f = 0; f < 5; ++f) {
            const auto& saved = copy.filters[r][f];
            // Only the values are copied, into whichever object the cache holds now; the pointer
            // itself stays.
            const auto& filter = RadioState::m_aFilter[r][f];
            if (!saved.present || !filter) continue;
            filter->m_bBandwidth = saved.bandwidth;
            filter->m_cFrequencyOffset = saved.offset;
            filter->m_cLossCompensation = saved.loss;
            filter->m_bValid = saved.valid;
        }
        for (size_t m = 0; m < 6; ++m) {
            const auto& saved = copy.maps[r][m];
            const auto& map = RadioState::m_aFilterMap[r][m];
            if (!saved.present || !map) continue;
            map->m_bMap = saved.map;
            map->m_bValid = saved.valid;
        }
    }
    RadioState::m_abTxFilter = copy.tx;
}

}  // namespace FilterBlock
