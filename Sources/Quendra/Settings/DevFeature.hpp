#pragma once
// Developer switches. The five power* features stand for optional voice commands that are
// withheld from ordinary users; saveRecordings keeps every dictation's audio (the status menu
// says so); newReplies gates nothing else in this build. This is the public build: every
// feature is off, no developer mark is shown and nothing about them is stored.
#include "Platform/Foundation/RawValue.hpp"

namespace quendra {

enum class DevFeature { powerSwitch, powerBack, powerTab, powerShortcut, powerSettings, saveRecordings, newReplies };

namespace DevFeatures {
// Whether developer marks (the " [DEV]" suffix, the pills) are drawn: never in this build.
inline constexpr bool marksShown = false;
}  // namespace DevFeatures

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::DevFeature> {
    static constexpr std::array<std::string_view, 7> names{"powerSwitch",   "powerBack",      "powerTab",  "powerShortcut",
                                                           "powerSettings", "saveRecordings", "newReplies"};
};
