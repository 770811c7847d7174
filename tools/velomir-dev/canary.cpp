// canary: the Canary offline recognizer over a file, its models from the hub or a folder, and
// its text corrected toward a custom vocabulary by the CTC keyword booster.
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryKeywordBooster.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>
#include <optional>

namespace velomirdev {
namespace {

// The booster's thresholds from the command line; absent ones come from the vocabulary.
struct BoostOptions {
    std::optional<std::string> vocabularyFile;
    std::optional<double> minScore;
    std::optional<double> minSimilarity;
    bool insertOnMiss = false;
    std::optional<double> insertFloor;
};

// An absent option stays distinct from a given 0, which is within the bounds of each option read
// through here. A value that is given but malformed or out of range throws UsageError from
// numberOption.
std::optional<double> numberValue(commandline::CommandArguments& arguments, std::string_view name, double lowest,
                                  double highest) {
    const auto text = arguments.value(name);
    if (!text) return std::nullopt;
    return commandline::numberOption(*text, name, lowest, highest);
}

// Takes all five boosting options off the command line before checking how they combine, so it has
// to run before the positional words are read.
BoostOptions boostOptions(commandline::CommandArguments& arguments) {
    BoostOptions options;
    options.vocabularyFile = arguments.value("--vocabulary");
    options.minScore = numberValue(arguments, "--min-score", -1000, 0);
    options.minSimilarity = numberValue(arguments, "--min-similarity", 0, 1);
    options.insertOnMiss = arguments.flag("--insert-on-miss");
    options.insertFloor = numberValue(arguments, "--insert-floor", -1000, 0);
    // The numbers are tested for being given, not for their value, so "--min-score 0" without a
    // vocabulary is refused too.
    if (!options.vocabularyFile && (options.minScore || options.minSimilarity || options.insertOnMiss || options.insertFloor))
        throw commandline::UsageError("--min-score, --min-similarity, --insert-on-miss and --insert-floor need --vocabulary FILE");
    if (options.insertFloor && !options.insertOnMiss)
        throw commandline::UsageError("--insert-floor needs --insert-on-miss");
    return options;
}

// Needs options.vocabularyFile to be set, since it is dereferenced without a test; runCanary calls
// this only when it is. The samples must be those the text was transcribed from, as the booster is
// handed both.
void boost(const std::string& text, const std::vector<float>& samples, const BoostOptions& options) {
    const auto vocabulary = velomir::CustomVocabularyContext::load(*options.vocabularyFile);
    const float minScore = options.minScore ? float(*options.minScore) : vocabulary.minCtcScore;
    const float minSimilarity = options.minSimilarity ? float(*options.minSimilarity) : vocabulary.minSimilarity;
    // Falls back on the score floor already settled above, not on the vocabulary's own. With
    // "--min-score -8 --insert-on-miss" and no --insert-floor, the insertion floor is -8 as well.
    const float insertFloor = options.insertFloor ? float(*options.insertFloor) : minScore;
    const auto booster = velomir::CanaryKeywordBooster::create(minScore, minSimilarity, options.insertOnMiss, insertFloor);
    const auto result = booster.apply(text, samples, vocabulary);
    std::cout << "boosted " << result.text << "\n"
              << "detected " << bracketedTerms(result.detected) << "\n"
              << "applied " << bracketedTerms(result.applied) << "\n";
}

// Works from cheap checks to costly steps: the words, then the precision's name, then the files,
// and only then the recognizer. A mistake in the command line is therefore reported before any
// model is needed.
void runCanary(commandline::CommandArguments& arguments) {
    const auto precisionName = arguments.value("--precision").value_or("int4");
    const auto folder = arguments.value("--models");
    const auto boosting = boostOptions(arguments);
    const std::filesystem::path file = arguments.positional("AUDIO");
    arguments.finish();
    // The name is looked up after finish(), so a line with both an unknown option and a bad
    // precision is refused for the option.
    const auto precision = velomir::fromRawValue<velomir::CanaryPrecision>(precisionName);
    if (!precision) throw commandline::UsageError("unknown precision '" + precisionName + "' (int4, fp16 or int8)");
    inputFile(file);
    // The vocabulary is not read until the transcript is done, so a wrong path is caught here and
    // not after all that work.
    if (boosting.vocabularyFile) inputFile(*boosting.vocabularyFile);

    velomir::OfflineRecognizerConfig config;
    // Without --models the field keeps the config's default.
    if (folder) config.modelsDirectory = *folder;
    config.canary.precision = *precision;
    const auto recognizer = velomir::makeOfflineRecognizer("canary", config);
    // Kept in a variable because the samples are used twice: for the transcript and again by the
    // booster.
    const auto samples = velomir::AudioConverter().resampleAudioFile(file);
    const auto text = recognizer->transcribe(samples);
    // The plain text is printed before boosting starts, so it is already written if loading the
    // vocabulary or the booster throws.
    std::cout << text << "\n";
    if (boosting.vocabularyFile) boost(text, samples, boosting);
}

}  // namespace

CommandGroup canaryGroup() {
    return {"canary",
            "transcribes a file with the Canary offline recognizer (CanaryManager), optionally boosted",
            {{"canary AUDIO [--precision int4|fp16|int8] [--models DIR]",
              "prints the text; the models come from the hub into the models cache (int4 unless given), or with\n"
              "      --models from the folder DIR as it stands"},
             {"canary AUDIO --vocabulary FILE [--min-score N] [--min-similarity N] [--insert-on-miss [--insert-floor N]]",
              "then the text corrected toward the vocabulary by the keyword booster (CanaryKeywordBooster, the\n"
              "      110M CTC models from the hub): \"boosted TEXT\", \"detected [TERMS]\", \"applied [TERMS]\";\n"
              "      the score and similarity floors are the vocabulary's unless given, the insertion floor the\n"
              "      score floor"}},
            runCanary};
}

}  // namespace velomirdev
