#pragma once
// The voice command table: for every spoken command its display name, default phrase, phrase in
// force, switch, texts and icon. It holds no state: every value is read from the settings or the
// command word at the moment of the call. The enumeration itself, its switches as read and the
// developer commands are in Settings/VoiceCommand, which the settings' commands in force need.
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

inline constexpr std::string_view kReadAloudSwitchSource = "Settings › Voice commands";

namespace VoiceCommands {

// All eleven, in table order (the order the page and the sheet list them in).
const std::array<VoiceCommand, 11>& allCases();
std::string_view rawValue(VoiceCommand command);
std::optional<VoiceCommand> fromRawValue(std::string_view text);
// The commands the Voice Commands page lists: all but wake and the developer commands.
std::vector<VoiceCommand> paneCommands();

// Display name: the command word and a title ("Power Send"); empty for developer commands.
std::string spokenName(VoiceCommand command);
std::string spokenName(VoiceCommand command, const Settings& settings);
// The phrase when none is saved, for the command word in force.
std::string defaultPhrase(VoiceCommand command);
// The saved phrase trimmed of blanks and tabs, or the default phrase when that is empty.
std::string phrase(VoiceCommand command, const Settings& settings);
// Stores the text unchanged as the command's phrase; nothing for command and setting.
void setPhrase(VoiceCommand command, const std::string& text, Settings& settings);
// Switches the command; switching on never leaves a phrase command with a blank phrase.
void setOn(VoiceCommand command, bool on, Settings& settings);

std::string help(VoiceCommand command);
// The phrase in quotes as the user says it ("“Power, privacy on”").
std::string said(VoiceCommand command, const Settings& settings);
// Markdown: only ** for bold.
std::string explanation(VoiceCommand command, const Settings& settings);
std::string example(VoiceCommand command, const Settings& settings);
std::string_view symbolName(VoiceCommand command);

}  // namespace VoiceCommands
}  // namespace quendra
