#pragma once
// How many dictations the history keeps.
#include "Platform/Foundation/RawValue.hpp"

namespace quendra {

enum class HistoryKeep { thousand, tenThousand, everything, custom };

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::HistoryKeep> {
    static constexpr std::array<std::string_view, 4> names{"thousand", "tenThousand", "everything", "custom"};
};
