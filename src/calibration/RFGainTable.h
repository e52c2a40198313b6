#pragma once
// One receiver's RF gain table: 128 bytes that its DSP computes and the radio keeps in EEPROM
// bank 77 (the main receiver's at addresses 0 to 127, the sub receiver's at 128 to 255). The
// program never looks into the bytes.
#include <array>
#include <cstdint>

using RFGainTable = std::array<uint8_t, 128>;

namespace RFGain {

constexpr int kBank = 77;
constexpr int kMainOffset = 0;
constexpr int kSubOffset = 128;

// The factory default table, the same for both receivers.
constexpr RFGainTable kFactoryDefault = {
    32, 0,  116, 1,  53, 1,  55, 2,  56,  2,  57,  1,  57, 3,   60, 3,   //
    58, 2,  60,  3,  59, 3,  61, 4,  62,  5,  62,  6,  61, 6,   60, 8,   //
    63, 9,  60,  12, 60, 13, 62, 14, 61,  16, 63,  15, 60, 15,  64, 14,  //
    63, 15, 63,  16, 62, 20, 63, 26, 64,  31, 65,  34, 63, 39,  63, 45,  //
    65, 51, 63,  62, 64, 74, 65, 80, 64,  59, 63,  17, 62, 2,   68, 1,   //
    62, 0,  63,  0,  65, 0,  63, 0,  63,  1,  64,  0,  64, 0,   64, 1,   //
    65, 3,  61,  6,  67, 19, 65, 32, 65,  36, 63,  24, 64, 11,  65, 7,   //
    66, 3,  60,  4,  66, 1,  65, 0,  238, 0,  116, 81, 35, 109, 83, 56,  //
};

}  // namespace RFGain
