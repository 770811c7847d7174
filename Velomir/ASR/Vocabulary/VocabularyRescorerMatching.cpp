// The matching text rules every rescoring strategy shares.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/StringUtils.hpp"

#include <algorithm>

namespace velomir {
namespace {

// Apostrophes and hyphens survive, so "k-means" stays one word.
bool isKept(char32_t c) {
    return unicode::isLetter(c) || unicode::isMark(c) || unicode::isNumber(c) || c == U'\'' || c == U'-';
}

bool isSeparator(char32_t c) { return c == U'\t' || c == U'\n' || c == U' '; }

// The second test excludes characters without case: a digit equals its own lowercase form but has
// no different uppercase one.
bool isLowercaseCharacter(std::string_view character) {
    const auto lower = unicode::lowercased(character);
    return lower == character && unicode::uppercased(character) != character;
}

}  // namespace

// Punctuation vanishes without leaving a space, so "Foo, Bar-2!" becomes "foo bar-2" and "a.b"
// becomes "ab". Text with nothing to keep gives an empty string, which callers here skip.
std::string VocabularyRescorer::normalizeForMatching(std::string_view text) {
    std::string out;
    for (const char32_t c : unicode::codePoints(unicode::lowercased(text))) {
        if (isKept(c)) {
            unicode::appendUTF8(out, c);
        } else if (isSeparator(c) && !out.empty() && out.back() != ' ') {
            // Reached only after a non-space character, so leading separators are dropped and runs
            // collapse into one space. One trailing space can remain, which the final trim
            // removes.
            out += ' ';
        }
    }
    return unicode::trimmedWhitespace(out);
}

float VocabularyRescorer::stringSimilarity(std::string_view a, std::string_view b) {
    return characterSimilarity(similarityCharacters(a), similarityCharacters(b));
}

std::vector<std::string> VocabularyRescorer::similarityCharacters(std::string_view text) {
    return unicode::characters(unicode::lowercased(text));
}

// One minus edits over the longer length: "cab" and "cat" differ by one edit in three, about 0.67.
// Taking split lists lets a caller split a text once and compare it many times.
float VocabularyRescorer::characterSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t longer = std::max(a.size(), b.size());
    // Two empty texts count as equal; this also avoids dividing by zero.
    if (longer == 0) return 1.0f;
    return 1.0f - float(StringUtils::editDistance(a, b)) / float(longer);
}

// The canonical text goes in first, so an alias that normalizes to the same string is dropped and
// a match on it counts as canonical. The result can be empty.
std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::makeNormalizedForms(
    const std::string& text, const std::vector<std::string>& aliases) {
    std::vector<NormalizedForm> forms;
    auto add = [&](const std::string& candidate, std::optional<std::string> alias) {
        std::string normalized = normalizeForMatching(candidate);
        if (normalized.empty()) return;
        for (const auto& form : forms)
            if (form.normalized == normalized) return;
        const auto count = std::int64_t(unicode::splitOmittingEmpty(normalized, ' ').size());
        forms.push_back({std::move(normalized), count, std::move(alias)});
    };
    add(text, std::nullopt);
    for (const auto& alias : aliases) add(alias, alias);
    return forms;
}

// Gathers aliases from all entries with the same lowercased text, then the term's own, which also
// covers a term that is not in the list. Repeats are removed by makeNormalizedForms.
std::vector<VocabularyRescorer::NormalizedForm> VocabularyRescorer::normalizedForms(
    const CustomVocabularyTerm& term) const {
    std::vector<std::string> aliases;
    for (const auto& entry : vocabulary.terms)
        if (entry.textLowercased == term.textLowercased && entry.aliases)
            aliases.insert(aliases.end(), entry.aliases->begin(), entry.aliases->end());
    if (term.aliases) aliases.insert(aliases.end(), term.aliases->begin(), term.aliases->end());
    return makeNormalizedForms(term.text, aliases);
}

std::unordered_set<std::string> VocabularyRescorer::allVocabularyForms() const {
    std::unordered_set<std::string> forms;
    auto insert = [&](const std::string& text) {
        auto normalized = normalizeForMatching(text);
        if (!normalized.empty()) forms.insert(std::move(normalized));
    };
    for (const auto& term : vocabulary.terms) {
        insert(term.text);
        if (term.aliases)
            for (const auto& alias : *term.aliases) insert(alias);
    }
    return forms;
}

// One edit in eleven characters scores 0.91 and passes; one in nine scores 0.89 and fails. The
// inputs are only lowercased, so punctuation in them counts as edits.
bool VocabularyRescorer::matchesAnyForm(const std::vector<NormalizedForm>& forms, std::string_view a,
                                        std::string_view b) {
    for (const auto& form : forms)
        if (stringSimilarity(a, form.normalized) >= 0.9f || stringSimilarity(b, form.normalized) >= 0.9f) return true;
    return false;
}

// Only ever raises the first character: "Cooper" turns "kubernetes" into "Kubernetes", but a
// lowercase original leaves a capitalized replacement alone.
std::string VocabularyRescorer::matchCapitalization(std::string_view original, std::string_view replacement) {
    // An empty text has no first cluster, so front() below needs this check.
    if (original.empty() || replacement.empty()) return std::string(replacement);
    const auto originalFirst = unicode::graphemeClusters(original).front();
    const auto replacementFirst = unicode::graphemeClusters(replacement).front();
    if (!unicode::beginsWithUppercase(originalFirst) || !isLowercaseCharacter(replacementFirst))
        return std::string(replacement);
    return unicode::uppercasingFirstCharacter(replacement);
}

}  // namespace velomir
