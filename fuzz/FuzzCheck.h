/*
 * Aborts the run on a broken property and gives the targets locale-free helpers for raw bytes, hex
 * digits and case-blind comparison.
 */
#pragma once
// What every fuzz target uses: a property that does not hold stops the run, and libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string>

// The do/while (0) makes the macro one statement, so it can stand unbraced between if and else;
// `what` must be a C string.
#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, what);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// The explicit size keeps zero bytes in the input.
inline std::string Bytes(const unsigned char* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

inline bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Call only for digits IsHexDigit accepts: 'f' gives 5 + 10 = 15, but 'G' would fall through to
// 16.
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool SameNoCase(const std::string& a, const std::string& b) {
    // Equal sizes keep b[i] in range below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace fuzz
