/*
 * Splits decoded text into tag names and plain text, using one pattern twice: first to collect the
 * names, then to cut the tags out.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceTranscription.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace velomir {
namespace {

// Compiled on the first call and kept, so later transcriptions reuse it.
const naturallanguage::Regex& tagPattern() {
    static const naturallanguage::Regex pattern = *naturallanguage::Regex::compile(R"(<\|([^|]*)\|>)");
    return pattern;
}

}  // namespace

bool SenseVoiceTranscription::isKnownLanguage(std::string_view tag) {
    static constexpr std::array<std::string_view, 6> languages = {"zh", "en", "yue", "ja", "ko", "nospeech"};
    return std::find(languages.begin(), languages.end(), tag) != languages.end();
}

SenseVoiceTranscription SenseVoiceTranscription::fromDecodedText(std::string_view decoded) {
    SenseVoiceTranscription result;
    for (const auto& match : tagPattern().allMatches(decoded)) result.tags.emplace_back(match.group(decoded, 1));
    result.text = unicode::trimmedSpaces(tagPattern().replaceAll(decoded, ""));
    // A known language wins over an earlier tag: "<|HAPPY|><|en|>hi" gives "en" and the text "hi".
    // Without "<|en|>" the language would be "HAPPY"; with no tags it stays empty.
    const auto language = std::find_if(result.tags.begin(), result.tags.end(), isKnownLanguage);
    if (language != result.tags.end())
        result.language = *language;
    else if (!result.tags.empty())
        result.language = result.tags.front();
    return result;
}

}  // namespace velomir
