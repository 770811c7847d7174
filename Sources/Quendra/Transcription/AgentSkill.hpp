#pragma once
// The skill that teaches coding assistants to transcribe recordings with this program's own
// command line: its text for an executable path, and its installation into the assistant's
// skills folder in the user's home.
#include <filesystem>
#include <string>
#include <string_view>

namespace quendra {

inline constexpr std::string_view agentSkillName = "quendra-transcribe";

// The skill file's place relative to the home folder.
std::filesystem::path agentSkillRelativePath();

// The running executable (/proc/self/exe), "/usr/bin/quendra" when it cannot be read.
std::string agentSkillExecutablePath();

// The skill text for an executable path: 26 lines, no line feed after the last. The path stands
// in double quotes with `"`, `$`, backquote and `\` escaped, so no path changes the command.
std::string agentSkillText(const std::string& executablePath);

// Writes the skill for the running executable to ~/.claude/skills/quendra-transcribe/SKILL.md
// (folders made as needed, the file replaced atomically) and returns the file's path. Throws
// std::filesystem::filesystem_error (a folder) or foundation::Error (the file) with the file
// system's reason.
std::filesystem::path installAgentSkill();

}  // namespace quendra
