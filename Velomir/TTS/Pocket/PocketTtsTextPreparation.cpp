/*
 * Cleans utterance text, cuts it into sentences and clauses, and finishes a chunk for the model.
 * The cutters expect text that went through normalizeText, since the word before a period is found
 * by splitting at plain blanks; prepareText runs the normalization itself. Cuts walk grapheme
 * clusters, so a letter and its combining accents stay together. The abbreviation tables and the
 * regex are built once and shared by later calls.
 */
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velomir::PocketTtsSynthesizer {

namespace {

// Entries are lower case and without the period, as periodEndsAbbreviation looks them up; an entry
// written "Dr." would never match. Every language but french24L gets the general set.
const std::unordered_set<std::string>& abbreviations(PocketTtsLanguage language) {
    static const std::unordered_set<std::string> general{
        "dr", "mr", "mrs", "ms", "prof", "sr", "jr", "st", "vs", "etc", "inc", "ltd",
        "co", "corp", "dept", "univ", "govt", "approx", "avg", "est", "gen", "gov", "hon", "sgt",
        "cpl", "pvt", "capt", "lt", "col", "maj", "cmdr", "adm", "rev", "sen", "rep"};
    static const std::unordered_set<std::string> french{
        "m", "mm", "mme", "mmes", "mlle", "mlles", "mtre", "mtres", "dr", "drs", "pr", "prs", "me",
        "mes", "st", "ste", "sts", "stes", "etc", "cf", "ibid", "op", "cit", "ndlr", "nb", "p",
        "pp", "vol", "chap", "tome", "fig", "av", "bd", "bld", "rte", "no", "nos"};
    return language == PocketTtsLanguage::french24L ? french : general;
}

bool isNumberCharacter(std::string_view character) {
    return !character.empty() && unicode::hasNumericValue(unicode::firstCodePoint(character));
}

// Cuts at the second to last cluster boundary: "Dr." has the bounds 0, 1, 2, 3, so the bytes
// before 2 stay. Empty text has too few bounds and stays empty.
std::string lastCharacterRemoved(std::string_view text) {
    const auto bounds = unicode::clusterBoundaries(text);
    return bounds.size() < 2 ? std::string() : std::string(text.substr(0, bounds[bounds.size() - 2]));
}

// Whether the period just appended to `sentence` ends an abbreviation or an initial.
bool periodEndsAbbreviation(std::string_view sentence, PocketTtsLanguage language) {
    const std::string body = lastCharacterRemoved(unicode::trimmingBlanks(sentence));
    const auto words = unicode::splitOmittingEmpty(body, ' ');
    const std::string word = words.empty() ? body : words.back();
    if (abbreviations(language).contains(unicode::lowercased(word))) return true;
    // A lone capital counts as an initial, as in "J. Doe". For a period on its own the word is
    // empty, its count is 0, and the sentence closes.
    return unicode::characterCount(word) == 1 && unicode::isUppercase(unicode::firstCodePoint(word));
}

// The blank after a mark starts the next piece and is trimmed here; a piece of blanks alone is
// dropped, but current is emptied either way.
void closePiece(std::string& current, std::vector<std::string>& pieces) {
    std::string piece(unicode::trimmingBlanks(current));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    current.clear();
}

std::size_t wordCount(std::string_view text) { return unicode::splitOmittingEmpty(text, ' ').size(); }

}  // namespace

std::string normalizeText(std::string_view text, PocketTtsLanguage language) {
    std::string out = unicode::trimmedWhitespace(text);
    for (const char* curly : {"\u2018", "\u2019"}) out = unicode::replacingOccurrences(out, curly, "'");
    for (const char* curly : {"\u201C", "\u201D"}) out = unicode::replacingOccurrences(out, curly, "\"");
    if (language == PocketTtsLanguage::french24L) {
        for (const char* guillemet : {"\u00AB", "\u00BB"}) out = unicode::replacingOccurrences(out, guillemet, "\"");
        for (const char* space : {"\u00A0", "\u202F"}) out = unicode::replacingOccurrences(out, space, " ");
    }
    // Runs last, so that blanks made from French no-break spaces join the runs beside them.
    static const auto whitespaceRuns = naturallanguage::Regex::compile("\\s+");
    return naturallanguage::replaceAll(whitespaceRuns, out, " ");
}

PreparedText prepareText(std::string_view text, bool isMidSentence, PocketTtsLanguage language) {
    std::string out = normalizeText(text, language);
    if (!isMidSentence) {
        while (!out.empty() && (out.back() == ',' || out.back() == ';' || out.back() == ':')) out.pop_back();
        // Dropping a mark can bare a blank: "done ;" is now "done " and must be trimmed before the
        // period is added.
        out = std::string(unicode::trimmingBlanks(out));
        if (!out.empty() && unicode::isLetter(unicode::firstCodePoint(out))) out = unicode::uppercasingFirstCharacter(out);
        if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    }
    // Empty text has no words and counts as short, so it becomes the eight blanks alone.
    if (!isMidSentence && wordCount(out) < static_cast<std::size_t>(PocketTtsConstants::shortTextWordLimit))
        return {std::string(PocketTtsConstants::shortTextPadSpaces, ' ') + out,
                PocketTtsConstants::shortTextFramesAfterEos};
    return {out, PocketTtsConstants::framesAfterEos};
}

std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language) {
    const auto characters = unicode::graphemeClusters(text);
    std::vector<std::string> sentences;
    std::string current;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view character = characters[i];
        current += character;
        if (character != "." && character != "!" && character != "?") continue;
        // Only the directly following character is looked at: the period in "3.5" leaves the
        // sentence open, the one in "3. 5" closes it. "!" and "?" close without these checks.
        if (character == "." &&
            (periodEndsAbbreviation(current, language) ||
             (i + 1 < characters.size() && isNumberCharacter(characters[i + 1]))))
            continue;
        closePiece(current, sentences);
    }
    closePiece(current, sentences);
    return sentences;
}

std::vector<std::string> splitClauses(std::string_view sentence) {
    const auto characters = unicode::graphemeClusters(sentence);
    std::vector<std::string> clauses;
    std::string current;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view character = characters[i];
        current += character;
        if (character != "," && character != ";" && character != ":") continue;
        // Both neighbours must be numbers and touch the comma: "1,000" stays whole, "1, 2" is cut
        // after the comma. The index tests come first to guard a comma at either end.
        const bool thousandsSeparator = character == "," && i > 0 && i + 1 < characters.size() &&
                                        isNumberCharacter(characters[i - 1]) &&
                                        isNumberCharacter(characters[i + 1]);
        if (!thousandsSeparator) closePiece(current, clauses);
    }
    closePiece(current, clauses);
    return clauses;
}

// Counts words at any white space, while maxFrames splits at blanks only: "a b", a line break and
// "c" are three words here, giving 44 frames, but two there, giving 50.
int estimatedFrames(std::string_view text) {
    const auto words = static_cast<double>(unicode::splitAtWhitespace(text).size());
    return std::max(1, static_cast<int>(std::ceil((words * 0.5 + 2) * 12.5)));
}

int maxFrames(std::string_view text) {
    return static_cast<int>((static_cast<double>(wordCount(text)) + 2) * 12.5);
}

}  // namespace velomir::PocketTtsSynthesizer
