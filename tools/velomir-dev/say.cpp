// say: the natural voice (the Pocket english pack) speaking a text into a WAV file.
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// The voice the english pack is read with in the application.
constexpr const char* kVoice = "azelma";

void runSay(commandline::CommandArguments& arguments) {
    const auto output = arguments.value("-o");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    if (!output) throw commandline::UsageError("missing -o FILE.wav");

    velomir::PocketTtsManager manager(kVoice, velomir::PocketTtsLanguage::english, std::nullopt,
                                      velomir::PocketTtsPrecision::fp16, velomir::PocketTtsModelPlacement::gpu);
    manager.initialize();
    manager.synthesizeToFile(text, *output, std::nullopt, true, velomir::PocketTtsConstants::chunkTargetTokens,
                             velomir::PocketTtsConstants::defaultTemperature);
    std::cout << *output << "\n";
}

}  // namespace

CommandGroup sayGroup() {
    return {"say",
            "speaks a text with the natural voice (PocketTtsManager, english pack)",
            {{"say TEXT -o FILE.wav", std::string("writes the speech as a 24 kHz WAV file, in the voice ") + kVoice}},
            runSay};
}

}  // namespace velomirdev
