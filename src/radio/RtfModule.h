#pragma once
#include <cstdint>
#include <string>

namespace RtfModule {

// The value in upper-case hexadecimal, with a leading "0" below 16 ("0F", "10", "FF").
std::string Hex2(int64_t value);

}  // namespace RtfModule
