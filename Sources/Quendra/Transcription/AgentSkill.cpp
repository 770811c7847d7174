/*
 * Builds the text of a skill file around the path of the running program and puts it into the
 * user's home folder. installAgentSkill joins the parts: the relative path gives the place, the
 * executable path goes through quotedPath into the text, and the result is written in one step.
 * The skill's name serves both as folder name and in the text's header, so the two agree.
 */
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/ProductHosts.hpp"

namespace quendra {
namespace {

// The path between double quotes as a shell reads it: the four characters that keep a meaning
// there get a backslash.
std::string quotedPath(const std::string& path) {
    std::string quoted = "\"";
    for (char character : path) {
        // The backslash has to be in the set too: a path ending in one would otherwise escape the
        // closing quote. As an example, `a$b\c` becomes `"a\$b\\c"`.
        if (character == '"' || character == '$' || character == '`' || character == '\\') quoted += '\\';
        quoted += character;
    }
    return quoted + "\"";
}

}  // namespace

std::filesystem::path agentSkillRelativePath() {
    return std::filesystem::path(".claude") / "skills" / std::string(agentSkillName) / "SKILL.md";
}

// The result is fixed in the skill when it is installed, so a program moved afterwards needs the
// skill installed again.
std::string agentSkillExecutablePath() {
    auto path = foundation::SystemProcessInfo::shared().executablePath();
    return path.empty() ? std::string("/usr/bin/quendra") : path.string();
}

std::string agentSkillText(const std::string& executablePath) {
    // Quoted once and used twice below, in the general command and in the example, so both name
    // the same program.
    const std::string program = quotedPath(executablePath);
    // Neighbouring literals join before any `+` applies, so a source line without `\n` continues
    // the same line of text. The tests look up the two commands by line index (10 and 17) and
    // count 26 lines, so a line added or removed here has to be matched there.
    return "---\n"
           "name: " + std::string(agentSkillName) + "\n"
           "description: Transcribe audio or video files (meetings, voice memos, interviews, podcasts, screen "
           "recordings) into text, timestamped text, Markdown or subtitles, on this computer with Quendra. Use when asked "
           "to transcribe, caption or get the words from a recording.\n"
           "---\n"
           "\n"
           "# Transcribe recordings with Quendra\n"
           "\n"
           "Quendra transcribes on this computer. The audio is never uploaded.\n"
           "\n"
           "```sh\n" +
           program +
           " --transcribe <file> [--speakers] [--format text|timestamped|markdown|srt|vtt] [--output <file or "
           "folder>]\n"
           "```\n"
           "\n"
           "- Any audio or video file your system can play works: m4a, mp3, wav, aiff, caf, mp4, mov and more.\n"
           "- Without `--output`, the transcript goes to standard output and nothing else does.\n"
           "- `--output <file>` saves it there instead. Given a folder, it saves `<recording name>.<txt|md|srt|vtt>`\n"
           "  inside it. If the user doesn't say where to save, save next to the recording with the same name:\n"
           "  `" + program + " --transcribe ~/Desktop/meeting.m4a --format markdown --output ~/Desktop/`\n"
           "  writes `~/Desktop/meeting.md`.\n"
           "- `--speakers` labels who is speaking (Speaker 1, Speaker 2 and so on). Use it for meetings and "
           "interviews.\n"
           "- `--format`: `text` (default), `timestamped`, `markdown`, `srt` or `vtt` (subtitles).\n"
           "- It's fast: about a second for a short clip and a few seconds for a 10-minute recording\n"
           "  (10 seconds or so with `--speakers`). Allow a few minutes before timing out on very long ones.\n"
           "- On failure it prints the reason to standard error and exits with status 1.\n"
           "- `--help` shows these options. If the program isn't at that path, Quendra isn't installed\n"
           "  there: ask the user where it is, or point them to https://" + std::string(ProductHosts::website) + "/.";
}

std::filesystem::path installAgentSkill() {
    const auto file = foundation::Folders::home() / agentSkillRelativePath();
    // Must come before the write, which needs the folder. Folders that already exist are no error,
    // so installing again works; a plain file in the way makes this throw.
    std::filesystem::create_directories(file.parent_path());
    foundation::writeFileAtomically(file, agentSkillText(agentSkillExecutablePath()));
    return file;
}

}  // namespace quendra
