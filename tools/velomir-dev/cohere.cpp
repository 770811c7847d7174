// cohere: the Cohere offline recognizer over a file, its models from the folders given.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;
using velomir::CoherePipeline;

// Turns the command line into one recognizer configuration, runs a whole recording through the
// Cohere engine and prints the text, its token ids, the step count and the stage times. Options
// are checked before the engine is built, so a wrong name or number ends the command as a usage
// error. The configuration builds the engine, which holds both the pipeline and the models that
// the transcription call then needs together. The group at the end ties the help text to this
// handler.
void runCohere(commandline::CommandArguments& arguments) {
    const auto encoder = arguments.value("--encoder");
    const auto decoder = arguments.value("--decoder");
    const auto vocabulary = arguments.value("--vocab");
    const auto variantName = arguments.value("--variant").value_or("v2");
    const auto languageName = arguments.value("--lang").value_or("en");
    const auto maxNewTokens = arguments.value("--max-new-tokens");
    const auto penalty = arguments.value("--repetition-penalty");
    const auto ngram = arguments.value("--no-repeat-ngram");
    const std::filesystem::path file = arguments.positional("AUDIO");
    arguments.finish();
    // None of the three folders has a default, so leaving out one of them stops here, before the
    // names and numbers are looked at.
    if (!encoder || !decoder || !vocabulary) throw commandline::UsageError("cohere needs --encoder, --decoder and --vocab");
    if (variantName != "v2" && variantName != "v1") throw commandline::UsageError("unknown variant '" + variantName + "' (v2 or v1)");
    const auto language = velomir::fromRawValue<velomir::CohereAsrConfig::Language>(languageName);
    if (!language) throw commandline::UsageError("unknown language '" + languageName + "'");
    velomir::OfflineRecognizerConfig config;
    // A reference into config, not a copy: what is set through it reaches makeCohereEngine inside
    // config and is passed again to transcribeLong below.
    auto& decoding = config.cohere.decoding;
    // Replaces the whole struct, so the command's defaults are the ones written here. The three
    // options below overwrite single fields when given.
    decoding = {.language = *language, .maxNewTokens = 200, .repetitionPenalty = 1, .noRepeatNgramSize = 0};
    // The cast drops a fraction, so 12.7 gives 12.
    if (maxNewTokens) decoding.maxNewTokens = int(commandline::numberOption(*maxNewTokens, "--max-new-tokens", -10, 100000));
    if (penalty) decoding.repetitionPenalty = float(commandline::numberOption(*penalty, "--repetition-penalty", 0.01, 100));
    if (ngram) decoding.noRepeatNgramSize = int(commandline::numberOption(*ngram, "--no-repeat-ngram", 0, 100));
    inputFile(file);

    config.cohere.encoder = *encoder;
    config.cohere.decoder = *decoder;
    config.cohere.vocabulary = *vocabulary;
    // The name was held to v2 or v1 above, so the second branch can only mean v1.
    config.cohere.variant = variantName == "v2" ? CoherePipeline::DecoderVariant::v2 : CoherePipeline::DecoderVariant::v1;
    // The engine's own call: its tokens, steps and stage timings are printed beside the text.
    const auto engine = velomir::makeCohereEngine(config);
    // Pipeline and models both belong to engine, which has to stay alive until the last counter is
    // read.
    auto& pipeline = engine->pipeline;
    const auto result = pipeline.transcribeLong(velomir::AudioConverter().resampleAudioFile(file), engine->models, decoding);
    std::cout << "text " << quotedPiece(result.text) << "\ntokens";
    for (const auto id : result.tokenIds) std::cout << " " << id;
    // The step count is asked of the pipeline, not the result, so it must be read after
    // transcribeLong and before another call on the same pipeline.
    std::cout << "\nsteps " << pipeline.lastDecoderSteps() << "\nseconds encoder " << fixedDecimal(result.encoderSeconds, 6)
              << " decoder " << fixedDecimal(result.decoderSeconds, 6) << " total " << fixedDecimal(result.totalSeconds, 6)
              << "\n";
}

}  // namespace

// The defaults in the help text repeat the literals in runCohere: v2, en, 200, 1 and 0. A change
// to one needs the same change in the other.
CommandGroup cohereGroup() {
    return {"cohere",
            "transcribes a file with the Cohere offline recognizer (CoherePipeline)",
            {{"cohere AUDIO --encoder DIR --decoder DIR --vocab DIR [--variant v2|v1] [--lang CODE]\n"
              "      [--max-new-tokens N] [--repetition-penalty R] [--no-repeat-ngram N]",
              "prints \"text \"TEXT\"\", \"tokens ID...\", \"steps N\" (the last window's decoder calls) and \"seconds\n"
              "      encoder E decoder D total T\"; v2 and en unless given, 200 new tokens, penalty 1, no n-gram blocking"}},
            runCohere};
}

}  // namespace velomirdev
