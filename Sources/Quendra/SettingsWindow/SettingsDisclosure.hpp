#pragma once
// The folded sections of the settings pages whose open state is remembered: each one's raw value
// is its user-defaults key (true: open; absent: closed), its title the fold's title.
#include "Platform/Foundation/RawValue.hpp"

#include <string_view>

namespace quendra {

enum class SettingsDisclosure { dictation, wakeWord, diagnostics };

std::string_view title(SettingsDisclosure disclosure);

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::SettingsDisclosure> {
    static constexpr std::array<std::string_view, 3> names{
        "settingsOpen.advancedDictationOptions", "settingsOpen.advancedWakeWordOptions", "settingsOpen.diagnostics"};
};
