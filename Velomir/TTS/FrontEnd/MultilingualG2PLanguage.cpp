/*
 * Maps languages to the model's text tags, and Kokoro voice names to languages.
 */
#include "Velomir/TTS/FrontEnd/MultilingualG2PLanguage.hpp"

#include "Platform/Unicode/TextScanning.hpp"

#include <array>
#include <utility>

namespace velomir {

std::string_view charsiuCode(MultilingualG2PLanguage language) { return rawValue(language); }

std::string prefix(MultilingualG2PLanguage language) { return "<" + std::string(charsiuCode(language)) + ">: "; }

std::optional<MultilingualG2PLanguage> languageFromKokoroVoice(std::string_view voice) {
    using L = MultilingualG2PLanguage;
    static constexpr std::array<std::pair<std::string_view, L>, 18> voicePrefixes{{
        {"af", L::americanEnglish}, {"am", L::americanEnglish}, {"bf", L::britishEnglish}, {"bm", L::britishEnglish},
        {"ef", L::spanish}, {"em", L::spanish}, {"ff", L::french}, {"fm", L::french}, {"hf", L::hindi},
        {"hm", L::hindi}, {"if", L::italian}, {"im", L::italian}, {"jf", L::japanese}, {"jm", L::japanese},
        {"pf", L::brazilianPortuguese}, {"pm", L::brazilianPortuguese}, {"zf", L::mandarinChinese},
        {"zm", L::mandarinChinese},
    }};
    // Counts characters as grapheme clusters, not bytes, so an accent placed after the second
    // letter belongs to it, and "af" plus a combining accent matches no prefix.
    const auto characters = unicode::graphemeClusters(voice);
    if (characters.size() < 2) return std::nullopt;
    // The two clusters' byte lengths give the cut: for "zf_001" that is 1 + 1, so "zf" is looked
    // up. The size check above has to come first, since both clusters are indexed.
    const auto firstTwo = voice.substr(0, characters[0].size() + characters[1].size());
    for (const auto& [voicePrefix, language] : voicePrefixes)
        if (voicePrefix == firstTwo) return language;
    return std::nullopt;
}

}  // namespace velomir
