#pragma once
// How often the updater looks for a new version.
#include "Platform/Foundation/RawValue.hpp"

namespace quendra::Updater {

enum class Frequency { daily, weekly, never };

}  // namespace quendra::Updater

template <>
struct foundation::RawValues<quendra::Updater::Frequency> {
    static constexpr std::array<std::string_view, 3> names{"daily", "weekly", "never"};
};
