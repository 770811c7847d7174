/*
 * Finds the three element kinds with one regular expression each and returns them as a single list
 * ordered from the back of the text to the front. For each match a small maker function reads the
 * attributes through attributeValue and either builds the typed value or declines, which drops the
 * element from the list. The list's order is what lets a caller replace elements in place without
 * recomputing offsets.
 */
#include "Velomir/TTS/FrontEnd/SSMLTagParser.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"

#include <algorithm>

namespace velomir::SSMLTagParser {
namespace {

using naturallanguage::Regex;

// Group 1 is the opening tag's attribute text, group 2 the content.
const Regex& phonemePattern() {
    // Compiled on the first call and kept. The content group excludes "<", so an element that
    // wraps another one does not match and only the inner one is found.
    static const Regex pattern = *Regex::compile(R"(<phoneme\s+([^>]+)>([^<]*)</phoneme>)", Regex::caseInsensitive);
    return pattern;
}
const Regex& subPattern() {
    static const Regex pattern = *Regex::compile(R"(<sub\s+([^>]+)>([^<]*)</sub>)", Regex::caseInsensitive);
    return pattern;
}
const Regex& sayAsPattern() {
    static const Regex pattern = *Regex::compile(R"(<say-as\s+([^>]+)>([^<]*)</say-as>)", Regex::caseInsensitive);
    return pattern;
}

// The element's values from its attribute text and content; nothing without its required attribute.
template <typename Make>
void collect(const Regex& pattern, std::string_view text, std::vector<SSMLParsedTag>& tags, Make make) {
    for (const auto& match : pattern.allMatches(text)) {
        const std::string_view attributes = match.group(text, 1);
        const std::string content(match.group(text, 2));
        // The range is that of the whole match, tags included, not that of the content group.
        if (auto type = make(attributes, content))
            tags.push_back({std::move(*type), match.range.start, match.range.end});
    }
}

}  // namespace

std::vector<SSMLParsedTag> parseTags(std::string_view text) {
    using Tag = std::optional<SSMLParsedTag::TagType>;
    std::vector<SSMLParsedTag> tags;
    collect(phonemePattern(), text, tags, [](std::string_view attributes, const std::string& content) -> Tag {
        auto ph = attributeValue("ph", attributes);
        if (!ph) return std::nullopt;
        // The alphabet is optional and falls back to "ipa"; only a missing ph rejects the element.
        return SSMLParsedTag::Phoneme{attributeValue("alphabet", attributes).value_or("ipa"), std::move(*ph), content};
    });
    collect(subPattern(), text, tags, [](std::string_view attributes, const std::string& content) -> Tag {
        auto alias = attributeValue("alias", attributes);
        if (!alias) return std::nullopt;
        return SSMLParsedTag::Sub{std::move(*alias), content};
    });
    collect(sayAsPattern(), text, tags, [](std::string_view attributes, const std::string& content) -> Tag {
        auto interpretAs = attributeValue("interpret-as", attributes);
        if (!interpretAs) return std::nullopt;
        return SSMLParsedTag::SayAs{std::move(*interpretAs), attributeValue("format", attributes), content};
    });
    // The three passes append kind by kind, so the list has to be ordered by position afterwards.
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.start > b.start; });
    return tags;
}

std::optional<std::string> attributeValue(std::string_view name, std::string_view attributeText) {
    // The name is escaped so that its characters match literally, and the word boundary keeps "ph"
    // from matching inside "alphabet". Either quote opens or closes the value, so the value can
    // hold neither.
    const auto pattern = Regex::compile("\\b" + Regex::escapedPattern(name) + R"(\s*=\s*["']([^"']*)["'])",
                                        Regex::caseInsensitive);
    if (!pattern) return std::nullopt;
    const auto match = pattern->firstMatch(attributeText);
    if (!match) return std::nullopt;
    return std::string(match->group(attributeText, 1));
}

}  // namespace velomir::SSMLTagParser
