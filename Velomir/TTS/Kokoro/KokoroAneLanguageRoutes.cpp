// The Kokoro manager's routes for Mandarin, Japanese, Spanish and French text: the text goes
// through the text-normalization library with the language's code (unchanged when it gives no
// result), then through the front end the store builds once. Mandarin needs the store loaded
// first (its data lies in the store's repository folder).
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/French/FrenchG2P.hpp"
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"
#include "Velomir/TTS/FrontEnd/NemoTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/SpanishG2P.hpp"
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"
#include "Velomir/TTS/Japanese/JapaneseTextPreparation.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"

#include <algorithm>

namespace velomir {

namespace {

using Language = NemoTextNormalizer::Language;

// A front end that read nothing but punctuation: the caller's text, before normalization, quoted.
void requireLetters(const std::string& phonemes, const std::string& text) {
    const auto scalars = unicode::codePoints(phonemes);
    if (std::none_of(scalars.begin(), scalars.end(), [](char32_t c) { return unicode::isLetter(c); }))
        throw KokoroAneError::inputProcessingFailed("G2P produced no phonemes for '" + text + "'.");
}

}  // namespace

KokoroAnePhonemizedText KokoroAneManager::languageRoute(const std::string& text) {
    auto& frontEnds = store_->frontEnds();
    switch (variant_) {
    case KokoroAneVariant::mandarin: {
        store_->loadIfNeeded();
        auto normalized = NemoTextNormalizer::normalize(text, Language::mandarin);
        // Without Han characters the text is taken as phonemes.
        if (!MandarinG2P::containsHan(normalized)) return {std::nullopt, std::move(normalized)};
        auto phonemes = frontEnds.loadMandarinG2P().phonemize(normalized);
        return {std::move(normalized), std::move(phonemes)};
    }
    case KokoroAneVariant::japanese: {
        if (!text.empty() && !containsNonPhonemeCharacters(text)) return {std::nullopt, text};
        const auto normalized =
            NemoTextNormalizer::normalize(normalizeJapaneseForLanguage(text), Language::japanese);
        return {normalized, frontEnds.loadJapaneseG2P()->phonemize(normalized)};
    }
    case KokoroAneVariant::spanish: {
        const auto normalized = NemoTextNormalizer::normalize(text, Language::spanish);
        const auto lexicon = frontEnds.loadSpanishLexicon();
        auto phonemes = SpanishG2P::phonemize(normalized, lexicon->lower(), lexicon->caseSensitive());
        requireLetters(phonemes, text);
        return {normalized, std::move(phonemes)};
    }
    case KokoroAneVariant::french: {
        const auto normalized = NemoTextNormalizer::normalize(text, Language::french);
        auto phonemes = frontEnds.loadFrenchG2P()->phonemize(normalized);
        requireLetters(phonemes, text);
        return {normalized, std::move(phonemes)};
    }
    case KokoroAneVariant::english: break;
    }
    const auto normalized = normalizeEnglishText(text);
    return {normalized, englishRoute(normalized)};
}

void KokoroAneManager::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    store_->frontEnds().setMandarinCustomLexicon(std::move(lexicon));
}

void KokoroAneManager::prepareLanguageFrontend() {
    auto& frontEnds = store_->frontEnds();
    if (variant_ == KokoroAneVariant::spanish) {
        frontEnds.loadSpanishLexicon();
    } else if (variant_ == KokoroAneVariant::french) {
        frontEnds.loadFrenchG2P();
        KokoroAneResourceDownloader::ensureMultilingualG2P(std::nullopt);
    }
}

}  // namespace velomir
