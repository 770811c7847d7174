// ml-nemotron: the multilingual Nemotron streaming recognizer over a model folder: what loading
// found and chose, then the language (and its forced prefix) set on the loaded recognizer.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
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

void runLoad(commandline::CommandArguments& arguments) {
    const auto language = arguments.value("--lang");
    const bool forcedPrefix = arguments.flag("--forced-prefix");
    const std::filesystem::path folder = arguments.positional("DIR");
    arguments.finish();

    velomir::StreamingNemotronMultilingualAsrManager manager;
    if (forcedPrefix) manager.setUseForcedPrefix(true);
    manager.loadModels(folder);
    manager.setLanguage(language);
    printModels(manager);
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
            {{"ml-nemotron load DIR [--lang CODE] [--forced-prefix]",
              "loads DIR (the forced prefix switched on first), sets the language CODE (none: automatic) and\n"
              "      prints \"model STEM UNITS\" per loaded model, \"stateful-encoder yes|no\", \"batch K\",\n"
              "      \"chunk-ms N\", \"prompt N\", \"last-token N\" and \"language \"CODE\"\" (or \"no language\")"}},
            runNemotronMultilingual};
}

}  // namespace velomirdev
