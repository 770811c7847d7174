#pragma once
// The kinds of microphone, in their default order of preference.
#include "Platform/Foundation/RawValue.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra {

enum class MicKind { headphones, usb, display, builtIn };

namespace MicKindOrder {
// The stored names read as kinds (unknown names dropped, repeats kept once at their first
// place), then the missing kinds in default order: always all four kinds.
std::vector<MicKind> order(const std::optional<std::vector<std::string>>& names);
}  // namespace MicKindOrder

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::MicKind> {
    static constexpr std::array<std::string_view, 4> names{"headphones", "usb", "display", "builtIn"};
};
