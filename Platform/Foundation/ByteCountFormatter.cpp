#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <array>
#include <charconv>

namespace foundation {
namespace {

constexpr std::array<const char*, 6> kUnits{"KB", "MB", "GB", "TB", "PB", "EB"};

// `value` with `decimals` decimals, a trailing ".0" dropped.
std::string decimal(double value, int decimals) {
    std::array<char, 32> text{};
    auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals).ptr;
    std::string number(text.data(), end);
    if (number.size() > 2 && number.ends_with(".0")) number.resize(number.size() - 2);
    return number;
}

// `bytes` in units of `base` from KB up, with one decimal, or in whole units from 100 up when
// `wholeFromHundred`.
std::string formatIn(std::uint64_t bytes, double base, bool wholeFromHundred) {
    if (bytes == 1) return "1 byte";
    if (double(bytes) < base) return std::to_string(bytes) + " bytes";
    double value = double(bytes) / base;
    std::size_t unit = 0;
    // Round first, so 1023.96 KB reads as 1 MB rather than 1024 KB (999.5 KB as 1 MB in whole
    // units).
    const double roundsToNext = base - (wholeFromHundred ? 0.5 : 0.05);
    while (unit + 1 < kUnits.size() && value >= roundsToNext) value /= base, ++unit;
    // 99.96 rounds to 100 at one decimal: from there on, whole units.
    return decimal(value, wholeFromHundred && value >= 99.95 ? 0 : 1) + " " + kUnits[unit];
}

}  // namespace

std::string formatByteCountBinary(std::uint64_t bytes) { return formatIn(bytes, 1024, false); }

std::string formatByteCountDecimal(std::uint64_t bytes) { return formatIn(bytes, 1000, true); }

}  // namespace foundation
