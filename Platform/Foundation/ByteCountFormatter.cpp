#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <array>
#include <charconv>

namespace foundation {

std::string formatByteCountBinary(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Round first, so 1023.96 KB reads as 1 MB rather than 1024 KB.
    while (unit + 1 < units.size() && value >= 1023.95) value /= 1024, ++unit;
    std::array<char, 32> text{};
    auto end = std::to_chars(text.data(), text.data() + text.size(), value,
                             std::chars_format::fixed, 1).ptr;
    std::string number(text.data(), end);
    if (number.size() > 2 && number.ends_with(".0")) number.resize(number.size() - 2);
    return number + " " + units[unit];
}

}  // namespace foundation
