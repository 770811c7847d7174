#pragma once
// A JSON value read as a token id or count of a model file: an integer (not a number with a
// fraction or an exponent) within int's range, else nothing.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace velomir {

inline std::optional<int> jsonInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(number);
    }
    if (!value.is_number_integer()) return std::nullopt;
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace velomir
