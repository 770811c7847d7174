/*
 * Turns French text into phonemes from a small built-in table, the lexicon and, for words neither
 * has, a fallback function. Each request runs the phonology twice: the first pass only collects
 * missing words, the second produces the result once the fallback has been asked. Fallback answers
 * go into a cache shared by requests and guarded by a mutex.
 */
#include "Velomir/TTS/French/FrenchG2P.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <vector>

namespace velomir {
namespace {

using FrenchPhonology::LexiconHit;

// Words whose lexicon readings the voices say badly or that the lexicons lack; looked up before
// the lexicon, keys exactly as the pipeline passes them.
const KokoroAneLexicon::Pronunciations& builtinPronunciations() {
    static const KokoroAneLexicon::Pronunciations table{
        {"est", "ɛ"},  {"plus", "ply"}, {"tous", "tu"}, {"un", "œ̃"}, {"six", "sis"}, {"dix", "dis"},
        {"fils", "fis"}, {"y", "i"},    {"os", "ɔs"},   {"ai", "e"},  {"es", "ɛ"},    {"as", "a"},
        {"eu", "y"},   {"eus", "y"},    {"eut", "y"},   {"août", "ut"}, {"ces", "se"}, {"pays", "pɛi"}};
    return table;
}

// Only words of letters go to the fallback: never one with a hyphen, an apostrophe or a digit.
bool isAllLetters(const std::string& word) {
    // Only the first code point of each character is tested, so a letter followed by a combining
    // accent still counts as a letter.
    for (const auto& character : unicode::characters(word))
        if (!unicode::isAlphabetic(unicode::codePoints(character).front())) return false;
    return true;
}

}  // namespace

namespace FrenchPhonology {

std::optional<LexiconHit> lookupLexicon(const std::string& word, const KokoroAneLexicon::Pronunciations& lower,
                                        const KokoroAneLexicon::Pronunciations& caseSensitive,
                                        const std::unordered_set<std::string>& hAspireWords) {
    // A built-in reading wins over both lexicons and returns before the h aspiré check.
    if (const auto builtin = builtinPronunciations().find(word); builtin != builtinPronunciations().end())
        return LexiconHit{builtin->second, LexiconHit::Origin::table};
    const std::string lowerWord = unicode::lowercased(word);
    // The exact spelling is tried first, then the lower-cased one in the other table. The h aspiré
    // set is asked with the lower-cased word in either case.
    auto hit = caseSensitive.find(word);
    if (hit == caseSensitive.end()) {
        hit = lower.find(lowerWord);
        if (hit == lower.end()) return std::nullopt;
    }
    return LexiconHit{hit->second, hAspireWords.contains(lowerWord) ? LexiconHit::Origin::lexiconHAspire
                                                                    : LexiconHit::Origin::lexicon};
}

}  // namespace FrenchPhonology

FrenchG2P::FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback)
    : lexicon_(std::move(lexicon)), fallback_(std::move(fallback)) {}

// Looks at the lexicon alone; built-in readings and cached answers do not count.
bool FrenchG2P::isKnown(const std::string& word) const {
    return lexicon_.caseSensitive().contains(word) || lexicon_.lower().contains(unicode::lowercased(word));
}

std::string FrenchG2P::phonemize(std::string_view text) {
    const FrenchPhonology::IsKnown known = [this](const std::string& word) { return isKnown(word); };
    auto lookup = [this](const std::string& word) {
        return FrenchPhonology::lookupLexicon(word, lexicon_.lower(), lexicon_.caseSensitive(),
                                              lexicon_.hAspireWords());
    };

    std::vector<std::string> missing;
    // The phonemes of this pass are thrown away. A word may be collected several times, and the
    // cache check below skips the repeats.
    FrenchPhonology::phonemizeText(text, known, [&](const std::string& word) {
        auto hit = lookup(word);
        if (!hit) missing.push_back(word);
        return hit;
    });

    std::unique_lock lock(mutex_);
    for (const auto& word : missing) {
        if (fallbackCache_.contains(word) || !isAllLetters(word)) continue;
        lock.unlock();  // other requests may run while this one waits
        // Called without the lock, so two requests may ask for the same word at once; the later
        // answer replaces the earlier. If the call throws, nothing is cached for the word.
        std::optional<std::string> answer = fallback_(word);
        lock.lock();
        // An empty string records that there was no answer, so the word is not asked again.
        fallbackCache_.insert_or_assign(word, answer.value_or(""));
    }
    // The lock is held through this pass because its lookup reads the cache.
    return FrenchPhonology::phonemizeText(text, known, [&](const std::string& word) -> std::optional<LexiconHit> {
        if (auto hit = lookup(word)) return hit;
        const auto cached = fallbackCache_.find(word);
        // An empty entry counts as no reading, the same as a word that was never cached.
        if (cached == fallbackCache_.end() || cached->second.empty()) return std::nullopt;
        return LexiconHit{cached->second, LexiconHit::Origin::table};
    });
}

}  // namespace velomir
