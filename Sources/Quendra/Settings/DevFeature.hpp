#pragma once
// Developer switches. The five power* features stand for optional voice commands that are
// withheld from ordinary users; saveRecordings keeps every dictation's audio (the status menu
// says so).
#include "Platform/Foundation/RawValue.hpp"

namespace quendra {

enum class DevFeature { powerSwitch, powerBack, powerTab, powerShortcut, powerSettings, saveRecordings };

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::DevFeature> {
    static constexpr std::array<std::string_view, 6> names{
        "powerSwitch", "powerBack", "powerTab", "powerShortcut", "powerSettings", "saveRecordings"};
};
