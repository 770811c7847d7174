// say pocket: the natural voice (the Pocket english pack) speaking a text into a WAV file, through
// the synthesizers' one face.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechSynthesizer.hpp"

#include <string>

namespace velomirdev {
namespace {

// The voice the english pack is read with in the application.
constexpr const char* kVoice = "azelma";

void runPocket(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::PocketTtsManager manager(kVoice, velomir::PocketTtsLanguage::english, std::nullopt,
                                      velomir::PocketTtsPrecision::fp16, velomir::PocketTtsModelPlacement::gpu);
    manager.initialize();
    velomir::PocketSpeechSynthesizer synthesizer(manager);
    const auto speech = synthesizer.synthesize(text, {});
    writeSpeechFile("pocket", speech.samples, speech.sampleRate, output);
}

}  // namespace

SayEngine pocketSayEngine() {
    return {"pocket", "say pocket TEXT -o FILE.wav",
            "the natural voice (PocketTtsManager, english pack, voice azelma) as a 24 kHz WAV file", runPocket};
}

}  // namespace velomirdev
