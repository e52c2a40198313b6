/*
 * Judges a filter set by running rule functions over a Screen, each answering with the text to
 * show or an empty string. Check stops at the first text, so the order of its list decides which
 * message wins. CheckShownAndStored then repeats the pass on a copy rounded to what the radio
 * holds.
 */
#include "filters/FilterRules.h"

#include "filters/FilterText.h"

namespace FilterRules {

namespace {

int64_t BandwidthAt(const Screen& s, int64_t position) {
    // A position outside 0 to 4 reads as 0 Hz, so it fails the width tests instead of indexing
    // past the array.
    return position >= 0 && position < 5 ? s.bandwidth[size_t(position)] : 0;
}

bool IsAMFilter(const Screen& s, int64_t position) {
    const int64_t bw = BandwidthAt(s, position);
    return s.mcuRevision >= kWideAMRevision ? bw >= 6000 : bw == 6000;
}

}  // namespace

bool IsTxFilterWidth2700(const Screen& s, int64_t position) {
    const int64_t bw = BandwidthAt(s, position);
    return bw >= 2700 && bw <= 2800;
}

std::string TxCWSSB(const Screen& s) {
    if (!s.mainReceiver) return {};
    if (IsTxFilterWidth2700(s, s.txCW) && IsTxFilterWidth2700(s, s.txSSB)) return {};
    return "Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB";
}

std::string TxFM(const Screen& s) {
    if (!s.mainReceiver) return {};
    // Transmit FM always uses Filter 1, so a 13 kHz filter belongs there.
    for (int64_t p = 1; p < 5; ++p)
        if (s.bandwidth[size_t(p)] == 13000) return "Install the FM filter in position 1";
    return {};
}

std::string TxAM(const Screen& s) {
    if (!s.mainReceiver) return {};
    bool anyAM = false;
    for (int64_t p = 0; p < 5; ++p) {
        if (!IsAMFilter(s, p)) continue;
        anyAM = true;
        if (p == s.txAM) return {};
    }
    // With no AM filter fitted there is nothing better to choose, so the rule holds.
    if (!anyAM) return {};
    return s.mcuRevision >= kWideAMRevision ? "Choose a 13 or 6 kHz filter for Tx AM"
                                            : "Choose your 6.00 kHz filter for Tx AM";
}

std::string ReceiveEnable(const Screen& s) {
    for (size_t p = 0; p < 5; ++p) {
        if (s.bandwidth[p] != 0) continue;
        for (size_t m = 0; m < 6; ++m)
            if (s.enable[p][m])
                return "Empty filter slot " + std::to_string(p + 1) +
                       "(zero Bandwidth). Filter cannot be enabled for any mode";
    }
    return {};
}

std::string Check(const Screen& s) {
    for (auto rule : {TxCWSSB, TxFM, TxAM, ReceiveEnable}) {
        std::string message = rule(s);
        if (!message.empty()) return message;
    }
    return {};
}

Screen AsStored(Screen s) {
    for (auto& bw : s.bandwidth) bw = FilterText::StoredBandwidth(bw);
    return s;
}

std::string CheckShownAndStored(const Screen& s) {
    std::string message = Check(s);
    // Rounding can break a rule: 12800 Hz in position 1 passes TxFM as shown, but is stored as
    // 13000 and then draws the FM message.
    if (message.empty()) message = Check(AsStored(s));
    return message;
}

}  // namespace FilterRules
