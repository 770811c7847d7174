/*
 * Turns one call into a manager call, taking steps and pause from the config, and language, voice
 * and speed from the options. The voice style is resolved first, from the config's file or a
 * built-in voice, and the samples return with the store's sample rate.
 */
#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ResourceDownloader.hpp"

namespace velomir {

// The ending alone decides for a file; nothing is looked up on disk. voiceStyle accepts only
// built-in names from the options, so a file must reach it through the config.
bool Supertonic3SpeechSynthesizer::isVoiceName(const std::string& voice) {
    return voice.ends_with(".json") || Supertonic3Voices::fromName(voice).has_value();
}

Supertonic3VoiceStyle Supertonic3SpeechSynthesizer::voiceStyle(const SynthesisOptions& options) const {
    if (config_.styleFile) {
        if (options.voice)
            throw Supertonic3Error::invalidSetting(
                fieldOutOfRange("voice", "none beside the styleFile " + config_.styleFile->string(), *options.voice));
        return Supertonic3VoiceStyle::load(*config_.styleFile);
    }
    // An absent voice and an unknown name both end up empty here and share one error, which shows
    // "none" or the name.
    const auto builtIn = options.voice ? Supertonic3Voices::fromName(*options.voice) : std::nullopt;
    if (!builtIn)
        throw Supertonic3Error::invalidSetting(
            fieldOutOfRange("voice", "F1 ... F5 or M1 ... M5 (or a styleFile given)", options.voice.value_or("none")));
    return Supertonic3ResourceDownloader::loadVoiceStyle(*builtIn, std::nullopt);
}

SynthesizedSpeech Supertonic3SpeechSynthesizer::synthesize(const std::string& text, const SynthesisOptions& options) {
    // Checked before the voice, whose lookup may start a download.
    if (!options.language)
        throw Supertonic3Error::invalidSetting(fieldOutOfRange("language", "one of the engine's codes", "none"));
    const auto style = voiceStyle(options);
    auto speech = manager_.synthesize(text, *options.language, style, config_.steps, options.speed.value_or(1.0f),
                                      config_.pauseSeconds);
    return {std::move(speech.samples), double(manager_.store()->config().ae.sampleRate)};
}

}  // namespace velomir
