/*
 * Turns English text into a phoneme string and, on request, token ids. phonemize() trims and
 * normalizes the text, splits it into words and marks, and takes each token through a chain of
 * attempts in which the first success wins. Lexicon and G2P results are joined and have their
 * diphthong symbols expanded; unresolved tokens are kept as written. Results stay in text order
 * and are joined by blanks at the end.
 */
#include "Velomir/TTS/FrontEnd/StyleTTS2Phonemizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace velomir {

namespace {

constexpr std::array<std::string_view, 16> phonemizerPunctuation{
    ";", ":", ",", ".", "!", "?", "\u00A1", "\u00BF", "\u2014", "\u2026", "\"", "\u00AB", "\u00BB", "\u201C", "\u201D", " "};

constexpr std::array<std::pair<char32_t, std::string_view>, 5> diphthongExpansions{{
    {U'A', "e\u026A"}, {U'O', "o\u028A"}, {U'I', "a\u026A"}, {U'Y', "\u0254\u026A"}, {U'W', "a\u028A"}}};

// The emptiness test matters because all_of is true for an empty range. Marks outside the table,
// such as "(", are not punctuation here and go on to the lexicon and G2P.
bool isPunctuationToken(const std::string& token) {
    const auto characters = unicode::characters(token);
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), [](const std::string& c) {
        return std::find(phonemizerPunctuation.begin(), phonemizerPunctuation.end(), c) != phonemizerPunctuation.end();
    });
}

bool isShortAcronym(const std::string& token) {
    // size() counts bytes, which equals letters here because the check below admits only A to Z. A
    // single capital is left out, so "I" is not treated as an acronym.
    if (token.size() < 2 || token.size() > 5) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string joinedTokens(const std::vector<std::string>& tokens) {
    std::string joined;
    for (const auto& token : tokens) joined += token;
    return joined;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    const auto characters = unicode::characters(text);
    std::string prefix;
    for (std::size_t i = 0; i < std::min(count, characters.size()); ++i) prefix += characters[i];
    return prefix;
}

}  // namespace

std::vector<std::string> StyleTTS2Phonemizer::splitWords(std::string_view text) {
    std::vector<std::string> tokens;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) tokens.push_back(std::exchange(word, {}));
    };
    for (const auto& character : unicode::characters(text)) {
        // The first code point decides for the whole character, so a letter with combining marks
        // stays in its word.
        const char32_t first = unicode::codePoints(character).front();
        if (unicode::isWhitespace(first)) {
            flush();
        } else if (unicode::isAlphabetic(first) || unicode::hasNumericValue(first) || first == U'\'' || first == U'-') {
            word += character;
        } else {
            flush();
            tokens.push_back(character);
        }
    }
    flush();
    return tokens;
}

std::string StyleTTS2Phonemizer::lexiconKey(std::string_view word) {
    std::string key;
    for (const auto scalar : unicode::codePoints(unicode::lowercased(word)))
        if (unicode::isLetter(scalar) || unicode::isMark(scalar) || unicode::isDigit(scalar) || scalar == U'\'')
            unicode::appendUTF8(key, scalar);
    return key;
}

// Fits lexicon and G2P tokens only: the letters of an unresolved word would be altered too, "WAY"
// becoming "aʊeɪɔɪ".
std::string StyleTTS2Phonemizer::expandDiphthongs(std::string_view phonemes) {
    std::string expanded;
    for (const auto scalar : unicode::codePoints(phonemes)) {
        const auto found = std::find_if(diphthongExpansions.begin(), diphthongExpansions.end(),
                                        [&](const auto& entry) { return entry.first == scalar; });
        if (found != diphthongExpansions.end())
            expanded += found->second;
        else
            unicode::appendUTF8(expanded, scalar);
    }
    return expanded;
}

std::optional<std::vector<std::string>> StyleTTS2Phonemizer::lookup(const std::string& word) const {
    if (const auto exact = caseSensitiveWordToPhonemes.find(word); exact != caseSensitiveWordToPhonemes.end())
        return exact->second;
    const std::string key = lexiconKey(word);
    // A token such as "-" keeps nothing in its key and is treated as absent.
    if (key.empty()) return std::nullopt;
    if (const auto entry = caseSensitiveWordToPhonemes.find(key); entry != caseSensitiveWordToPhonemes.end())
        return entry->second;
    if (const auto entry = wordToPhonemes.find(key); entry != wordToPhonemes.end()) return entry->second;
    return std::nullopt;
}

std::optional<std::string> StyleTTS2Phonemizer::spellLetters(std::string_view word) const {
    if (caseSensitiveWordToPhonemes.empty()) return std::nullopt;
    const auto characters = unicode::characters(word);
    if (characters.empty()) return std::nullopt;
    std::string spelled;
    for (const auto& character : characters) {
        const auto entry = caseSensitiveWordToPhonemes.find(character);
        // All or nothing: one letter without a usable entry drops the whole spelling, so the
        // caller can try its next source instead of speaking part of the word.
        if (entry == caseSensitiveWordToPhonemes.end() || entry->second.empty()) return std::nullopt;
        if (!spelled.empty()) spelled += ' ';
        spelled += expandDiphthongs(joinedTokens(entry->second));
    }
    return spelled;
}

std::string StyleTTS2Phonemizer::phonemize(std::string_view text) const {
    const std::string trimmedText = unicode::trimmedWhitespace(text);
    if (trimmedText.empty()) return {};
    const auto tokens = splitWords(normalizeEnglishText(trimmedText));
    std::vector<std::string> output;
    std::size_t lexiconHits = 0, g2pHits = 0;
    // Set by punctuation as well as by words, unlike the two hit counters, so "!!!" alone
    // succeeds.
    bool resolved = false;
    for (const auto& token : tokens) {
        if (isPunctuationToken(token)) {
            output.push_back(token);
            resolved = true;
            continue;
        }
        // Comes before the lexicon so that an ordinary entry for the same letters cannot win; when
        // the letters cannot be spelled, the token continues down the chain.
        if (isLetterNameOverride(token)) {
            if (auto spelled = spellLetters(token)) {
                output.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
            logger.notice("Letter-name override '" + token +
                          "' unspellable (missing per-letter lexicon entries); falling back to the bundled pronunciation");
        }
        // An entry without tokens counts as a miss here, and since lookup() stops at the first map
        // that has the word, it also hides a filled entry in a later one.
        if (const auto entry = lookup(token); entry && !entry->empty()) {
            output.push_back(expandDiphthongs(joinedTokens(*entry)));
            ++lexiconHits;
            resolved = true;
            continue;
        }
        // Tried only after the lexicon, so "NASA" with an entry is read as a word, while "ABC"
        // without one becomes "eɪ bi si" from its letter names.
        if (isShortAcronym(token)) {
            if (auto spelled = spellLetters(token)) {
                output.push_back(std::move(*spelled));
                ++lexiconHits;
                resolved = true;
                continue;
            }
        }
        // A G2P exception or miss costs only this word: its letters are passed on unexpanded and
        // resolved is left as it was.
        try {
            const auto phonemes = g2p ? g2p(token) : std::nullopt;
            if (phonemes && !phonemes->empty()) {
                output.push_back(expandDiphthongs(joinedTokens(*phonemes)));
                ++g2pHits;
                resolved = true;
            } else {
                logger.notice("G2P returned nil for '" + token + "'; passing graphemes");
                output.push_back(token);
            }
        } catch (const std::exception& error) {
            logger.warning("G2P failed for '" + token + "': " + error.what() + "; passing graphemes");
            output.push_back(token);
        }
    }
    if (!wordToPhonemes.empty())
        logger.debug("Phonemized " + std::to_string(tokens.size()) + " tokens \u2014 lexicon hits: " +
                     std::to_string(lexiconHits) + ", G2P fallback: " + std::to_string(g2pHits));
    // One resolved token is enough to accept the text. The message quotes the text as it was
    // before trimming and normalization.
    if (!resolved)
        throw StyleTTS2Error::phonemizationFailed("no words resolved by lexicon or G2P (input='" +
                                                  firstCharacters(text, 40) + "')");
    std::string joined;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i) joined += ' ';
        joined += output[i];
    }
    return joined;
}

std::vector<std::int32_t> StyleTTS2Phonemizer::phonemizeToIds(std::string_view text) const {
    // For blank text the phoneme string is empty and the result is the pad id alone.
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

}  // namespace velomir
