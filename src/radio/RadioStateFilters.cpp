/*
 * Keeps the crystal filter settings read from the radio in shared arrays and writes single
 * elements back. Reads put fresh objects into the arrays; the getters hand out those same objects,
 * so an edit made through the pointer is what the next write sends. Whole-receiver reads, transmit
 * filter sweeps and writes run inside hidden command mode, while the single-element reads do not
 * enter it here, so a direct caller has to arrange it.
 */
#include "radio/RadioStateFilters.h"

#include "platform/Time.h"
#include "radio/PromIO.h"
#include "radio/SaveRestoreQ7Config.h"

namespace RadioState {

namespace {

bool ValidReceiver(int64_t r) { return r == 0 || r == 1; }
bool ValidPosition(int64_t f) { return f >= 0 && f < 5; }
bool ValidMode(int64_t m) { return m >= 0 && m < 6; }

// Runs one element write inside hidden command mode; nothing is sent without an element.
template <class Element, class WriteFn>
bool WriteCached(const std::shared_ptr<Element>& element, WriteFn write) {
    // Tested before hidden command mode is entered, so an empty or out-of-range element causes no
    // exchange at all.
    if (!element) return false;
    return SaveRestoreQ7Config::InHiddenCommandMode([&] { return write(*element); });
}

}  // namespace

std::shared_ptr<XtalFilter> GetFilter(int64_t receiver, int64_t position) {
    if (!ValidReceiver(receiver) || !ValidPosition(position)) return nullptr;
    return m_aFilter[size_t(receiver)][size_t(position)];
}

std::shared_ptr<XtalFilterMap> GetFilterMap(int64_t receiver, int64_t mode) {
    if (!ValidReceiver(receiver) || !ValidMode(mode)) return nullptr;
    return m_aFilterMap[size_t(receiver)][size_t(mode)];
}

uint8_t GetTxFilter(int64_t mode) { return ValidMode(mode) ? m_abTxFilter[size_t(mode)] : 0; }

// The new object enters the cache before it is read, so GetFilter returns it even when the read
// fails.
bool ReadFilter(int64_t receiver, int64_t position) {
    if (!ValidReceiver(receiver) || !ValidPosition(position)) return false;
    auto filter = std::make_shared<XtalFilter>();
    m_aFilter[size_t(receiver)][size_t(position)] = filter;
    return filter->Read(receiver, position);
}

bool ReadFilterMode(int64_t receiver, int64_t mode) {
    if (!ValidReceiver(receiver) || !ValidMode(mode)) return false;
    auto map = std::make_shared<XtalFilterMap>();
    m_aFilterMap[size_t(receiver)][size_t(mode)] = map;
    return map->Read(receiver, mode);
}

bool ReadFilters(int64_t receiver) {
    return SaveRestoreQ7Config::InHiddenCommandMode([&] {
        bool filtersOk = true;
        // The first failed filter ends this loop, but the maps below are still tried; the result
        // is true only if both loops finish.
        for (int64_t f = 0; f < 5 && filtersOk; ++f) {
            filtersOk = ReadFilter(receiver, f);
            platform::YieldThread();
        }
        bool mapsOk = true;
        for (int64_t m = 0; m < 6 && mapsOk; ++m) {
            mapsOk = ReadFilterMode(receiver, m);
            platform::YieldThread();
        }
        return filtersOk && mapsOk;
    });
}

// Modes 1 to 3 share address 45, so writing the byte for mode 2 also changes it for modes 1 and 3.
int TxFilterAddress(int64_t mode) {
    switch (mode) {
        case 1:
        case 2:
        case 3:
            return 45;
        case 4:
            return 92;
        case 5:
            return -1;
        default:
            return 38;
    }
}

bool ReadTxFilter(int64_t mode, uint8_t& value) {
    const int address = TxFilterAddress(mode);
    // Must come before the cast below, which would turn -1 into address 255. Mode 5 therefore
    // gives 0 and succeeds without an exchange.
    if (address < 0) {
        value = 0;
        return true;
    }
    return PromIO::ReadByte(PromIO::BankGPConfig, uint8_t(address), value);
}

bool ReadTxFilters() {
    return SaveRestoreQ7Config::InHiddenCommandMode([] {
        bool all = true;
        for (int64_t m = 0; m < 6; ++m) {
            // Starts from the cached byte and goes on after a failure, so one unreadable mode does
            // not keep the later ones from being read.
            uint8_t value = m_abTxFilter[size_t(m)];
            if (!ReadTxFilter(m, value)) all = false;
            m_abTxFilter[size_t(m)] = value;
            platform::YieldThread();
        }
        return all;
    });
}

bool WriteFilterBandwidth(int64_t receiver, int64_t position) {
    return WriteCached(GetFilter(receiver, position),
                       [&](XtalFilter& f) { return f.WriteBandwidth(receiver, position); });
}

bool WriteFilterFrequencyOffset(int64_t receiver, int64_t position) {
    return WriteCached(GetFilter(receiver, position),
                       [&](XtalFilter& f) { return f.WriteFrequencyOffset(receiver, position); });
}

bool WriteFilterLossCompensation(int64_t receiver, int64_t position) {
    return WriteCached(GetFilter(receiver, position),
                       [&](XtalFilter& f) { return f.WriteLossCompensation(receiver, position); });
}

bool WriteFilterMap(int64_t receiver, int64_t mode) {
    return WriteCached(GetFilterMap(receiver, mode),
                       [&](XtalFilterMap& m) { return m.Write(receiver, mode); });
}

bool WriteTxFilter(int64_t mode, uint8_t value) {
    const int address = TxFilterAddress(mode);
    // For mode 5 the address test short-circuits: nothing is written and the lambda still reports
    // success.
    return SaveRestoreQ7Config::InHiddenCommandMode(
        [&] { return address < 0 || PromIO::Write(PromIO::BankGPConfig, uint8_t(address), value); });
}

// Hands over the cached flag itself, which IsHib2OptionEnabled later returns without asking the
// radio.
bool ReadHib2OptionEnable() { return PromIO::ReadHib2OptionEnable(m_fHib2OptionEnabled); }

bool IsHib2OptionEnabled() { return m_fHib2OptionEnabled; }

}  // namespace RadioState
