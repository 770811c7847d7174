/*
 * Turns the command-line words of three developer modes into typed arguments and starts the
 * matching benchmark or demo. Words are read by position, index 2 being the first after the
 * option, and an optional word that is absent falls back to a default. Each mode installs the
 * local model chosen in the settings before its body starts. The two benchmarks run inside a
 * wrapper that turns an exception into an exit status, while the demo runs outside it.
 */
#include "Sources/Quendra/Shell/ParagraphBenchModes.hpp"

#include <unistd.h>

#include <cctype>
#include <exception>

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/ParagraphBench.hpp"
#include "Sources/Quendra/Shell/ParagraphDemo.hpp"

namespace quendra::ParagraphBench {
namespace {

// The level word at `index`, or `fallback` when there is none or it names no level.
CleanupLevel levelArgument(const std::vector<std::string>& arguments, size_t index, CleanupLevel fallback) {
    if (arguments.size() <= index) return fallback;
    return foundation::fromRawValue<CleanupLevel>(arguments[index]).value_or(fallback);
}

// Runs a benchmark; what ends it early is said on standard error with status 1.
template <class Body>
int measured(const std::string& option, Body body) {
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, option + ": " + error.what() + "\n");
        return 1;
    }
}

}  // namespace

std::optional<long> countArgument(const std::string& word) {
    size_t start = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    // Rejects an empty word and a lone sign, and caps the digits at nine so that std::stol cannot
    // overflow even a 32-bit long.
    if (start == word.size() || word.size() - start > 9) return std::nullopt;
    for (size_t index = start; index < word.size(); ++index)
        if (!std::isdigit(static_cast<unsigned char>(word[index]))) return std::nullopt;
    long value = std::stol(word.substr(start));
    // "-0" passes as 0, while "-5" is no count.
    if (word[0] == '-' && value != 0) return std::nullopt;
    return value;
}

int runParagraphBenchMode(const std::vector<std::string>& arguments) {
    // A third word must be present, since at(2) throws std::out_of_range without one. A word that
    // is no count becomes 0.
    long count = countArgument(arguments.at(2)).value_or(0);
    std::string source = arguments.size() > 3 ? arguments[3] : "history";
    CleanupLevel level = levelArgument(arguments, 4, CleanupLevel::smart);
    useLocalModel(LocalModelChoice::of(Settings::shared()));
    return measured("--paragraph-bench", [&] { run(count, source, level, Environment{}); });
}

int runCorrectionBenchMode(const std::vector<std::string>& arguments) {
    long count = countArgument(arguments.at(2)).value_or(0);
    CleanupLevel level = levelArgument(arguments, 3, CleanupLevel::paragraphs);
    useLocalModel(LocalModelChoice::of(Settings::shared()));
    return measured("--correction-bench", [&] { correctionBench(count, level, Environment{}); });
}

int runParagraphDemoMode(const std::vector<std::string>& arguments) {
    // An absent or unreadable speed word leaves the speed at 1.0.
    double speed = 1.0;
    if (arguments.size() >= 3)
        if (auto read = doubleFromWholeText(arguments[2])) speed = *read;
    useLocalModel(LocalModelChoice::of(Settings::shared()));
    demo(speed, [](const std::string& text) { foundation::writeAll(STDOUT_FILENO, text); });
    return 0;
}

}  // namespace quendra::ParagraphBench
