#pragma once
// The pages of the Settings window, in sidebar order (the order search results are ranked by).
#include "Platform/Foundation/RawValue.hpp"

#include <array>
#include <string_view>

namespace quendra {

enum class SettingsTab { general, microphone, voice, apps, dictionary, snippets, speed, privacy, agents, troubleshooting };

// The sidebar's two groups, top to bottom.
inline constexpr std::array kSidebarFirstGroup{SettingsTab::general,    SettingsTab::microphone, SettingsTab::voice,
                                               SettingsTab::apps,       SettingsTab::dictionary, SettingsTab::snippets,
                                               SettingsTab::speed};
inline constexpr std::array kSidebarSecondGroup{SettingsTab::privacy, SettingsTab::agents, SettingsTab::troubleshooting};

std::string_view title(SettingsTab tab);
// The page's icon, a symbol name.
std::string_view icon(SettingsTab tab);

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::SettingsTab> {
    static constexpr std::array<std::string_view, 10> names{
        "general", "microphone", "voice", "apps", "dictionary", "snippets", "speed", "privacy", "agents", "troubleshooting"};
};
