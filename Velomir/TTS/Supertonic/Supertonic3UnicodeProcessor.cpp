/*
 * Turns texts into fixed-width rows of ids and masks. process pairs each text with its language
 * and calls taggedText, which checks the code, normalizes the text and puts the tags around it;
 * the result is then looked up scalar by scalar in the table given to the constructor.
 * Normalization is a series of passes whose order matters, since later ones work on what earlier
 * ones leave. process changes nothing in the object.
 */
#include "Velomir/TTS/Supertonic/Supertonic3UnicodeProcessor.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velomir {

namespace {

// Far above a table of every scalar value's id written out.
constexpr std::uintmax_t kMaximumIndexerBytes = 64u << 20;

// The ranges are inclusive and the first takes in symbols too: the heart U+2665 is dropped here,
// while the arrow U+2192 lies outside all four and is left for kPlainMarks.
bool isDroppedEmoji(char32_t c) {
    return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F680 && c <= 0x1FAFF);
}

struct Replacement {
    std::string_view find, with;
};

// Applied one after the other, each over the whole text.
constexpr Replacement kPlainMarks[] = {
    {"\u2013", "-"}, {"\u2011", "-"}, {"\u2014", "-"}, {"_", " "},   {"\u201C", "\""}, {"\u201D", "\""},
    {"\u2018", "'"}, {"\u2019", "'"}, {"\u00B4", "'"}, {"`", "'"},   {"[", " "},       {"]", " "},
    {"|", " "},      {"/", " "},      {"#", " "},      {"\u2192", " "}, {"\u2190", " "},
};
constexpr std::string_view kRemoved[] = {"\u2665", "\u2606", "\u2661", "\u00A9", "\\"};
// The comma is part of the phrase, so a bare "e.g." stays. "e.g., x" briefly has two spaces before
// the x, which the whitespace pass later joins.
constexpr Replacement kPhrases[] = {{"@", " at "}, {"e.g.,", "for example, "}, {"i.e.,", "that is, "}};
constexpr Replacement kSpaceBeforeMark[] = {{" ,", ","}, {" .", "."}, {" !", "!"}, {" ?", "?"},
                                            {" ;", ";"}, {" :", ":"}, {" '", "'"}};
constexpr Replacement kDoubledMarks[] = {{"\"\"", "\""}, {"''", "'"}, {"``", "`"}};

const std::optional<naturallanguage::Regex>& whitespaceRun() {
    static const auto regex = naturallanguage::Regex::compile("\\s+");
    return regex;
}

// Commas, colons and semicolons count as closing, so "it ends," gets no period. The pattern looks
// only at the end, so the text must be trimmed before the search.
const std::optional<naturallanguage::Regex>& closingCharacter() {
    static const auto regex = naturallanguage::Regex::compile(
        "[.!?;:,'\"\\u201C\\u201D\\u2018\\u2019)\\]}\u2026\u3002\u300D\u300F\u3011\u3009\u300B\u203A\u00BB]$");
    return regex;
}

std::string withoutDroppedEmoji(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : unicode::codePoints(text))
        if (!isDroppedEmoji(c)) kept.push_back(c);
    return unicode::utf8(kept);
}

std::string normalized(std::string_view input) {
    // Decomposing first lets the later passes see plain forms: the single-character ligature "fi"
    // becomes two letters, and an accented letter becomes a base letter and a combining mark.
    std::string text = withoutDroppedEmoji(unicode::normalizedNFKD(input));
    for (const auto& [find, with] : kPlainMarks) text = unicode::replacingOccurrences(text, find, with);
    for (const auto removed : kRemoved) text = unicode::replacingOccurrences(text, removed, "");
    for (const auto& [find, with] : kPhrases) text = unicode::replacingOccurrences(text, find, with);
    for (const auto& [find, with] : kSpaceBeforeMark) text = unicode::replacingOccurrences(text, find, with);
    // One pass over four quotes leaves two, so it repeats until no pair is left; each pass
    // shortens the text, so the loop ends. Curly quotes are already straight here, so mixed pairs
    // collapse as well.
    for (const auto& [find, with] : kDoubledMarks)
        while (text.find(find) != std::string::npos) text = unicode::replacingOccurrences(text, find, with);
    // Runs after the replacements because they leave spaces behind: "[x] | #1" has several in a
    // row by now.
    text = naturallanguage::replaceAll(whitespaceRun(), text, " ");
    text = unicode::trimmedWhitespace(text);
    // Text that normalizes to nothing, such as emoji only, gets no period and leaves bare tags. If
    // the pattern did not compile, no period is added either.
    if (!text.empty() && closingCharacter() && !closingCharacter()->search(text)) text += ".";
    return text;
}

void requireSupported(const std::string& language) {
    if (!Supertonic3Constants::isSupportedLanguage(language)) throw Supertonic3Error::unsupportedLanguage(language);
}

}  // namespace

std::string Supertonic3UnicodeProcessor::taggedText(std::string_view text, const std::string& language) {
    // Checked before use, because the code goes into the tags as it stands.
    requireSupported(language);
    return "<" + language + ">" + normalized(text) + "</" + language + ">";
}

Supertonic3UnicodeProcessor::Result Supertonic3UnicodeProcessor::process(const std::vector<std::string>& texts,
                                                                         const std::vector<std::string>& languages) const {
    if (texts.size() != languages.size())
        throw std::invalid_argument("Supertonic3 text processor: " + std::to_string(texts.size()) + " texts but " +
                                    std::to_string(languages.size()) + " languages");
    std::vector<std::string> tagged;
    tagged.reserve(texts.size());
    // All texts are tagged before ids are made, so an unsupported code at any position ends the
    // call with no partial result.
    for (std::size_t i = 0; i < texts.size(); ++i) tagged.push_back(taggedText(texts[i], languages[i]));

    constexpr auto width = static_cast<std::size_t>(Supertonic3Constants::textTokens);
    Result result;
    for (const auto& text : tagged) {
        const std::u32string scalars = unicode::codePoints(text);
        // The limit applies to the tagged string, so a long text loses its end and its closing
        // tag, never its opening one.
        const std::size_t length = std::min(scalars.size(), width);
        // Positions past the text keep id 0 and mask 0; the mask tells them from a scalar whose id
        // in the table is 0.
        std::vector<std::int64_t> ids(width, 0);
        std::vector<float> mask(width, 0.0f);
        for (std::size_t i = 0; i < length; ++i) {
            const auto value = static_cast<std::size_t>(scalars[i]);
            // The bound is tested before the table is read. A scalar without an entry still takes
            // a position with mask 1, so later ids do not shift.
            ids[i] = value < indexer_.size() ? indexer_[value] : -1;
            mask[i] = 1.0f;
        }
        result.ids.push_back(std::move(ids));
        result.masks.push_back(std::move(mask));
    }
    return result;
}

std::vector<std::int64_t> readSupertonic3Indexer(const std::string& path) {
    return idsByPosition(readVocabularyText(path, kMaximumIndexerBytes));
}

}  // namespace velomir
