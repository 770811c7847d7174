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

    velomir::SynthesisOptions options;
    options.voice = kVoice;
    sayThroughTheFactory("pocket", {}, options, text, output);
}

}  // namespace

SayEngine pocketSayEngine() {
    return {"pocket", "say pocket TEXT -o FILE.wav",
            "the natural voice (PocketTtsManager, english pack, voice azelma) as a 24 kHz WAV file", runPocket};
}

}  // namespace velomirdev
