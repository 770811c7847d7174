#pragma once
// Enumerations with text raw values, declared once as a table beside the enumeration:
//
//   enum class Chunk { small, large };
//   constexpr RawValueTable<Chunk, 2> rawValueTable(Chunk) { return {{{{Chunk::small, "s"}, ...}}};
//   }
//
// then rawValue(chunk), fromRawValue<Chunk>("s") and allCases<Chunk>() work for it. The table's
// order is the enumeration's order of all cases.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace velomir {

template <typename Enum, std::size_t N>
struct RawValueTable {
    std::array<std::pair<Enum, std::string_view>, N> entries;

    constexpr std::string_view rawValue(Enum value) const {
        for (const auto& [entry, text] : entries)
            if (entry == value) return text;
        return {};
    }
    constexpr std::optional<Enum> fromRawValue(std::string_view text) const {
        for (const auto& [entry, raw] : entries)
            if (raw == text) return entry;
        return std::nullopt;
    }
    constexpr std::array<Enum, N> allCases() const {
        std::array<Enum, N> cases{};
        for (std::size_t i = 0; i < N; ++i) cases[i] = entries[i].first;
        return cases;
    }
};

template <typename Enum>
concept HasRawValueTable = requires(Enum value) { rawValueTable(value).entries; };

template <HasRawValueTable Enum>
constexpr std::string_view rawValue(Enum value) {
    return rawValueTable(Enum{}).rawValue(value);
}

// Exact, case-sensitive match of one raw value; nothing for any other text.
template <HasRawValueTable Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    return rawValueTable(Enum{}).fromRawValue(text);
}

template <HasRawValueTable Enum>
constexpr auto allCases() {
    return rawValueTable(Enum{}).allCases();
}

}  // namespace velomir
