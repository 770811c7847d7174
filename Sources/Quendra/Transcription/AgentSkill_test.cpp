/*
 * Checks the skill's text line by line, the quoting of awkward paths, and the installation into a
 * temporary home. The text tests touch no files; the install tests create the TemporaryHome first,
 * so that the skill lands there and not in the real home folder.
 */
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace quendra {
namespace {

// getline gives the same lines with or without a final line feed, so the ending needs a check of
// its own on the text's last character.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(AgentSkill, TextHasTheHeaderTheCommandAndEndsWithoutALineFeed) {
    const auto text = agentSkillText("/usr/bin/quendra");
    const auto lines = linesOf(text);
    // An assertion that stops the test, since the fixed indices below would run past a shorter
    // list.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], "name: quendra-transcribe");
    EXPECT_EQ(lines[3], "---");
    EXPECT_EQ(lines[9], "```sh");
    EXPECT_EQ(lines[10], "\"/usr/bin/quendra\" --transcribe <file> [--speakers] [--format "
                         "text|timestamped|markdown|srt|vtt] [--output <file or folder>]");
    EXPECT_EQ(lines[17], "  `\"/usr/bin/quendra\" --transcribe ~/Desktop/meeting.m4a --format markdown --output "
                         "~/Desktop/`");
    EXPECT_EQ(lines[25], "  there: ask the user where it is, or point them to https://quendra.app/.");
    EXPECT_EQ(text.back(), '.');
}

TEST(AgentSkill, PathsKeepTheirBlanksAndCannotBreakOutOfTheQuotes) {
    struct Case {
        std::string path, quoted;
    } cases[] = {
        {"/opt/My Apps/quendra", "\"/opt/My Apps/quendra\""},
        {"/tmp/a\"; rm -rf ~; \"", "\"/tmp/a\\\"; rm -rf ~; \\\"\""},
        {"/tmp/$(id)/`id`/x\\y", "\"/tmp/\\$(id)/\\`id\\`/x\\\\y\""},
    };
    for (const auto& [path, quoted] : cases) {
        const auto lines = linesOf(agentSkillText(path));
        // The extra character is the blank after the closing quote, which shows that the quoted
        // path ends exactly there.
        EXPECT_EQ(lines[10].substr(0, quoted.size() + 1), quoted + " ") << path;
        // Four more characters: two blanks and a backquote before the path, one blank after it.
        EXPECT_EQ(lines[17].substr(0, quoted.size() + 4), "  `" + quoted + " ") << path;
    }
}

TEST(AgentSkill, InstallMakesTheFoldersAndReplacesAnEarlierFile) {
    testing::TemporaryHome home;
    const auto file = home.root() / ".claude/skills/quendra-transcribe/SKILL.md";
    EXPECT_EQ(installAgentSkill(), file);
    const auto expected = agentSkillText(agentSkillExecutablePath());
    EXPECT_EQ(foundation::readFileText(file), expected);
    foundation::writeFileAtomically(file, std::string_view("old skill"));
    installAgentSkill();
    EXPECT_EQ(foundation::readFileText(file), expected);
    // One entry in the folder means that replacing the file left no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(AgentSkill, InstallThrowsWhenTheFolderCannotBeMade) {
    testing::TemporaryHome home;
    // A plain file takes the place of the first folder on the way, so creating the folders below
    // it must fail.
    foundation::writeFileAtomically(home.root() / ".claude", std::string_view("a file, not a folder"));
    EXPECT_THROW(installAgentSkill(), std::exception);
}

}  // namespace
}  // namespace quendra
