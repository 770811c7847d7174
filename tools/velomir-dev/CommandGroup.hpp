#pragma once
// One command group of the developer driver (velomir-dev): its name, the line `help` shows,
// the usage of its commands for `help GROUP`, and the function that runs it. A group parses its
// words, calls the speech package and prints what the package returns on standard output; it
// throws commandline::UsageError for a command line that means nothing, anything else for a
// failure (the driver exits 2 or 1 with the text).
#include "tools/velomir-dev/CommandArguments.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomirdev {

struct CommandUsage {
    std::string synopsis;  // "vad FILE [--bundle DIR]"
    std::string summary;
};

struct CommandGroup {
    std::string_view name;
    std::string_view summary;
    std::vector<CommandUsage> commands;
    void (*run)(commandline::CommandArguments& arguments);
};

// Every group, in the order help lists them (CommandGroups.cpp, the one table of groups).
const std::vector<CommandGroup>& commandGroups();
const CommandGroup* findCommandGroup(std::string_view name);

// `path` when it names something that is not a folder: checked before a command loads any
// model, so a mistyped name fails at once. Throws std::runtime_error.
std::filesystem::path inputFile(const std::filesystem::path& path);
// The text of an input file (a JSON list of speakers or turns, say), refused before it is read
// when it holds more than `maximumBytes` (64 MiB unless the command says). Throws std::runtime_error.
std::string inputText(const std::filesystem::path& path, std::uintmax_t maximumBytes = 64u << 20);
// What `decode` makes of an input file's text; a failure to decode names the file.
template <typename Decode>
auto decodedInputFile(const std::filesystem::path& path, Decode decode) {
    const auto text = inputText(path);
    try {
        return decode(text);
    } catch (const std::exception& error) {
        throw std::runtime_error(path.string() + ": " + error.what());
    }
}

// A vocabulary piece or a user's term in JSON quotes: its spaces stay visible and no control
// byte reaches the terminal (a vocabulary is a downloaded file, a term file the user's).
std::string quotedPiece(const std::string& piece);
// Vocabulary terms as a boosted transcript's lines list them: "[Kubernetes, Velomir]".
std::string bracketedTerms(const std::vector<std::string>& terms);

}  // namespace velomirdev
