/*
 * Turns French text into a phoneme line in successive passes. phonemizeText normalizes the text
 * and has tokenize cut it, then makes items of the tokens, a fixed phrase taking several at once
 * and any other word going through wordItem. Stress is settled in that pass, since it needs just
 * the next token; liaison waits for another, since it needs the phonemes of the following item.
 * joinItems then places the spaces. The tables are constants, so the result depends on the text
 * and the two lookups alone.
 */
#include "Velomir/TTS/French/FrenchTextPipeline.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace velomir::FrenchPhonology {
namespace {

using namespace std::string_view_literals;
using WordSet = std::unordered_set<std::string_view>;
using PhonemeTable = std::unordered_map<std::string_view, std::string_view>;

const PhonemeTable& elisionPrefixes() {
    static const PhonemeTable prefixes{{"jusqu", "ʒysk"}, {"lorsqu", "lɔʁsk"}, {"puisqu", "pɥisk"}, {"quoiqu", "kwak"},
                                       {"qu", "k"},       {"l", "l"},          {"d", "d"},          {"j", "ʒ"},
                                       {"m", "m"},        {"n", "n"},          {"s", "s"},          {"t", "t"},
                                       {"c", "s"}};
    return prefixes;
}

// Compared with a lower-case key, after an elided prefix is cut off. phonemizeHyphenated also uses
// it to leave a first piece unstressed, as the a of a-t-il.
const WordSet& functionWords() {
    static const WordSet words{
        "de",    "les",   "la",    "et",     "le",    "des",    "à",      "un",     "est",   "du",    "en",
        "une",   "que",   "qui",   "a",      "il",    "pour",   "dans",   "plus",   "sur",   "au",    "ce",
        "ou",    "se",    "qu",    "leur",   "aux",   "par",    "comme",  "mais",   "autres", "vous", "ne",
        "tout",  "y",     "ils",   "on",     "leurs", "peu",    "tous",   "son",    "elle",  "cette", "car",
        "ces",   "sa",    "autre", "elles",  "toute", "ses",    "chaque", "sans",   "sous",  "nous",  "entre",
        "très",  "nos",   "dont",  "où",     "vos",   "tel",    "quand",  "lors",   "vers",  "eu",    "toutes",
        "tels",  "près",  "non",   "celles", "furent", "me",    "ceux",   "notre",  "quel",  "cet",   "telle",
        "quelle", "je",   "ni",    "mes",    "chez",  "ça",     "quant",  "dès",    "votre", "faut",  "sommes",
        "l",     "d",     "j",     "m",      "n",     "s",      "t",      "c",      "jusqu", "lorsqu", "puisqu",
        "te",    "tu",    "mon",   "ma",     "ton",   "ta",     "pas",    "contre"};
    return words;
}

const WordSet& secondaryStressWords() {
    static const WordSet words{"avec",    "aussi",  "plusieurs", "cela",    "ainsi",     "beaucoup", "après",
                               "plupart", "quelques", "encore",  "soit",    "assez",     "parmi",    "toujours",
                               "afin",    "presque", "alors",    "avant",   "mieux",     "durant",   "tandis",
                               "rien",    "depuis", "comment",   "quelque", "néanmoins", "jamais",   "loin",
                               "autour",  "toutefois", "lorsque", "puisque", "lui"};
    return words;
}

const WordSet& phraseEndPunctuation() {
    static const WordSet marks{",", ".", "!", "?", ";", ":", "—", "…", "(", ")", "«", "»", "\"", "“", "”"};
    return marks;
}

struct FixedPhrase {
    std::array<std::string_view, 3> words;
    std::size_t wordCount;
    std::string_view phonemes;
};

// Each word must equal a whole lower-cased token. Inner hyphens and apostrophes do not cut a
// token, so est-ce is one word here and c'est-à-dire a phrase of one. The phonemes get no stress
// from the code below.
constexpr std::array fixedPhrases{
    FixedPhrase{{"tout", "le", "monde"}, 3, "tulmˈɔ̃d"},
    FixedPhrase{{"parce", "que"}, 2, "paʁskˌə"},
    FixedPhrase{{"est-ce", "que"}, 2, "ɛs kə"},
    FixedPhrase{{"c'est-à-dire"}, 1, "sɛtadˈiʁ"},
    FixedPhrase{{"etc"}, 1, "ɛtseteʁˈa"},
};

const PhonemeTable& hyphenFixedPieces() {
    static const PhonemeTable pieces{{"je", "ʒ"}, {"ce", "s"}};
    return pieces;
}

const WordSet& hyphenCliticWords() {
    static const WordSet words{"il", "ils", "on", "vous", "nous", "tu", "le", "la", "les", "en", "y", "lui", "leur"};
    return words;
}

bool isLetter(std::string_view character) { return unicode::isAlphabetic(unicode::codePoints(character).front()); }

// Whether a word with these phonemes lets the word before it carry its consonant over.
bool beginsWithLinkingSound(std::string_view phonemes) {
    const auto first = firstSoundingScalar(phonemes);
    return first && (isVowelPhoneme(*first) || *first == U'w' || *first == U'j');
}

// The part before the first "'" and the rest, when there is one.
std::optional<std::pair<std::string, std::string>> splitAtFirstApostrophe(const std::string& word) {
    const auto at = word.find('\'');
    if (at == std::string::npos) return std::nullopt;
    return std::pair{word.substr(0, at), word.substr(at + 1)};
}

// The key picks the level, then the next token may raise it: les is unstressed in "les amis" but
// takes the full stress in "les, amis". The end of the text counts as a full stop, so a last word
// is never weaker than primary.
StressMode stressLevel(const std::string& key, const std::vector<Token>& tokens, std::size_t index) {
    StressMode level = functionWords().contains(key)        ? StressMode::none
                       : secondaryStressWords().contains(key) ? StressMode::secondary
                                                              : StressMode::primary;
    const std::string_view next = index + 1 < tokens.size() ? std::string_view(tokens[index + 1].text) : "."sv;
    if (level != StressMode::primary && phraseEndPunctuation().contains(next)) level = StressMode::primary;
    return level;
}

// For pieces after the first. The tests run from special to general: fixed readings skip the
// lookup, clitics are unstressed, moi and toi get a secondary stress (donne-moi is dˈɔnmwˌa), and
// what remains is stressed like a word of its own.
PhonemizedWord hyphenPiece(const std::string& piece, const Lookup& lookup) {
    if (piece == "t") return {"t", false};  // the euphonic t of a-t-il
    if (const auto fixed = hyphenFixedPieces().find(piece); fixed != hyphenFixedPieces().end())
        return {std::string(fixed->second), false};
    if (hyphenCliticWords().contains(piece)) return phonemizeWord(piece, StressMode::none, lookup);
    if (piece == "moi" || piece == "toi") return phonemizeWord(piece, StressMode::secondary, lookup);
    return phonemizeWord(piece, StressMode::primary, lookup);
}

// A stressed hyphenated word: its first piece stressed unless it is a function word, the
// pieces after it as clitics, pronouns or words of their own, glued with liaison between them.
PhonemizedWord phonemizeHyphenated(const std::string& word, const Lookup& lookup) {
    // Empty pieces are gone here, so read gets one entry per piece and the two stay aligned by
    // index for the liaison below.
    const auto pieces = unicode::splitOmittingEmpty(word, '-');
    std::vector<PhonemizedWord> read;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        if (j > 0) {
            read.push_back(hyphenPiece(pieces[j], lookup));
            continue;
        }
        const StressMode level = functionWords().contains(pieces[0]) ? StressMode::none : StressMode::primary;
        read.push_back(phonemizeWord(pieces[0], level, lookup));
    }
    PhonemizedWord glued{"", !read.empty() && read[0].hAspire};
    for (std::size_t j = 0; j < read.size(); ++j) {
        // In peut-être the second piece starts with a vowel, so applyLiaison gets the spelling
        // peut with its phonemes and the t is heard: pˈøtˈɛtʁ.
        const bool links = j + 1 < read.size() && !read[j + 1].hAspire && beginsWithLinkingSound(read[j + 1].phonemes);
        glued.phonemes += links ? applyLiaison(pieces[j], read[j].phonemes) : read[j].phonemes;
    }
    return glued;
}

// Builds the item of the word token at i. The elided prefix, the rest that is looked up and the
// key for stress and liaison are worked out apart: "l'homme" gives l, homme and homme.
Item wordItem(const std::vector<Token>& tokens, std::size_t i, const IsKnown& isKnown, const Lookup& lookup) {
    const Token& token = tokens[i];
    std::string lower = unicode::lowercased(token.text);
    // Noted before the apostrophe is stripped: "d'" standing alone is an elided prefix, while a
    // bare "d" goes on as an ordinary word.
    const bool hadApostrophe = lower.ends_with('\'');
    while (lower.ends_with('\'')) lower.pop_back();

    // Tested on the text as written, since lower has lost its capitals. The letters are spelled
    // without a lookup, and the stress step is skipped.
    if (isSpelledAcronym(token.text)) return {true, spellLetters(lower), lower, false, token.spaceBefore};

    std::string prefix;
    std::string rest = lower;
    if (hadApostrophe && elisionPrefixes().contains(lower)) {
        prefix = elisionPrefixes().at(lower);  // an elided word standing alone, as in "jusqu' à"
        rest.clear();
    } else if (lower.find('\'') != std::string::npos && !isKnown(lower)) {
        // A word known whole is not cut. When the first part is no prefix, as in prud'homme, rest
        // keeps the whole word and phonemizeWord deals with it.
        const auto parts = splitAtFirstApostrophe(lower);
        if (const auto elided = elisionPrefixes().find(parts->first); elided != elisionPrefixes().end()) {
            prefix = elided->second;
            rest = parts->second;
        }
    }

    // A rest that still begins with an elided prefix keeps it; the key, which decides stress and
    // liaison, goes without it.
    std::string key = rest;
    // Unknown as a whole, "qu'l'ami" has the prefix k and the rest "l'ami", yet its key is "ami".
    if (const auto parts = splitAtFirstApostrophe(rest); parts && elisionPrefixes().contains(parts->first))
        key = parts->second;

    const StressMode level = stressLevel(key, tokens, i);
    PhonemizedWord read;
    if (rest.find('-') != std::string::npos && level == StressMode::primary)
        read = phonemizeHyphenated(rest, lookup);
    else if (!rest.empty())
        read = phonemizeWord(rest, level, lookup);
    // The prefix goes on after stressing, so the stress falls within the word itself: lˈɔm for
    // l'homme.
    if (!prefix.empty()) read.phonemes = adjustPhonemes(prefix, "") + read.phonemes;
    return {true, std::move(read.phonemes), std::move(key), read.hAspire, token.spaceBefore};
}

}  // namespace

// One walk that gives a token per run of letters or per other character. pendingSpace is cleared
// only when a token takes it, so in "a 3 b" the dropped 3 leaves b marked as spaced.
std::vector<Token> tokenize(std::string_view text) {
    const auto characters = unicode::characters(text);
    std::vector<Token> tokens;
    bool pendingSpace = false;
    std::size_t i = 0;
    while (i < characters.size()) {
        const std::string& character = characters[i];
        const char32_t first = unicode::codePoints(character).front();
        if (unicode::isWhitespace(first)) {
            pendingSpace = true;
            ++i;
        } else if (isLetter(character)) {
            std::size_t j = i;
            auto skipLetters = [&] {
                while (j < characters.size() && isLetter(characters[j])) ++j;
            };
            skipLetters();
            // A joiner belongs to the word only with a letter right after it, so "a--b" yields
            // four tokens. Testing j + 1 first keeps the look ahead inside the text.
            while (j + 1 < characters.size() && (characters[j] == "'" || characters[j] == "-") &&
                   isLetter(characters[j + 1])) {
                ++j;
                skipLetters();
            }
            // One apostrophe at the end is kept so that wordItem can tell an elided word; a hyphen
            // there becomes a token of its own.
            if (j < characters.size() && characters[j] == "'") ++j;
            std::string word;
            for (std::size_t k = i; k < j; ++k) word += characters[k];
            tokens.push_back({std::move(word), true, pendingSpace});
            pendingSpace = false;
            i = j;
        } else if (unicode::hasNumericValue(first) || first == U'_') {
            ++i;
        } else {
            tokens.push_back({character, false, pendingSpace});
            pendingSpace = false;
            ++i;
        }
    }
    return tokens;
}

std::optional<PhraseMatch> matchPhrase(const std::vector<Token>& tokens, std::size_t index) {
    for (const auto& phrase : fixedPhrases) {
        if (index + phrase.wordCount > tokens.size()) continue;
        bool matches = true;
        for (std::size_t k = 0; k < phrase.wordCount && matches; ++k)
            matches = tokens[index + k].isWord && unicode::lowercased(tokens[index + k].text) == phrase.words[k];
        if (matches) return PhraseMatch{phrase.wordCount, std::string(phrase.phonemes)};
    }
    return std::nullopt;
}

PhonemizedWord phonemizeWord(const std::string& word, StressMode level, const Lookup& lookup) {
    const auto hit = lookup(word);
    if (!hit) {
        if (word.find_first_of("-'") == std::string::npos) return {};
        // The parts hold no joiner, so the calls for them go no deeper. Stress is applied once
        // over the joined parts: prud'homme becomes pʁydˈɔm, not two stressed words.
        std::string phonemes;
        for (const auto& part : splitWordParts(word, std::nullopt, true))
            phonemes += phonemizeWord(part, StressMode::none, lookup).phonemes;
        return {applyStress(phonemes, level), false};
    }
    if (hit->origin == LexiconHit::Origin::table)
        return {applyStress(adjustPhonemes(hit->phonemes, word), level), hit->phonemes.starts_with("ʼ")};
    const bool hAspire = hit->origin == LexiconHit::Origin::lexiconHAspire;
    // A main stress set by the lexicon stays where it is. For a weaker level, or without such a
    // mark, old marks are stripped first so that the word does not end up with two.
    if (level == StressMode::primary && hit->phonemes.find("ˈ") != std::string::npos) return {hit->phonemes, hAspire};
    return {applyStress(stripStress(hit->phonemes), level), hAspire};
}

std::vector<std::string> splitWordParts(std::string_view word, std::optional<std::size_t> maximumSplits,
                                        bool dropEmptyParts) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Only the cuts that give a part count against the limit.
    for (std::size_t at = word.find_first_of("-'"); at != std::string_view::npos;
         at = word.find_first_of("-'", start)) {
        // Counted in parts: with a limit of 1, "a-b-c" is cut after a and "b-c" is left whole.
        if (maximumSplits && parts.size() == *maximumSplits) break;
        if (!dropEmptyParts || at > start) parts.emplace_back(word.substr(start, at - start));
        start = at + 1;
    }
    if (!dropEmptyParts || start < word.size()) parts.emplace_back(word.substr(start));
    return parts;
}

// carry holds a space owed by silent pieces until one with phonemes comes. Two words in a row are
// spaced even without whitespace in the text, and no space goes before the first output.
std::string joinItems(const std::vector<JoinPiece>& pieces) {
    std::string out;
    bool previousIsWord = false;
    bool carry = false;
    for (const auto& piece : pieces) {
        carry = carry || piece.spaceBefore;
        if (piece.phonemes.empty()) continue;
        if (!out.empty() && (carry || (piece.isWord && previousIsWord))) out += ' ';
        out += piece.phonemes;
        previousIsWord = piece.isWord;
        carry = false;
    }
    return out;
}

std::string phonemizeText(std::string_view text, const IsKnown& isKnown, const Lookup& lookup) {
    // Composed form first, so an é typed as e plus accent equals the single code point of a
    // lexicon key.
    std::string prepared = unicode::normalizedNFC(text);
    prepared = unicode::replacingOccurrences(prepared, "’", "'");
    prepared = unicode::replacingOccurrences(prepared, "«", "“");
    prepared = unicode::replacingOccurrences(prepared, "»", "”");
    const auto tokens = tokenize(prepared);

    std::vector<Item> items;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isWord) {
            items.push_back({false, token.text, "", false, token.spaceBefore});
        } else if (const auto phrase = matchPhrase(tokens, i)) {
            // Liaison out of a phrase follows the spelling of its last word.
            const std::string lastWord = unicode::lowercased(tokens[i + phrase->tokenCount - 1].text);
            items.push_back({true, phrase->phonemes, lastWord, false, token.spaceBefore});
            // The loop adds the last step: a phrase of three at 0 goes on at 3.
            i += phrase->tokenCount - 1;
        } else {
            items.push_back(wordItem(tokens, i, isKnown, lookup));
        }
    }

    std::vector<JoinPiece> pieces;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        // Punctuation between two words blocks the link ("les, amis"), and so does a silent word.
        // In "les amis" the consonant goes to the earlier item, which becomes lez.
        const bool links = item.isWord && k + 1 < items.size() && items[k + 1].isWord && !items[k + 1].hAspire &&
                           beginsWithLinkingSound(items[k + 1].phonemes);
        pieces.push_back(
            {item.isWord, links ? applyLiaison(item.word, item.phonemes) : item.phonemes, item.spaceBefore});
    }
    return joinItems(pieces);
}

}  // namespace velomir::FrenchPhonology
