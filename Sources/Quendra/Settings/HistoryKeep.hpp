#pragma once
// How many dictations the history keeps; stored by the settings under its text form.
#include "Platform/Foundation/RawValue.hpp"

#include <string_view>

namespace quendra {

enum class HistoryKeep { thousand, tenThousand, everything, custom };

// The choice's label in the keep pop-up.
constexpr std::string_view label(HistoryKeep keep) {
    switch (keep) {
    case HistoryKeep::thousand: return "1,000 dictations";
    case HistoryKeep::tenThousand: return "10,000 dictations";
    case HistoryKeep::everything: return "Everything";
    case HistoryKeep::custom: return "Custom\u2026";
    }
    return {};
}

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::HistoryKeep> {
    static constexpr std::array<std::string_view, 4> names{"thousand", "tenThousand", "everything", "custom"};
};
