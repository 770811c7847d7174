#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <array>
#include <charconv>

namespace foundation {
namespace {

constexpr std::array<const char*, 6> kUnits{"KB", "MB", "GB", "TB", "PB", "EB"};

// `value` with at most one decimal, a trailing ".0" dropped.
std::string decimal(double value, int decimals) {
    std::array<char, 32> text{};
    auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals).ptr;
    std::string number(text.data(), end);
    if (number.size() > 2 && number.ends_with(".0")) number.resize(number.size() - 2);
    return number;
}

}  // namespace

std::string formatByteCountBinary(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Round first, so 1023.96 KB reads as 1 MB rather than 1024 KB.
    while (unit + 1 < kUnits.size() && value >= 1023.95) value /= 1024, ++unit;
    return decimal(value, 1) + " " + kUnits[unit];
}

std::string formatByteCountDecimal(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    while (unit + 1 < kUnits.size() && value >= 999.5) value /= 1000, ++unit;
    // 99.96 rounds to 100 at one decimal: from there on, whole units.
    return decimal(value, value >= 99.95 ? 0 : 1) + " " + kUnits[unit];
}

}  // namespace foundation
