#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ResourceDownloader.hpp"

#include <stdexcept>

namespace velomir {

bool Supertonic3SpeechSynthesizer::isVoiceName(const std::string& voice) {
    return voice.ends_with(".json") || Supertonic3Voices::fromName(voice).has_value();
}

SynthesizedSpeech Supertonic3SpeechSynthesizer::synthesize(const std::string& text, const SynthesisOptions& options) {
    if (!options.language) throw std::invalid_argument("Supertonic3 speaks in a language it is given: none was");
    if (!options.voice || !isVoiceName(*options.voice))
        throw std::invalid_argument("unknown voice '" + options.voice.value_or("") +
                                    "' (F1 ... F5, M1 ... M5, or a FILE.json)");
    const auto& voice = *options.voice;
    const auto style = voice.ends_with(".json")
                           ? Supertonic3VoiceStyle::load(voice)
                           : Supertonic3ResourceDownloader::loadVoiceStyle(*Supertonic3Voices::fromName(voice), std::nullopt);
    auto speech = manager_.synthesize(text, *options.language, style, steps_, options.speed.value_or(1.0f), pauseSeconds_);
    return {std::move(speech.samples), double(manager_.store()->config().ae.sampleRate)};
}

}  // namespace velomir
