// ctc-decode: a recording as the CTC keyword model hears it, decoded greedily or by prefix beam
// search with an optional ARPA word model.
#include "Velomir/ASR/Vocabulary/CtcDecoding.hpp"
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using commandline::numberOption;

// Computes the CTC model's log probabilities for one recording and turns them into text, by beam
// search when a beam width is given and greedily otherwise. Both decoders read the same
// probabilities, vocabulary and blank id, so their outputs can be compared directly. Option checks
// and the word model's loading come before the CTC models are fetched.
void runCtcDecode(commandline::CommandArguments& arguments) {
    const auto variantName = arguments.value("--ctc").value_or("ctc110m");
    const auto beam = arguments.value("--beam");
    const auto candidates = arguments.value("--candidates");
    const auto languageModel = arguments.value("--lm");
    const auto weight = arguments.value("--lm-weight");
    const auto bonus = arguments.value("--word-bonus");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto variant = velomir::ctcModelVariantFromRawValue(variantName);
    if (!variant) throw commandline::UsageError("unknown CTC model '" + variantName + "'");
    // Fields not set below keep the struct's own defaults, which is where the candidate count and
    // weight named in the help text come from.
    velomir::CtcBeamSearchOptions options;
    if (beam) options.beamWidth = int(numberOption(*beam, "--beam", 1, 1024));
    if (candidates) options.tokenCandidates = int(numberOption(*candidates, "--candidates", 0, 1 << 20));
    if (weight) options.lmWeight = float(numberOption(*weight, "--lm-weight", -1000, 1000));
    if (bonus) options.wordBonus = float(numberOption(*bonus, "--word-bonus", -1000, 1000));
    // The greedy decoder takes none of these four values, so without --beam they are refused
    // instead of being silently ignored.
    if ((candidates || languageModel || weight || bonus) && !beam)
        throw commandline::UsageError("--candidates, --lm, --lm-weight and --word-bonus go with --beam");
    inputFile(file);
    // Held in this function because the search options carry just a pointer to it; it has to
    // outlive the ctcBeamSearch call.
    std::optional<velomir::ARPALanguageModel> model;
    if (languageModel) model = velomir::ARPALanguageModel::load(inputFile(*languageModel));

    auto models = velomir::CtcModels::downloadAndLoad(std::nullopt, *variant);
    // The blank's id is the vocabulary's size: 1024 entries give blank 1024. The spotter and both
    // decoders must get the same id, or blanks would be taken for tokens.
    const int blankId = int(models.vocabulary.size());
    const velomir::CtcKeywordSpotter spotter(models, blankId);
    const auto logProbs = spotter.computeLogProbs(velomir::AudioConverter().resampleAudioFile(file)).logProbs;
    options.blankId = blankId;
    // Without --lm the pointer is null and the search runs with no word model.
    options.languageModel = model ? &*model : nullptr;
    std::cout << (beam ? velomir::ctcBeamSearch(logProbs, models.vocabulary, options)
                       : velomir::ctcGreedyDecode(logProbs, models.vocabulary, blankId))
              << "\n";
}

}  // namespace

CommandGroup ctcDecodeGroup() {
    return {"ctc-decode",
            "decodes a recording with the CTC keyword model alone, greedily or by beam search",
            {{"ctc-decode FILE [--ctc VARIANT] [--beam WIDTH [--candidates K] [--lm FILE.arpa] [--lm-weight W] "
              "[--word-bonus B]]",
              "prints the text; greedy unless --beam is given (K best tokens a frame, 8 unless given; the ARPA\n"
              "      bigram model scores each word, weighted by W, 0.5 unless given, plus B)"}},
            runCtcDecode};
}

}  // namespace velomirdev
