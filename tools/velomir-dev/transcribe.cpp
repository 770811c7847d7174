// transcribe: the recognizer through AsrManager, with the model set from the hub's cache.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/TdtDecoderState.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

std::string versionNames() {
    std::string names;
    for (const auto version : velomir::allAsrModelVersions())
        names += (names.empty() ? "" : ", ") + std::string(velomir::name(version));
    return names;
}

void runTranscribe(commandline::CommandArguments& arguments) {
    const auto versionName = arguments.value("--model").value_or("ultra");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto version = velomir::asrModelVersionNamed(versionName);
    if (!version) throw commandline::UsageError("unknown model version '" + versionName + "' (one of " + versionNames() + ")");
    inputFile(file);

    velomir::AsrManager manager(velomir::ASRConfig::defaultConfig(),
                                velomir::AsrModels::downloadAndLoad(std::nullopt, std::nullopt, *version));
    auto state = velomir::TdtDecoderState::make(manager.decoderLayerCount());
    const auto result = manager.transcribeURL(file, state);
    std::cout << result.text << "\n";
    for (const auto& token : result.tokenTimings.value_or(std::vector<velomir::TokenTiming>{}))
        std::cout << "token " << fixedDecimal(token.startTime, 2) << " " << fixedDecimal(token.endTime, 2) << " "
                  << token.tokenId << " " << fixedDecimal(token.confidence, 3) << " " << quotedPiece(token.token) << "\n";
}

}  // namespace

CommandGroup transcribeGroup() {
    return {"transcribe",
            "recognizes a file with the transducer recognizer (AsrManager)",
            {{"transcribe FILE [--model VERSION]",
              "prints the text, then a line per token: \"token START END ID CONFIDENCE \"PIECE\"\" (seconds);\n"
              "      VERSION is one of " + versionNames() + " (ultra unless given)"}},
            runTranscribe};
}

}  // namespace velomirdev
