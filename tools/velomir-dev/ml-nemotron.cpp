// ml-nemotron: the multilingual Nemotron streaming recognizer over a model folder: what loading
// found and chose, then the language (and its forced prefix) set on the loaded recognizer.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

void printModels(const velomir::StreamingNemotronMultilingualAsrManager& manager) {
    const auto loaded = manager.loadedModels();
    const std::pair<const char*, bool> models[] = {
        {"encoder", loaded.encoder},
        {"decoder", loaded.decoder},
        {"joint", loaded.joint},
        {"decoder_joint_argmax", loaded.decoderJointArgmax},
        {"decoder_joint_noencproj", loaded.decoderJointNoEncProj},
        {"decoder_joint", loaded.decoderJoint},
        {"joint_noencproj_batched", loaded.jointNoEncProjBatched},
    };
    for (const auto& [stem, present] : models) {
        if (!present) continue;
        const auto configuration = manager.modelConfiguration(stem);
        std::cout << "model " << stem;
        if (configuration)
            std::cout << " " << coreml::computeUnitsName(configuration->computeUnits)
                      << (configuration->allowLowPrecisionAccumulationOnGPU ? " low-precision-gpu" : "");
        std::cout << "\n";
    }
    std::cout << "stateful-encoder " << (loaded.statefulEncoder ? "yes" : "no") << "\n";
    std::cout << "batch " << loaded.jointNoEncProjBatchedK << "\n";
}

// The bias's fresh-start candidates, "bias none" without one.
void printBias(velomir::StreamingNemotronMultilingualAsrManager& manager) {
    const auto candidates = manager.vocabularyCandidates();
    if (!candidates) {
        std::cout << "bias none\n";
        return;
    }
    std::cout << "bias " << (manager.canApplyVocabularyBias() ? "applies" : "cannot apply") << "\n";
    for (const auto& candidate : *candidates)
        std::cout << "candidate " << candidate.tokenId << " " << velomir::numberDescription(candidate.boost) << "\n";
}

void runLoad(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    const bool forcedPrefix = arguments.flag("--forced-prefix");
    const auto termsFile = arguments.value("--terms");
    const std::filesystem::path folder = arguments.positional("DIR");
    arguments.finish();
    const auto terms = termsFile ? velomir::CustomVocabularyContext::load(inputFile(*termsFile)).terms
                                 : std::vector<velomir::CustomVocabularyTerm>{};

    velomir::StreamingNemotronMultilingualAsrManager manager;
    if (forcedPrefix) manager.setUseForcedPrefix(true);
    manager.loadModels(folder);
    manager.setLanguage(language);
    if (termsFile) manager.setVocabularyTerms(terms);
    printModels(manager);
    printBias(manager);
    std::cout << "chunk-ms " << manager.config().chunkMs << "\n";
    std::cout << "prompt " << manager.promptId() << "\n";
    std::cout << "last-token " << manager.streamState().lastToken << "\n";
    if (const auto detected = manager.detectedLanguage())
        std::cout << "language " << quotedPiece(*detected) << "\n";
    else
        std::cout << "no language\n";
}

void runNemotronMultilingual(commandline::CommandArguments& arguments) {
    const auto command = arguments.positional("COMMAND (load)");
    if (command == "load") return runLoad(arguments);
    throw commandline::UsageError("unknown ml-nemotron command '" + command + "' (load)");
}

}  // namespace

CommandGroup nemotronMultilingualGroup() {
    return {"ml-nemotron",
            "the multilingual Nemotron streaming recognizer over a model folder",
            {{"ml-nemotron load DIR [--lang CODE] [--forced-prefix] [--terms TERMS]",
              "loads DIR (the forced prefix switched on first), sets the language CODE (none: automatic) and the\n"
              "      custom vocabulary TERMS (.json or text), and prints \"model STEM UNITS\" per loaded model,\n"
              "      \"stateful-encoder yes|no\", \"batch K\", \"bias none\" or \"bias applies|cannot apply\" with\n"
              "      \"candidate ID BONUS\" per first token of a term, \"chunk-ms N\", \"prompt N\", \"last-token N\"\n"
              "      and \"language \"CODE\"\" (or \"no language\")"}},
            runNemotronMultilingual};
}

}  // namespace velomirdev
