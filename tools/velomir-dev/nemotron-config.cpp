// nemotron-config: the streaming geometry a Nemotron model folder's metadata.json gives, English
// or multilingual, then the bounds a recognizer checks before it sizes anything from it; with
// --lang, the prompt id the multilingual encoder would take for a language code.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// One body serves both configurations: any type with these fields and a chunkSamples() method will
// compile. A field that only one of them has belongs in printPrompts or a similar function
// instead.
template <typename Config>
void printGeometry(const Config& config) {
    std::cout << "sampleRate " << config.sampleRate << "\nmelFeatures " << config.melFeatures
              << "\nchunkMelFrames " << config.chunkMelFrames << "\nchunkMs " << config.chunkMs
              << "\npreEncodeCache " << config.preEncodeCache << "\ntotalMelFrames " << config.totalMelFrames
              << "\nvocabSize " << config.vocabSize << "\nblankIdx " << config.blankIdx << "\nencoderDim "
              << config.encoderDim << "\ndecoderHidden " << config.decoderHidden << "\ndecoderLayers "
              << config.decoderLayers << "\ncacheChannelShape " << coreml::shapeText(config.cacheChannelShape)
              << "\ncacheTimeShape " << coreml::shapeText(config.cacheTimeShape) << "\nchunkSamples "
              << config.chunkSamples() << "\n";
}

void printPrompts(const velomir::NemotronMultilingualStreamingConfig& config) {
    std::cout << "numPrompts " << config.numPrompts << "\ndefaultPromptId " << config.defaultPromptId
              << "\npromptDictionary {";
    // The separator is empty for the first entry and ", " from then on, so there is no trailing
    // comma and an empty dictionary prints as {}.
    const char* separator = "";
    for (const auto& [code, id] : config.promptDictionary) {
        std::cout << separator << quotedPiece(code) << ": " << id;
        separator = ", ";
    }
    // The ids are copied into a vector of 64-bit integers so that shapeText can print them in the
    // same list form as the cache shapes.
    const std::vector<std::int64_t> tags(config.langTagTokenIds.begin(), config.langTagTokenIds.end());
    std::cout << "}\nlangTagTokenIds " << coreml::shapeText(tags) << "\n";
}

void runNemotronConfig(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    // --lang alone selects the multilingual configuration, even with an empty code, because the
    // test is whether the option was given and not what it holds. The flag stands on the left so
    // that it is read in either case.
    const bool multilingual = arguments.flag("--multilingual") || language;
    const auto file = arguments.optionalPositional();
    arguments.finish();
    // The returned value is dropped, and load below receives the path as it was given.
    if (file) inputFile(*file);
    if (multilingual) {
        // Without a file, a default-constructed configuration supplies the built-in values, which
        // are printed and validated in the same way as loaded ones.
        const auto config = file ? velomir::NemotronMultilingualStreamingConfig::load(*file)
                                 : velomir::NemotronMultilingualStreamingConfig();
        printGeometry(config);
        printPrompts(config);
        // Validation comes after the printing, so a refused configuration still shows the values
        // that caused it. It comes before the prompt lookup, so no promptId line appears for a
        // configuration that is out of bounds.
        config.validate();
        if (language) std::cout << "promptId " << config.promptId(*language) << "\n";
    } else {
        const auto config = file ? velomir::NemotronStreamingConfig::load(*file) : velomir::NemotronStreamingConfig();
        printGeometry(config);
        // The same order holds here: the geometry is shown first, then checked.
        config.validate();
    }
}

}  // namespace

CommandGroup nemotronConfigGroup() {
    return {"nemotron-config",
            "the streaming geometry of a Nemotron model folder's metadata.json",
            {{"nemotron-config [METADATA.json] [--multilingual] [--lang CODE]",
              "one \"field value\" line per field of the English configuration (the multilingual one\n"
              "      with --multilingual, its prompts and language tags too), the built-in values without a\n"
              "      file; exits 1 when a value is out of the bounds a recognizer accepts. --lang prints the\n"
              "      \"promptId\" the multilingual encoder takes for CODE (the default one for \"\")"}},
            runNemotronConfig};
}

}  // namespace velomirdev
