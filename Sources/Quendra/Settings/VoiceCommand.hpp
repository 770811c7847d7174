#pragma once
// The voice commands, their switches, saved phrases and default phrases.
#include "Platform/Foundation/RawValue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quendra {

class Settings;
template <typename T>
class Property;

enum class DevFeature;

// Stored in one byte; the table of their names, texts and switches is Commands/VoiceCommandTable.
enum class VoiceCommand : uint8_t {
    send, finish, wake, command, read, switchApp, goBack, tab, shortcut, privacy, setting
};

namespace VoiceCommands {

// The six optional commands, in the order of their switches.
inline constexpr std::array<VoiceCommand, 6> optional{
    VoiceCommand::switchApp, VoiceCommand::goBack, VoiceCommand::tab,
    VoiceCommand::shortcut,  VoiceCommand::privacy, VoiceCommand::setting};

// The stored switch of the command, and its stored phrase (none for command and setting).
Property<bool>& switchProperty(VoiceCommand command, Settings& settings);
const Property<bool>& switchProperty(VoiceCommand command, const Settings& settings);
Property<std::string>* phraseProperty(VoiceCommand command, Settings& settings);
const Property<std::string>* phraseProperty(VoiceCommand command, const Settings& settings);
// Whether the command is switched on in the settings.
bool isOn(VoiceCommand command, const Settings& settings);
// The phrase the user saved for the command; empty for command and setting.
std::string savedPhrase(VoiceCommand command, const Settings& settings);
// The phrase the command has when nothing is saved, for the command word in force `word`.
std::string defaultPhrase(VoiceCommand command, std::string_view word);
// The developer feature the command belongs to, if any.
std::optional<DevFeature> devFeature(VoiceCommand command);
// The commands that belong to a developer feature (withheld from ordinary users); made once.
const std::set<VoiceCommand>& developerCommands();

}  // namespace VoiceCommands
}  // namespace quendra

template <>
struct foundation::RawValues<quendra::VoiceCommand> {
    static constexpr std::array<std::string_view, 11> names{
        "send", "finish", "wake", "command", "read", "switchApp",
        "goBack", "tab", "shortcut", "privacy", "setting"};
};
