/*
 * Turns English text into phonemes in one pass from left to right. The text is trimmed, its
 * apostrophes made plain and cut into tokens, and each token is then treated as a dash, a mark or
 * a word. Words run through a chain of lookups that calls itself for hyphen parts and possessive
 * bases and reaches the G2P model last. The word list offered to context readers uses the same
 * trimming, tokenizing and mark tests as the main pass, so that word indexes agree; a change to
 * one needs the same change in the other.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <algorithm>
#include <array>

namespace velomir {
namespace {

const AppLogger& phonemizerLogger() {
    static const AppLogger shared("KokoroAneEnglishPhonemizer");
    return shared;
}

constexpr std::array<std::string_view, 2> letterNameOverrideWords{"AI", "US"};
constexpr std::array<std::string_view, 3> apostropheVariants{"\u2019", "\u2018", "\u02BC"};
constexpr std::array<std::string_view, 6> leadingApostropheWords{"'cause", "'em", "'til", "'tis", "'twas", "'twere"};
constexpr std::array<std::string_view, 5> voicelessEndings{"p", "t", "k", "f", "θ"};
// Matched against one whole character, so the affricates stand as single letters. The two-letter
// spelling "tʃ" still matches, through its final "ʃ".
constexpr std::array<std::string_view, 6> sibilantEndings{"s", "z", "ʃ", "ʒ", "ʧ", "ʤ"};

template <std::size_t N>
bool isAmong(const std::array<std::string_view, N>& set, std::string_view text) {
    return std::find(set.begin(), set.end(), text) != set.end();
}

bool isLetterOrNumber(std::string_view character) {
    // The first code point decides, so a letter followed by combining accents still counts as a
    // letter.
    const auto scalar = unicode::firstCodePoint(character);
    return unicode::isLetter(scalar) || unicode::isNumber(scalar);
}

// A token of one character that is no letter and no number: a mark, glued to the word before.
bool isMark(std::string_view token) { return unicode::characterCount(token) == 1 && !isLetterOrNumber(token); }

bool isLetter(std::string_view character) { return unicode::isLetter(unicode::firstCodePoint(character)); }

// A dash standing between words ("-", "--", "–", "—"): the model's one dash, a pause.
bool isDash(std::string_view token) {
    // Without this test an empty token would skip the loop and count as a dash.
    if (token.empty()) return false;
    for (const auto character : unicode::graphemeClusters(token))
        if (character != "-" && character != "\u2013" && character != "\u2014") return false;
    return true;
}

std::string concatenated(const std::vector<std::string>& tokens) {
    std::string joined;
    for (const auto& token : tokens) joined += token;
    return joined;
}

// "s" after a voiceless sound, "ᵻz" after a sibilant, "z" after anything else.
std::string withPossessiveEnding(const std::string& phonemes) {
    // Split into characters, not bytes, because "θ" and "ʃ" take two bytes each in UTF-8. Callers
    // pass non-empty phonemes; an empty string would come back as a bare "z".
    const auto characters = unicode::graphemeClusters(phonemes);
    const auto last = characters.empty() ? std::string_view() : characters.back();
    if (isAmong(voicelessEndings, last)) return phonemes + "s";
    if (isAmong(sibilantEndings, last)) return phonemes + "ᵻz";
    return phonemes + "z";
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The base of a possessive (the word without its "'s"), when the base is not empty and does not
// end with an apostrophe itself.
std::optional<std::string> possessiveBase(const std::string& word) {
    // Cuts two bytes, which fits because both callers have already seen "'s" at the end of the
    // lower-cased word.
    const auto base = word.substr(0, word.size() - 2);
    if (base.empty() || endsWith(base, "'")) return std::nullopt;
    return base;
}

// Must run before tokenizing: the tokenizer, the short forms and the "'s" tests know only the
// plain "'".
std::string withPlainApostrophes(std::string text) {
    for (const auto variant : apostropheVariants)
        if (text.find(variant) != std::string::npos) text = unicode::replacingOccurrences(text, variant, "'");
    return text;
}

bool isAllCapitalAcronym(std::string_view word) {
    // Bytes can stand for letters here, since the next test admits only A to Z.
    if (word.size() < 2 || word.size() > 5) return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

bool isLetterNameOverride(std::string_view word) { return isAmong(letterNameOverrideWords, word); }

G2PWordLookup sharedEnglishG2P() {
    // The shared model is reached when a word is looked up, not when the function is made, so
    // constructing a phonemizer does not touch it.
    return [](const std::string& word) { return G2PModel::shared().phonemize(word); };
}

std::string KokoroAneEnglishPhonemizer::lexiconKey(std::string_view word) {
    std::string key;
    // "X-Ray's" becomes "xray's". A word without letters, digits or apostrophes gives an empty
    // key, for which phonemizeWord does not ask the model.
    for (const auto scalar : unicode::codePoints(unicode::lowercased(word)))
        if (unicode::isLetter(scalar) || unicode::isDigit(scalar) || scalar == U'\'') unicode::appendUTF8(key, scalar);
    return key;
}

std::vector<std::string> KokoroAneEnglishPhonemizer::tokenizeForPhonemes(std::string_view text) {
    const auto characters = unicode::graphemeClusters(text);
    std::vector<std::string> tokens;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty()) tokens.push_back(std::move(word));
        // A moved-from string has no specified content, so it is cleared before the next word is
        // gathered.
        word.clear();
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto character = characters[i];
        // A hyphen joins the word even at its edge: "x-ray" is one token, "a - b" yields "-"
        // alone, and "well-" keeps its hyphen until lexiconKey drops it.
        if (isLetterOrNumber(character) || character == "-") {
            word += character;
        } else if (unicode::isWhitespace(unicode::firstCodePoint(character))) {
            endWord();
        } else if (character == "'") {
            // Inside a word the apostrophe needs a letter or number after it: "rock'n" stays
            // whole, while "dogs' " gives "dogs" and then "'".
            const bool beforeLetterOrNumber = i + 1 < characters.size() && isLetterOrNumber(characters[i + 1]);
            if (!word.empty() && beforeLetterOrNumber) {
                word += character;
                continue;
            }
            if (word.empty()) {
                std::string candidate = "'";
                // Gathers the full run of letters before comparing, so "'em" matches but "'emma"
                // does not and its quote stands alone. Only the apostrophe is stored on a match;
                // the loop then adds the letters as usual.
                for (std::size_t j = i + 1; j < characters.size() && isLetter(characters[j]); ++j) candidate += characters[j];
                if (isAmong(leadingApostropheWords, unicode::lowercased(candidate))) {
                    word = "'";
                    continue;
                }
            }
            endWord();
            tokens.emplace_back(character);
        } else {
            endWord();
            tokens.emplace_back(character);
        }
    }
    endWord();
    return tokens;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::lookupLexicon(const std::string& word) const {
    const auto key = lexiconKey(word);
    // The cased map goes first so that an entry for the exact spelling wins. "X-Ray" is tried as
    // "X-Ray" and "xray" there, then as "x-ray" and "xray" in the lower-case map.
    const std::array<std::pair<const WordPhonemes*, std::string>, 4> tries{{
        {&caseSensitiveWordToPhonemes, word},
        {&caseSensitiveWordToPhonemes, key},
        {&wordToPhonemes, unicode::lowercased(word)},
        {&wordToPhonemes, key},
    }};
    for (const auto& [map, lookup] : tries) {
        if (map->empty()) continue;
        const auto found = map->find(lookup);
        if (found == map->end()) continue;
        // An entry without tokens ends the search, and the caller carries on as for an unknown
        // word.
        if (found->second.empty()) return std::nullopt;
        return concatenated(found->second);
    }
    return std::nullopt;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::spellLetterNames(std::string_view word) const {
    std::vector<std::string> letters;
    for (const auto character : unicode::graphemeClusters(word)) {
        const auto found = caseSensitiveWordToPhonemes.find(std::string(character));
        // One letter without an entry cancels the whole spelling, so no word is read with a letter
        // missing.
        if (found == caseSensitiveWordToPhonemes.end() || found->second.empty()) return std::nullopt;
        letters.push_back(concatenated(found->second));
    }
    if (letters.empty()) return std::nullopt;
    return unicode::joined(letters, " ");
}

std::optional<std::string> KokoroAneEnglishPhonemizer::phonemizeWord(const std::string& word, bool allowG2P) const {
    const auto key = lexiconKey(word);
    // The spelling as written precedes the key, so entries for "US" and "us" can differ.
    for (const auto& lookup : {word, key})
        if (const auto found = customLexicon.find(lookup); found != customLexicon.end()) return found->second;

    // Comes before the lexicon because "US" lower-cased would match the pronoun "us".
    if (isAmong(letterNameOverrideWords, word)) {
        if (auto spelled = spellLetterNames(word)) return spelled;
        phonemizerLogger().warning("Letter-name override '" + word + "' unspellable (missing per-letter lexicon entries); " +
                         "falling back to the bundled pronunciation");
    }
    if (auto found = lookupLexicon(word)) return found;
    if (isAllCapitalAcronym(word))
        if (auto spelled = spellLetterNames(word)) return spelled;

    const bool hyphenated = word.find('-') != std::string::npos;
    const auto lowered = unicode::lowercased(word);
    // The base is tried whole before the word is split, so an entry for "mother-in-law" also
    // serves "mother-in-law's". On a miss the split below leaves the ending to the last part,
    // "law's".
    if (hyphenated && endsWith(lowered, "'s")) {
        if (const auto base = possessiveBase(word)) {
            std::optional<std::string> found;
            if (const auto custom = customLexicon.find(*base); custom != customLexicon.end()) found = custom->second;
            else if (const auto byKey = customLexicon.find(lexiconKey(*base)); byKey != customLexicon.end()) found = byKey->second;
            else found = lookupLexicon(*base);
            if (found && !found->empty()) return withPossessiveEnding(*found);
        }
    }
    if (hyphenated) {
        const auto parts = unicode::splitOmittingEmpty(word, '-');
        // A word such as "well-" has one part and is not split. Parts hold no hyphen, so the
        // recursion does not split again.
        if (parts.size() >= 2) {
            std::vector<std::string> spoken;
            for (const auto& part : parts) {
                auto phonemes = phonemizeWord(part, allowG2P);
                // One part without phonemes gives up the split: the counts then differ and the
                // whole word goes on to the steps below.
                if (!phonemes || phonemes->empty()) break;
                spoken.push_back(std::move(*phonemes));
            }
            if (spoken.size() == parts.size()) return unicode::joined(spoken, " ");
        }
    }
    if (unicode::characterCount(lowered) > 2 && endsWith(lowered, "'s")) {
        if (const auto base = possessiveBase(word)) {
            // With false an unknown base returns nothing instead of going to the model, which then
            // gets the whole word, ending included.
            const auto phonemes = phonemizeWord(*base, false);
            if (phonemes && !phonemes->empty()) return withPossessiveEnding(*phonemes);
        }
    }
    if (allowG2P && !key.empty()) {
        std::optional<std::vector<std::string>> tokens;
        try {
            // The model sees the key, so capitals and hyphens do not reach it.
            tokens = g2p(key);
        } catch (const std::exception& error) {
            phonemizerLogger().warning("G2P failed on word '" + key + "': " + error.what());
            throw;
        }
        if (tokens && !tokens->empty()) return concatenated(*tokens);
        phonemizerLogger().warning("G2P returned nil for word '" + key + "' \u2014 skipping");
    }
    return std::nullopt;
}

std::vector<KokoroAneEnglishPhonemizer::TextWord> KokoroAneEnglishPhonemizer::words(std::string_view text) {
    std::vector<TextWord> found;
    for (const auto& token : tokenizeForPhonemes(withPlainApostrophes(unicode::trimmedWhitespace(text)))) {
        // A mark before the first word has nothing to attach to and is dropped. The allowed
        // punctuation plays no part here.
        if (!isMark(token) && !isDash(token)) found.push_back({token, false});
        else if (!found.empty()) found.back().markAfter = true;
    }
    return found;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::phonemizeInContext(const std::string& word,
                                                                          std::size_t wordIndex) const {
    // Tests the same two spellings as phonemizeWord; without it a context reading would override a
    // custom entry.
    const bool custom = customLexicon.contains(word) || customLexicon.contains(lexiconKey(word));
    if (readingInContext && !custom)
        if (auto reading = readingInContext(wordIndex, word)) return reading;
    return phonemizeWord(word, true);
}

std::string KokoroAneEnglishPhonemizer::phonemize(std::string_view text) const {
    const auto trimmed = unicode::trimmedWhitespace(text);
    if (trimmed.empty()) throw KokoroAneError::inputProcessingFailed("(empty input)");
    std::vector<std::string> elements;
    std::size_t wordIndex = 0;
    for (const auto& token : tokenizeForPhonemes(withPlainApostrophes(trimmed))) {
        // Tested before isMark because a lone "-" passes both; here each dash form becomes the one
        // "—".
        if (isDash(token)) {
            // Not before the first word: a list's leading dash is no pause.
            if (!elements.empty() && allowedPunctuation.contains("\u2014")) elements.back() += "\u2014";
            continue;
        }
        if (isMark(token)) {
            if (!allowedPunctuation.contains(token)) continue;
            // A leading mark becomes an element of its own: ", hello" starts with "," and a blank.
            // Later marks join the last element kept, even if a word in between gave no phonemes.
            if (elements.empty()) elements.push_back(token);
            else elements.back() += token;
            continue;
        }
        // The index advances even when a word yields nothing, which keeps it in step with words().
        if (auto phonemes = phonemizeInContext(token, wordIndex++)) elements.push_back(std::move(*phonemes));
    }
    const auto joined = unicode::joined(elements, " ");
    if (joined.empty()) throw KokoroAneError::inputProcessingFailed("produced no phonemes for input '" + trimmed + "'");
    return joined;
}

}  // namespace velomir
