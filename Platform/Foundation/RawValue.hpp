#pragma once
// Enumerations with text raw values. An enumeration specializes RawValues<E> with its names in
// case order (cases numbered from 0); rawValue() and fromRawValue<E>() then work for it.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace foundation {

template <class E>
struct RawValues;  // static constexpr std::array<std::string_view, N> names{...};

template <class E>
constexpr std::string_view rawValue(E value) {
    return RawValues<E>::names[static_cast<std::size_t>(value)];
}

// Exact (case-sensitive) match of a raw value; nothing for any other text.
template <class E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    const auto& names = RawValues<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

template <class E>
constexpr auto allCases() {
    std::array<E, RawValues<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

}  // namespace foundation
