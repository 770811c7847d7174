// say-as, ssml, en-normalize, preset, cache-root: the synthesis text front end (Velomir/TTS/FrontEnd)
// and the synthesis types every engine shares.
#include "TextNorm/fst/mod.hpp"
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/SSMLProcessor.hpp"
#include "Velomir/TTS/FrontEnd/SayAsInterpreter.hpp"
#include "Velomir/TTS/FrontEnd/TtsComputeUnitPreset.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <nlohmann/json.hpp>

#include <iostream>

namespace velomirdev {
namespace {

// KIND comes before TEXT on the command line, but interpret() takes the text first. The format is
// handed on as the optional it was read into, so a missing --format arrives as "no value" rather
// than as an empty string.
void runSayAs(commandline::CommandArguments& arguments) {
    const auto format = arguments.value("--format");
    const auto kind = arguments.positional("KIND");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::SayAsInterpreter::interpret(text, kind, format) << "\n";
}

void runSsml(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const auto result = velomir::SSMLProcessor::process(text);
    std::cout << result.text << "\n";
    // The overrides are not part of the plain text, so they follow it as separate lines, and a
    // text without any prints just its first line. ordered_json keeps the keys in the order
    // written here; the plain json type would sort them by name.
    for (const auto& phoneticOverride : result.phoneticOverrides) {
        const nlohmann::ordered_json line{{"wordIndex", phoneticOverride.wordIndex},
                                          {"word", phoneticOverride.word},
                                          {"tokens", phoneticOverride.tokens},
                                          {"scalarTokens", phoneticOverride.scalarTokens},
                                          {"raw", phoneticOverride.raw}};
        // An indent of -1 puts the object on one line, which keeps the output at one override a
        // line. Non-ASCII phonemes are written as they are (the false), and invalid UTF-8 becomes
        // U+FFFD instead of making dump() throw.
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
}

// The grammars have to be chosen before normalizeEnglishText() runs, since that call takes no
// grammar argument and uses whatever the library has been set to. Without --grammar-dir,
// useGrammarFiles() is not called at all.
void runEnNormalize(commandline::CommandArguments& arguments) {
    // The driver carries the text-normalization library itself, so the package's calls of its C
    // interface land on the grammars chosen here.
    if (const auto folder = arguments.value("--grammar-dir")) textnorm::fst::useGrammarFiles(*folder);
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::normalizeEnglishText(text) << "\n";
}

// A name that stands for no preset is an ordinary result here, not a usage error:
// presetFromCliValue() returns an empty optional, the command prints "(none)" and ends normally.
void runPreset(commandline::CommandArguments& arguments) {
    const auto name = arguments.positional("NAME");
    arguments.finish();
    const auto preset = velomir::presetFromCliValue(name);
    std::cout << (preset ? velomir::rawValue(*preset) : "(none)") << "\n";
}

// ensure() may create the folder, so this command can change the disk. finish() stands before it
// so that the command line is settled first.
void runCacheRoot(commandline::CommandArguments& arguments) {
    arguments.finish();
    std::cout << velomir::TtsCacheDirectory::ensure().string() << "\n";
}

}  // namespace

// The kinds and date orders listed here are only help text; runSayAs() passes KIND and F on
// unchecked, so the list has to be kept in step with the interpreter by hand.
CommandGroup sayAsGroup() {
    return {"say-as",
            "reads a text the way an SSML say-as element asks",
            {{"say-as KIND TEXT [--format F]",
              "prints TEXT read as KIND (characters, cardinal, ordinal, year, digits, date, time, telephone,\n"
              "      fraction); --format orders a date (mdy, dmy, ymd, md, dm, y, m, d)"}},
            runSayAs};
}

CommandGroup ssmlGroup() {
    return {"ssml",
            "turns a text with SSML phoneme, sub and say-as elements into plain text",
            {{"ssml TEXT", "prints the plain text, then one JSON line per phoneme override"}},
            runSsml};
}

CommandGroup enNormalizeGroup() {
    return {"en-normalize",
            "makes an English text readable for synthesis (numerals, times, numbers)",
            {{"en-normalize [--grammar-dir DIR] TEXT",
              "prints the normalized TEXT; --grammar-dir loads the text-normalization grammars found in DIR\n"
              "      (en_classify.fst, ...) in place of the built-in ones"}},
            runEnNormalize};
}

CommandGroup presetGroup() {
    return {"preset",
            "names the compute-unit preset a command-line word asks for",
            {{"preset NAME", "prints the preset NAME stands for (cpuOnly, ...), \"(none)\" for none"}},
            runPreset};
}

CommandGroup cacheRootGroup() {
    return {"cache-root",
            "prints the synthesis cache root, made when nothing stands at its place",
            {{"cache-root", "prints ~/.cache/velomir"}},
            runCacheRoot};
}

}  // namespace velomirdev
