// transcribe: the recognizer through AsrManager, with the model set from the hub's cache.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// Joins the version names with commas. It serves both the error for an unknown version and the
// help text, so the two follow allAsrModelVersions without a list kept by hand.
std::string versionNames() {
    std::string names;
    for (const auto version : velomir::allAsrModelVersions())
        names += (names.empty() ? "" : ", ") + std::string(velomir::name(version));
    return names;
}

// Prints the base text first, as the phrases in the records below refer to it, then one line per
// candidate.
void printEvidence(const velomir::VocabularyRescorer::CandidateEvidenceOutput& evidence) {
    std::cout << "baseText " << quotedPiece(evidence.baseText) << "\n";
    for (const auto& record : evidence.candidates) {
        // The upper bound is excluded, so the range 3..<5 covers words 3 and 4 and gives a
        // spanLength of 2.
        const auto& words = record.wordRange;
        std::cout << "evidence " << record.candidateID << " origin " << velomir::rawValue(record.origin)
                  << " spanLength " << (words.upperBound - words.lowerBound) << " wordRange " << words.lowerBound
                  << "..<" << words.upperBound << " similarity " << fixedDecimal(record.similarity, 3)
                  << " legacyOutcome " << velomir::rawValue(record.legacyOutcome) << " phrase "
                  << quotedPiece(record.basePhrase) << " term " << quotedPiece(record.canonicalTerm) << " reason "
                  << quotedPiece(record.reason) << "\n";
    }
}

// The transcript rescored toward the vocabulary of `vocabularyFile` with the 110M CTC models.
void boost(const velomir::ASRResult& result, const std::filesystem::path& audio, const std::filesystem::path& vocabularyFile,
           bool wordCentric, bool evidence) {
    // The vocabulary and the models arrive as a pair from one call, the vocabulary already
    // carrying its CTC tokens for the 110M variant.
    auto [vocabulary, models] =
        velomir::CustomVocabularyContext::loadWithCtcTokens(vocabularyFile, velomir::CtcModelVariant::ctc110m);
    // Both are moved into the session, so neither name may be used after this line; what is needed
    // later is reached through session.
    auto session = velomir::VocabularyBoostingSession::create(std::move(vocabulary), std::move(models));
    // The rescorer's diagnostics follow the driver's --debug; --word-centric walks the words, each
    // against every term.
    session.rescorer.debugMode = velomir::AppLogger::minimumLevel() == velomir::AppLogger::Level::debug;
    // Set before apply, since the rescorer reads its settings when it runs. Without --word-centric
    // the flag is false.
    session.rescorer.useBKTree = wordCentric;
    // The audio file is read here a second time, apart from the recognizer's own reading. The
    // samples are kept because both apply and the evidence step use them.
    const auto samples = velomir::AudioConverter().resampleAudioFile(audio);
    // A result without token timings becomes an empty list, so the calls below need no separate
    // case.
    const auto timings = result.tokenTimings.value_or(std::vector<velomir::TokenTiming>{});
    const auto output = session.apply(result.text, timings, samples);
    // No output means that the session left the transcript as it was. The replacement, detected
    // and applied lines are then not printed.
    if (!output) {
        std::cout << "boosted (unchanged)\n";
    } else {
        std::vector<std::string> applied;
        // A replacement may lack a replacement word, and such records are left out here. The
        // "replacements" count below includes them, so it can be larger than the number of applied
        // terms.
        for (const auto& replacement : output->replacements)
            if (replacement.replacementWord) applied.push_back(*replacement.replacementWord);
        // Builds a new result from the rescored text and terms; the original stays as it was, and
        // the evidence step below depends on that.
        const auto boosted = result.rescored(output->text, output->detectedTerms, applied);
        std::cout << "boosted " << boosted.text << "\n"
                  << "replacements " << output->replacements.size() << "\n"
                  << "detected " << bracketedTerms(boosted.ctcDetectedTerms.value_or(std::vector<std::string>{}))
                  << "\n"
                  << "applied " << bracketedTerms(applied) << "\n";
    }
    // Runs whether or not the text changed, so it can also show why candidates were turned down.
    if (evidence) {
        // The log probabilities are computed here because apply doesn't hand its own back.
        const auto heard = session.spotter.computeLogProbs(samples);
        // Starts from the original text and timings, not from the boosted text, so the compared
        // phrases are those the recognizer wrote. The weight and the similarity floor are taken
        // from the session.
        printEvidence(session.rescorer.rescoreWithEvidence(result.text, timings, heard.logProbs, heard.frameDuration,
                                                           session.vocabSizeConfig.cbw, 0.5,
                                                           session.similarityFloor()));
    }
}

void runTranscribe(commandline::CommandArguments& arguments) {
    // The default is a name like any other and goes through the same lookup below.
    const auto versionName = arguments.value("--model").value_or("ultra");
    const auto vocabularyFile = arguments.value("--vocabulary");
    const bool evidence = arguments.flag("--evidence");
    const bool wordCentric = arguments.flag("--word-centric");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    // Both flags act only inside boost, which is skipped without a vocabulary, so they would
    // otherwise be ignored silently.
    if ((evidence || wordCentric) && !vocabularyFile)
        throw commandline::UsageError("--evidence and --word-centric need --vocabulary FILE");
    const auto version = velomir::asrModelVersionNamed(versionName);
    if (!version) throw commandline::UsageError("unknown model version '" + versionName + "' (one of " + versionNames() + ")");
    // Both files are checked before the engine is made, so a wrong vocabulary path is reported
    // before the audio has been transcribed.
    inputFile(file);
    if (vocabularyFile) inputFile(*vocabularyFile);

    // The engine's own call: its token times are printed beside the text.
    velomir::OfflineRecognizerConfig config;
    config.parakeetVersion = *version;
    const auto engine = velomir::makeParakeetEngine(config);
    // Only a reference to what engine holds, so engine has to live until the last use of manager.
    auto& manager = *engine;
    // The decoder state is sized by the layer count of the chosen model, so it can be made only
    // once the engine exists. transcribeURL then works with this state.
    auto state = velomir::TdtDecoderState::make(manager.decoderLayerCount());
    const auto result = manager.transcribeURL(file, state);
    std::cout << result.text << "\n";
    // value_or returns a temporary vector, which the range-for keeps alive until the loop ends. A
    // result without timings prints no token lines.
    for (const auto& token : result.tokenTimings.value_or(std::vector<velomir::TokenTiming>{}))
        std::cout << "token " << fixedDecimal(token.startTime, 2) << " " << fixedDecimal(token.endTime, 2) << " "
                  << token.tokenId << " " << fixedDecimal(token.confidence, 3) << " " << quotedPiece(token.token) << "\n";
    // Comes after the plain transcript and its tokens are printed, so those are shown even if
    // loading the vocabulary or rescoring throws.
    if (vocabularyFile) boost(result, file, *vocabularyFile, wordCentric, evidence);
}

}  // namespace

// versionNames is called as the group is built, so the help lists the versions this build knows.
// The default named beside it is written by hand and has to match the value_or in runTranscribe.
CommandGroup transcribeGroup() {
    return {"transcribe",
            "recognizes a file with the transducer recognizer (AsrManager)",
            {{"transcribe FILE [--model VERSION] [--vocabulary FILE [--word-centric] [--evidence]]",
              "prints the text, then a line per token: \"token START END ID CONFIDENCE \"PIECE\"\" (seconds);\n"
              "      VERSION is one of " + versionNames() + " (ultra unless given); with a vocabulary, the text\n"
              "      rescored toward it with the 110M CTC models: \"boosted TEXT\", \"replacements N\",\n"
              "      \"detected [TERMS]\", \"applied [TERMS]\" (\"boosted (unchanged)\" when nothing was heard);\n"
              "      --word-centric walks the words instead of the terms; --evidence adds \"baseText\" and an\n"
              "      \"evidence\" line per compared candidate; --debug shows the rescorer's diagnostics"}},
            runTranscribe};
}

}  // namespace velomirdev
