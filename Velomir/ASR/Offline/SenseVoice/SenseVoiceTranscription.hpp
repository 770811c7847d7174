#pragma once
// What the SenseVoice recognizer makes of a clip: its text, and the tags the model wrote into it
// as "<|name|>" (the language, the audio event, the emotion, the text normalization, in the order
// written), with the language read from them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct SenseVoiceTranscription {
    std::string text;                     // every tag removed, outer spaces and tabs trimmed
    std::optional<std::string> language;  // the first known language tag, else the first tag
    std::vector<std::string> tags;        // every tag's name in order, the language's included

    bool operator==(const SenseVoiceTranscription&) const = default;

    // The tag names the model uses for languages: "zh", "en", "yue", "ja", "ko", "nospeech".
    static bool isKnownLanguage(std::string_view tag);
    // Decoded text with its tags (a tag's name holds no "|") read out and removed; a removed tag
    // leaves no space behind.
    static SenseVoiceTranscription fromDecodedText(std::string_view decoded);
};

}  // namespace velomir
