/*
 * Chooses in two passes over the synthesizer's voice list: first the best voice of the language
 * found in the text, then, when no voice passed, the first plain voice whose tag is the
 * synthesizer's current language.
 */
#include "Sources/Quendra/ReadAloud/Speaker.hpp"

#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"
#include "Platform/Foundation/AsciiText.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"

namespace quendra::ReadAloud {

std::optional<avfoundation::Voice> Speaker::macVoice(std::string_view text,
                                                    const avfoundation::SpeechSynthesizer& synthesizer,
                                                    const foundation::LanguagePreferences& preferences) {
    const std::string current = synthesizer.currentLanguageCode();
    const std::string lang = language(text, preferredLanguageCode(preferences, current));
    const auto voices = synthesizer.voices();
    const auto sameTag = [](const std::string& a, const std::string& b) {
        return foundation::asciiLowercased(a) == foundation::asciiLowercased(b);
    };

    const avfoundation::Voice* best = nullptr;
    for (const auto& voice : voices) {
        // An empty language is a prefix of every tag, so without its check any voice would match;
        // "en" takes both "en-GB" and "en-US".
        if (voice.isNovelty || lang.empty() || !voice.language.starts_with(lang)) continue;
        // On a full tie the earlier voice stays.
        if (!best || voice.quality > best->quality ||
            (voice.quality == best->quality && sameTag(voice.language, current) && !sameTag(best->language, current)))
            best = &voice;
    }
    if (best) return *best;
    for (const auto& voice : voices)
        if (!voice.isNovelty && sameTag(voice.language, current)) return voice;
    return std::nullopt;
}

}  // namespace quendra::ReadAloud
