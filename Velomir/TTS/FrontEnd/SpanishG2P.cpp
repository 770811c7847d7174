/*
 * Converts Spanish text to a line of phonemes. The text is normalized and cut into words and
 * punctuation; each word is then spelled out as an acronym, looked up in the caller's tables or
 * passed to the letter-to-sound rules, according to its form and stress class. The last phone
 * spoken is carried from word to word, so that consonants adapt to what precedes them, and the end
 * of the previous word may be rewritten once the next word's first phone is known. Pause
 * punctuation clears that memory. Finally the pieces are joined with spacing that suits the
 * punctuation.
 */
#include "Velomir/TTS/FrontEnd/SpanishG2P.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <map>

namespace velomir::SpanishG2P {
namespace {

using namespace std::string_view_literals;

// Entries are lowercase and compared exactly, so a word has to be lowercased before the lookup.
constexpr std::array unstressedWords{"de"sv, "la"sv,  "el"sv,   "en"sv,  "que"sv, "y"sv,   "los"sv, "a"sv,  "las"sv,
                                     "se"sv, "del"sv, "con"sv,  "su"sv,  "por"sv, "o"sv,   "al"sv,  "sus"sv, "si"sv,
                                     "lo"sv, "le"sv,  "sin"sv,  "tras"sv, "e"sv,  "quien"sv, "u"sv, "nos"sv, "mis"sv,
                                     "me"sv, "te"sv,  "mi"sv,   "tu"sv,  "tus"sv, "les"sv, "os"sv};
constexpr std::array secondaryStressWords{"para"sv,    "como"sv,     "entre"sv,   "pero"sv,    "cuando"sv,  "sobre"sv,
                                          "desde"sv,   "hacia"sv,    "hasta"sv,   "quienes"sv, "bajo"sv,    "aunque"sv,
                                          "donde"sv,   "mientras"sv, "porque"sv,  "nuestros"sv, "nuestra"sv, "nuestro"sv,
                                          "nuestras"sv, "ante"sv,    "cuanto"sv};
// These marks do two things in phonemize: they cut the sound context between words, and they give
// the word before them primary stress. The inverted "¿" and "¡" are not among them.
constexpr std::array pausePunctuation{","sv, "."sv, "!"sv, "?"sv, ";"sv, ":"sv, "—"sv, "…"sv,
                                      "("sv, ")"sv, "«"sv, "»"sv, "\""sv, "“"sv, "”"sv};
constexpr std::array closingPunctuation{","sv, "."sv, "!"sv, "?"sv, ";"sv, ":"sv, "…"sv, ")"sv, "»"sv, "”"sv};
constexpr std::array openingPunctuation{"¿"sv, "¡"sv, "("sv, "«"sv, "“"sv};
constexpr std::u32string_view nasalPhones = U"mnɲŋ";
constexpr std::u32string_view vowelPhones = U"aeiouɛIAWOɪʊ";

// Serves both as the names to speak and as the set of letters isAcronym accepts. The names are
// ordinary spellings that still go through phonemizeWord, so a new entry must be written as
// Spanish text, not as phonemes.
const std::map<char32_t, std::string_view>& letterNames() {
    static const std::map<char32_t, std::string_view> names{
        {U'a', "a"},   {U'b', "be"},  {U'c', "ce"},   {U'd', "de"},  {U'e', "e"},     {U'f', "efe"},
        {U'g', "ge"},  {U'h', "ache"}, {U'i', "i"},   {U'j', "jota"}, {U'k', "ka"},   {U'l', "ele"},
        {U'm', "eme"}, {U'n', "ene"}, {U'ñ', "eñe"},  {U'o', "o"},   {U'p', "pe"},    {U'q', "cu"},
        {U'r', "ere"}, {U's', "ese"}, {U't', "te"},   {U'u', "u"},   {U'v', "uve"},   {U'w', "uvedoble"},
        {U'x', "equis"}, {U'y', "igriega"}, {U'z', "zeta"}};
    return names;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view text) {
    for (const auto entry : table)
        if (entry == text) return true;
    return false;
}

bool inSet(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }
bool isStressMark(char32_t c) { return c == primaryStressMark || c == secondaryStressMark; }

// The single scalar of a user-perceived character, or nothing when it has several.
std::optional<char32_t> singleScalar(std::string_view character) {
    const auto scalars = unicode::codePoints(character);
    if (scalars.size() != 1) return std::nullopt;
    return scalars[0];
}

Stress stressClass(const std::string& lower) {
    if (contains(unstressedWords, lower)) return Stress::none;
    if (contains(secondaryStressWords, lower)) return Stress::secondary;
    return Stress::primary;
}

std::optional<std::string> lexiconEntry(const Token& token, const std::string& lower, const Pronunciations& lowerTable,
                                        const Pronunciations& caseSensitive) {
    // The exact spelling wins over the lowercase entry, so a capitalized name can have its own
    // pronunciation.
    if (const auto hit = caseSensitive.find(token.text); hit != caseSensitive.end()) return hit->second;
    if (const auto hit = lowerTable.find(lower); hit != lowerTable.end()) return hit->second;
    return std::nullopt;
}

// The last piece's final phone as the next word's first phone assimilates it.
void assimilateAcrossBoundary(std::string& previous, char32_t first) {
    auto scalars = unicode::codePoints(previous);
    if (scalars.empty()) return;
    char32_t& last = scalars.back();
    // Examples: a final n becomes m before p or b and ŋ before ɡ or x. The ɡ here is the phonetic
    // letter, not the ASCII one. A final d softens to ð before a plain vowel; other endings leave
    // the piece untouched.
    if (last == U'n' && (first == U'p' || first == U'b'))
        last = U'm';
    else if (last == U'n' && (first == U'ɡ' || first == U'x'))
        last = U'ŋ';
    else if (last == U'd' && inSet(first, U"aeiou"))
        last = U'ð';
    else
        return;
    previous = unicode::utf8(scalars);
}

}  // namespace

// The first code point of each character decides its class. Blanks, numbers and underscores end a
// word and produce no token, so "ab1cd" gives the words "ab" and "cd"; anything else that is not a
// letter becomes a token of its own.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string word;
    auto endWord = [&] {
        if (!word.empty()) tokens.push_back({std::move(word), true});
        // The string may have been moved from, and clearing puts it back into a known state.
        word.clear();
    };
    for (const auto& character : unicode::characters(text)) {
        const char32_t first = unicode::codePoints(character).front();
        if (unicode::isAlphabetic(first)) {
            word += character;
            continue;
        }
        endWord();
        if (unicode::isWhitespace(first) || unicode::hasNumericValue(first) || first == U'_') continue;
        tokens.push_back({character, false});
    }
    // A word that runs to the end of the text has no following character to close it.
    endWord();
    return tokens;
}

// Needs the word in its original case, since being all uppercase is the first condition. The
// comparison with the lowercase form also rejects text without case.
bool isAcronym(std::string_view word) {
    const auto lower = unicode::lowercased(word);
    if (unicode::uppercased(word) != word || lower == word) return false;
    const auto characters = unicode::characters(lower);
    std::u32string scalars;
    for (const auto& character : characters) {
        const auto scalar = singleScalar(character);
        if (!scalar || !letterNames().contains(*scalar)) return false;
        scalars.push_back(*scalar);
    }
    // A lone consonant is spelled by name, so "B" is an acronym, while "A", "E", "I", "O", "U" and
    // "Y" are left to be read as words.
    if (scalars.size() == 1) return !inSet(scalars[0], U"aeiouy");
    // Longer uppercase words are treated as ordinary words even when they have no vowel.
    if (scalars.size() > 5) return false;
    for (const char32_t c : scalars)
        if (inSet(c, vowelLetters) || c == U'y') return false;
    return true;
}

// Lowercases for itself, so either case will do. Characters without a letter name are skipped.
std::string spellAcronym(std::string_view word) {
    std::vector<std::string> names;
    for (const auto& character : unicode::characters(unicode::lowercased(word))) {
        const auto scalar = singleScalar(character);
        if (!scalar) continue;
        const auto name = letterNames().find(*scalar);
        if (name != letterNames().end()) names.push_back(phonemizeWord(name->second, Stress::primary));
    }
    std::string spelled;
    // Only the last name keeps its primary stress; the earlier ones drop to secondary, so "DVD" is
    // spoken as one group with its main stress on the final letter.
    for (std::size_t i = 0; i < names.size(); ++i)
        spelled += i + 1 < names.size() ? unicode::replacingOccurrences(names[i], "ˈ", "ˌ") : names[i];
    return spelled;
}

// Rewrites phones by their neighbours in one pass from left to right. An empty previousPhone means
// the start of the text or a pause. With fromLexicon set, only the first phone that is not a
// stress mark is examined, and the rest of the entry is copied as it stands.
std::string applyContextRules(std::string_view phonemes, std::optional<char32_t> previousPhone, bool fromLexicon) {
    const auto scalars = unicode::codePoints(phonemes);
    std::string out;
    bool ruleApplied = false;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (isStressMark(c) || (fromLexicon && ruleApplied)) {
            unicode::appendUTF8(out, c);
            continue;
        }
        ruleApplied = true;
        std::optional<char32_t> next;
        // Stress marks are skipped in the search for the next phone, so a mark between two phones
        // does not hide one from the other.
        for (std::size_t j = i + 1; j < scalars.size() && !next; ++j)
            if (!isStressMark(scalars[j])) next = scalars[j];
        // When this holds, b, d and ɡ keep their full form. After the phone a, "ba" turns into
        // "βa"; after m or at the start it stays "ba".
        const bool soft = !previousPhone || inSet(*previousPhone, nasalPhones);
        const bool beforeVowelOrLiquid = next && (inSet(*next, vowelPhones) || inSet(*next, U"ɾlwjr"));
        std::u32string written(1, c);
        // With no next phone the comparison with t is true, so a final b still changes after a
        // vowel. The d and ɡ rules need a following vowel or liquid and leave a final consonant
        // alone.
        if (c == U'b' && !soft && next != U't')
            written = U"β";
        else if (c == U'd' && !soft && beforeVowelOrLiquid)
            written = U"ð";
        else if (c == U'ɡ' && !soft && beforeVowelOrLiquid)
            written = U"ɣ";
        else if (c == U'n' && next && inSet(*next, U"bpf"))
            written = U"m";
        else if (c == U'n' && next && inSet(*next, U"ɡx"))
            written = U"ŋ";
        else if (c == U'p' && next == U't')
            written = U"pː";
        out += unicode::utf8(written);
        // The rewritten phone is what the next step sees. In "anba" the n first becomes m, and as
        // m is nasal the b after it stays, giving "amba".
        previousPhone = written.back();
    }
    return out;
}

std::string removeStressMarks(std::string_view text) {
    return unicode::droppingAll(text, [](char32_t c) { return isStressMark(c); });
}

// Closing marks attach to the piece before them and opening marks to the one after. The pieces
// "¿", "a", "?" give "¿a?". A mark in neither table, such as the dash, stands between blanks like
// a word.
std::string joinPieces(const std::vector<Piece>& pieces) {
    std::string line;
    for (const auto& piece : pieces) {
        if (!piece.isWord && contains(closingPunctuation, piece.text)) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            line += piece.text + " ";
        } else if (!piece.isWord && contains(openingPunctuation, piece.text)) {
            line += piece.text;
        } else {
            line += piece.text + " ";
        }
    }
    return unicode::trimmedSpaces(line);
}

std::string phonemize(std::string_view text, const Pronunciations& lower, const Pronunciations& caseSensitive) {
    // Composition makes an accented letter or ñ a single code point, which singleScalar and the
    // letter-name table depend on.
    auto prepared = unicode::normalizedNFC(text);
    prepared = unicode::replacingOccurrences(prepared, "«", "“");
    prepared = unicode::replacingOccurrences(prepared, "»", "”");
    // An apostrophe becomes a blank and so separates words.
    prepared = unicode::replacingOccurrences(prepared, "'", " ");
    const auto tokens = tokenize(prepared);

    std::optional<char32_t> previousPhone;
    std::vector<Piece> pieces;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const auto& token = tokens[t];
        if (!token.isWord) {
            pieces.push_back({false, token.text});
            if (contains(pausePunctuation, token.text)) previousPhone.reset();
            continue;
        }
        Item item{ItemKind::word, unicode::lowercased(token.text), Stress::primary};
        item.stress = stressClass(item.text);
        // The end of the text counts as a full stop, so the last word is treated like one before a
        // pause.
        const std::string_view following = t + 1 < tokens.size() ? std::string_view(tokens[t + 1].text) : ".";
        // A function word before a pause takes primary stress. This must come before the lookup
        // below, which is made only for words with primary stress.
        if (contains(pausePunctuation, following)) item.stress = Stress::primary;
        if (isAcronym(token.text)) item.kind = ItemKind::acronym;

        std::string phonemes;
        bool fromLexicon = false;
        if (item.kind == ItemKind::acronym) {
            phonemes = spellAcronym(item.text);
        } else {
            std::optional<std::string> entry;
            if (item.stress == Stress::primary) entry = lexiconEntry(token, item.text, lower, caseSensitive);
            fromLexicon = entry.has_value();
            // An entry comes first, then the fixed reading "i" for the word "y", then the
            // letter-to-sound rules.
            phonemes = entry ? *entry : item.text == "y" ? "i" : phonemizeWord(item.text, item.stress);
        }
        // Uses the previous word's last phone as it was before the assimilation below. For "en"
        // before a word in b, the n keeps the b hard here and then itself becomes m.
        phonemes = applyContextRules(phonemes, previousPhone, fromLexicon);
        // Marks are removed so that the first and last entries are real phones; a word may begin
        // with a stress mark.
        const auto bare = unicode::codePoints(removeStressMarks(phonemes));
        // Only a directly preceding word is changed. Across an opening mark such as "¿" the last
        // phone still counts for the context rules, but the earlier word stays as it was.
        if (previousPhone && !pieces.empty() && pieces.back().isWord && !bare.empty())
            assimilateAcrossBoundary(pieces.back().text, bare.front());
        pieces.push_back({true, phonemes});
        // A word that yields no phones leaves the earlier context in place.
        if (!bare.empty()) previousPhone = bare.back();
    }
    return joinPieces(pieces);
}

}  // namespace velomir::SpanishG2P
