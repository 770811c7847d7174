/*
 * Puts the shared G2P model and the English lexicon in place, then fits a phonemizer to one
 * vocabulary. Preparing does the downloads and the model load ahead of time; resolving asks the
 * downloader for the lexicon again and falls back to a phonemizer without the two maps when the
 * folder or the load fails.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishFrontEnd.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneAssetDownloads.hpp"

namespace velomir::KokoroAneEnglishFrontEnd {

void prepare() {
    KokoroAneResourceDownloader::ensureSharedG2PAssets(std::nullopt);
    G2PModel::shared().loadModels();
    KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
}

std::unordered_set<std::string> allowedPunctuation(const KokoroAneVocab& vocab) {
    std::unordered_set<std::string> punctuation;
    for (const auto& [character, id] : vocab.map) {
        // Only the first code point of a key decides, but the whole key is inserted.
        const auto scalars = unicode::codePoints(character);
        if (!scalars.empty() && !unicode::isLetter(scalars.front()) && !unicode::isNumber(scalars.front()) &&
            !unicode::isWhitespace(scalars.front()))
            punctuation.insert(character);
    }
    return punctuation;
}

ResolvedPhonemizer resolvePhonemizer(const KokoroAneVocab& vocab, LexiconAssetCache& cache, const AppLogger& logger,
                                     KokoroAneEnglishPhonemizer base) {
    // Set before the lexicon is tried, so both fallback returns already carry the vocabulary's
    // marks.
    base.allowedPunctuation = allowedPunctuation(vocab);
    const auto folder = KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
    if (!folder) return {std::move(base), false};
    std::unordered_set<std::string> tokens;
    for (const auto& [character, id] : vocab.map) tokens.insert(character);
    try {
        cache.ensureLoaded(*folder, tokens);
    } catch (const std::exception& error) {
        logger.warning(std::string("English lexicon unavailable (") + error.what() + "); using BART G2P only");
        return {std::move(base), false};
    }
    auto lexicons = cache.lexicons();
    // The moves empty only the local `lexicons` object.
    base.wordToPhonemes = std::move(lexicons.wordToPhonemes);
    base.caseSensitiveWordToPhonemes = std::move(lexicons.caseSensitiveWordToPhonemes);
    return {std::move(base), true};
}

}  // namespace velomir::KokoroAneEnglishFrontEnd
